// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The month calendar as a way into the plans: it marks the days of its page that have a plan, frames today,
// and tells a screen reader each day in full ("2003年4月15日 火曜日 予定あり") where Qt's own calendar says
// only "15". Return, Enter and a double click on a day are Qt's activated(date); a single click and the
// arrow keys only move the selection.

#include <QCalendarWidget>
#include <QColor>
#include <QDate>
#include <QList>

#include <functional>

class QTableView;

class TMonthCalendar : public QCalendarWidget {
    Q_OBJECT

public:
    explicit TMonthCalendar(QWidget *parent = nullptr);

    // Whether a day has a plan; asked once for each day of the page when the page is shown and at every
    // RefreshMarks, never while painting.
    void SetPlanQuestion(std::function<bool(QDate)> hasPlan);
    // Whether a day holds text typed and not saved; asked as the plan question is.
    void SetDraftQuestion(std::function<bool(QDate)> hasDraft);
    // The day framed as today.
    void SetToday(QDate today);
    QDate Today() const { return today_; }

    // Asks the plan question again for every day of the page shown; repaints only when a mark changed.
    void RefreshMarks();
    // Whether the day, one of the page shown, is marked as having a plan; as having a draft.
    bool HasMark(QDate day) const;
    bool HasDraftMark(QDate day) const;

    // The first of the 42 days the page shows (the rest of the weeks of the months before and after
    // included), as Qt's calendar lays them out: the month's first day is never in the first column.
    QDate FirstDayOfPage() const;
    // The day in a cell of the view's model, or an invalid date for a header cell.
    QDate DayAt(int row, int column) const;

    // What a screen reader says of a day: its date, weekday, holiday, whether it has a plan and a draft.
    QString SpokenDay(QDate day) const;

    // Sundays' and holidays' numbers in the one colour, Saturdays' in the other, each holiday's name as its
    // tooltip, on whatever page is shown: the weekend colours of Japanese calendars, readable under the theme.
    void SetWeekendColours(const QColor &holiday, const QColor &saturday);

    // The colours the marks and today's frame are drawn in; on the selected day both take the last one.
    QColor MarkColour() const;
    QColor TodayColour() const;
    QColor SelectedMarkColour() const;
    QColor DraftColour() const;

    // Qt's own table of days inside the calendar.
    QTableView *DayView() const { return view_; }

signals:
    // Another page is shown: its days, first to last, are asked about right after this.
    void PageDays(QDate first, QDate last);

protected:
    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override;

private:
    void MarkHolidays();

    QTableView *view_;
    QColor holidayColour_;
    std::function<bool(QDate)> hasPlan_;
    std::function<bool(QDate)> hasDraft_;
    QDate today_;
    QDate marksFrom_;    // the page's first day when the marks were asked
    QList<bool> marks_;  // one per day of that page
    QList<bool> drafts_; // likewise
};
