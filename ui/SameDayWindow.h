// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// 過去の同じ日: the plans of one day's month and day in every other year, newest first, each row the date
// (weekday, era year, holiday) and the plan's first line. Return or a double click on a row tells which day
// was chosen; Escape closes the window. It reads the plans folder (the current directory) each time it is
// opened, and only then, off the window's thread (background/): the window shows at once and answers while a
// share hangs, and the rows follow when the folder has answered. A folder that cannot be listed is said so.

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

    // Shows the window (or brings it back to the front) and lists the other years of date, the newest row
    // current once they are listed.
    void Open(QDate date);
    // Era years in the rows' dates (on until turned off); the rows shown follow at once.
    void SetEra(bool era);

    QDate Day() const { return date_; }
    // The folder is being read for the last Open.
    bool Listing() const { return looking_; }
    QListWidget *Rows() const { return rows_; }
    QLabel *Heading() const { return heading_; }

signals:
    // The user chose a row: Return or a double click on it.
    void DayChosen(QDate date);
    // The rows of the last Open are shown.
    void Listed();

private:
    void ShowRows();

    QLabel *heading_;
    QListWidget *rows_;
    QDate date_;
    QList<search::TSameDay> days_;
    QString folderError_;  // why the folder could not be listed
    bool looking_ = false; // the folder is being read
    quint64 asked_ = 0;    // counts the Opens
    bool era_ = true;
    bool placed_ = false;
};
