// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Widgets.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

void TButton::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!enter || modifiers != Qt::NoModifier) {
        QPushButton::keyPressEvent(event);
        return;
    }
    // A held key would repeat the command, such as a Delete, without the user meaning it again.
    if (!event->isAutoRepeat())
        click();
    event->accept();
}

QValidator::State TAsciiDigits::validate(QString &input, int & /*pos*/) const
{
    for (QChar &c : input) {
        if (c >= u'０' && c <= u'９')
            c = QChar(u'0' + (c.unicode() - u'０'));
    }
    return Acceptable;
}

TDateEdit::TDateEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new TAsciiDigits(this));
}

namespace {

class TGridItem : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;

    QVariant data(int role) const override
    {
        const QVariant own = QTableWidgetItem::data(role);
        if (role != Qt::AccessibleDescriptionRole)
            return own;
        const auto *grid = qobject_cast<const TStringGrid *>(tableWidget());
        const QString meaning = grid ? grid->SpokenMeaning(text()) : QString();
        if (meaning.isEmpty())
            return own;
        // After what the cell's own description says, such as a holiday's name.
        const QString described = own.toString();
        return described.isEmpty() ? meaning : described + u' ' + meaning;
    }

    QTableWidgetItem *clone() const override { return new TGridItem(*this); }
};

// A grid's fixed row is as high as its other rows and its fixed column as wide as its other columns, whatever
// their labels say. Qt's header measures every label to size itself, and in bold, in case it is highlighted:
// a bold font the strip never draws in was loaded before its first frame, for labels whose room is given.
class TGridHeader : public QHeaderView {
public:
    TGridHeader(Qt::Orientation orientation, QTableView *grid) : QHeaderView(orientation, grid), grid_(grid)
    {
        // As Qt's table view sets up its own headers.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        if (orientation() == Qt::Horizontal)
            return {sectionSize(logicalIndex), grid_->verticalHeader()->defaultSectionSize()};
        return {grid_->horizontalHeader()->defaultSectionSize(), sectionSize(logicalIndex)};
    }

private:
    QTableView *grid_;
};

} // namespace

TStringGrid::TStringGrid(QWidget *parent) : QTableWidget(parent)
{
    setTabKeyNavigation(false);
    setItemPrototype(new TGridItem);
    setHorizontalHeader(new TGridHeader(Qt::Horizontal, this));
    setVerticalHeader(new TGridHeader(Qt::Vertical, this));
}

void TStringGrid::SetSpokenMeaning(const QString &sign, const QString &meaning)
{
    meanings_.insert(sign, meaning);
}

void TStringGrid::mousePressEvent(QMouseEvent *event)
{
    QTableWidget::mousePressEvent(event);
    pressed_ = event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid();
}

// The pick is reported once the button is up again, for the cell the strip then shows as current (where
// a drag along the strip ended): a modal message shown while the button is down takes the release away
// from the strip, and the strip's next click was then lost.
void TStringGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableWidget::mouseReleaseEvent(event);
    const bool picked = pressed_ && event->button() == Qt::LeftButton && currentIndex().isValid();
    pressed_ = false;
    if (picked)
        emit SelectCell(currentIndex().column(), currentIndex().row() + 1);
}

// The second press of a double click is a press like the first, and its release picks again. Qt's view
// would take it as a press only where it landed on another cell than the first press.
void TStringGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void TStringGrid::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex before = currentIndex();
    QTableWidget::keyPressEvent(event);
    const QModelIndex after = currentIndex();
    if (after.isValid() && after != before)
        emit SelectCell(after.column(), after.row() + 1);
}

void ui::ShowBesideParent(QWidget *window, bool &placed)
{
    QWidget *parent = window->parentWidget();
    if (!placed && parent) {
        QRect place(parent->frameGeometry().topRight() + QPoint(8, 0), window->size());
        if (const QScreen *screen = parent->screen()) {
            const QRect room = screen->availableGeometry();
            if (place.right() > room.right())
                place.moveRight(room.right());
            if (place.bottom() > room.bottom())
                place.moveBottom(room.bottom());
        }
        window->move(place.topLeft());
        placed = true;
    }
    window->show();
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}
