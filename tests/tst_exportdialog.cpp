// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "FormFixture.h"

#include "Cp932.h"
#include "ExportDialog.h"
#include "Ics.h"
#include "PlanFiles.h"
#include "TrayIcon.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#ifdef PLANNER_PRINT
#include <QPrintDialog>
#include <QPrinter>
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

} // namespace

class TestExportDialog : public QObject {
    Q_OBJECT

private slots:
    void menusOfferTheExports_data();
    void menusOfferTheExports();
    void icsDialogWritesAllDaysOrARange_data();
    void icsDialogWritesAllDaysOrARange();
    void aFailureIsToldAndTheDialogStays();
    void pdfDialogWritesTheShownMonth();
    void printingDrawsTheShownMonth();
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
    QTest::addColumn<QList<QDate>>("days");
    QTest::newRow("all days") << false << QList<QDate>{QDate(2003, 4, 29), QDate(2003, 5, 1), QDate(2003, 6, 12)};
    // The range starts as the month the calendar shows (May); its start moved to 29 April.
    QTest::newRow("a range") << true << QList<QDate>{QDate(2003, 4, 29), QDate(2003, 5, 1)};
}

void TestExportDialog::icsDialogWritesAllDaysOrARange()
{
    QFETCH(bool, range);
    QFETCH(QList<QDate>, days);
    TFormFixture f(QDate(2003, 5, 1), Plans);
    QTemporaryDir out;
    ActionNamed(f.form->MonthCalendar1, u"予定を書き出す…"_s)->trigger();
    ui::TExportDialog *dialog = OpenDialog(f);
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
    QTRY_VERIFY(!dialog || !dialog->isVisible());

    QList<planexport::TDayPlan> expected;
    for (const QDate day : days)
        expected.append(
            {day, cp932::Decode(Plans.value(QString::fromLatin1(PlanFileName(day)))).replace(u"\r\n"_s, u"\n"_s)});
    QCOMPARE(TScratchDir::Read(out.filePath("plans.ics")), planexport::IcsCalendar(expected));
    QCOMPARE(f.TakeMessages(), QStringList{QStringLiteral("%1日分の予定を書き出しました").arg(days.size())});
    QCOMPARE(TFormFixture::Files().keys(), Plans.keys()); // nothing but plans in the plans folder
}

void TestExportDialog::aFailureIsToldAndTheDialogStays()
{
    TFormFixture f(QDate(2003, 5, 1), Plans);
    ActionNamed(f.form->SGToDo, u"予定を書き出す…"_s)->trigger();
    ui::TExportDialog *dialog = OpenDialog(f);
    QVERIFY(dialog);
    QTemporaryDir out;
    const QString missing = out.filePath("missing/plans.ics");
    Named<QLineEdit>(dialog, u"書き出し先"_s)->setText(missing);
    PressExport(dialog);
    const QStringList messages = f.TakeMessages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(missing), qPrintable(messages[0]));
    QVERIFY(dialog->isVisible());

    Named<QRadioButton>(dialog, u"期間"_s)->setChecked(true);
    Named<QDateEdit>(dialog, u"開始日"_s)->setDate(QDate(2003, 6, 1));
    Named<QLineEdit>(dialog, u"書き出し先"_s)->setText(out.filePath("plans.ics"));
    PressExport(dialog);
    QCOMPARE(f.TakeMessages(), QStringList{u"開始日が終了日より後です"_s});
    QVERIFY(dialog->isVisible());
    QVERIFY(!QFile::exists(out.filePath("plans.ics")));
}

void TestExportDialog::pdfDialogWritesTheShownMonth()
{
    TFormFixture f(QDate(2003, 5, 1), Plans);
    f.form->MonthCalendar1->setCurrentPage(2003, 6);
    QTemporaryDir out;
    ActionNamed(f.form->MonthCalendar1, u"PDF に書き出す…"_s)->trigger();
    ui::TExportDialog *dialog = OpenDialog(f);
    QVERIFY(dialog);
    QVERIFY(Named<QLineEdit>(dialog, u"書き出し先"_s)->text().endsWith(u"2003年6月.pdf"_s));
    Named<QLineEdit>(dialog, u"書き出し先"_s)->setText(out.filePath("june.pdf"));
    PressExport(dialog);
    QCOMPARE(f.TakeMessages(), QStringList{u"2003年6月を書き出しました"_s});
    QVERIFY(TScratchDir::Read(out.filePath("june.pdf")).startsWith("%PDF-"));
    QCOMPARE(TFormFixture::Files().keys(), Plans.keys());
}

void TestExportDialog::printingDrawsTheShownMonth()
{
#ifdef PLANNER_PRINT
    ui::SetPrintModule(QStringLiteral(PRINT_MODULE));
    TFormFixture f(QDate(2003, 5, 1), Plans);
    f.form->MonthCalendar1->setCurrentPage(2003, 6);
    QTemporaryDir out;
    ActionNamed(f.form->SGToDo, u"印刷…"_s)->trigger();
    QPrintDialog *dialog = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (dialog = f.form->findChild<QPrintDialog *>()) && dialog->isVisible(); }));
    QCOMPARE(dialog->printer()->pageLayout().orientation(), QPageLayout::Landscape);
    // The printer the user chose, played by a PDF file: the dialog's own accept would set it from its fields.
    dialog->printer()->setOutputFileName(out.filePath("printed.pdf"));
    emit dialog->accepted();
    dialog->close();
    QProcess text;
    text.start("pdftotext", {out.filePath("printed.pdf"), "-"});
    QVERIFY(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(printed.contains(u"2003年6月"_s) && printed.contains(u"六月の予定"_s), qPrintable(printed));
    QVERIFY(f.TakeMessages().isEmpty());
#else
    QVERIFY(!ui::CanPrint());
#endif
}

QTEST_MAIN(TestExportDialog)
#include "tst_exportdialog.moc"
