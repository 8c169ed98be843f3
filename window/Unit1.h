// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

#include "ui_Unit1.h"

#include "PlanFiles.h"
#include "SeenPlans.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class TPlanFolder;
class TSameDayWindow;
class TSearchWindow;
class TSettingsDialog;
class TTrayIcon;
struct TChangedElsewhere;
namespace ui {
class TComposeWatch;
}

// The planner's window: the controls of Unit1.ui (public, under their designer names), the week strip,
// and one handler per command.
//
// The form's own names (TForm1, Unit1, the controls such as Button5, RichEdit1 and SGToDo, the handlers
// such as ButtonViewClick and OnRefreshClicked, StartDate and FileName) are deliberate and fixed, as are the
// storage names the handlers call (PlanFileName, LoadPlanLines ...): leave them as they are, even where
// they differ from the naming used everywhere else.
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

public:
    // The strip starts on the clock's today and moves on with it; the program passes the local date.
    explicit TForm1(std::function<QDate()> clock = QDate::currentDate, QWidget *parent = nullptr);
    // A strip that stays on one day.
    explicit TForm1(QDate today, QWidget *parent = nullptr);
    ~TForm1() override;

    TTrayIcon *TrayIcon1;
    QDate StartDate;     // the strip's first day: today, as the clock last told it
    QByteArray FileName; // the plan file a View found empty, to be written by the next Save; else empty
    // 予定の検索, made by its first OpenSearch.
    TSearchWindow *SearchWindow1 = nullptr;
    // 過去の同じ日 and 設定…, each made when first opened.
    TSameDayWindow *SameDayWindow1 = nullptr;
    TSettingsDialog *SettingsDialog1 = nullptr;

    void ButtonViewClick();
    void OnRefreshClicked();
    void ButtonDelClick();
    void SGToDoSelectCell(int column, int row);
    void OnQuitClick();

    // Opens a day as a pick on the strip does: the three inputs take its date and the editor its plan
    // (or stays empty, with the same message); nothing is written. Every way into a day goes through here,
    // and the calendar then shows the day selected.
    void OpenDay(QDate date);
    // The keys that move through the days open the day step days from the calendar's selected day, the
    // nearest day with a plan in the direction of step, or today. Nothing happens while an input method
    // composes text.
    void OpenDayBy(int step);
    void OpenPlanDayBy(int step);
    void OpenToday();

    // Shows the search window, or brings it back to the front: Ctrl+F, and the strip's and the calendar's
    // context menus.
    void OpenSearch();
    // The calendar's selected day in every other year that has a plan: Ctrl+H, and the context menus.
    void OpenSameDay();
    // The user's choices: the context menus and the tray icon's menu.
    void OpenSettings();

    // The strip column (1 to 7) whose day's plan is the file name, if any.
    std::optional<int> StripColumnOfFile(const QByteArray &name) const;

    // When the clock has moved to another day, the strip moves there: its days, marks and watches, and the
    // calendar's today. The inputs and the editor stay as the user has them. Cheap when nothing changed.
    void FollowTheDate();
    // Asks the clock and the folder again: the strip's days, and each day's mark from its file as it is now.
    void RecheckStrip();

    // The plans folder and the date as the strip, the calendar and the tray show them.
    TPlanFolder &Folder() const { return *folder_; }

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void SetUpLook();
    void FollowTheme();
    void SetUpTrayIcon();
    // What the first frame does not need, done once right after it.
    void AfterFirstFrame();
    void BuildStrip();
    void LabelStripDays();
    void LabelStripDay(int column, QDate day);
    void MarkCalendarHolidays();
    void SetUpCalendar();
    void FollowTheFolder();
    void ConnectHandlers();
    bool ReachesFolder(const char *message);
    void SetUpSearch();
    void SetUpSettings();
    void SetUpSameDayAndSettings();
    void ShowEra(bool era);
    void SetUpDayKeys();

    void ShowTodayAndMarks();
    void ShowViewedDayOnCalendar();

    void ShowStripDays();
    void ShowStripMarks();
    void MoveStrip(QDate today);
    void ShowMarks(const QList<QDate> &days);

    TLoadResult ShowPlan(const QByteArray &name);
    void RememberRead(const QByteArray &name, const TPlanRead &read);
    void ShowConflictCopies(const QByteArray &name);
    void RefreshStripMark(const QByteArray &name);

    bool KeepsChangeMadeElsewhere(const QByteArray &name, const TChangedElsewhere &question,
                                  const QList<QByteArray> *ownLines);
    void KeepInCopy(const QByteArray &name, const QList<QByteArray> &ownLines, const QString &why);

    bool lookReady_ = false;    // the controls exist and have their fonts: the theme can be followed
    bool firstPainted_ = false; // the first paint has come, and AfterFirstFrame is on its way
    QColor holidayColour_;      // Sundays' and holidays' numbers and labels, readable under the theme

    // Every plan file this window read, wrote or found missing: a Save or Delete there checks that nobody
    // changed it since.
    TSeenPlans seen_;

    // Another program (a sync tool, an editor) may change the plans at any time, and the date moves on.
    TPlanFolder *folder_ = nullptr;

    ui::TComposeWatch *composeWatch_ = nullptr;
};
