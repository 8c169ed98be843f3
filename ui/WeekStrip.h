// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The week strip: seven days from a first day, each labelled with its weekday and date ("水 12/31"), red for
// a Sunday or a holiday with the holiday's name as the label's and the mark cell's tooltip and accessible
// description, a "○" under each day that has a plan and a "＊" under each day that holds text typed and not
// saved (a draft), each also spoken. Column 0 is the grid's header column ("ToDo").

#include "Widgets.h"

#include <QColor>
#include <QDate>

#include <functional>
#include <optional>

class TWeekStrip : public TStringGrid {
    Q_OBJECT

public:
    explicit TWeekStrip(QWidget *parent = nullptr);

    // Whether a day has a plan; asked for each day at ShowWeek and RefreshMarks, never while painting.
    void SetPlanQuestion(std::function<bool(QDate)> hasPlan);
    // Whether a day holds a draft; asked as the plan question is.
    void SetDraftQuestion(std::function<bool(QDate)> hasDraft);
    // The red of Sundays and holidays, readable under the theme; the labels take it at once.
    void SetHolidayColour(const QColor &colour);

    // The seven days from first, labelled and marked.
    void ShowWeek(QDate first);
    // Each day's mark from the plan question as it answers now. A cell is set only when its mark changes, so
    // that a check that finds nothing new (a sync tool's temporary file came and went) makes nothing flicker.
    void RefreshMarks();

    // Shows the day as the strip's current one, or none when the strip does not show it.
    void SelectDay(QDate day);

    QDate FirstDay() const { return first_; }
    // The column (1 to 7) that shows the day, if any.
    std::optional<int> ColumnOf(QDate day) const;

private:
    void LabelDays();
    void LabelDay(int column, QDate day);
    void TellChangedMark(int column);

    std::function<bool(QDate)> hasPlan_;
    std::function<bool(QDate)> hasDraft_;
    QColor holidayColour_;
    QDate first_;
};
