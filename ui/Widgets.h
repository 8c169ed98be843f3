// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The form's controls where Qt's own differ from what the planner's users expect of them on the desktop the
// form was designed for. Each is a plain Qt widget otherwise, named in Unit1.ui in place of its Qt class.

#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QValidator>

// A button that a focused Return or Enter presses too, not only Space: Qt leaves those keys to the default
// button of a dialog, and the form is no dialog.
class TButton : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// Turns full-width digits into ASCII ones as they are typed: an input method in full-width mode types
// ２００３, and a plan file's name holds ASCII digits. Every other character is kept as it is.
class TAsciiDigits : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

// A date part input: year or day of the month.
class TDateEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TDateEdit(QWidget *parent = nullptr);
};

// The week strip. Every pick of a cell, by a click or by a key that moves the current cell, is reported
// once through SelectCell, also a click on the cell that is already current. Tab leaves the strip
// instead of moving between its cells. Columns and rows are those of the strip, row 0 being its header.
class TStringGrid : public QTableWidget {
    Q_OBJECT

public:
    explicit TStringGrid(QWidget *parent = nullptr);

    // A cell whose text is a sign (the strip's "○") tells a screen reader what it means in its accessible
    // description, after the description of its own. Holds for the cells made from the grid's item prototype.
    void SetSpokenMeaning(const QString &sign, const QString &meaning);
    QString SpokenMeaning(const QString &sign) const { return meanings_.value(sign); }

signals:
    void SelectCell(int column, int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool pressed_ = false; // the left button went down on a cell
    QHash<QString, QString> meanings_;
};

namespace ui {

// Shows a window of its own, such as the search, in front: the first time beside its parent, the main window,
// where it hides none of it; afterwards where the user put it (placed tells which).
void ShowBesideParent(QWidget *window, bool &placed);

} // namespace ui
