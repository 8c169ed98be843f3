#include "Unit1.h"

#include "Controls.h"
#include "Dialogs.h"
#include "Holidays.h"
#include "Theme.h"
#include "TrayIcon.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QTableView>

// The texts of a question about a plan changed elsewhere.
struct TChangedElsewhere {
    const char *text;
    const char *keepButton;
    const char *goOnButton;
};

namespace {

const QString Mark = QStringLiteral("○");

// Long enough for a sync tool's remove, rename and time stamp of one file to arrive as one change.
constexpr int SettleMs = 300;
// A network share tells nothing of changes made elsewhere.
constexpr int RecheckMs = 60 * 1000;
// Asking the clock is cheap, but the planner must not wake often while idle. A timer to midnight alone
// would not do: monotonic timers stand still while the machine sleeps.
constexpr int DateCheckMs = 5 * 1000;

const TChangedElsewhere SaveQuestion{"この日の予定はほかの場所で変更されています。\n"
                                     "「両方残す」: 保存せず、ほかの場所の予定を編集欄の末尾に加えます。\n"
                                     "「上書き保存」: ほかの場所の変更を消して保存します。",
                                     "両方残す", "上書き保存"};
const TChangedElsewhere DeleteQuestion{"この日の予定はほかの場所で変更されています。\n"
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

// The only form of day text from which View can name a file: two bytes, not "00".
bool IsDayText(const QByteArray &day)
{
    return day.size() == 2 && day != "00";
}

// Asks for the Windows fonts first, then for the Japanese fonts Linux desktops ship, so that Japanese text
// never falls back to a font without kana and kanji.
QFont JapaneseFont(const QStringList &families, int pixelSize)
{
    QFont font;
    font.setFamilies(families + QStringList{"IPAPGothic", "IPAGothic", "Noto Sans CJK JP"});
    font.setPixelSize(pixelSize);
    return font;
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

// A timer of the window's, found by its name in tests, that runs the handler on each timeout.
template <class Fn>
QTimer *MakeTimer(QObject *owner, const char *name, int ms, Qt::TimerType type, Fn handler)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(ms);
    timer->setTimerType(type);
    QObject::connect(timer, &QTimer::timeout, owner, ui::Handler(std::move(handler)));
    return timer;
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
      StartDate(clock()),
      clock_(std::move(clock))
{
    setupUi(this);
    SetUpLook();
    SetUpTrayIcon();
    BuildStrip();
    FollowTheFolder();
    ConnectHandlers();
}

TForm1::TForm1(QDate today, QWidget *parent) : TForm1([today] { return today; }, parent)
{}

TForm1::~TForm1() = default;

void TForm1::SetUpLook()
{
    setWindowTitle(ui::Title());
    setFont(JapaneseFont({QStringLiteral("ＭＳ Ｐゴシック")}, 12));
    const QFont labelFont = JapaneseFont({QStringLiteral("ＭＳ ゴシック")}, 13);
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
    // Day labels such as "水 12/31" need the whole 50 pixels of their column, and a pixel less of font
    // than the Windows font's: the Linux Japanese fonts have wider digits.
    header->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 0px; }"));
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

    // The strip's day row has the highlighted-text colour as background: the theme's text colour is made
    // for its base colour and may be just as light (white marks on white under a dark theme). The base
    // colour, the text colour's opposite, is then the natural one for the marks.
    const QColor stripBackground = theme.color(QPalette::HighlightedText);
    const QColor themeText = theme.color(QPalette::Text);
    const QColor stripText = ui::ContrastRatio(themeText, stripBackground) >= ui::MinimumContrast
        ? themeText
        : ui::Readable(theme.color(QPalette::Base), {stripBackground});
    QPalette strip;
    strip.setColor(QPalette::Base, stripBackground);
    strip.setColor(QPalette::Text, stripText);
    SGToDo->setPalette(strip);
    // The labels' style sheet fixed their palette when it was first applied, and they would keep the
    // colours of the theme they started with: applied again, it takes this theme's.
    if (themeFollowed_) {
        QHeaderView *labels = SGToDo->horizontalHeader();
        labels->setStyleSheet(labels->styleSheet());
    }
    themeFollowed_ = true;

    // The calendar draws the days of the months before and after in the disabled text colour, the weekday
    // names on the alternate base colour.
    const QList<QColor> calendarBackgrounds = {theme.color(QPalette::Base), theme.color(QPalette::AlternateBase)};
    QPalette calendar;
    calendar.setColor(QPalette::Disabled, QPalette::Text,
                      ui::Readable(theme.color(QPalette::Disabled, QPalette::Text), calendarBackgrounds));
    MonthCalendar1->setPalette(calendar);
    // Sundays and holidays are one red on the calendar and on the strip's labels, whose background is the
    // button colour.
    holidayColour_ = ui::Readable(SundayRed, calendarBackgrounds + QList<QColor>{theme.color(QPalette::Button)});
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
    // The highlight colour set here hides a change of the theme's own from PaletteChange.
    if (event->type() == QEvent::ApplicationPaletteChange)
        FollowTheme();
    // Back from the tray, from another window or from sleep: the user looks at the strip now. The check
    // waits for the settle time, so that it never runs in the middle of a command's dialog coming and going.
    if (event->type() == QEvent::WindowActivate && settle_) {
        FollowTheDate();
        settle_->start();
    }
    return handled;
}

void TForm1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ThemeChange || event->type() == QEvent::PaletteChange)
        FollowTheme();
}

void TForm1::SetUpTrayIcon()
{
    TrayIcon1 = new TTrayIcon(this);
    TrayIcon1->SetHide(true);
    TrayIcon1->SetVisible(true);
}

void TForm1::BuildStrip()
{
    for (int month = 1; month <= 12; ++month)
        ComboMonth->addItem(TwoDigits(month));
    ComboMonth->setCurrentIndex(-1);

    EditYear->setText(QString::number(StartDate.year()));

    ui::SetCell(SGToDo, 0, 0, QStringLiteral("ToDo"));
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
        const QString mark = PlanHasText(PlanFileName(StartDate.addDays(k - 1))) ? Mark : QString();
        if (ui::Cell(SGToDo, k, 1) != mark)
            ui::SetCell(SGToDo, k, 1, mark);
    }
}

void TForm1::FollowTheFolder()
{
    watcher_ = new QFileSystemWatcher(this);
    settle_ = MakeTimer(this, "settle", SettleMs, Qt::CoarseTimer, [this] { RecheckStrip(); });
    settle_->setSingleShot(true);
    // Every change restarts the wait, so that a burst of them is checked once.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, settle_, qOverload<>(&QTimer::start));
    connect(watcher_, &QFileSystemWatcher::fileChanged, settle_, qOverload<>(&QTimer::start));

    MakeTimer(this, "recheck", RecheckMs, Qt::VeryCoarseTimer, [this] { RecheckStrip(); })->start();
    MakeTimer(this, "dateCheck", DateCheckMs, Qt::VeryCoarseTimer, [this] { FollowTheDate(); })->start();

    WatchStripFiles();
}

// The folder tells of files that come, go or are renamed; a plan written in place changes only the file,
// so the strip days' files are watched too. A file replaced by a rename is a new file, and a removed one
// takes its watch with it: the watches are set again on every check.
void TForm1::WatchStripFiles()
{
    const QDir folder = QDir::current();
    if (!watcher_->directories().contains(folder.absolutePath()))
        watcher_->addPath(folder.absolutePath());
    if (!watcher_->files().isEmpty())
        watcher_->removePaths(watcher_->files());
    QStringList files;
    for (int k = 1; k <= 7; ++k) {
        const QString path = folder.absoluteFilePath(QString::fromLatin1(PlanFileName(StartDate.addDays(k - 1))));
        if (QFileInfo::exists(path))
            files.append(path);
    }
    if (!files.isEmpty())
        watcher_->addPaths(files);
}

void TForm1::FollowTheDate()
{
    const QDate today = clock_();
    if (today == StartDate || !today.isValid())
        return;
    StartDate = today;
    ShowStripDays();
    ShowStripMarks();
    WatchStripFiles();
}

void TForm1::RecheckStrip()
{
    FollowTheDate();
    ShowStripMarks();
    WatchStripFiles();
}

void TForm1::ConnectHandlers()
{
    connect(ButtonView, &QPushButton::clicked, this, ui::Handler([this] { ButtonViewClick(); }));
    connect(ButtonRefresh, &QPushButton::clicked, this, ui::Handler([this] { OnRefreshClicked(); }));
    connect(ButtonDel, &QPushButton::clicked, this, ui::Handler([this] { ButtonDelClick(); }));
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

// After a file was written or removed, its day's mark tells again whether it holds a plan.
void TForm1::RefreshStripMark(const QByteArray &name)
{
    if (const std::optional<int> column = StripColumnOfFile(name))
        ui::SetCell(SGToDo, *column, 1, PlanHasText(name) ? Mark : QString());
}

// Adds the plan's lines to the editor; without any, says why and leaves the editor empty.
TLoadResult TForm1::ShowPlan(const QByteArray &name)
{
    ui::TLineBatch lines;
    const TPlanRead read = ReadPlan(name, lines.Collector());
    const TLoadResult result = read.result;
    if (result == TLoadResult::CannotOpen)
        seen_.reset();
    else
        seen_ = TSeenPlan{name, read.hash};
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

// Without this, the version a sync tool set aside would silently drop out of view.
void TForm1::ShowConflictCopies(const QByteArray &name)
{
    const QStringList copies = ConflictCopies(name);
    if (!copies.isEmpty())
        ui::ShowMessage(QStringLiteral("この日の予定には、同期ツールが残した別の版があります:\n") + copies.join(u'\n'));
}

// Whether the plan file changed since this window last read or wrote it and the user keeps that change:
// then nothing is written or removed, its lines are added below the editor's text, as View adds a plan,
// and this version counts as seen, so that the next Save of the merged text goes through. A file that is
// now missing or empty holds nothing to lose.
bool TForm1::KeepsChangeMadeElsewhere(const QByteArray &name, const TChangedElsewhere &question)
{
    if (!seen_ || seen_->name != name || !PlanHasText(name))
        return false;
    const std::optional<QByteArray> now = PlanFileHash(name);
    if (!now || *now == seen_->hash)
        return false;
    const ui::TChoice choice = ui::Ask(QString::fromUtf8(question.text), QString::fromUtf8(question.keepButton),
                                       QString::fromUtf8(question.goOnButton));
    if (choice == ui::TChoice::Risky)
        return false;
    ui::TLineBatch lines;
    const TPlanRead read = ReadPlan(name, lines.Collector());
    if (read.result == TLoadResult::CannotOpen) {
        ui::ShowMessage("開けません");
        return true;
    }
    lines.AppendTo(RichEdit1, read.encoding);
    seen_ = TSeenPlan{name, read.hash};
    RefreshStripMark(name);
    return true;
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
    if (KeepsChangeMadeElsewhere(FileName, SaveQuestion))
        return;

    switch (StorePlanLines(FileName, *lines)) {
    case TStoreResult::CannotOpen:
        ui::ShowMessage("開けません");
        return;
    case TStoreResult::WriteFailed:
        ui::ShowMessage("保存できません");
        return;
    case TStoreResult::Stored:
        break;
    }
    const QByteArray written = FileName;
    seen_ = TSeenPlan{written, PlanLinesHash(*lines)};
    RichEdit1->clear();
    FileName.clear();
    RefreshStripMark(written);
}

void TForm1::ButtonDelClick()
{
    const std::optional<QByteArray> name = CheckedInputName(*this, DeleteCheck);
    if (!name)
        return;
    if (KeepsChangeMadeElsewhere(*name, DeleteQuestion))
        return;
    if (!RemovePlanFile(*name)) {
        ui::ShowMessage("削除できません");
        return;
    }
    seen_ = TSeenPlan{*name, {}};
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
    EditYear->setText(QString::number(date.year()));
    ComboMonth->setCurrentIndex(date.month() - 1);
    EditDate->setText(TwoDigits(date.day()));
    RichEdit1->clear();
    ShowPlan(PlanFileName(date));
}

void TForm1::OnQuitClick()
{
    QApplication::quit();
}
