// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Unit1.h"

#include "Controls.h"
#include "DateInputs.h"
#include "DayNotices.h"
#include "Dialogs.h"
#include "EditorDrafts.h"
#include "ExportDialog.h"
#include "FormActions.h"
#include "FormLook.h"
#include "PlanCommands.h"
#include "PlanDays.h"
#include "PlanFolder.h"
#include "PlanVersions.h"
#include "Settings.h"
#include "SideWindows.h"
#include "Startup.h"
#include "TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>

TForm1::TForm1(std::function<QDate()> clock, QWidget *parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                  | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      folder_(new TPlanFolder(std::move(clock), this))
{
    setFont(TFormLook::FormFont());
    setupUi(this);
    StartDate = folder_->Today(); // one answer to "what is today" for the strip, the calendar and the tray
    look_ = std::make_unique<TFormLook>(this, *this);
    inputs_ = std::make_unique<TDateInputs>(EditYear, ComboMonth, EditDate);
    drafts_ = new TEditorDrafts(RichEdit1, folder_->Path(), this);
    commands_ = new TPlanCommands(*inputs_, RichEdit1, FileName, *folder_, *drafts_, this);
    actions_ = new TFormActions(this, {SGToDo, MonthCalendar1});
    SetUpTrayIcon();
    SetUpSettings();
    SetUpStripAndCalendar();
    FollowTheFolder();
    ConnectHandlers();
    ConnectActions();
    KeepDrafts();
}

TForm1::TForm1(QDate today, QWidget *parent) : TForm1([today] { return today; }, parent)
{}

TForm1::~TForm1() = default;

// The icon exists from the start; it is shown in the notification area, which means asking the desktop for
// a place there, after the first frame.
void TForm1::SetUpTrayIcon()
{
    TrayIcon1 = new TTrayIcon(this);
    TrayIcon1->SetHide(true);
}

// The user's choices are read before the first frame (one look at a small file): the calendar's first column
// and its era are part of that frame, and set before its marks are first asked for. Every view that shows
// them follows a change at once.
void TForm1::SetUpSettings()
{
    settings::TSettings &choices = settings::TSettings::Shared();
    MonthCalendar1->SetWeekStart(choices.WeekStart());
    MonthCalendar1->SetEraShown(choices.Era());
    TrayIcon1->SetEra(choices.Era());
    connect(&choices, &settings::TSettings::EraChanged, MonthCalendar1, &TMonthCalendar::SetEraShown);
    connect(&choices, &settings::TSettings::EraChanged, TrayIcon1, &TTrayIcon::SetEra);
    connect(&choices, &settings::TSettings::WeekStartChanged, MonthCalendar1, &TMonthCalendar::SetWeekStart);
    sides_ = new TSideWindows(this, choices, folder_->Path(), SearchWindow1, SameDayWindow1, SettingsDialog1);
    connect(sides_, &TSideWindows::DayChosen, this, [this](QDate day) { OpenDay(day); });
    notices_ = new TDayNotices(choices, *TrayIcon1, folder_->Path(), this);
    connect(notices_, &TDayNotices::DayChosen, this, ui::Handler([this](QDate day) {
                TrayIcon1->RestoreForm();
                OpenDay(day);
            }));
}

// The strip and the calendar mark the days of their pages that have a plan, by the folder room's answers:
// probed once, told when they change. The calendar frames today; the strip starts on its header column, as
// a grid with one fixed row does, without loading anything and without showing a selection the user did
// not make.
void TForm1::SetUpStripAndCalendar()
{
    const auto hasPlan = [this](QDate day) { return folder_->HasPlan(day); };
    connect(MonthCalendar1, &TMonthCalendar::PageDays, this,
            [this](QDate first, QDate last) { folder_->Watch(MonthCalendar1, first, last); });
    MonthCalendar1->SetPlanQuestion(hasPlan);
    MonthCalendar1->SetToday(StartDate);

    inputs_->Start(StartDate);
    ui::SetCell(SGToDo, 0, 0, QStringLiteral("ToDo"));
    SGToDo->SetPlanQuestion(hasPlan);
    folder_->Watch(SGToDo, StartDate, StartDate.addDays(6));
    SGToDo->ShowWeek(StartDate);
    MonthCalendar1->setSelectedDate(StartDate);
    ui::SetCell(SGToDo, 0, 1, QString());
    SGToDo->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    FileName.clear();
}

// The strip follows the room's answers: its days move with the date, its marks with the folder.
void TForm1::FollowTheFolder()
{
    connect(folder_, &TPlanFolder::TodayChanged, this, [this](QDate today) { MoveStrip(today); });
    connect(folder_, &TPlanFolder::PlansChanged, this, [this] { ShowMarks(); });
    // The tooltip's glance at today's plan is read by the folder's checks, off this thread, as the marks are:
    // a read on a hung share would freeze the window.
    folder_->ReadToday(&TTrayIcon::TodayGlance);
    connect(folder_, &TPlanFolder::TodayTextChanged, TrayIcon1, &TTrayIcon::ShowToday);
}

// A command on the plans folder: a folder removed and made again is entered first; while it is gone, the
// command is refused with the message, before anything is read or written.
std::function<void()> TForm1::FolderCommand(const char *refusal, void (TForm1::*command)())
{
    return ui::Handler([this, refusal, command] {
        if (commands_->ReachesFolder(refusal))
            (this->*command)();
    });
}

void TForm1::ConnectHandlers()
{
    connect(ButtonView, &QPushButton::clicked, this, FolderCommand("開けません", &TForm1::ButtonViewClick));
    connect(ButtonView, &QPushButton::clicked, this, ui::Handler([this] { ShowViewedDay(); }));
    // Return, Enter or a double click on a day; a single click and the arrow keys only move the selection.
    connect(MonthCalendar1, &QCalendarWidget::activated, this, ui::Handler([this](QDate day) { OpenDay(day); }));
    connect(ButtonRefresh, &QPushButton::clicked, this, FolderCommand("開けません", &TForm1::OnRefreshClicked));
    connect(ButtonDel, &QPushButton::clicked, this, FolderCommand("削除できません", &TForm1::ButtonDelClick));
    connect(Button5, &QPushButton::clicked, this, ui::Handler([this] { OnQuitClick(); }));
    connect(SGToDo, &TStringGrid::SelectCell, this,
            ui::Handler([this](int column, int row) { SGToDoSelectCell(column, row); }));
}

void TForm1::ConnectActions()
{
    connect(actions_, &TFormActions::FindRequested, this, &TForm1::OpenSearch);
    connect(actions_, &TFormActions::DayStepRequested, this, ui::Handler([this](int step) { OpenDayBy(step); }));
    connect(actions_, &TFormActions::PlanDayStepRequested, this,
            ui::Handler([this](int step) { OpenPlanDayBy(step); }));
    connect(actions_, &TFormActions::TodayRequested, this, ui::Handler([this] { OpenToday(); }));
    // Export and print, for the month the calendar shows; the iCalendar export in the tray's menu too.
    auto *exports = new ui::TExportActions(
        this, [this] { return QDate(MonthCalendar1->yearShown(), MonthCalendar1->monthShown(), 1); });
    actions_->AddToMenus(exports->All());
    TrayIcon1->AddMenuAction(exports->Ics());
    connect(commands_, &TPlanCommands::PlanWritten, exports, &ui::TExportActions::PlansChanged);
    // Ctrl+H, as browsers open their history: the days gone by.
    connect(actions_->AddCommand(QStringLiteral("過去の同じ日"), QKeySequence(Qt::CTRL | Qt::Key_H)),
            &QAction::triggered, this, ui::Handler([this] { OpenSameDay(); }));
    QAction *choices = actions_->AddCommand(QStringLiteral("設定…"), QKeySequence());
    connect(choices, &QAction::triggered, this, ui::Handler([this] { OpenSettings(); }));
    TrayIcon1->AddMenuAction(choices);
    discardDraft_ = actions_->AddEditorCommand(RichEdit1, QStringLiteral("下書きを破棄"));
    discardDraft_->setEnabled(false);
    connect(discardDraft_, &QAction::triggered, this, FolderCommand("開けません", &TForm1::DiscardDraft));
    // 以前の版…: of the calendar's selected day from the strip's and the calendar's menus, of the editor's day
    // from the editor's own. What is chosen comes into the editor as the day's draft.
    versions_ = new TPlanVersions(this, commands_->History(), *drafts_);
    connect(actions_->AddCommand(QStringLiteral("以前の版…"), QKeySequence()), &QAction::triggered, this,
            ui::Handler([this] { OpenVersions(MonthCalendar1->selectedDate()); }));
    connect(actions_->AddEditorCommand(RichEdit1, QStringLiteral("以前の版…")), &QAction::triggered, this,
            ui::Handler([this] {
                OpenVersions(drafts_->Shown().isValid() ? drafts_->Shown() : MonthCalendar1->selectedDate());
            }));
    connect(versions_, &TPlanVersions::Chosen, this, ui::Handler([this](QDate day, const QString &text) {
                if (commands_->ReachesFolder("開けません") && commands_->ShowVersion(day, text))
                    ShowSelected(day);
            }));
}

// What the editor holds and is not saved is kept before the program ends, however it ends: 終了, the window
// closed, the session's end; and told apart wherever its day shows.
void TForm1::KeepDrafts()
{
    connect(qApp, &QCoreApplication::aboutToQuit, drafts_, &TEditorDrafts::Keep);
    connect(qApp, &QGuiApplication::commitDataRequest, drafts_, &TEditorDrafts::Keep);
    connect(drafts_, &TEditorDrafts::UnsavedChanged, this, &TForm1::ShowUnsaved);
    connect(drafts_, &TEditorDrafts::FailingChanged, this, &TForm1::ShowUnsaved);
    connect(drafts_, &TEditorDrafts::DraftsChanged, this, &TForm1::ShowDrafts);
}

bool TForm1::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The first paint is the first frame on its way to the screen: what that frame does not need is done
    // right after it, once it is out.
    if (event->type() == QEvent::Paint && !firstPainted_) {
        firstPainted_ = true;
        QMetaObject::invokeMethod(this, &TForm1::AfterFirstFrame, Qt::QueuedConnection);
    }
    // The highlight colour set here hides a change of the theme's own from PaletteChange.
    if (event->type() == QEvent::ApplicationPaletteChange && look_)
        look_->FollowTheme();
    // Back from the tray, from another window or from sleep: the user looks at the strip now. The check
    // waits for the settle time, so that it never runs in the middle of a command's dialog coming and going.
    if (event->type() == QEvent::WindowActivate && folder_)
        folder_->Recheck();
    return handled;
}

void TForm1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::ThemeChange || event->type() == QEvent::PaletteChange) && look_)
        look_->FollowTheme();
}

void TForm1::AfterFirstFrame()
{
    // The drafts folder is listed once, for the marks of both views, when the first frame is out.
    const auto hasDraft = [this](QDate day) { return drafts_->HasDraft(day); };
    SGToDo->SetDraftQuestion(hasDraft);
    MonthCalendar1->SetDraftQuestion(hasDraft);
    // The tooltip's text comes with the folder's first check: nobody can point at the icon before it is shown.
    ShowTodayDraft();
    TrayIcon1->SetVisible(true);
    // The first frame's marks were probed when the strip and the calendar asked; the watches and timers
    // that keep them true can wait for it.
    folder_->Start();
    notices_->Start();
    GiveBackStartMemory();
}

void TForm1::StartHidden()
{
    firstPainted_ = true;
    AfterFirstFrame();
}

void TForm1::MoveStrip(QDate today)
{
    StartDate = today;
    folder_->Watch(SGToDo, StartDate, StartDate.addDays(6));
    SGToDo->ShowWeek(StartDate);
    MonthCalendar1->setSelectedDate(StartDate);
    MonthCalendar1->SetToday(StartDate);
    MonthCalendar1->RefreshMarks();
    if (firstPainted_)
        ShowTodayDraft();
}

void TForm1::ShowMarks()
{
    SGToDo->RefreshMarks();
    MonthCalendar1->RefreshMarks();
}

void TForm1::ShowDrafts(QDate day)
{
    ShowMarks();
    if (day == StartDate)
        ShowTodayDraft();
}

void TForm1::ShowTodayDraft()
{
    TrayIcon1->SetTodayDraft(drafts_->HasDraft(StartDate));
}

// 未保存, or the warning that the text is only in the editor, where the user looks: beside the editor, in what
// a screen reader says of it, and in the tray's tooltip.
void TForm1::ShowUnsaved()
{
    const bool failing = drafts_->Failing();
    const bool unsaved = drafts_->Unsaved() || failing;
    LabelUnsaved->setText(failing ? QStringLiteral("下書き保存不可") : QStringLiteral("未保存"));
    LabelUnsaved->setToolTip(failing
                                 ? QStringLiteral("編集欄の文字を下書きとして保存できません。保存するか、データフォルダ"
                                                  "の空きを確かめてください（書き込みは繰り返し試みています）")
                                 : QStringLiteral("編集欄の予定はまだ保存されていません（下書きとして残しています）"));
    look_->ShowUnsavedWarning(failing);
    LabelUnsaved->setVisible(unsaved);
    RichEdit1->setAccessibleDescription(failing       ? QStringLiteral("未保存。下書きを保存できません")
                                            : unsaved ? QStringLiteral("未保存")
                                                      : QString());
    TrayIcon1->SetDraftWarning(failing);
    discardDraft_->setEnabled(drafts_->Unsaved());
}

void TForm1::FollowTheDate()
{
    folder_->FollowTheDate();
}

void TForm1::RecheckStrip()
{
    folder_->CheckNow();
}

std::optional<int> TForm1::StripColumnOfFile(const QByteArray &name) const
{
    const QDate day = PlanFileDay(name);
    return day.isValid() ? SGToDo->ColumnOf(day) : std::nullopt;
}

void TForm1::OpenSearch()
{
    sides_->OpenSearch();
}

void TForm1::OpenSameDay()
{
    sides_->OpenSameDay(MonthCalendar1->selectedDate());
}

void TForm1::OpenVersions(QDate day)
{
    versions_->Open(day);
}

void TForm1::OpenSettings()
{
    sides_->OpenSettings();
}

void TForm1::ButtonViewClick()
{
    commands_->View();
}

void TForm1::OnRefreshClicked()
{
    commands_->Save();
}

void TForm1::ButtonDelClick()
{
    commands_->Delete();
}

void TForm1::SGToDoSelectCell(int column, int /*row*/)
{
    if (column == 0) {
        ui::SystemMessageBox("選択できません", "エラー");
        return;
    }
    OpenDay(StartDate.addDays(column - 1));
}

void TForm1::OpenDay(QDate date)
{
    // A folder removed and made again is entered first; while it is gone, nothing of the day is touched.
    if (!commands_->ReachesFolder("開けません"))
        return;
    if (commands_->Open(date))
        ShowSelected(date);
}

void TForm1::OpenDayBy(int step)
{
    OpenDay(MonthCalendar1->selectedDate().addDays(step));
}

void TForm1::OpenPlanDayBy(int step)
{
    if (const std::optional<QDate> day = NearestPlanDay(MonthCalendar1->selectedDate(), step))
        OpenDay(*day);
}

void TForm1::OpenToday()
{
    FollowTheDate();
    OpenDay(StartDate);
}

// View opens the day its inputs name: the calendar and the strip show it, as after every other way into a day.
void TForm1::ShowViewedDay()
{
    if (const QDate day = inputs_->Day(); day.isValid())
        ShowSelected(day);
}

// The calendar's and the strip's selections show the day the editor belongs to.
void TForm1::ShowSelected(QDate day)
{
    MonthCalendar1->setSelectedDate(day);
    SGToDo->SelectDay(day);
}

void TForm1::DiscardDraft()
{
    commands_->DiscardDraft();
}

void TForm1::OnQuitClick()
{
    if (MayEnd())
        QApplication::quit();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (MayEnd())
        QWidget::closeEvent(event);
    else
        event->ignore();
}

// The one question the planner asks before it ends: when the editor's text cannot be kept as a draft, the user
// goes back to it (the safe answer) or ends and loses it.
bool TForm1::MayEnd()
{
    if (drafts_->Keep())
        return true;
    return ui::Ask(QStringLiteral(
                       "編集欄の文字を下書きとして保存できません。\n終了すると、保存していない文字は失われます。"),
                   QStringLiteral("戻る"), QStringLiteral("終了する"))
        == ui::TChoice::Risky;
}
