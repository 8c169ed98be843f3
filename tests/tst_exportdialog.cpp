// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "FormFixture.h"

#include "Cp932.h"
#include "ExportDialog.h"
#include "Ics.h"
#include "PlanFiles.h"
#include "Settings.h"
#include "TrayIcon.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#ifdef PLANNER_PRINT
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#endif

using namespace Qt::StringLiterals;

namespace {

const TFiles Plans{
    {"20030429.txt", cp932::Encode(u"みどりの日\r\n散歩"_s).value()},
    {"20030501.txt", cp932::Encode(u"メーデー"_s).value()},
    {"20030612.txt", cp932::Encode(u"六月の予定"_s).value()},
};

QAction *ActionNamed(QWidget *widget, const QString &text)
{
    for (QAction *action : widget->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The export dialog the window has open, once there is one.
ui::TExportDialog *OpenDialog(TFormFixture &f)
{
    ui::TExportDialog *dialog = nullptr;
    const bool open = QTest::qWaitFor([&] {
        dialog = f.form->findChild<ui::TExportDialog *>();
        return dialog && dialog->isVisible();
    });
    return open ? dialog : nullptr;
}

template <class T>
T *Named(QWidget *dialog, const QString &name)
{
    for (T *widget : dialog->findChildren<T *>()) {
        if (widget->accessibleName() == name || widget->property("text").toString() == name)
            return widget;
    }
    return nullptr;
}

void PressExport(QWidget *dialog)
{
    QPushButton *button = Named<QPushButton>(dialog, u"書き出す"_s);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The export runs off the window's thread: its outcome is told once it is done.
QStringList MessagesOnceExported(TFormFixture &f, QPointer<ui::TExportDialog> dialog)
{
    if (!QTest::qWaitFor([&] { return !dialog || !dialog->Exporting(); }))
        return {u"<still exporting>"_s};
    return f.TakeMessages();
}

// The calendar the folder's plans give, as they are in the current directory.
QByteArray CalendarOf(const QList<QDate> &days, const QString &calendarName = {})
{
    QList<planexport::TDayPlan> plans;
    for (const QDate day : days) {
        const QString name = QString::fromLatin1(PlanFileName(day));
        plans.append({day, cp932::Decode(Plans.value(name)).replace(u"\r\n"_s, u"\n"_s),
                      QFileInfo(name).lastModified().toSecsSinceEpoch()});
    }
    return planexport::IcsCalendar(planexport::Calendar(calendarName, QDir::currentPath()), plans);
}

#ifdef WINE_PRINTER
// A printer Windows lists while the object lives, Wine's PostScript driver, whose jobs without a file of their own
// go nowhere (see wine/wine_printer.cpp): Wine has none without a CUPS server.
class TWinePrinter {
public:
    static constexpr auto Name = "Planner Test Printer";

    TWinePrinter() : added_(Run({u"add"_s, QString::fromLatin1(Name), u"/dev/null"_s})) {}
    ~TWinePrinter()
    {
        if (added_)
            Run({u"remove"_s, QString::fromLatin1(Name)});
    }
    TWinePrinter(const TWinePrinter &) = delete;
    TWinePrinter &operator=(const TWinePrinter &) = delete;

    bool Added() const { return added_; }

private:
    static bool Run(const QStringList &arguments)
    {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedChannels);
        helper.start(QStringLiteral(WINE_PRINTER), arguments);
        return helper.waitForFinished(60000) && helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0;
    }

    bool added_;
};
#endif

} // namespace

class TestExportDialog : public QObject {
    Q_OBJECT

private slots:
    void menusOfferTheExports_data();
    void menusOfferTheExports();
    void icsDialogWritesAllDaysOrARange_data();
    void icsDialogWritesAllDaysOrARange();
    void aFailureIsToldAndTheDialogStays();
    void aFolderThatCannotBeListedIsTold();
    void pdfDialogWritesTheShownMonth();
    void theAutomaticExportFollowsSaveAndDelete();
    void printingDrawsTheShownMonth();
#if defined(PLANNER_PRINT) && defined(Q_OS_WIN)
    void withoutAPrinterWindowsPrintsNothingAndSaysSo();
#endif
};

void TestExportDialog::menusOfferTheExports_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("strip") << u"SGToDo"_s;
    QTest::newRow("calendar") << u"MonthCalendar1"_s;
}

void TestExportDialog::menusOfferTheExports()
{
    QFETCH(QString, control);
    TFormFixture f(QDate(2003, 5, 1), Plans);
    auto *widget = f.form->findChild<QWidget *>(control);
    QVERIFY(widget);
    QCOMPARE(widget->contextMenuPolicy(), Qt::ActionsContextMenu);
    QVERIFY(ActionNamed(widget, u"予定を書き出す…"_s));
    QVERIFY(ActionNamed(widget, u"PDF に書き出す…"_s));
    QCOMPARE(ActionNamed(widget, u"印刷…"_s) != nullptr, ui::CanPrint());

    // The tray icon's menu offers the iCalendar export, and 設定… after it. Without a notification area (offscreen) it
    // is made when the icon is first right-clicked.
    QTRY_VERIFY(f.form->TrayIcon1->Visible());
    auto *icon = f.form->TrayIcon1->findChild<QSystemTrayIcon *>();
    QVERIFY(icon);
    QVERIFY(!icon->contextMenu());
    emit icon->activated(QSystemTrayIcon::Context);
    QVERIFY(icon->contextMenu());
    QTRY_VERIFY(icon->contextMenu()->isVisible());
    const QList<QAction *> trayActions = icon->contextMenu()->actions();
    QCOMPARE(trayActions.size(), 2);
    QCOMPARE(trayActions[0]->text(), u"予定を書き出す…"_s);
    QCOMPARE(trayActions[1]->text(), u"設定…"_s);
    icon->contextMenu()->close();
}

void TestExportDialog::icsDialogWritesAllDaysOrARange_data()
{
    QTest::addColumn<bool>("range");
    QTest::addColumn<QString>("calendarName");
    QTest::addColumn<QList<QDate>>("days");
    QTest::newRow("all days") << false << "" << QList<QDate>{QDate(2003, 4, 29), QDate(2003, 5, 1), QDate(2003, 6, 12)};
    // The range starts as the month the calendar shows (May); its start moved to 29 April.
    QTest::newRow("a range") << true << "" << QList<QDate>{QDate(2003, 4, 29), QDate(2003, 5, 1)};
    // The calendar's name of 設定… names the file's calendar and makes its UIDs.
    QTest::newRow("a calendar named in the settings")
        << false << "仕事" << QList<QDate>{QDate(2003, 4, 29), QDate(2003, 5, 1), QDate(2003, 6, 12)};
}

void TestExportDialog::icsDialogWritesAllDaysOrARange()
{
    QFETCH(bool, range);
    QFETCH(QString, calendarName);
    QFETCH(QList<QDate>, days);
    TFormFixture f(QDate(2003, 5, 1), Plans);
    settings::TSettings::Shared().SetCalendarName(QDir::currentPath(), calendarName);
    const auto defaults = qScopeGuard([] { settings::TSettings::Shared().SetCalendarName(QDir::currentPath(), {}); });
    QTemporaryDir out;
    ActionNamed(f.form->MonthCalendar1, u"予定を書き出す…"_s)->trigger();
    QPointer<ui::TExportDialog> dialog = OpenDialog(f);
    QVERIFY(dialog);
    Named<QLineEdit>(dialog, u"書き出し先"_s)->setText(out.filePath("plans.ics"));
    if (range) {
        QDateEdit *from = Named<QDateEdit>(dialog, u"開始日"_s);
        QCOMPARE(from->date(), QDate(2003, 5, 1));
        QCOMPARE(Named<QDateEdit>(dialog, u"終了日"_s)->date(), QDate(2003, 5, 31));
        from->setDate(QDate(2003, 4, 29)); // choosing a date chooses the range
        QVERIFY(Named<QRadioButton>(dialog, u"期間"_s)->isChecked());
    }
    PressExport(dialog);
    QCOMPARE(MessagesOnceExported(f, dialog),
             QStringList{QStringLiteral("%1日分の予定を書き出しました").arg(days.size())});
    QTRY_VERIFY(!dialog || !dialog->isVisible());
    QCOMPARE(TScratchDir::Read(out.filePath("plans.ics")), CalendarOf(days, calendarName));
    QCOMPARE(TFormFixture::Files().keys(), Plans.keys()); // nothing but plans in the plans folder
}

void TestExportDialog::aFailureIsToldAndTheDialogStays()
{
    TFormFixture f(QDate(2003, 5, 1), Plans);
    ActionNamed(f.form->SGToDo, u"予定を書き出す…"_s)->trigger();
    QPointer<ui::TExportDialog> dialog = OpenDialog(f);
    QVERIFY(dialog);
    QTemporaryDir out;
    const QString missing = out.filePath("missing/plans.ics");
    Named<QLineEdit>(dialog, u"書き出し先"_s)->setText(missing);
    PressExport(dialog);
    const QStringList messages = MessagesOnceExported(f, dialog);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(missing), qPrintable(messages[0]));
    QVERIFY(dialog->isVisible());

    Named<QRadioButton>(dialog, u"期間"_s)->setChecked(true);
    Named<QDateEdit>(dialog, u"開始日"_s)->setDate(QDate(2003, 6, 1));
    Named<QLineEdit>(dialog, u"書き出し先"_s)->setText(out.filePath("plans.ics"));
    PressExport(dialog);
    QCOMPARE(f.TakeMessages(), QStringList{u"開始日が終了日より後です"_s});
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->Exporting());
    QVERIFY(!QFile::exists(out.filePath("plans.ics")));
}

// The plans folder removed under the window: listed as empty it would give a calendar of no events. Nothing
// is written, and the message names the folder, as for any other failure. (Windows keeps a program's folder
// from being removed.)
void TestExportDialog::aFolderThatCannotBeListedIsTold()
{
#ifdef Q_OS_LINUX
    TFormFixture f(QDate(2003, 5, 1), Plans);
    QTemporaryDir out;
    TScratchDir::Write(out.filePath("plans.ics"), "old");
    const QString folder = f.dir.Path();
    for (const QString &name : QDir().entryList(QDir::Files))
        QVERIFY(QFile::remove(name));
    QVERIFY(QDir().rmdir(folder));
    for (const char *command : {"予定を書き出す…", "PDF に書き出す…"}) {
        ActionNamed(f.form->MonthCalendar1, QString::fromUtf8(command))->trigger();
        QPointer<ui::TExportDialog> dialog = OpenDialog(f);
        QVERIFY(dialog);
        Named<QLineEdit>(dialog, u"書き出し先"_s)->setText(out.filePath("plans.ics"));
        PressExport(dialog);
        const QStringList messages = MessagesOnceExported(f, dialog);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith(u"予定のフォルダー "_s + folder), qPrintable(messages[0]));
        QVERIFY(dialog->isVisible());
        dialog->close();
        QCOMPARE(TScratchDir::Read(out.filePath("plans.ics")), "old");
    }
#else
    QSKIP("Windows keeps a program's folder from being removed");
#endif
}

void TestExportDialog::pdfDialogWritesTheShownMonth()
{
    TFormFixture f(QDate(2003, 5, 1), Plans);
    f.form->MonthCalendar1->setCurrentPage(2003, 6);
    QTemporaryDir out;
    ActionNamed(f.form->MonthCalendar1, u"PDF に書き出す…"_s)->trigger();
    QPointer<ui::TExportDialog> dialog = OpenDialog(f);
    QVERIFY(dialog);
    QVERIFY(Named<QLineEdit>(dialog, u"書き出し先"_s)->text().endsWith(u"2003年6月.pdf"_s));
    Named<QLineEdit>(dialog, u"書き出し先"_s)->setText(out.filePath("june.pdf"));
    PressExport(dialog);
    QCOMPARE(MessagesOnceExported(f, dialog), QStringList{u"2003年6月を書き出しました"_s});
    QVERIFY(TScratchDir::Read(out.filePath("june.pdf")).startsWith("%PDF-"));
    QCOMPARE(TFormFixture::Files().keys(), Plans.keys());
}

void TestExportDialog::printingDrawsTheShownMonth()
{
#ifdef PLANNER_PRINT
#ifdef PRINT_MODULE
    ui::SetPrintModule(QStringLiteral(PRINT_MODULE));
#endif
#ifdef WINE_PRINTER
    TWinePrinter printer;
    QVERIFY(printer.Added());
#endif
    TFormFixture f(QDate(2003, 5, 1), Plans);
    f.form->MonthCalendar1->setCurrentPage(2003, 6);
    QTemporaryDir out;
    ActionNamed(f.form->SGToDo, u"印刷…"_s)->trigger();
    QPointer<QPrintDialog> dialog = f.form->findChild<QPrintDialog *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->printer()->pageLayout().orientation(), QPageLayout::Landscape);
    QCOMPARE(dialog->printer()->pageLayout().pageSize().id(), QPageSize::A4);
#ifdef Q_OS_WIN
    // Windows' print dialog is the system's, for a printer Windows has (the default one), opened and closed
    // within the command here: the offscreen platform has no window to show it over. The printer's own output,
    // PostScript from Wine's driver, stands for the page.
    QCOMPARE(dialog->printer()->outputFormat(), QPrinter::NativeFormat);
    QCOMPARE(dialog->printer()->printerName(), QString::fromLatin1(TWinePrinter::Name));
    const QString output = out.filePath("printed.ps");
#else
    // Qt's own dialog, waiting for the user; the printer they choose is played by a PDF file.
    QVERIFY(dialog->isVisible());
    const QString output = out.filePath("printed.pdf");
#endif
    // The dialog's own accept would set the printer from its fields.
    dialog->printer()->setOutputFileName(output);
    emit dialog->accepted();
    dialog->close();
    QVERIFY(f.TakeMessages().isEmpty());
#ifdef Q_OS_WIN
    // The driver draws Qt's text as outlines: the words are checked where the page is a PDF (Linux).
    const QByteArray printed = TScratchDir::Read(output);
    for (const char *comment : {"%!PS-Adobe", "\n%%Orientation: Landscape\n", "\n%%BeginFeature: *PageSize A4\n",
                                "\n%%Page: 1 1\n", "\n%%Pages: 1\n"})
        QVERIFY2(printed.contains(comment), comment);
#else
    QProcess text;
    text.start("pdftotext", {output, "-"});
    QVERIFY(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(printed.contains(u"2003年6月"_s) && printed.contains(u"六月の予定"_s), qPrintable(printed));
#endif
#else
    QVERIFY(!ui::CanPrint());
#endif
}

#if defined(PLANNER_PRINT) && defined(Q_OS_WIN)
// Without a printer Qt's printer writes PDF, which Windows' print dialog does not take: nothing would happen at
// all, so the user is told. (Qt's own dialog, elsewhere, prints to a PDF file without a printer.)
void TestExportDialog::withoutAPrinterWindowsPrintsNothingAndSaysSo()
{
    QVERIFY2(QPrinterInfo::availablePrinterNames().isEmpty(),
             qPrintable(u"this needs a Windows without printers, as a new Wine prefix is; it has "_s
                        + QPrinterInfo::availablePrinterNames().join(u", ")));
    TFormFixture f(QDate(2003, 5, 1), Plans);
    ActionNamed(f.form->SGToDo, u"印刷…"_s)->trigger();
    QVERIFY(!f.form->findChild<QPrintDialog *>());
    QCOMPARE(f.TakeMessages(), QStringList{u"印刷できません: プリンターがありません"_s});
}
#endif

// The folder's file named in 設定… follows every 保存 and 削除 of the window, beside it; a failure is told.
void TestExportDialog::theAutomaticExportFollowsSaveAndDelete()
{
    TFormFixture f(QDate(2003, 5, 1), Plans);
    QTemporaryDir out;
    const QString ics = out.filePath("plans.ics");
    settings::TSettings &choices = settings::TSettings::Shared();
    choices.SetExportIcs(QDir::currentPath(), ics);
    const auto off = qScopeGuard([] { settings::TSettings::Shared().SetExportIcs(QDir::currentPath(), {}); });

    f.SetInputs(u"2003"_s, 4, u"02"_s);
    f.form->RichEdit1->setPlainText(u"憲法記念日の前日"_s);
    f.Click(f.form->ButtonRefresh);
    QTRY_VERIFY(TScratchDir::Read(ics).contains("SUMMARY:憲法記念日の前日"));
    QCOMPARE(TScratchDir::Read(ics).count("BEGIN:VEVENT"), 4);

    f.SetInputs(u"2003"_s, 4, u"01"_s);
    f.Click(f.form->ButtonView);
    f.Click(f.form->ButtonDel);
    QTRY_VERIFY(!TScratchDir::Read(ics).contains("SUMMARY:メーデー"));
    QCOMPARE(TScratchDir::Read(ics).count("BEGIN:VEVENT"), 3);
    QVERIFY(f.TakeMessages().isEmpty());

    // Another folder's file is not this one's.
    choices.SetExportIcs(QDir::currentPath(), {});
    choices.SetExportIcs(out.path(), ics);
    const QByteArray before = TScratchDir::Read(ics);
    f.SetInputs(u"2003"_s, 4, u"02"_s);
    f.form->RichEdit1->setPlainText(u"変更"_s);
    f.Click(f.form->ButtonRefresh);
    QTest::qWait(200);
    QCOMPARE(TScratchDir::Read(ics), before);
    choices.SetExportIcs(out.path(), {});

    choices.SetExportIcs(QDir::currentPath(), out.filePath("missing/plans.ics"));
    f.form->RichEdit1->setPlainText(u"もう一度"_s);
    f.Click(f.form->ButtonRefresh);
    QStringList messages;
    QTRY_VERIFY((messages += f.TakeMessages()).size() == 1);
    QVERIFY2(messages[0].contains(out.filePath("missing/plans.ics")), qPrintable(messages[0]));
}

QTEST_MAIN(TestExportDialog)
#include "tst_exportdialog.moc"
