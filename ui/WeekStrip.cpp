// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "WeekStrip.h"

#include "Controls.h"
#include "Holidays.h"

#include <QAccessible>

namespace {

const QString Mark = QStringLiteral("○");
// Full-width, as the Japanese fonts have it: no fallback font is loaded for it.
const QString DraftMark = QStringLiteral("＊");

// Indexed by Qt's day of the week, Monday 1 to Sunday 7.
const QString DayNames[8] = {{}, "月", "火", "水", "木", "金", "土", "日"};

QString DayLabel(QDate date)
{
    return DayNames[date.dayOfWeek()] + u' ' + QString::number(date.month()) + u'/' + QString::number(date.day());
}

} // namespace

TWeekStrip::TWeekStrip(QWidget *parent) : TStringGrid(parent)
{
    SetSpokenMeaning(Mark, QStringLiteral("予定あり"));
    SetSpokenMeaning(DraftMark, QStringLiteral("下書きあり"));
    SetSpokenMeaning(Mark + DraftMark, QStringLiteral("予定あり 下書きあり"));
}

void TWeekStrip::SetDraftQuestion(std::function<bool(QDate)> hasDraft)
{
    hasDraft_ = std::move(hasDraft);
    RefreshMarks();
}

void TWeekStrip::SetPlanQuestion(std::function<bool(QDate)> hasPlan)
{
    hasPlan_ = std::move(hasPlan);
}

void TWeekStrip::SetHolidayColour(const QColor &colour)
{
    holidayColour_ = colour;
    if (first_.isValid())
        LabelDays();
}

void TWeekStrip::ShowWeek(QDate first)
{
    first_ = first;
    LabelDays();
    RefreshMarks();
}

void TWeekStrip::RefreshMarks()
{
    if (!hasPlan_ || !first_.isValid())
        return;
    for (int k = 1; k <= 7; ++k) {
        const QDate day = first_.addDays(k - 1);
        const QString mark = (hasPlan_(day) ? Mark : QString()) + (hasDraft_ && hasDraft_(day) ? DraftMark : QString());
        if (ui::Cell(this, k, 1) != mark) {
            ui::SetCell(this, k, 1, mark);
            TellChangedMark(k);
        }
    }
}

// A screen reader that shows a day keeps its name and description until told that they changed: Qt's view
// tells only that the table's data changed, which Qt 6.4's AT-SPI bridge drops, and later ones pass on for
// the whole table, not the cell.
void TWeekStrip::TellChangedMark(int column)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface *cells = grid ? grid->tableInterface() : nullptr;
    QAccessibleInterface *cell = cells ? cells->cellAt(0, column) : nullptr;
    if (!cell)
        return;
    for (const QAccessible::Event change : {QAccessible::NameChanged, QAccessible::DescriptionChanged}) {
        QAccessibleEvent event(cell, change);
        QAccessible::updateAccessibility(&event);
    }
}

void TWeekStrip::SelectDay(QDate day)
{
    if (const std::optional<int> column = ColumnOf(day)) {
        setCurrentCell(0, *column);
        return;
    }
    clearSelection();
    setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
}

std::optional<int> TWeekStrip::ColumnOf(QDate day) const
{
    const qint64 column = first_.daysTo(day) + 1;
    if (!first_.isValid() || column < 1 || column > 7)
        return std::nullopt;
    return static_cast<int>(column);
}

void TWeekStrip::LabelDays()
{
    for (int k = 1; k <= 7; ++k)
        LabelDay(k, first_.addDays(k - 1));
}

// Everything the strip shows of one day but its mark: the label, red for a Sunday or a holiday, and the
// holiday's name as the tooltip and accessible description of the label and of the mark's cell.
void TWeekStrip::LabelDay(int column, QDate day)
{
    ui::SetCell(this, column, 0, DayLabel(day));
    if (!item(0, column))
        ui::SetCell(this, column, 1, QString());
    const QString name = holidays::HolidayName(day);
    const bool red = !name.isEmpty() || day.dayOfWeek() == Qt::Sunday;
    QTableWidgetItem *label = horizontalHeaderItem(column);
    label->setData(Qt::ForegroundRole, red ? QVariant(holidayColour_) : QVariant());
    for (QTableWidgetItem *cell : {label, item(0, column)}) {
        cell->setToolTip(name);
        cell->setData(Qt::AccessibleDescriptionRole, name);
    }
}
