// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The planner's window. The form keeps its controls, its handlers and the one way into a day, and wires the
// rooms that do the work:
//   TPlanFolder (folder/)        which days have a plan, what today is; follows the folder and the date
//   TPlanCommands (window/)      View, Save and Delete on the plan files, a day's plan into the editor
//   TEditorDrafts (window/)      what the editor holds and is not saved, kept as its day's draft
//   TDateInputs (window/)        the year, month and day inputs, as the commands read them
//   TFormLook (window/)          the controls' fonts and sizes, the colours from the desktop's theme
//   TFormActions (window/)       the window-wide keys and the context menus' commands
//   TWeekStrip, TMonthCalendar (ui/)  the strip and the calendar, their days, holidays and marks
//   TTrayIcon (ui/)              today at a glance in the notification area
//   TSideWindows (window/)       予定の検索, 過去の同じ日 and 設定… (the user's choices, settings/)
//   TPlanVersions (window/)      以前の版…: the plan history (drafts/) and the drafts without a date
//   TExportActions (ui/)         the plans as iCalendar and PDF, and an .ics kept up to date
//   TDayNotices (window/)        the day's plan told at the time the user chose (notify/)

#include "ui_Unit1.h"

#include <QByteArray>
#include <QDate>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class TDateInputs;
class TDayNotices;
class TEditorDrafts;
class TFormActions;
class TFormLook;
class TPlanCommands;
class TPlanFolder;
class TPlanVersions;
class TSameDayWindow;
class TSearchWindow;
class TSettingsDialog;
class TSideWindows;
class TTrayIcon;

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

    // The start at login: the window stays hidden in the notification area, and what follows its first
    // frame is done now.
    void StartHidden();

    TTrayIcon *TrayIcon1;
    QDate StartDate;     // the strip's first day: today, as the clock last told it
    QByteArray FileName; // the plan file a View found empty, to be written by the next Save; else empty
    // 予定の検索, 過去の同じ日 and 設定…, each made when first opened.
    TSearchWindow *SearchWindow1 = nullptr;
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
    // nearest day with a plan in the direction of step, or today.
    void OpenDayBy(int step);
    void OpenPlanDayBy(int step);
    void OpenToday();

    // Shows the search window, or brings it back to the front: Ctrl+F, and the strip's and the calendar's
    // context menus.
    void OpenSearch();
    // 過去の同じ日 of the calendar's selected day (Ctrl+H and the context menus); 設定… (the context menus and
    // the tray icon's menu).
    void OpenSameDay();
    void OpenSettings();
    // 以前の版… of the day: the plans 保存 replaced and 削除 removed, and the drafts that ended unsaved.
    void OpenVersions(QDate day);

    // The strip column (1 to 7) whose day's plan is the file name, if any.
    std::optional<int> StripColumnOfFile(const QByteArray &name) const;

    // When the clock has moved to another day, the strip moves there: its days, marks and watches, and the
    // calendar's today. The inputs and the editor stay as the user has them. Cheap when nothing changed.
    void FollowTheDate();
    // Asks the clock and the folder again: the strip's days, and each day's mark from its file as it is now.
    void RecheckStrip();

    // The plans folder and the date as the strip, the calendar and the tray show them.
    TPlanFolder &Folder() const { return *folder_; }
    // The editor's unsaved text and the days' drafts.
    TEditorDrafts &Drafts() const { return *drafts_; }

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void SetUpTrayIcon();
    void SetUpSettings();
    void SetUpStripAndCalendar();
    void FollowTheFolder();
    void ConnectHandlers();
    void ConnectActions();
    void KeepDrafts();
    // What the first frame does not need, done once right after it.
    void AfterFirstFrame();

    void MoveStrip(QDate today);
    void ShowMarks();
    void ShowViewedDay();
    void ShowSelected(QDate day);
    void ShowTodayDraft();
    void DiscardDraft();
    std::function<void()> FolderCommand(const char *refusal, void (TForm1::*command)());
    void ShowDrafts(QDate day);
    void ShowUnsaved();
    bool MayEnd();

    bool firstPainted_ = false; // the first paint has come, and AfterFirstFrame is on its way

    // Another program (a sync tool, an editor) may change the plans at any time, and the date moves on.
    TPlanFolder *folder_;
    std::unique_ptr<TFormLook> look_;
    std::unique_ptr<TDateInputs> inputs_;
    TEditorDrafts *drafts_ = nullptr;
    TPlanCommands *commands_ = nullptr;
    TFormActions *actions_ = nullptr;
    QAction *discardDraft_ = nullptr;
    TSideWindows *sides_ = nullptr;
    TPlanVersions *versions_ = nullptr;
    TDayNotices *notices_ = nullptr;
};
