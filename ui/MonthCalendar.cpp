// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "MonthCalendar.h"

#include "DayText.h"
#include "Era.h"
#include "Holidays.h"
#include "Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>

namespace {

constexpr int DaysOfPage = 42;

// A mark that stands apart from the holiday red, the Saturday blue and the highlight, before the theme's
// background has a say.
const QColor MarkGreen(0x1a, 0x7f, 0x37);
// Unsaved text: the amber of a warning, apart from the mark's green and the holiday red.
const QColor DraftAmber(0xc0, 0x6a, 0x00);

TMonthCalendar *CalendarOf(const QTableView *view)
{
    return view ? qobject_cast<TMonthCalendar *>(view->parentWidget()) : nullptr;
}

// Qt's accessible table for its calendar's view names each cell by the model's display text alone, the
// day's number, and Qt's calendar model is private: this table says each day in full instead. Qt's view
// reports focus moves by the cell's index, row by row, which is the order of the children here too.
class TDayCellAccessible;

class TDayTableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TDayTableAccessible(QTableView *view) : QAccessibleWidget(view, QAccessible::Table) {}
    ~TDayTableAccessible() override;

    QTableView *View() const { return static_cast<QTableView *>(widget()); }
    QAbstractItemModel *Model() const { return View()->model(); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return rowCount() * columnCount(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        return cellAt(index / columnCount(), index % columnCount());
    }
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QModelIndex index = View()->indexAt(View()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = View()->currentIndex();
        return current.isValid() ? cellAt(current.row(), current.column()) : nullptr;
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override { return static_cast<int>(SelectedIndexes().size()); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        for (const QModelIndex &index : SelectedIndexes())
            cells.append(cellAt(index.row(), index.column()));
        return cells;
    }
    QString columnDescription(int column) const override
    {
        return Model()->data(Model()->index(0, column), Qt::DisplayRole).toString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return Model() ? Model()->columnCount() : 0; }
    int rowCount() const override { return Model() ? Model()->rowCount() : 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

private:
    QModelIndexList SelectedIndexes() const
    {
        return View()->selectionModel() ? View()->selectionModel()->selectedIndexes() : QModelIndexList{};
    }

    mutable QHash<int, QAccessible::Id> cells_; // by row * columns + column
};

class TDayCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    TDayCellAccessible(const TDayTableAccessible *table, QTableView *view, int row, int column)
        : table_(table), view_(view), row_(row), column_(column)
    {}

    int Row() const { return row_; }
    int Column() const { return column_; }

    bool isValid() const override { return view_ && view_->model(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return table_->window(); }
    QAccessibleInterface *parent() const override { return const_cast<TDayTableAccessible *>(table_); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    QAccessible::Role role() const override { return Day().isValid() ? QAccessible::Cell : QAccessible::ColumnHeader; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        const QDate day = Day();
        const TMonthCalendar *calendar = CalendarOf(view_);
        if (day.isValid() && calendar)
            return calendar->SpokenDay(day);
        return view_->model()->data(Index(), Qt::DisplayRole).toString();
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect cell = view_->visualRect(Index());
        return QRect(view_->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        const QModelIndex index = Index();
        state.invisible = !view_->isVisible();
        if (Day().isValid()) {
            state.selectable = true;
            state.focusable = true;
            state.selected = view_->selectionModel() && view_->selectionModel()->isSelected(index);
            state.focused = view_->hasFocus() && view_->currentIndex() == index;
        }
        return state;
    }

    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        if (row_ == 0 || Day().isValid() == false)
            return {};
        QAccessibleInterface *header = table_->cellAt(0, column_);
        return header ? QList<QAccessibleInterface *>{header} : QList<QAccessibleInterface *>{};
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    QModelIndex Index() const { return view_->model()->index(row_, column_); }
    QDate Day() const
    {
        const TMonthCalendar *calendar = CalendarOf(view_);
        return calendar ? calendar->DayAt(row_, column_) : QDate();
    }

    const TDayTableAccessible *table_;
    QPointer<QTableView> view_;
    int row_;
    int column_;
};

TDayTableAccessible::~TDayTableAccessible()
{
    for (QAccessible::Id id : std::as_const(cells_))
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface *TDayTableAccessible::cellAt(int row, int column) const
{
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return nullptr;
    const int key = row * columnCount() + column;
    if (const auto found = cells_.constFind(key); found != cells_.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto *cell = new TDayCellAccessible(this, View(), row, column);
    cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

int TDayTableAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *cell = dynamic_cast<const TDayCellAccessible *>(child);
    return cell && cell->parent() == this ? cell->Row() * columnCount() + cell->Column() : -1;
}

QAccessibleInterface *DayTableFactory(const QString &, QObject *object)
{
    auto *view = qobject_cast<QTableView *>(object);
    if (!view || view->objectName() != QLatin1String("qt_calendar_calendarview"))
        return nullptr;
    return new TDayTableAccessible(view);
}

} // namespace

TMonthCalendar::TMonthCalendar(QWidget *parent) : QCalendarWidget(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(DayTableFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    view_ = findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    connect(this, &QCalendarWidget::currentPageChanged, this, &TMonthCalendar::RefreshMarks);
    connect(this, &QCalendarWidget::currentPageChanged, this, &TMonthCalendar::MarkHolidays);
    // Qt's header lays out its month and year buttons in a row of its own; the era goes right after the year,
    // in the same look, without changing what the year button does (a click edits the year).
    const auto *year = findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton"));
    auto *header = year ? qobject_cast<QHBoxLayout *>(year->parentWidget()->layout()) : nullptr;
    if (header) {
        era_ = new QLabel(year->parentWidget());
        era_->setObjectName(QStringLiteral("CalendarEra"));
        // A pixel smaller than the year and not bold: the header of the form's small calendar has room for
        // 令和81年 beside the month and the year only so, and the form's year input and strip labels are in
        // that font already, so that the first frame loads no font for it.
        QFont font = year->font();
        font.setBold(false);
        if (font.pixelSize() > 0)
            font.setPixelSize(std::max(9, font.pixelSize() - 1));
        else
            font.setPointSizeF(std::max(7.0, font.pointSizeF() - 0.75));
        era_->setFont(font);
        era_->setForegroundRole(QPalette::HighlightedText);
        header->insertWidget(header->indexOf(year) + 1, era_);
        // What room is left goes to the month and the year, keeping them apart, rather than to the stretches
        // beside the arrows.
        for (int k = 0; k < header->count(); ++k) {
            const QWidget *widget = header->itemAt(k)->widget();
            const bool button =
                widget && (widget == year || widget->objectName() == QLatin1String("qt_calendar_monthbutton"));
            header->setStretch(k, button ? 1 : 0);
        }
    }
    connect(this, &QCalendarWidget::currentPageChanged, this, &TMonthCalendar::ShowPageEra);
    ShowPageEra();
}

void TMonthCalendar::SetEraShown(bool shown)
{
    if (shown == eraShown_)
        return;
    eraShown_ = shown;
    ShowPageEra();
    // A screen reader that shows a day keeps its name until told that it changed.
    if (view_ && QAccessible::isActive()) {
        QAccessibleEvent event(view_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString TMonthCalendar::PageEra() const
{
    if (!eraShown_)
        return {};
    return holidays::EraYearText(QDate(yearShown(), monthShown(), 1).addMonths(1).addDays(-1));
}

void TMonthCalendar::ShowPageEra()
{
    if (!era_)
        return;
    const QString text = PageEra();
    const QDate first(yearShown(), monthShown(), 1);
    const QString start = eraShown_ ? holidays::EraYearText(first) : QString();
    const QString both = start.isEmpty() || start == text ? text : start + u'/' + text;
    era_->setText(text);
    era_->setToolTip(both);
    era_->setAccessibleName(both);
    era_->setVisible(!text.isEmpty());
    if (isVisible())
        FitHeader();
}

// The form's calendar is narrower than the month, the year and the era at the sizes Qt's buttons ask for,
// and a row that short shrinks everything in it alike, cutting the era's text. The month and the year keep
// their text and a little margin; the era its text whole. Measured once shown, in the fonts and the
// locale's names the calendar is drawn in: the fonts are loaded for the first frame anyway.
void TMonthCalendar::FitHeader()
{
    if (!era_)
        return;
    for (const char *name : {"qt_calendar_monthbutton", "qt_calendar_yearbutton"}) {
        if (auto *button = findChild<QToolButton *>(QLatin1String(name)))
            button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 2);
    }
    era_->setMinimumWidth(era_->isHidden() ? 0 : era_->fontMetrics().horizontalAdvance(era_->text()));
}

void TMonthCalendar::SetWeekStart(Qt::DayOfWeek day)
{
    weekStart_ = day;
    if (day == firstDayOfWeek())
        return;
    setFirstDayOfWeek(day);
    RefreshMarks();
}

// Qt's calendar takes the new locale's month names, and its first day of the week: the header's room is
// shared out again for the new names, and the user's week start stays.
bool TMonthCalendar::event(QEvent *event)
{
    const bool done = QCalendarWidget::event(event);
    if (event->type() == QEvent::Show)
        FitHeader();
    if (event->type() == QEvent::LocaleChange) {
        ShowPageEra();
        if (weekStart_)
            SetWeekStart(*weekStart_);
    }
    return done;
}

void TMonthCalendar::SetWeekendColours(const QColor &holiday, const QColor &saturday)
{
    holidayColour_ = holiday;
    for (const auto &[day, colour] : {std::pair{Qt::Sunday, holiday}, std::pair{Qt::Saturday, saturday}}) {
        QTextCharFormat format = weekdayTextFormat(day);
        format.setForeground(colour);
        setWeekdayTextFormat(day, format);
    }
    MarkHolidays();
}

// The holidays of whatever page the calendar shows, with the days of the months before and after it that
// share its weeks: their numbers in the holiday colour, their names as tooltips.
void TMonthCalendar::MarkHolidays()
{
    if (!holidayColour_.isValid())
        return;
    setDateTextFormat(QDate(), QTextCharFormat()); // forgets the page shown before
    const QDate first(yearShown(), monthShown(), 1);
    const QDate last = first.addMonths(1).addDays(14);
    for (QDate day = first.addDays(-14); day <= last; day = day.addDays(1)) {
        const QString name = holidays::HolidayName(day);
        if (name.isEmpty())
            continue;
        QTextCharFormat format;
        format.setForeground(holidayColour_);
        format.setToolTip(name);
        setDateTextFormat(day, format);
    }
}

void TMonthCalendar::SetPlanQuestion(std::function<bool(QDate)> hasPlan)
{
    hasPlan_ = std::move(hasPlan);
    RefreshMarks();
}

void TMonthCalendar::SetDraftQuestion(std::function<bool(QDate)> hasDraft)
{
    hasDraft_ = std::move(hasDraft);
    RefreshMarks();
}

void TMonthCalendar::SetToday(QDate today)
{
    if (today == today_)
        return;
    today_ = today;
    if (view_)
        view_->viewport()->update();
}

QDate TMonthCalendar::FirstDayOfPage() const
{
    const QDate first(yearShown(), monthShown(), 1);
    int before = (first.dayOfWeek() - firstDayOfWeek() + 7) % 7;
    if (before == 0)
        before = 7;
    return first.addDays(-before);
}

QDate TMonthCalendar::DayAt(int row, int column) const
{
    const int firstRow = horizontalHeaderFormat() == NoHorizontalHeader ? 0 : 1;
    const int firstColumn = verticalHeaderFormat() == NoVerticalHeader ? 0 : 1;
    const int week = row - firstRow;
    const int weekday = column - firstColumn;
    if (week < 0 || week >= 6 || weekday < 0 || weekday >= 7)
        return {};
    return FirstDayOfPage().addDays(7 * week + weekday);
}

void TMonthCalendar::RefreshMarks()
{
    if (!hasPlan_)
        return;
    const QDate from = FirstDayOfPage();
    if (from != marksFrom_)
        emit PageDays(from, from.addDays(DaysOfPage - 1));
    QList<bool> marks(DaysOfPage, false);
    QList<bool> drafts(DaysOfPage, false);
    for (int k = 0; k < DaysOfPage; ++k) {
        marks[k] = hasPlan_(from.addDays(k));
        drafts[k] = hasDraft_ && hasDraft_(from.addDays(k));
    }
    if (from == marksFrom_ && marks == marks_ && drafts == drafts_)
        return;
    const bool samePage = from == marksFrom_;
    const QList<bool> marksBefore = marks_;
    const QList<bool> draftsBefore = drafts_;
    marksFrom_ = from;
    marks_ = marks;
    drafts_ = drafts;
    if (view_)
        view_->viewport()->update();
    // A screen reader that shows a day keeps its name until told that it changed.
    if (!samePage || !view_ || !QAccessible::isActive())
        return;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(view_);
    const QAccessibleTableInterface *cells = table ? table->tableInterface() : nullptr;
    if (!cells)
        return;
    const int firstRow = horizontalHeaderFormat() == NoHorizontalHeader ? 0 : 1;
    const int firstColumn = verticalHeaderFormat() == NoVerticalHeader ? 0 : 1;
    for (int k = 0; k < DaysOfPage; ++k) {
        if (marksBefore.value(k) == marks_[k] && draftsBefore.value(k) == drafts_[k])
            continue;
        if (QAccessibleInterface *cell = cells->cellAt(firstRow + k / 7, firstColumn + k % 7)) {
            QAccessibleEvent event(cell, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

bool TMonthCalendar::HasMark(QDate day) const
{
    const qint64 k = marksFrom_.isValid() ? marksFrom_.daysTo(day) : -1;
    return k >= 0 && k < marks_.size() && marks_[k];
}

bool TMonthCalendar::HasDraftMark(QDate day) const
{
    const qint64 k = marksFrom_.isValid() ? marksFrom_.daysTo(day) : -1;
    return k >= 0 && k < drafts_.size() && drafts_[k];
}

QString TMonthCalendar::SpokenDay(QDate day) const
{
    QString spoken = holidays::LongDayText(day, eraShown_);
    if (HasMark(day))
        spoken += QStringLiteral(" 予定あり");
    if (HasDraftMark(day))
        spoken += QStringLiteral(" 下書きあり");
    return spoken;
}

QColor TMonthCalendar::MarkColour() const
{
    return ui::Readable(MarkGreen, {palette().color(QPalette::Base)});
}

// Today's frame is no mark of a plan: it takes the text's colour, not the mark's.
QColor TMonthCalendar::TodayColour() const
{
    return ui::Readable(palette().color(QPalette::Text), {palette().color(QPalette::Base)});
}

QColor TMonthCalendar::DraftColour() const
{
    return ui::Readable(DraftAmber, {palette().color(QPalette::Base)});
}

QColor TMonthCalendar::SelectedMarkColour() const
{
    return ui::Readable(palette().color(QPalette::HighlightedText), {palette().color(QPalette::Highlight)});
}

// A bar along the bottom of a day with a plan, a corner folded down on a day with a draft, and a frame around
// today: none of them is a text colour or a font, which Sundays, holidays and the days of other months
// already use. On the selected day the bar and the corner keep their colours on a patch of the base colour,
// so that the selection never hides what a day holds.
void TMonthCalendar::paintCell(QPainter *painter, const QRect &rect, QDate date) const
{
    QCalendarWidget::paintCell(painter, rect, date);
    const bool marked = HasMark(date);
    const bool draft = HasDraftMark(date);
    const bool today = date == today_;
    if (!marked && !draft && !today)
        return;
    const bool selected = date == selectedDate();
    const QColor base = palette().color(QPalette::Base);
    painter->save();
    if (marked) {
        const int width = std::max(4, rect.width() * 3 / 5);
        const int height = std::max(2, rect.height() / 8);
        const QRect bar(rect.center().x() - width / 2 + 1, rect.bottom() - height, width, height);
        if (selected)
            painter->fillRect(bar.adjusted(-1, -1, 1, 0), base);
        painter->fillRect(bar, MarkColour());
    }
    if (draft) {
        const int side = std::max(5, std::min(rect.width(), rect.height()) / 3);
        const QPoint corner = rect.topRight();
        const QPolygon fold({corner, corner - QPoint(side, 0), corner + QPoint(0, side)});
        painter->setRenderHint(QPainter::Antialiasing, false);
        if (selected) {
            painter->setPen(QPen(base, 2));
            painter->setBrush(base);
            painter->drawPolygon(fold);
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(DraftColour());
        painter->drawPolygon(fold);
    }
    if (today) {
        painter->setPen(QPen(selected ? SelectedMarkColour() : TodayColour(), 1));
        painter->setBrush(Qt::NoBrush);
        // Inside the selection's fill, where the frame stands out from it, not on its edge.
        painter->drawRect(selected ? rect.adjusted(1, 1, -2, -2) : rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}
