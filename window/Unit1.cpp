// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Unit1.h"

#include "Controls.h"
#include "Dialogs.h"
#include "Fonts.h"
#include "Holidays.h"
#include "InputMethod.h"
#include "PlanDays.h"
#include "PlanFolder.h"
#include "SameDayWindow.h"
#include "SearchWindow.h"
#include "Settings.h"
#include "SettingsDialog.h"
#include "Theme.h"
#include "TrayIcon.h"

#include "Cp932.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QRegularExpression>
#include <QShortcut>
#include <QTableView>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// The texts of a question about a plan changed elsewhere.
struct TChangedElsewhere {
    const char *text;
    const char *keepButton;
    const char *goOnButton;
};

namespace {

const QString Mark = QStringLiteral("○");

// %1: the day, as PlanDay names it; the target of a Save may be a pending day the inputs no longer show.
const TChangedElsewhere SaveQuestion{"%1の予定はほかの場所で変更されています。\n"
                                     "「両方残す」: 保存せず、ほかの場所の予定を編集欄の末尾に加えます。\n"
                                     "「上書き保存」: ほかの場所の変更を消して保存します。",
                                     "両方残す", "上書き保存"};
const TChangedElsewhere DeleteQuestion{"%1の予定はほかの場所で変更されています。\n"
                                       "「削除しない」: 削除せず、ほかの場所の予定を編集欄の末尾に加えます。\n"
                                       "「削除」: ほかの場所の変更ごと削除します。",
                                       "削除しない", "削除"};

// Indexed by day of the week, Sunday 1 to Saturday 7.
const QString DayNames[8] = {{}, "日", "月", "火", "水", "木", "金", "土"};

// The weekend colours of Japanese calendars, before the theme's background has a say.
const QColor SundayRed(0xc8, 0x1f, 0x1f);
const QColor SaturdayBlue(0x1f, 0x4f, 0xc8);

int DayOfWeek(QDate date)
{
    return date.dayOfWeek() % 7 + 1; // Qt counts Monday 1 to Sunday 7
}

QString DayLabel(QDate date)
{
    return DayNames[DayOfWeek(date)] + u' ' + QString::number(date.month()) + u'/' + QString::number(date.day());
}

QString TwoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// The day a plan file is for, as a question names it (2003年5月1日), or the file's name in brackets when it
// names no date (the day input allows 32).
QString PlanDay(const QByteArray &name)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,})([0-9]{2})([0-9]{2})\\.txt$"));
    const QString text = cp932::Decode(name);
    const QRegularExpressionMatch match = form.match(text);
    const QDate date = match.hasMatch()
        ? QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt())
        : QDate();
    if (!date.isValid())
        return u'「' + text + u'」';
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

// The name a sync tool would give a conflict copy of the plan made at that time, with PLANNER where the
// tool puts its device's id: 20030501.sync-conflict-20030501-120000-PLANNER.txt.
QByteArray ConflictCopyName(const QByteArray &planName, const QDateTime &time)
{
    const QByteArray base = planName.endsWith(".txt") ? planName.chopped(4) : planName;
    return base + ".sync-conflict-" + time.toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1() + "-PLANNER.txt";
}

// The only form of day text from which View can name a file: two bytes, not "00".
bool IsDayText(const QByteArray &day)
{
    return day.size() == 2 && day != "00";
}

// How View, Save and Delete check the date inputs before they name a file, side by side. The day is
// checked only where badDay is set; a refused day always takes the focus to the day input.
struct TInputCheck {
    const char *noMonth; // the message when no month is chosen
    bool focusMonth;     // whether that refusal takes the focus to the month choice
    const char *badDay;  // the message when the day text cannot name a file; nullptr: not checked
};
constexpr TInputCheck ViewCheck{"月を選択してください", true, "入力した日が間違っています"};
constexpr TInputCheck SaveCheck{"月を入力してください", false, "入力した日が間違っています"};
constexpr TInputCheck DeleteCheck{"月が選択されていません", true, nullptr};

// The plan file's name the three inputs give, or nullopt after telling the user why they give none.
std::optional<QByteArray> CheckedInputName(const Ui::TForm1 &form, const TInputCheck &check)
{
    const int month = form.ComboMonth->currentIndex();
    if (month < 0) {
        ui::ShowMessage(check.noMonth);
        if (check.focusMonth)
            form.ComboMonth->setFocus();
        return std::nullopt;
    }
    const QByteArray day = ui::TextOf(form.EditDate);
    if (check.badDay && !IsDayText(day)) {
        ui::ShowMessage(check.badDay);
        form.EditDate->setFocus();
        return std::nullopt;
    }
    return InputFileName(ui::TextOf(form.EditYear), ui::ItemText(form.ComboMonth, month), day);
}

// The day a plan file's name stands for; invalid for a name no day gives (the inputs may give any).
QDate DayOfFile(const QByteArray &name)
{
    const QDate day = QDate::fromString(QString::fromLatin1(name.chopped(std::min<qsizetype>(4, name.size()))),
                                        QStringLiteral("yyyyMMdd"));
    return day.isValid() && PlanFileName(day) == name ? day : QDate();
}

// What the strip's labels are drawn on. Qt's Fusion style, which the GTK theme uses too, draws a header in a
// gradient around the button colour lightened the more the darker it is; a red readable on the button colour
// alone was not on the lighter labels of a dark theme.
QList<QColor> LabelBackgrounds(const QColor &button)
{
    const QColor drawn = button.lighter(100 + std::max(1, (180 - qGray(button.rgb())) / 6));
    return {button, drawn.lighter(104), drawn.darker(103)};
}

void SetWeekdayColour(QCalendarWidget *calendar, Qt::DayOfWeek day, const QColor &colour)
{
    QTextCharFormat format = calendar->weekdayTextFormat(day);
    format.setForeground(colour);
    calendar->setWeekdayTextFormat(day, format);
}

} // namespace

TForm1::TForm1(std::function<QDate()> clock, QWidget *parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                  | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      folder_(new TPlanFolder(std::move(clock), this))
{
    // The font comes before the controls, so that each measures its text once, in the font it shows it in,
    // and no other font is looked up and loaded on the way.
    setFont(ui::JapaneseFont({QStringLiteral("ＭＳ Ｐゴシック")}, 12));
    setupUi(this);
    StartDate = folder_->Today(); // one answer to "what is today" for the strip, the calendar and the tray
    SetUpLook();
    SetUpTrayIcon();
    SetUpSettings();
    SetUpCalendar();
    BuildStrip();
    FollowTheFolder();
    ConnectHandlers();
    SetUpSearch();
    SetUpSameDayAndSettings();
    SetUpDayKeys();
}

TForm1::TForm1(QDate today, QWidget *parent) : TForm1([today] { return today; }, parent)
{}

TForm1::~TForm1() = default;

void TForm1::SetUpLook()
{
    setWindowTitle(ui::Title());
    const QFont labelFont = ui::JapaneseFont({QStringLiteral("ＭＳ ゴシック")}, 13);
    for (QLabel *label : {Label1, Label2, Label3})
        label->setFont(labelFont);
    MonthCalendar1->setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(MonthCalendar1, &QCalendarWidget::currentPageChanged, this, [this] { MarkCalendarHolidays(); });
    // The calendar shares its fixed size out among its rows and columns, but never below the style's minimum
    // section size: the Windows style's (and Windows' fonts') rows and columns are larger, and the calendar
    // then scrolls the chosen day into view and cuts off the weekday names, the last week or a column.
    if (auto *days = MonthCalendar1->findChild<QTableView *>()) {
        days->horizontalHeader()->setMinimumSectionSize(0);
        days->verticalHeader()->setMinimumSectionSize(0);
    }
    // Four digits of the Linux Japanese fonts are wider than the 33 pixels of the year input leave for text.
    // Qt then scrolls the text to keep the cursor after it in view, and the first digit touches the frame.
    // A pixel less of font, and the cursor's room taken from the inner margin on the right, where the
    // frame already keeps the text apart, show the four digits whole and where they start.
    QFont yearFont = font();
    yearFont.setPixelSize(11);
    EditYear->setFont(yearFont);
    EditYear->setTextMargins(0, 0, -2, 0);

    QHeaderView *header = SGToDo->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsClickable(false);
    header->setFixedHeight(25);
    // Day labels such as "水 12/31" need the whole 50 pixels of their column (the style leaves a string grid's
    // labels no margin), and a pixel less of font than the Windows font's: the Linux Japanese fonts have wider
    // digits.
    QFont headerFont = header->font();
    headerFont.setPixelSize(11);
    header->setFont(headerFont);
    SGToDo->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    lookReady_ = true;
    FollowTheme();
}

// Run again whenever the desktop's theme or palette changes, so that a switch between light and dark while
// the planner runs leaves every text readable. Each colour derives from the theme's own palette, never
// from the last one set here.
void TForm1::FollowTheme()
{
    if (!lookReady_)
        return;
    const QPalette theme = QApplication::palette(this);

    // Selections, the strip's current day and the calendar's month bar are drawn in the highlight colour
    // with highlighted text on it, and some themes pair the two too weakly for small text.
    QPalette form;
    form.setColor(QPalette::Highlight,
                  ui::Readable(theme.color(QPalette::Highlight), {theme.color(QPalette::HighlightedText)}));
    setPalette(form);

    // The strip's day row is a view's content like the calendar's days: the theme's base colour, dark under a
    // dark theme, with the theme's text colour for the marks where it is readable there.
    const QColor stripBackground = theme.color(QPalette::Base);
    const QColor stripText = ui::Readable(theme.color(QPalette::Text), {stripBackground});
    QPalette strip;
    strip.setColor(QPalette::Base, stripBackground);
    strip.setColor(QPalette::Text, stripText);
    SGToDo->setPalette(strip);

    // The calendar draws the days of the months before and after in the disabled text colour, the weekday
    // names on the alternate base colour.
    const QList<QColor> calendarBackgrounds = {theme.color(QPalette::Base), theme.color(QPalette::AlternateBase)};
    QPalette calendar;
    calendar.setColor(QPalette::Disabled, QPalette::Text,
                      ui::Readable(theme.color(QPalette::Disabled, QPalette::Text), calendarBackgrounds));
    MonthCalendar1->setPalette(calendar);
    // Sundays and holidays are one red on the calendar and on the strip's labels.
    holidayColour_ = ui::Readable(SundayRed, calendarBackgrounds + LabelBackgrounds(theme.color(QPalette::Button)));
    SetWeekdayColour(MonthCalendar1, Qt::Sunday, holidayColour_);
    SetWeekdayColour(MonthCalendar1, Qt::Saturday, ui::Readable(SaturdayBlue, calendarBackgrounds));
    MarkCalendarHolidays();
    LabelStripDays();
}

// The holidays of whatever page the calendar shows, with the days of the months before and after it that
// share its weeks: their numbers in the holiday colour, their names as tooltips.
void TForm1::MarkCalendarHolidays()
{
    MonthCalendar1->setDateTextFormat(QDate(), QTextCharFormat()); // forgets the page shown before
    const QDate first(MonthCalendar1->yearShown(), MonthCalendar1->monthShown(), 1);
    const QDate last = first.addMonths(1).addDays(14);
    for (QDate day = first.addDays(-14); day <= last; day = day.addDays(1)) {
        const QString name = holidays::HolidayName(day);
        if (name.isEmpty())
            continue;
        QTextCharFormat format;
        format.setForeground(holidayColour_);
        format.setToolTip(name);
        MonthCalendar1->setDateTextFormat(day, format);
    }
}

// Everything the strip shows of one day but its mark: the label, red for a Sunday or a holiday, and the
// holiday's name as the tooltip and accessible description of the label and of the mark's cell.
void TForm1::LabelStripDay(int column, QDate day)
{
    ui::SetCell(SGToDo, column, 0, DayLabel(day));
    if (!SGToDo->item(0, column))
        ui::SetCell(SGToDo, column, 1, QString());
    const QString name = holidays::HolidayName(day);
    const bool red = !name.isEmpty() || day.dayOfWeek() == Qt::Sunday;
    QTableWidgetItem *label = SGToDo->horizontalHeaderItem(column);
    label->setData(Qt::ForegroundRole, red ? QVariant(holidayColour_) : QVariant());
    for (QTableWidgetItem *item : {label, SGToDo->item(0, column)}) {
        item->setToolTip(name);
        item->setData(Qt::AccessibleDescriptionRole, name);
    }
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
    if (event->type() == QEvent::ApplicationPaletteChange)
        FollowTheme();
    // Back from the tray, from another window or from sleep: the user looks at the strip now. The check
    // waits for the settle time, so that it never runs in the middle of a command's dialog coming and going.
    if (event->type() == QEvent::WindowActivate && folder_)
        folder_->Recheck();
    return handled;
}

void TForm1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ThemeChange || event->type() == QEvent::PaletteChange)
        FollowTheme();
}

// One action for the key and the two context menus, so that each menu names the key too.
void TForm1::SetUpSearch()
{
    auto *find = new QAction(QStringLiteral("予定の検索"), this);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, &TForm1::OpenSearch);
    addAction(find);
    for (QWidget *widget : {static_cast<QWidget *>(SGToDo), static_cast<QWidget *>(MonthCalendar1)}) {
        widget->addAction(find);
        widget->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
}

// The window is made when first asked for: most sessions never search, and the start-up stays as it was.
void TForm1::OpenSearch()
{
    if (!SearchWindow1) {
        SearchWindow1 = new TSearchWindow(this);
        SearchWindow1->SetEra(settings::TSettings::Shared().Era());
        connect(SearchWindow1, &TSearchWindow::DayChosen, this, [this](QDate date) { OpenDay(date); });
    }
    SearchWindow1->Open();
}

// The user's choices are read before the first frame (one look for a small file): the calendar's first
// column and its era are part of that frame. Every view that shows them follows a change at once.
void TForm1::SetUpSettings()
{
    const settings::TSettings &choices = settings::TSettings::Shared();
    MonthCalendar1->SetWeekStart(choices.WeekStart());
    ShowEra(choices.Era());
    connect(&choices, &settings::TSettings::EraChanged, this, &TForm1::ShowEra);
    connect(&choices, &settings::TSettings::WeekStartChanged, MonthCalendar1, &TMonthCalendar::SetWeekStart);
}

void TForm1::ShowEra(bool era)
{
    MonthCalendar1->SetEraShown(era);
    TrayIcon1->SetEra(era);
    if (SearchWindow1)
        SearchWindow1->SetEra(era);
    if (SameDayWindow1)
        SameDayWindow1->SetEra(era);
}

// Beside 予定の検索 in the strip's and the calendar's menus; 設定… in the tray icon's menu too. Ctrl+H, as
// browsers open their history: the days gone by.
void TForm1::SetUpSameDayAndSettings()
{
    auto *sameDay = new QAction(QStringLiteral("過去の同じ日"), this);
    sameDay->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(sameDay, &QAction::triggered, this, &TForm1::OpenSameDay);
    addAction(sameDay);
    auto *choices = new QAction(QStringLiteral("設定…"), this);
    connect(choices, &QAction::triggered, this, &TForm1::OpenSettings);
    for (QWidget *widget : {static_cast<QWidget *>(SGToDo), static_cast<QWidget *>(MonthCalendar1)})
        widget->addActions({sameDay, choices});
    TrayIcon1->AddMenuAction(choices);
}

void TForm1::OpenSameDay()
{
    if (!SameDayWindow1) {
        SameDayWindow1 = new TSameDayWindow(this);
        SameDayWindow1->SetEra(settings::TSettings::Shared().Era());
        connect(SameDayWindow1, &TSameDayWindow::DayChosen, this, [this](QDate date) { OpenDay(date); });
    }
    SameDayWindow1->Open(MonthCalendar1->selectedDate());
}

void TForm1::OpenSettings()
{
    if (!SettingsDialog1)
        SettingsDialog1 = new TSettingsDialog(settings::TSettings::Shared(), this);
    SettingsDialog1->Open();
}

// The icon exists from the start; it is shown in the notification area, which means asking the desktop for
// a place there, after the first frame.
void TForm1::SetUpTrayIcon()
{
    TrayIcon1 = new TTrayIcon(this);
    TrayIcon1->SetHide(true);
}

void TForm1::AfterFirstFrame()
{
    // The tooltip reads today's plan: nobody can point at the icon before it is shown.
    TrayIcon1->ShowToday(StartDate);
    TrayIcon1->SetVisible(true);
    // The first frame's marks were probed when the strip and the calendar asked; the watches and timers
    // that keep them true can wait for it.
    folder_->Start();
#ifdef __GLIBC__
    // What the start needed only once (the icon theme's index, read on a thread of its own and so in a heap
    // of its own; the fonts' set-up) is free now, but glibc keeps freed memory for later use.
    malloc_trim(0);
#endif
}

// The calendar marks the days of its page that have a plan, by the strip's rule, and frames today; the tray
// icon's tooltip shows today's plan. Both follow the folder and the date with the strip.
void TForm1::SetUpCalendar()
{
    // The page's days are answered by the folder room, as the strip's are: probed once, told when they change.
    connect(MonthCalendar1, &TMonthCalendar::PageDays, this,
            [this](QDate first, QDate last) { folder_->Watch(MonthCalendar1, first, last); });
    MonthCalendar1->SetPlanQuestion([this](QDate day) { return folder_->HasPlan(day); });
    SGToDo->SetSpokenMeaning(Mark, QStringLiteral("予定あり"));
    MonthCalendar1->SetToday(StartDate);
}

void TForm1::ShowTodayAndMarks()
{
    MonthCalendar1->SetToday(StartDate);
    MonthCalendar1->RefreshMarks();
    TrayIcon1->ShowToday(StartDate);
}

void TForm1::BuildStrip()
{
    for (int month = 1; month <= 12; ++month)
        ComboMonth->addItem(TwoDigits(month));
    ComboMonth->setCurrentIndex(-1);

    EditYear->setText(QString::number(StartDate.year()));

    ui::SetCell(SGToDo, 0, 0, QStringLiteral("ToDo"));
    folder_->Watch(this, StartDate, StartDate.addDays(6));
    ShowStripDays();
    ShowStripMarks();
    ui::SetCell(SGToDo, 0, 1, QString());
    // The strip starts on its header column, as a grid with one fixed row does, without loading anything
    // and without showing a selection the user did not make.
    SGToDo->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);

    FileName.clear();
}

// The seven days from StartDate, and the calendar on today.
void TForm1::ShowStripDays()
{
    LabelStripDays();
    MonthCalendar1->setSelectedDate(StartDate);
}

void TForm1::LabelStripDays()
{
    for (int k = 1; k <= 7; ++k)
        LabelStripDay(k, StartDate.addDays(k - 1));
}

// Each day's mark from its file as it is now. A cell is set only when its mark changes, so that a check
// that finds nothing new (a sync tool's temporary file came and went) makes nothing flicker.
void TForm1::ShowStripMarks()
{
    for (int k = 1; k <= 7; ++k) {
        const QString mark = folder_->HasPlan(StartDate.addDays(k - 1)) ? Mark : QString();
        if (ui::Cell(SGToDo, k, 1) != mark)
            ui::SetCell(SGToDo, k, 1, mark);
    }
}

// The strip follows the room's answers: its days move with the date, its marks with the folder.
void TForm1::FollowTheFolder()
{
    connect(folder_, &TPlanFolder::TodayChanged, this, [this](QDate today) { MoveStrip(today); });
    connect(folder_, &TPlanFolder::PlansChanged, this, [this](const QList<QDate> &days) { ShowMarks(days); });
    // Today's plan may change in place, which changes no mark; the folder's notifications come from this
    // machine's own file system, so reading the plan then cannot hang on a dead share.
    connect(folder_, &TPlanFolder::Settled, this, [this] { TrayIcon1->ShowToday(StartDate); });
}

void TForm1::MoveStrip(QDate today)
{
    StartDate = today;
    folder_->Watch(this, StartDate, StartDate.addDays(6));
    ShowStripDays();
    ShowStripMarks();
    ShowTodayAndMarks();
}

void TForm1::ShowMarks(const QList<QDate> &days)
{
    ShowStripMarks();
    MonthCalendar1->RefreshMarks();
    if (days.contains(StartDate))
        TrayIcon1->ShowToday(StartDate);
}

void TForm1::FollowTheDate()
{
    folder_->FollowTheDate();
}

void TForm1::RecheckStrip()
{
    folder_->CheckNow();
    TrayIcon1->ShowToday(StartDate);
}

// A folder removed and made again is entered again before a command; while it is gone, the command fails as
// in a folder that cannot be reached, before anything is read or written.
bool TForm1::ReachesFolder(const char *message)
{
    if (folder_->Reenter())
        return true;
    ui::ShowMessage(message);
    return false;
}

// Window-wide, so that they work from any control.
void TForm1::SetUpDayKeys()
{
    composeWatch_ = new ui::TComposeWatch(this);
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence(Qt::ALT | Qt::Key_Left), [this] { OpenDayBy(-1); }},
        {QKeySequence(Qt::ALT | Qt::Key_Right), [this] { OpenDayBy(1); }},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { OpenPlanDayBy(-1); }},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { OpenPlanDayBy(1); }},
        {QKeySequence(Qt::ALT | Qt::Key_Home), [this] { OpenToday(); }},
    };
    for (const auto &[key, action] : keys) {
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, ui::Handler([this, action] {
                    if (!composeWatch_->Composing())
                        action();
                }));
    }
}

void TForm1::ConnectHandlers()
{
    connect(ButtonView, &QPushButton::clicked, this, ui::Handler([this] {
                if (ReachesFolder("開けません"))
                    ButtonViewClick();
            }));
    connect(ButtonView, &QPushButton::clicked, this, ui::Handler([this] { ShowViewedDayOnCalendar(); }));
    // Return, Enter or a double click on a day; a single click and the arrow keys only move the selection.
    connect(MonthCalendar1, &QCalendarWidget::activated, this, ui::Handler([this](QDate day) { OpenDay(day); }));
    connect(ButtonRefresh, &QPushButton::clicked, this, ui::Handler([this] {
                if (ReachesFolder("開けません"))
                    OnRefreshClicked();
            }));
    connect(ButtonDel, &QPushButton::clicked, this, ui::Handler([this] {
                if (ReachesFolder("削除できません"))
                    ButtonDelClick();
            }));
    connect(Button5, &QPushButton::clicked, this, ui::Handler([this] { OnQuitClick(); }));
    connect(SGToDo, &TStringGrid::SelectCell, this,
            ui::Handler([this](int column, int row) { SGToDoSelectCell(column, row); }));
}

std::optional<int> TForm1::StripColumnOfFile(const QByteArray &name) const
{
    for (int k = 1; k <= 7; ++k) {
        if (PlanFileName(StartDate.addDays(k - 1)) == name)
            return k;
    }
    return std::nullopt;
}

// After a file was written or removed, its day's mark tells again whether it holds a plan, wherever it shows.
void TForm1::RefreshStripMark(const QByteArray &name)
{
    const QDate day = DayOfFile(name);
    if (!day.isValid())
        return;
    folder_->Refresh(day);
    if (day == StartDate)
        TrayIcon1->ShowToday(StartDate);
}

// Adds the plan's lines to the editor; without any, says why and leaves the editor empty. A day without a
// plan stays without a file: an empty one would travel to the other machines of a shared folder and win
// over a plan written there meanwhile.
TLoadResult TForm1::ShowPlan(const QByteArray &name)
{
    ui::TLineBatch lines;
    const TPlanRead read = ReadPlan(name, lines.Collector());
    RememberRead(name, read);
    const TLoadResult result = read.result;
    switch (result) {
    case TLoadResult::CannotOpen:
        ui::ShowMessage("開けません");
        RichEdit1->clear();
        break;
    case TLoadResult::Empty:
        ui::ShowMessage("予定が登録されていません");
        RichEdit1->clear();
        break;
    case TLoadResult::Loaded:
        lines.AppendTo(RichEdit1, read.encoding);
        break;
    }
    ShowConflictCopies(name);
    return result;
}

// A file that could not be read (too large, not the user's to write) is still one the window looked at:
// a later Save over it asks once its content is other than it was then.
void TForm1::RememberRead(const QByteArray &name, const TPlanRead &read)
{
    if (read.missing)
        seen_.SawNoFile(name);
    else if (read.result != TLoadResult::CannotOpen)
        seen_.SawContent(name, read.hash);
    else if (const std::optional<QByteArray> now = PlanFileHash(name))
        seen_.SawContent(name, *now);
}

// Without this, the version a sync tool set aside would silently drop out of view.
void TForm1::ShowConflictCopies(const QByteArray &name)
{
    const QStringList copies = folder_->ConflictCopies(name);
    if (!copies.isEmpty())
        ui::ShowMessage(QStringLiteral("この日の予定には、同期ツールが残した別の版があります:\n") + copies.join(u'\n'));
}

// Whether the plan file holds something other than what this window last saw of it and the user keeps that
// change: then nothing is written or removed, its lines are added below the editor's text, as View adds a
// plan, and this version counts as seen, so that the next Save of the merged text goes through. A file that
// is now missing or empty holds nothing to lose. When the other version cannot become text that is saved
// again, the user's own text (ownLines, for a Save) goes to a file of its own beside the plan instead.
bool TForm1::KeepsChangeMadeElsewhere(const QByteArray &name, const TChangedElsewhere &question,
                                      const QList<QByteArray> *ownLines)
{
    QByteArray asked;
    if (CheckPlan(name, seen_.Expected(name), &asked) != TPlanCheck::Changed)
        return false;
    const ui::TChoice choice = ui::Ask(QString::fromUtf8(question.text).arg(PlanDay(name)),
                                       QString::fromUtf8(question.keepButton), QString::fromUtf8(question.goOnButton));
    if (choice == ui::TChoice::Risky) {
        // The version the question was about may go; any other that arrives meanwhile is asked about again.
        seen_.SawContent(name, asked);
        return false;
    }
    ui::TLineBatch lines;
    const TPlanRead read = ReadPlan(name, lines.Collector());
    RememberRead(name, read);
    RefreshStripMark(name);
    if (read.result == TLoadResult::Empty) {
        ui::ShowMessage(ownLines ? "ほかの場所の予定は削除されていました。入力中の予定はまだ保存されていません。"
                                 : "ほかの場所の予定は削除されていました。");
        return true;
    }
    QString why;
    if (read.result == TLoadResult::CannotOpen)
        why = QStringLiteral("ほかの場所の予定は開けないため、編集欄に加えられません。");
    else if (!cp932::Encode(lines.Text(read.encoding)))
        why = QStringLiteral("ほかの場所の予定には保存できない文字が含まれているため、編集欄に加えられません。");
    if (why.isEmpty()) {
        lines.AppendTo(RichEdit1, read.encoding);
        return true;
    }
    if (ownLines)
        KeepInCopy(name, *ownLines, why);
    else
        ui::ShowMessage(why + QStringLiteral("\n削除していません。"));
    return true;
}

// The user's text goes beside the plan under a name of the form sync tools give their conflict copies, so
// that viewing the day points it out like theirs; the plan itself stays the other version.
void TForm1::KeepInCopy(const QByteArray &name, const QList<QByteArray> &ownLines, const QString &why)
{
    const QDateTime now = QDateTime::currentDateTime();
    // A copy made in the same second already holds other text: the next second's name is taken.
    for (int second = 0; second < 60; ++second) {
        const QByteArray copy = ConflictCopyName(name, now.addSecs(second));
        switch (StorePlanLines(copy, ownLines, QByteArray())) {
        case TStoreResult::ChangedElsewhere:
            continue;
        case TStoreResult::Stored:
        case TStoreResult::ReplacedNotSynced:
            ui::ShowMessage(why + QStringLiteral("\n入力中の予定は次のファイルに保存しました:\n")
                            + cp932::Decode(copy));
            RefreshStripMark(name);
            RichEdit1->clear();
            FileName.clear();
            return;
        case TStoreResult::CannotOpen:
        case TStoreResult::WriteFailed:
            break;
        }
        break;
    }
    ui::ShowMessage(why + QStringLiteral("\n保存できません"));
}

void TForm1::ButtonViewClick()
{
    // A refused View leaves no name pending: Save would store the plan where View cannot find it.
    FileName.clear();
    const std::optional<QByteArray> name = CheckedInputName(*this, ViewCheck);
    if (!name)
        return;
    FileName = *name;
    if (ShowPlan(*name) == TLoadResult::Loaded)
        FileName.clear();
}

void TForm1::OnRefreshClicked()
{
    if (ui::LineCount(RichEdit1) == 0) {
        ui::ShowMessage("予定を入力してください");
        return;
    }
    const std::optional<QList<QByteArray>> lines = ui::LinesOf(RichEdit1);
    if (!lines) {
        ui::ShowMessage("保存できない文字が含まれています");
        return;
    }

    if (FileName.isEmpty()) {
        // Refused here, a name is not kept: a plan stored under it could never be viewed again.
        const std::optional<QByteArray> name = CheckedInputName(*this, SaveCheck);
        if (!name)
            return;
        FileName = *name;
    }
    // The file is compared again right before it is replaced: a version that arrived while the new one was
    // written is asked about as one that arrived before.
    TStoreResult result = TStoreResult::ChangedElsewhere;
    while (result == TStoreResult::ChangedElsewhere) {
        if (KeepsChangeMadeElsewhere(FileName, SaveQuestion, &*lines))
            return;
        result = StorePlanLines(FileName, *lines, seen_.Expected(FileName));
    }
    const QByteArray written = FileName;
    switch (result) {
    case TStoreResult::CannotOpen:
        ui::ShowMessage("開けません");
        return;
    case TStoreResult::WriteFailed:
        ui::ShowMessage("保存できません");
        return;
    case TStoreResult::ReplacedNotSynced:
        // The new text is the file's now, though it may not survive a power cut: the editor keeps it.
        seen_.SawContent(written, PlanLinesHash(*lines));
        RefreshStripMark(written);
        ui::ShowMessage("保存できません");
        return;
    case TStoreResult::Stored:
    case TStoreResult::ChangedElsewhere:
        break;
    }
    seen_.SawContent(written, PlanLinesHash(*lines));
    RichEdit1->clear();
    FileName.clear();
    RefreshStripMark(written);
}

void TForm1::ButtonDelClick()
{
    const std::optional<QByteArray> name = CheckedInputName(*this, DeleteCheck);
    if (!name)
        return;
    TRemoveResult result = TRemoveResult::ChangedElsewhere;
    while (result == TRemoveResult::ChangedElsewhere) {
        if (KeepsChangeMadeElsewhere(*name, DeleteQuestion, nullptr))
            return;
        result = RemovePlanFile(*name, seen_.Expected(*name));
    }
    if (result == TRemoveResult::Failed) {
        ui::ShowMessage("削除できません");
        return;
    }
    seen_.SawNoFile(*name);
    RichEdit1->clear();
    RefreshStripMark(*name);
    FileName.clear();
}

void TForm1::SGToDoSelectCell(int column, int /*row*/)
{
    const QDate date = StartDate.addDays(column - 1);
    if (column == 0) {
        ui::SystemMessageBox("選択できません", "エラー");
        return;
    }
    OpenDay(date);
}

void TForm1::OpenDay(QDate date)
{
    // A folder removed and made again is entered first; while it is gone, nothing of the day is touched.
    if (!ReachesFolder("開けません"))
        return;
    EditYear->setText(QString::number(date.year()));
    ComboMonth->setCurrentIndex(date.month() - 1);
    EditDate->setText(TwoDigits(date.day()));
    RichEdit1->clear();
    MonthCalendar1->setSelectedDate(date);
    ShowPlan(PlanFileName(date));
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

// View opens the day its inputs name: the calendar shows it, as after every other way into a day.
void TForm1::ShowViewedDayOnCalendar()
{
    const int month = ComboMonth->currentIndex();
    const QByteArray year = ui::TextOf(EditYear);
    const QByteArray day = ui::TextOf(EditDate);
    const QDate date(year.toInt(), month + 1, day.toInt());
    if (month >= 0 && date.isValid() && PlanFileName(date) == InputFileName(year, ui::ItemText(ComboMonth, month), day))
        MonthCalendar1->setSelectedDate(date);
}

void TForm1::OnQuitClick()
{
    QApplication::quit();
}
