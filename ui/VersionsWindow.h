// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// 以前の版…: what was kept of one day, newest first, for the user to bring one back: the plans 保存 replaced
// and 削除 removed, drafts that ended unsaved, and the drafts that belong to no day. Each row is the time it
// was kept, why, and its first line: "2026/12/13 21:05　保存　会議". Return or a double click on a row chooses
// it and closes the window; Escape closes it. It shows what it is given and reads nothing itself.

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QListWidget;

// One row as the caller gives it.
struct TVersionRow {
    enum class TKind {
        Saved,      // 保存 replaced it
        Deleted,    // 削除 removed it
        Draft,      // the day's draft, ended unsaved
        LooseDraft, // a draft that belongs to no day
    };
    QDateTime when; // shown in local time
    TKind kind = TKind::Saved;
    QString firstLine;
};

class TVersionsWindow : public QDialog {
    Q_OBJECT

public:
    // A window of its own beside the parent, which it stays with; not modal.
    explicit TVersionsWindow(QWidget *parent = nullptr);
    ~TVersionsWindow() override;

    // Lists rows for the day, named as the caller names it ("2026/12/13(日)"), newest first whatever their
    // order, and shows the window (or brings it back to the front) with the newest row current.
    void Open(const QString &day, const QList<TVersionRow> &rows);

    // A row as the list shows it and a screen reader reads it.
    static QString RowText(const TVersionRow &row);

    QListWidget *Rows() const { return rows_; }
    QLabel *Heading() const { return heading_; }
    QLabel *EmptyNote() const { return empty_; }

signals:
    // The user chose a row: index is its place in the list given to Open.
    void Chosen(int index);

private:
    QLabel *heading_;
    QListWidget *rows_;
    QLabel *empty_;
    bool placed_ = false;
};
