// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The month calendar as a way into the plans: it marks the days of its page that have a plan, frames today,
// and tells a screen reader each day in full ("2003年4月15日 火曜日 予定あり") where Qt's own calendar says
// only "15". Return, Enter and a double click on a day are Qt's activated(date); a single click and the
// arrow keys only move the selection. With the era shown, the header gives the era year beside the year
// (2026 令和8年) and each day is said with it (令和8年12月13日).

#include <QCalendarWidget>
#include <QColor>
#include <QDate>
#include <QList>

#include <functional>
#include <optional>

class QLabel;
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

    // Era years in the header and in what a screen reader hears; shown until turned off.
    void SetEraShown(bool shown);
    bool EraShown() const { return eraShown_; }
    // The era year of the page shown, as the header gives it: the one the month ends in (empty with the era
    // off or outside its years). The one month of the years answered in which an era began on another day
    // than the first, January 1989, has both in the label's tooltip and accessible name: 昭和64年/平成元年.
    QString PageEra() const;
    // The first column of the page: Sunday or Monday. The marks follow the days' new places.
    void SetWeekStart(Qt::DayOfWeek day);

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
    bool event(QEvent *event) override;
    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override;

private:
    void MarkHolidays();
    void ShowPageEra();
    void FitHeader();

    QTableView *view_;
    QColor holidayColour_;
    QLabel *era_ = nullptr; // beside the year in the header
    bool eraShown_ = true;
    std::optional<Qt::DayOfWeek> weekStart_; // the user's, once set; else the locale's
    std::function<bool(QDate)> hasPlan_;
    std::function<bool(QDate)> hasDraft_;
    QDate today_;
    QDate marksFrom_;    // the page's first day when the marks were asked
    QList<bool> marks_;  // one per day of that page
    QList<bool> drafts_; // likewise
};
