// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "ExportDialog.h"

#include "AutoExport.h"
#include "Dialogs.h"
#include "MonthPage.h"
#include "PlanListing.h"
#include "Settings.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#ifdef PLANNER_PRINT
#include "MonthPrint.h"
#endif
#if defined(PLANNER_PRINT) && !defined(PLANNER_PRINT_LINKED)
#include <QCoreApplication>
#include <QLibrary>
#endif

namespace ui {

namespace {

QString MonthText(QDate month)
{
    return QStringLiteral("%1年%2月").arg(month.year()).arg(month.month());
}

// The folder a new export is suggested in: the user's documents, never the plans folder, which holds plans
// alone.
QString SuggestedPath(const QString &name)
{
    // With no documents folder known, the home folder is used.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(name);
}

// The last file chosen, suggested again for the next export of the same kind in this session.
QString &LastPath(TExportDialog::TKind kind)
{
    // Two statics, one for each kind: an iCalendar path is never suggested for a PDF.
    static QString ics, pdf;
    return kind == TExportDialog::TKind::Ics ? ics : pdf;
}

QDateEdit *DateEdit(QDate date, const QString &name, QWidget *parent)
{
    auto *edit = new QDateEdit(date, parent);
    edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    edit->setCalendarPopup(true);
    edit->setAccessibleName(name);
    return edit;
}

} // namespace

// month_ is forced to the first of its month. The range editors and the PDF's month are built from
// it, whatever day was passed.
TExportDialog::TExportDialog(TKind kind, QDate month, QWidget *parent)
    : QDialog(parent), kind_(kind), month_(month.year(), month.month(), 1), path_(new QLineEdit(this))
{
    const bool ics = kind == TKind::Ics;
    setWindowTitle(ics ? QStringLiteral("予定を書き出す") : QStringLiteral("PDF に書き出す"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    if (ics) {
        allDays_ = new QRadioButton(QStringLiteral("すべての日"), this);
        auto *someDays = new QRadioButton(QStringLiteral("期間"), this);
        // All days is chosen at first; the range editors below merely hold a default.
        allDays_->setChecked(true);
        from_ = DateEdit(month_, QStringLiteral("開始日"), this);
        // The default range covers the whole month: for a 30-day month, day 1 to day 30.
        to_ = DateEdit(month_.addMonths(1).addDays(-1), QStringLiteral("終了日"), this);
        auto *range = new QHBoxLayout;
        range->addWidget(someDays);
        range->addWidget(from_);
        range->addWidget(new QLabel(QStringLiteral("から"), this));
        range->addWidget(to_);
        range->addWidget(new QLabel(QStringLiteral("まで"), this));
        auto *days = new QVBoxLayout;
        days->addWidget(allDays_);
        days->addLayout(range);
        form->addRow(QStringLiteral("日:"), days);
        // A date chosen means the range is wanted.
        for (QDateEdit *edit : {from_, to_})
            connect(edit, &QDateEdit::dateChanged, someDays, [someDays] { someDays->setChecked(true); });
    } else {
        form->addRow(QStringLiteral("月:"), new QLabel(MonthText(month_), this));
    }

    const QString suggested = ics ? QStringLiteral("カレンダー.ics") : MonthText(month_) + QStringLiteral(".pdf");
    // A path chosen earlier in the session wins over the suggestion in the documents folder.
    path_->setText(LastPath(kind).isEmpty() ? SuggestedPath(suggested) : LastPath(kind));
    path_->setAccessibleName(QStringLiteral("書き出し先"));
    path_->setMinimumWidth(320);
    auto *browse = new QPushButton(QStringLiteral("参照…"), this);
    connect(browse, &QPushButton::clicked, this, Handler([this] { Browse(); }));
    auto *where = new QHBoxLayout;
    where->addWidget(path_);
    where->addWidget(browse);
    form->addRow(QStringLiteral("書き出し先:"), where);

    exporting_ = new QLabel(QStringLiteral("書き出しています…"), this);
    exporting_->hide();
    layout->addWidget(exporting_);
    auto *buttons = new QDialogButtonBox(this);
    export_ = buttons->addButton(QStringLiteral("書き出す"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    // Accepting goes through the accept override below, so its checks run before the dialog
    // closes.
    connect(buttons, &QDialogButtonBox::accepted, this, Handler([this] { accept(); }));
    // Rejecting goes through the reject override, which also cancels a running export.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

TExportDialog::~TExportDialog()
{
    // The dialog deletes itself on close, so setting the flag here stops an export whose dialog is
    // gone.
    if (cancel_)
        *cancel_ = true;
}

QString TExportDialog::Path() const
{
    return path_->text();
}

void TExportDialog::SetPath(const QString &path)
{
    path_->setText(path);
}

planexport::TDayRange TExportDialog::Range() const
{
    // A PDF dialog has no range controls: like All days, it gives an empty range, whose from date
    // accept treats as unset.
    if (!allDays_ || allDays_->isChecked())
        return {};
    return {from_->date(), to_->date()};
}

void TExportDialog::Browse()
{
    const bool ics = kind_ == TKind::Ics;
    // The file dialog starts at the current path and is opened without blocking. It is deleted
    // when closed, and a chosen file replaces the path.
    auto *files = new QFileDialog(this, windowTitle(), Path(),
                                  ics ? QStringLiteral("iCalendar (*.ics)") : QStringLiteral("PDF (*.pdf)"));
    files->setAcceptMode(QFileDialog::AcceptSave);
    files->setDefaultSuffix(ics ? QStringLiteral("ics") : QStringLiteral("pdf"));
    files->setAttribute(Qt::WA_DeleteOnClose);
    connect(files, &QFileDialog::fileSelected, this, [this](const QString &path) { SetPath(path); });
    files->open();
}

void TExportDialog::accept()
{
    if (Exporting())
        return;
    // Spaces around the path are dropped, so a path of blanks counts as empty.
    const QString path = Path().trimmed();
    if (path.isEmpty()) {
        ShowMessage(QStringLiteral("書き出し先を入力してください"));
        return;
    }
    const planexport::TDayRange range = Range();
    // The check applies only when a range is chosen; equal start and end dates pass and export
    // that one day.
    if (range.from.isValid() && range.from > range.to) {
        ShowMessage(QStringLiteral("開始日が終了日より後です"));
        return;
    }
    Export(path);
}

void TExportDialog::reject()
{
    if (cancel_)
        *cancel_ = true;
    QDialog::reject();
}

void TExportDialog::Export(const QString &path)
{
    // The plans folder is the current directory, as for every other command; its calendar is named in 設定….
    const QString folder = search::CurrentFolder();
    const QString calendarName = settings::TSettings::Shared().CalendarName(folder);
    // A fresh cancel flag for each export; the worker keeps its own copy of the owner, so the flag
    // lives while the worker reads it.
    cancel_ = background::NewCancel();
    ShowExporting(true);
    background::Run(
        this,
        [kind = kind_, folder, path, range = Range(), month = month_, calendarName, cancel = cancel_] {
            return kind == TKind::Ics ? planexport::ExportIcs(folder, path, range, calendarName, cancel.get())
                                      : planexport::ExportMonthPdf(folder, month, path, cancel.get());
        },
        Handler([this, path](const planexport::TExportResult &result) { Exported(path, result); }));
}

void TExportDialog::Exported(const QString &path, const planexport::TExportResult &result)
{
    // The flag is dropped first, so that a later close or the destructor no longer sets it.
    cancel_.reset();
    ShowExporting(false);
    if (result.result == planexport::TWriteResult::Cancelled)
        return; // the dialog was closed meanwhile
    // A non-empty failure text is shown and the dialog stays open with its path, so the user can
    // correct it.
    if (const QString failure = planexport::FailureText(result, path); !failure.isEmpty()) {
        ShowMessage(failure);
        return;
    }
    // Only a path that exported without failure is suggested again.
    LastPath(kind_) = path;
    // For example, 12 exported events read as "12日分の予定を書き出しました".
    const QString done = kind_ == TKind::Ics ? QStringLiteral("%1日分の予定を書き出しました").arg(result.events)
                                             : QStringLiteral("%1を書き出しました").arg(MonthText(month_));
    // Closed first: the message then stands alone, over the window it came from.
    QDialog::accept();
    ShowMessage(done);
}

void TExportDialog::ShowExporting(bool exporting)
{
    // While exporting, the notice shows, the button is off and the path cannot be edited, so the
    // path the worker writes stays the one shown.
    exporting_->setVisible(exporting);
    export_->setEnabled(!exporting);
    path_->setReadOnly(exporting);
}

#ifdef PLANNER_PRINT

namespace {

QString &PrintModuleOverride()
{
    // Empty until SetPrintModule is called; empty means the usual places are searched.
    static QString path;
    return path;
}

#ifdef PLANNER_PRINT_LINKED

// Linked into the program (a static Qt): nothing to load.
TPlannerPrintMonth PrintEntry(QString *)
{
    // The function is linked into the program, so why is never written.
    return &PlannerPrintMonth;
}

#else

// The module beside the program (in the build tree), else where the install puts it, relative to the program.
TPlannerPrintMonth PrintEntry(QString *why)
{
    static TPlannerPrintMonth entry = nullptr;
    // The first entry found is cached and reused for every later print.
    if (entry)
        return entry;
    const QString programFolder = QCoreApplication::applicationDirPath() + u'/';
    QStringList candidates{programFolder + QStringLiteral(PLANNER_PRINT_MODULE),
                           programFolder + QStringLiteral(PLANNER_PRINT_MODULE_INSTALLED)};
    if (!PrintModuleOverride().isEmpty())
        candidates = QStringList{PrintModuleOverride()};
    for (const QString &path : std::as_const(candidates)) {
        QLibrary module(path);
        entry = reinterpret_cast<TPlannerPrintMonth>(module.resolve("PlannerPrintMonth"));
        if (entry)
            return entry; // the module stays loaded: QLibrary does not unload it when the object goes
        *why = module.errorString();
    }
    return nullptr;
}

#endif

} // namespace

bool CanPrint()
{
    return true;
}

void SetPrintModule(const QString &path)
{
    PrintModuleOverride() = path;
}

void PrintMonth(QWidget *parent, QDate month)
{
    QString why;
    const TPlannerPrintMonth entry = PrintEntry(&why);
    if (!entry) {
        ShowMessage(QStringLiteral("印刷できません: %1").arg(why));
        return;
    }
    // The print module gets the plans folder and a way to show messages through the same dialog
    // point.
    const TPrintHost host{search::CurrentFolder(), [](const QString &text) { ShowMessage(text); }};
    entry(parent, &month, &host);
}

#else

bool CanPrint()
{
    // Without print support no print action is made and the two functions below do nothing.
    return false;
}

void SetPrintModule(const QString &)
{}

void PrintMonth(QWidget *, QDate)
{}

#endif

TExportActions::TExportActions(QWidget *window, std::function<QDate()> shownMonth)
    : QObject(window),
      window_(window),
      shownMonth_(std::move(shownMonth)),
      ics_(new QAction(QStringLiteral("予定を書き出す…"), this)),
      pdf_(new QAction(QStringLiteral("PDF に書き出す…"), this))
{
    connect(ics_, &QAction::triggered, this,
            Handler([this] { (new TExportDialog(TExportDialog::TKind::Ics, shownMonth_(), window_))->open(); }));
    connect(pdf_, &QAction::triggered, this,
            Handler([this] { (new TExportDialog(TExportDialog::TKind::Pdf, shownMonth_(), window_))->open(); }));
    if (CanPrint()) {
        print_ = new QAction(QStringLiteral("印刷…"), this);
        // The month is read when the action fires, so the print follows the month shown at that
        // moment.
        connect(print_, &QAction::triggered, this, Handler([this] { PrintMonth(window_, shownMonth_()); }));
    }
    // The export's file kept as one for every folder, as before folders had choices of their own, becomes
    // this folder's; an export the folder's last planner left undone (it ended while one ran or waited) is
    // done now.
    const QString folder = search::CurrentFolder();
    settings::TSettings::Shared().AdoptSharedExport(folder);
    if (AutoExport()->Pending(folder))
        PlansChanged();
}

QList<QAction *> TExportActions::All() const
{
    // Print, when there is one, always comes last.
    QList<QAction *> actions{ics_, pdf_};
    if (print_)
        actions.append(print_);
    return actions;
}

planexport::TAutoExport *TExportActions::AutoExport()
{
    // Made on first use only; later calls return the same object, connected once.
    if (!autoExport_) {
        autoExport_ = new planexport::TAutoExport(this);
        connect(autoExport_, &planexport::TAutoExport::Finished, this,
                Handler([](const QString &, const QString &failure) {
                    // A successful automatic export shows nothing, and only a failure is reported.
                    if (!failure.isEmpty())
                        ShowMessage(failure);
                }));
    }
    return autoExport_;
}

void TExportActions::PlansChanged()
{
    // The folder's choices, by the current directory as the plans are read.
    const QString folder = search::CurrentFolder();
    const settings::TSettings &choices = settings::TSettings::Shared();
    // The folder's choices are read afresh on each change, so an edit to 設定… takes effect on the
    // next plans change.
    AutoExport()->Update({folder, choices.ExportIcs(folder), choices.CalendarName(folder)});
}

} // namespace ui
