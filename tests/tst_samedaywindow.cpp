// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "FormFixture.h"
#include "MonthCalendar.h"
#include "SameDayWindow.h"
#include "Settings.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>

namespace {

// 会議 in CP932.
const QByteArray Cp932Plan("\x89\xef\x8b\x63", 4);

// The window reads the folder off the window's thread: its rows come once the folder has answered.
bool Listed(const TSameDayWindow &window)
{
    // qWaitFor keeps processing events until the window stops listing or its timeout runs out;
    // false means the rows never arrived.
    return QTest::qWaitFor([&] { return !window.Listing(); });
}

// When listing never finishes, a single marker row is returned, so the comparison fails showing
// that marker instead of a half-filled list.
QStringList RowTexts(const TSameDayWindow &window)
{
    if (!Listed(window))
        return {u"<not listed>"_qs};
    QStringList rows;
    for (int row = 0; row < window.Rows()->count(); ++row)
        rows.append(window.Rows()->item(row)->text());
    return rows;
}

// The match is on exact action text, ellipsis character included; nullptr when no action has that
// text.
QAction *ActionNamed(const QWidget *widget, const QString &text)
{
    for (QAction *action : widget->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// Each test builds a TScratchDir and a TFormFixture with plan files, opens the same-day window
// from the form and checks its rows, heading, focus and effect on the form. Row texts are read
// only after the background listing has finished.
class TestSameDayWindow : public QObject {
    Q_OBJECT

private slots:
    // The application setup runs once, before any test function.
    void initTestCase() { SetUpApplication(); }

    // Beside 予定の検索 on the strip's and the calendar's menus, with the key the menu names.
    void contextMenusHoldTheActions_data()
    {
        QTest::addColumn<QString>("control");
        // These are the object names that findChild uses to reach the two widgets whose context
        // menus are checked.
        QTest::newRow("strip") << u"SGToDo"_qs;
        QTest::newRow("calendar") << u"MonthCalendar1"_qs;
    }
    void contextMenusHoldTheActions()
    {
        QFETCH(QString, control);
        TScratchDir dir;
        TFormFixture f(QDate(2026, 12, 13), {{"20251213.txt", "x"}});
        const auto *widget = f.form->findChild<QWidget *>(control);
        QVERIFY(widget);
        // The action is found by its visible text on the widget's own action list, which is what
        // its context menu shows.
        QAction *sameDay = ActionNamed(widget, u"過去の同じ日"_qs);
        QVERIFY(sameDay);
        QCOMPARE(sameDay->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
        QVERIFY(ActionNamed(widget, u"設定…"_qs));
        // Triggering must create the form's SameDayWindow1 and show it.
        sameDay->trigger();
        QVERIFY(f.form->SameDayWindow1 && f.form->SameDayWindow1->isVisible());
    }

    // The calendar's selected day in every other year with a plan, newest first, each with its weekday, era
    // year, holiday and first line.
    void listsTheSelectedDayInOtherYears_data()
    {
        QTest::addColumn<QDate>("selected");
        QTest::addColumn<TFiles>("files");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("heading");
        // For 2026 the expected rows are 2027, 2025, 2024 and 1988, which gives 4. 2026 is its own
        // year, 2023 is empty, and the 14 December and sync-conflict names do not match.
        const TFiles december = {{"20271213.txt", "来年の予定\r\n"},
                                 {"20261213.txt", "今年"},
                                 {"20251213.txt", "\r\n  \r\n忘年会\r\n二次会\r\n"},
                                 {"20241213.txt", Cp932Plan},
                                 {"20231213.txt", ""},
                                 {"19881213.txt", "昭和"},
                                 {"20241214.txt", "next day"},
                                 {"20221213.sync-conflict-20221213-101010-ABCDEFG.txt", "copy"}};
        // A row holds the date with its weekday, the era year, a full-width space and the first
        // line with text; 1988 shows as 昭和63年.
        QTest::newRow("13 December") << QDate(2026, 12, 13) << december
                                     << QStringList{u"2027/12/13(月) 令和9年　来年の予定"_qs,
                                                    u"2025/12/13(土) 令和7年　忘年会"_qs,
                                                    u"2024/12/13(金) 令和6年　会議"_qs,
                                                    u"1988/12/13(火) 昭和63年　昭和"_qs}
                                     << u"ほかの年の12月13日の予定: 4件"_qs;
        // Selecting 2025 brings 2026 into the list and drops 2025 instead.
        QTest::newRow("a day of another year keeps its own out")
            << QDate(2025, 12, 13) << december
            << QStringList{u"2027/12/13(月) 令和9年　来年の予定"_qs, u"2026/12/13(日) 令和8年　今年"_qs,
                           u"2024/12/13(金) 令和6年　会議"_qs, u"1988/12/13(火) 昭和63年　昭和"_qs}
            << u"ほかの年の12月13日の予定: 4件"_qs;
        // 2021 had no 29 February, so that file is skipped, and so are the neighbouring 28
        // February and 1 March.
        QTest::newRow("29 February: leap years only")
            << QDate(2024, 2, 29)
            << TFiles{{"20200229.txt", "閏日"},
                      {"20210229.txt", "no such day"},
                      {"20210301.txt", "March"},
                      {"20230228.txt", "February"}}
            << QStringList{u"2020/02/29(土) 令和2年　閏日"_qs} << u"ほかの年の2月29日の予定: 1件"_qs;
        // 15 December has no files, so the heading changes wording and no row is current.
        QTest::newRow("none") << QDate(2026, 12, 15) << december << QStringList{}
                              << u"ほかの年の12月15日の予定はありません"_qs;
    }
    void listsTheSelectedDayInOtherYears()
    {
        QFETCH(QDate, selected);
        QFETCH(TFiles, files);
        QFETCH(QStringList, rows);
        TScratchDir dir;
        // The list follows the calendar's selected day, not the date given to the fixture.
        TFormFixture f(QDate(2026, 12, 13), files);
        f.form->MonthCalendar1->setSelectedDate(selected);
        // The folder's entries are taken before opening so the check below can show that listing
        // writes nothing.
        const QStringList before = dir.Entries();
        // Ctrl+H is sent to the form as a whole, so the shortcut must work without focus on the
        // strip or the calendar.
        QTest::keyClick(f.form.get(), Qt::Key_H, Qt::ControlModifier);
        TSameDayWindow *window = f.form->SameDayWindow1;
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), u"過去の同じ日"_qs);
        QCOMPARE(RowTexts(*window), rows);
        QTEST(window->Heading()->text(), "heading");
        // When there are rows, the first one is made current.
        QCOMPARE(window->Rows()->currentRow(), rows.isEmpty() ? -1 : 0);
        QCOMPARE(dir.Entries(), before); // looking wrote nothing
    }

    // Return or a double click on a row opens its day as a pick on the strip does; the window stays.
    void choosingARowOpensTheDay_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("Return") << false;
        QTest::newRow("double click") << true;
    }
    void choosingARowOpensTheDay()
    {
        QFETCH(bool, doubleClick);
        TScratchDir dir;
        TFormFixture f(QDate(2026, 12, 13), {{"20251213.txt", "忘年会"}, {"20241213.txt", Cp932Plan}});
        f.form->OpenSameDay();
        TSameDayWindow &window = *f.form->SameDayWindow1;
        // The window must be active and its list focused, or the keys and clicks below would go
        // elsewhere.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(Listed(window));
        QTRY_COMPARE(QApplication::focusWidget(), window.Rows());
        if (doubleClick) {
            // Row 1 is the 2024 plan, since 2025 sorts first. The single click makes it current
            // before the double click opens it.
            const QRect row = window.Rows()->visualItemRect(window.Rows()->item(1));
            QTest::mouseClick(window.Rows()->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseDClick(window.Rows()->viewport(), Qt::LeftButton, {}, row.center());
        } else {
            // Down moves from row 0 to row 1, the 2024 plan, and Return opens it.
            QTest::keyClick(window.Rows(), Qt::Key_Down);
            QTest::keyClick(window.Rows(), Qt::Key_Return);
        }
        // Opening a row fills the year, month and day fields, loads that day's decoded plan and
        // moves the calendar, as a pick on the strip does.
        QCOMPARE(f.form->EditYear->text(), u"2024"_qs);
        QCOMPARE(f.form->ComboMonth->currentText(), u"12"_qs);
        QCOMPARE(f.form->EditDate->text(), u"13"_qs);
        QCOMPARE(f.form->RichEdit1->toPlainText(), u"会議"_qs);
        QCOMPARE(f.form->MonthCalendar1->selectedDate(), QDate(2024, 12, 13));
        QVERIFY(window.isVisible());
        // Escape on the list hides the window.
        QTest::keyClick(window.Rows(), Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }

    // Opened again, it lists the day selected then, from the folder as it is then.
    void openingAgainListsAnew()
    {
        TScratchDir dir;
        TFormFixture f(QDate(2026, 12, 13), {{"20251213.txt", "忘年会"}});
        f.form->OpenSameDay();
        TSameDayWindow &window = *f.form->SameDayWindow1;
        QCOMPARE(RowTexts(window), QStringList{u"2025/12/13(土) 令和7年　忘年会"_qs});
        // The file is written after the first opening, so it only shows if opening again lists the
        // folder anew.
        TScratchDir::Write(u"20201213.txt"_qs, "five years ago");
        f.form->OpenSameDay();
        QCOMPARE(RowTexts(window),
                 (QStringList{u"2025/12/13(土) 令和7年　忘年会"_qs, u"2020/12/13(日) 令和2年　five years ago"_qs}));
        // Nothing is filed on 14 December, so the reopened window must come up empty.
        f.form->MonthCalendar1->setSelectedDate(QDate(2026, 12, 14));
        f.form->OpenSameDay();
        QVERIFY(RowTexts(window).isEmpty());
    }

    // With the era turned off the rows lose it at once, the current row kept.
    void rowsFollowTheEraSetting()
    {
        TScratchDir dir;
        TFormFixture f(QDate(2026, 12, 13), {{"20251213.txt", "忘年会"}, {"20241213.txt", Cp932Plan}});
        f.form->OpenSameDay();
        TSameDayWindow &window = *f.form->SameDayWindow1;
        QVERIFY(Listed(window));
        // A row other than the first is made current, so keeping it is not just falling back to
        // row 0.
        window.Rows()->setCurrentRow(1);
        settings::TSettings &choices = settings::TSettings::Shared();
        // The settings are shared across tests, so the rows and current row are read with the era
        // off and the setting is put back before anything is compared.
        choices.SetEra(false);
        const QStringList rows = RowTexts(window);
        const int current = window.Rows()->currentRow();
        choices.SetEra(true);
        QCOMPARE(rows, (QStringList{u"2025/12/13(土)　忘年会"_qs, u"2024/12/13(金)　会議"_qs}));
        QCOMPARE(current, 1);
        // Turning the era back on restores it in the rows.
        QCOMPARE(RowTexts(window).first(), u"2025/12/13(土) 令和7年　忘年会"_qs);
    }
};

QTEST_MAIN(TestSameDayWindow)
#include "tst_samedaywindow.moc"
