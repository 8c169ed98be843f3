// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The window that finds days by the words of their plans: one text field, the days found below it, and a
// line telling how many. It searches as the user types (after a short pause, or at once on Return), reads
// the plans folder anew for every search, and never blocks: the search runs off the UI thread and a new
// query cancels the one running.

#include <QDate>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QTimer;

namespace search {
class TPlanSearch;
struct TSearchResult;
} // namespace search

class TFoundDaysModel;

class TSearchWindow : public QWidget {
    Q_OBJECT

public:
    // A window of its own beside the parent, which it stays with.
    explicit TSearchWindow(QWidget *parent = nullptr);
    ~TSearchWindow() override;

    // Shows the window, or brings it back to the front, with the field's text selected for a new query.
    void Open();
    // Era years in the rows' dates (on until turned off); the rows shown follow at once.
    void SetEra(bool era);
    // Searches for the field's text now. The plans folder is the current directory as it is now.
    void SearchNow();

    QLineEdit *Query() const { return query_; }
    QListView *Results() const { return results_; }
    QLabel *Count() const { return count_; }
    QLabel *Unreadable() const { return unreadable_; }

signals:
    // The user chose a day found: Return or a double click on its row.
    void DayChosen(QDate date);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowResult(const search::TSearchResult &result);

    QLineEdit *query_;
    QListView *results_;
    QLabel *count_;
    QLabel *unreadable_;
    QTimer *pause_;
    TFoundDaysModel *model_;
    search::TPlanSearch *search_;
    bool placed_ = false;
};
