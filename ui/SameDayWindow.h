// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// 過去の同じ日: the plans of one day's month and day in every other year, newest first, each row the date
// (weekday, era year, holiday) and the plan's first line. Return or a double click on a row tells which day
// was chosen; Escape closes the window. It reads the plans folder (the current directory) each time it is
// opened, and only then.

#include <QDate>
#include <QList>
#include <QWidget>

class QLabel;
class QListWidget;

namespace search {
struct TSameDay;
}

class TSameDayWindow : public QWidget {
    Q_OBJECT

public:
    // A window of its own beside the parent, which it stays with.
    explicit TSameDayWindow(QWidget *parent = nullptr);
    ~TSameDayWindow() override;

    // Lists the other years of date, and shows the window (or brings it back to the front) with the newest
    // row current.
    void Open(QDate date);
    // Era years in the rows' dates (on until turned off); the rows shown follow at once.
    void SetEra(bool era);

    QDate Day() const { return date_; }
    QListWidget *Rows() const { return rows_; }
    QLabel *Heading() const { return heading_; }

signals:
    // The user chose a row: Return or a double click on it.
    void DayChosen(QDate date);

private:
    void ShowRows();

    QLabel *heading_;
    QListWidget *rows_;
    QDate date_;
    QList<search::TSameDay> days_;
    bool era_ = true;
    bool placed_ = false;
};
