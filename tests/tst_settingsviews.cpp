// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Autostart.h"
#include "FormFixture.h"
#include "MonthCalendar.h"
#include "SearchWindow.h"
#include "Settings.h"
#include "SettingsDialog.h"
#include "TrayIcon.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>

using settings::TSettings;

namespace {

QString Spoken(const TMonthCalendar *calendar, QDate day)
{
    const QAbstractItemModel *model = calendar->DayView()->model();
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(calendar->DayView());
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            if (calendar->DayAt(row, column) == day)
                return table->tableInterface()->cellAt(row, column)->text(QAccessible::Name);
        }
    }
    return QStringLiteral("<not on the page>");
}

QLabel *EraLabel(const TMonthCalendar *calendar)
{
    return calendar->findChild<QLabel *>(QStringLiteral("CalendarEra"));
}

QString SearchRow(TSearchWindow &window, int row)
{
    return window.Results()->model()->index(row, 0).data(Qt::DisplayRole).toString();
}

// The settings file of the program's scratch configuration folder (see TFormFixture).
QByteArray SettingsFile()
{
    QFile file(TSettings::DefaultPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSettingsViews : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetUpApplication(); }

    // Every test starts on the defaults.
    void cleanup()
    {
        TSettings::Shared().SetEra(true);
        TSettings::Shared().SetWeekStart(Qt::Sunday);
        TSettings::Shared().SetExportIcs(QDir::currentPath(), {});
        TSettings::Shared().SetCalendarName(QDir::currentPath(), {});
        TSettings::Shared().SetNotifyAt({});
        TSettings::Shared().SetNotifyDay(settings::TNotifyDay::Today);
    }

    // The header gives the era year the shown month ends in, and fits it beside the month and the year:
    // between the year button and the next month's arrow, its text whole.
    void headerShowsTheEraYear_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("era");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("a year of 平成") << 2003 << 4 << u"平成15年"_qs << u"平成15年"_qs;
        QTest::newRow("平成 began on 8 January") << 1989 << 1 << u"平成元年"_qs << u"昭和64年/平成元年"_qs;
        QTest::newRow("令和 began on 1 May") << 2019 << 5 << u"令和元年"_qs << u"令和元年"_qs;
        QTest::newRow("the month before") << 2019 << 4 << u"平成31年"_qs << u"平成31年"_qs;
        QTest::newRow("the widest, in the widest month") << 2099 << 12 << u"令和81年"_qs << u"令和81年"_qs;
        QTest::newRow("before the era years") << 1947 << 12 << QString() << QString();
        QTest::newRow("after them") << 2100 << 1 << QString() << QString();
    }
    void headerShowsTheEraYear()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QString, era);
        TScratchDir dir;
        TFormFixture f(QDate(2003, 4, 28));
        TMonthCalendar *calendar = f.form->MonthCalendar1;
        calendar->setCurrentPage(year, month);
        const QLabel *label = EraLabel(calendar);
        QVERIFY(label);
        QCOMPARE(label->text(), era);
        QTEST(label->accessibleName(), "spoken");
        QCOMPARE(label->isVisible(), !era.isEmpty());
        if (era.isEmpty())
            return;
#ifdef Q_OS_WIN
        // The Windows build's tests run under Wine, whose fonts are wider than Windows' own: there the form's
        // small calendar cannot hold the widest era beside 12月 and 2099.
        if (era == u"令和81年"_qs)
            QSKIP("the widest era does not fit in Wine's fonts");
#endif
        const auto *yearButton = calendar->findChild<QToolButton *>(u"qt_calendar_yearbutton"_qs);
        const auto *next = calendar->findChild<QToolButton *>(u"qt_calendar_nextmonth"_qs);
        QVERIFY(yearButton && next);
        const auto *monthButton = calendar->findChild<const QToolButton *>(u"qt_calendar_monthbutton"_qs);
        QVERIFY(monthButton);
        QVERIFY2(yearButton->geometry().left() > monthButton->geometry().right(), "the year overlaps the month");
        QVERIFY2(label->geometry().left() > yearButton->geometry().right(), "the era overlaps the year");
        QVERIFY2(label->geometry().right() < next->geometry().left(), "the era runs under the next month's arrow");
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(era), "the era is cut short");
        for (const QToolButton *button : {yearButton, monthButton})
            QVERIFY2(button->width() >= button->fontMetrics().horizontalAdvance(button->text()),
                     qPrintable(button->text() + u" is cut short"_qs));
    }

    // Turned off in the dialog, the era leaves the header, the spoken days, the tray's tooltip and the
    // search's rows at once; turned on again, it comes back.
    void eraFollowsTheDialogAtOnce()
    {
        TScratchDir dir;
        TFormFixture f(QDate(2003, 4, 28), {{"20030428.txt", "x"}, {"20030501.txt", "朝会"}});
        TMonthCalendar *calendar = f.form->MonthCalendar1;
        QTRY_VERIFY(f.form->TrayIcon1->ToolTip().contains(u"\n平成15年4月28日 月曜日\n"_qs));
        QCOMPARE(Spoken(calendar, QDate(2003, 4, 28)), u"平成15年4月28日 月曜日 予定あり"_qs);
        f.form->OpenSearch();
        TSearchWindow &search = *f.form->SearchWindow1;
        search.Query()->setText(u"朝会"_qs);
        search.SearchNow();
        QTRY_COMPARE(search.Results()->model()->rowCount(), 1);
        QCOMPARE(SearchRow(search, 0), u"2003/05/01(木) 平成15年　朝会"_qs);

        f.form->OpenSettings();
        TSettingsDialog &dialog = *f.form->SettingsDialog1;
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.Era()->isChecked());
        dialog.Era()->click();
        QVERIFY(!TSettings::Shared().Era());
        QVERIFY(!EraLabel(calendar)->isVisible());
        QCOMPARE(Spoken(calendar, QDate(2003, 4, 28)), u"2003年4月28日 月曜日 予定あり"_qs);
        QVERIFY(f.form->TrayIcon1->ToolTip().contains(u"\n2003年4月28日 月曜日\n"_qs));
        QCOMPARE(SearchRow(search, 0), u"2003/05/01(木)　朝会"_qs);
        QVERIFY(SettingsFile().contains("era=false"));

        dialog.Era()->click();
        QVERIFY(EraLabel(calendar)->isVisible());
        QCOMPARE(Spoken(calendar, QDate(2003, 4, 28)), u"平成15年4月28日 月曜日 予定あり"_qs);
        QVERIFY(f.form->TrayIcon1->ToolTip().contains(u"\n平成15年4月28日 月曜日\n"_qs));
        QVERIFY(SettingsFile().contains("era=true"));
    }

    // Monday first: the calendar's columns move and the marks with them; the strip still starts today.
    void weekStartMovesTheCalendarOnly()
    {
        TScratchDir dir;
        TFormFixture f(QDate(2003, 4, 28), {{"20030427.txt", "x"}, {"20030430.txt", "x"}});
        TMonthCalendar *calendar = f.form->MonthCalendar1;
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Sunday);
        QCOMPARE(calendar->FirstDayOfPage(), QDate(2003, 3, 30));
        const QString strip = f.Marks();
        const auto stripDays = [&f] { return f.form->SGToDo->model()->headerData(1, Qt::Horizontal).toString(); };
        const QString stripDay = stripDays();
        QVERIFY(stripDay.contains(u"4/28"_qs));

        f.form->OpenSettings();
        TSettingsDialog &dialog = *f.form->SettingsDialog1;
        QCOMPARE(dialog.WeekStart()->currentText(), u"日曜日"_qs);
        dialog.WeekStart()->setCurrentIndex(dialog.WeekStart()->findText(u"月曜日"_qs));
        emit dialog.WeekStart()->activated(dialog.WeekStart()->currentIndex());
        QCOMPARE(TSettings::Shared().WeekStart(), Qt::Monday);
        QVERIFY(SettingsFile().contains("weekStart=monday"));

        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        QCOMPARE(calendar->FirstDayOfPage(), QDate(2003, 3, 31));
        // The first column is Monday, the last Sunday, and each day's mark is where that day now is.
        const int firstRow = 1,
                  firstColumn = calendar->verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1;
        QCOMPARE(calendar->DayAt(firstRow, firstColumn).dayOfWeek(), int(Qt::Monday));
        QCOMPARE(calendar->DayAt(firstRow, firstColumn + 6).dayOfWeek(), int(Qt::Sunday));
        for (const QDate day : {QDate(2003, 4, 27), QDate(2003, 4, 30)}) {
            QVERIFY(calendar->HasMark(day));
            QVERIFY(Spoken(calendar, day).endsWith(u"予定あり"_qs));
        }
        QVERIFY(!calendar->HasMark(QDate(2003, 4, 28)));
        // A change of locale, which brings its own first day of the week to Qt's calendar, keeps the user's.
        calendar->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        calendar->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
        // The strip does not move.
        QCOMPARE(f.Marks(), strip);
        QCOMPARE(stripDays(), stripDay);
    }

    // The folder's choices are only kept here, for the folder the window shows: taken on Return (which
    // neither closes the dialog nor opens the file chooser), stored, and shown again. The calendar's name
    // shows the folder's own name until one is given.
    void folderChoicesAreStored_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("the export's file") << "SettingExportIcs"
                                           << " /tmp/予定.ics "
                                           << "/tmp/予定.ics";
        QTest::newRow("the calendar's name") << "SettingCalendarName"
                                             << " 仕事 "
                                             << "仕事";
    }
    void folderChoicesAreStored()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TScratchDir dir;
        TFormFixture f(QDate(2003, 4, 28));
        const QString folder = QDir::currentPath();
        auto read = [&](const TSettings &settings) {
            return field == "SettingExportIcs" ? settings.ExportIcs(folder) : settings.CalendarName(folder);
        };
        f.form->OpenSettings();
        TSettingsDialog &dialog = *f.form->SettingsDialog1;
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QLineEdit *edit = dialog.findChild<QLineEdit *>(field);
        QVERIFY(edit);
        QVERIFY(edit->text().isEmpty());
        QCOMPARE(dialog.CalendarName()->placeholderText(), QFileInfo(folder).fileName());
        edit->setFocus();
        edit->setText(typed);
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(read(TSettings::Shared()), stored);
        QCOMPARE(read(TSettings(TSettings::DefaultPath())), stored);
        QVERIFY(!dialog.NotSaved()->isVisible());
        // Nothing of the settings is written into the plans folder, and another folder has none of them.
        QCOMPARE(f.dir.Entries(), QStringList());
        QCOMPARE(TSettings::Shared().ExportIcs(dir.Path()) + TSettings::Shared().CalendarName(dir.Path()), QString());
        dialog.close();
        if (field == "SettingExportIcs")
            TSettings::Shared().SetExportIcs(folder, u"/elsewhere.ics"_qs);
        else
            TSettings::Shared().SetCalendarName(folder, u"家"_qs);
        f.form->OpenSettings();
        QCOMPARE(edit->text(), field == "SettingExportIcs" ? u"/elsewhere.ics"_qs : u"家"_qs);
    }

    // Off by default, 08:00 offered; on, the time shown is kept; a time typed is taken when it is finished,
    // not digit by digit; off again, no time is kept, and the day's choice stays.
    void theNoticeIsChosenInTheDialog()
    {
        TFormFixture f(QDate(2003, 4, 28));
        f.form->OpenSettings();
        TSettingsDialog &dialog = *f.form->SettingsDialog1;
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QVERIFY(!dialog.Notify()->isChecked());
        QVERIFY(!dialog.NotifyAt()->isEnabled());
        QCOMPARE(dialog.NotifyAt()->time(), QTime(8, 0));
        QCOMPARE(dialog.NotifyDay()->currentText(), u"今日の予定"_qs);

        dialog.Notify()->click();
        QCOMPARE(TSettings::Shared().NotifyAt(), QTime(8, 0));
        QVERIFY(SettingsFile().contains("notifyAt=08:00"));
        QVERIFY(dialog.NotifyAt()->isEnabled());

        dialog.NotifyAt()->setFocus();
        QTRY_VERIFY(dialog.NotifyAt()->hasFocus());
        dialog.NotifyAt()->setSelectedSection(QDateTimeEdit::HourSection);
        QTest::keyClicks(dialog.NotifyAt(), u"21"_qs);
        QCOMPARE(dialog.NotifyAt()->text(), u"21:00"_qs);
        QCOMPARE(TSettings::Shared().NotifyAt(), QTime(8, 0));
        QTest::keyClick(dialog.NotifyAt(), Qt::Key_Return);
        QCOMPARE(TSettings::Shared().NotifyAt(), QTime(21, 0));

        dialog.NotifyDay()->setCurrentIndex(dialog.NotifyDay()->findText(u"明日の予定"_qs));
        emit dialog.NotifyDay()->activated(dialog.NotifyDay()->currentIndex());
        QCOMPARE(TSettings::Shared().NotifyDay(), settings::TNotifyDay::Tomorrow);
        QVERIFY(SettingsFile().contains("notifyDay=tomorrow"));

        dialog.Notify()->click();
        QVERIFY(!TSettings::Shared().NotifyAt().isValid());
        QVERIFY(!SettingsFile().contains("notifyAt=2"));
        QCOMPARE(TSettings::Shared().NotifyDay(), settings::TNotifyDay::Tomorrow);
        QCOMPARE(f.dir.Entries(), QStringList());

        // Shown again as kept.
        dialog.close();
        TSettings::Shared().SetNotifyAt(QTime(6, 45));
        f.form->OpenSettings();
        QVERIFY(dialog.Notify()->isChecked());
        QCOMPARE(dialog.NotifyAt()->time(), QTime(6, 45));
        QCOMPARE(dialog.NotifyDay()->currentText(), u"明日の予定"_qs);
    }

#ifndef Q_OS_WIN
    // ログイン時に起動 writes this plans folder's autostart entry and removes it again; the box shows whether
    // the entry is there, also one written before the dialog opened. (On Windows the entry is the user's Run
    // key, which a test leaves alone; tst_autostart writes a key of its own.)
    void loginStartIsThisFoldersEntry()
    {
        TFormFixture f(QDate(2003, 4, 28));
        const TScratchDir &dir = f.dir;
        const settings::TAutostart entry(dir.Path(), QCoreApplication::applicationFilePath());
        QVERIFY(!entry.Enabled());
        f.form->OpenSettings();
        TSettingsDialog &dialog = *f.form->SettingsDialog1;
        QVERIFY(!dialog.Autostart()->isChecked());
        dialog.Autostart()->click();
        QVERIFY(entry.Enabled());
        QFile file(entry.EntryName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(u"\nPath="_qs + dir.Path() + u'\n'), qPrintable(text));
        QVERIFY2(text.contains(u" --folder "_qs + settings::TAutostart::ExecArgument(dir.Path()) + u" --hidden\n"_qs),
                 qPrintable(text));
        QCOMPARE(dir.Entries(), QStringList());
        dialog.Autostart()->click();
        QVERIFY(!entry.Enabled());

        dialog.close();
        QVERIFY(settings::TAutostart(dir.Path(), u"/elsewhere/day-planner"_qs).SetEnabled(true));
        const auto removeEntry = qScopeGuard([&entry] { settings::TAutostart(entry).SetEnabled(false); });
        f.form->OpenSettings();
        QVERIFY(dialog.Autostart()->isChecked());
    }
#endif
};

QTEST_MAIN(TestSettingsViews)
#include "tst_settingsviews.moc"
