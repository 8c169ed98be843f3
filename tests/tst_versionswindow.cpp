// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// 以前の版…: a day's kept versions and the drafts without a day, newest first, one chosen by Return or a double
// click, and each row read out whole.

#include "VersionsWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <ctime>

using TKind = TVersionRow::TKind;

namespace {

// Local times on 13 December 2026.
QDateTime At(int hour, int minute)
{
    return QDateTime(QDate(2026, 12, 13), QTime(hour, minute));
}

QStringList RowTexts(const TVersionsWindow &window)
{
    QStringList rows;
    for (int row = 0; row < window.Rows()->count(); ++row)
        rows.append(window.Rows()->item(row)->text());
    return rows;
}

} // namespace

class TestVersionsWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The rows' times are the user's local ones: here Japan's (nine hours ahead of UTC, no summer time),
        // whatever the machine's. Written as POSIX and Windows' C library both read it.
        qputenv("TZ", "JST-9");
#ifdef Q_OS_WIN
        _tzset();
#else
        tzset();
#endif
    }

    // Newest first whatever the order given, each row its time, why and first line; no rows say so.
    void rows_data()
    {
        QTest::addColumn<QList<TVersionRow>>("given");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("each kind, newest first")
            << QList<TVersionRow>{{At(9, 0), TKind::Saved, u"会議"_qs},
                                  {At(21, 5), TKind::Deleted, u"忘年会"_qs},
                                  {At(12, 30), TKind::Draft, u"書きかけ"_qs},
                                  {At(10, 15), TKind::LooseDraft, u"メモ"_qs}}
            << QStringList{u"2026/12/13 21:05　削除　忘年会"_qs, u"2026/12/13 12:30　下書き　書きかけ"_qs,
                           u"2026/12/13 10:15　日付のない下書き　メモ"_qs, u"2026/12/13 09:00　保存　会議"_qs};
        QTest::newRow("kept in UTC, shown in local time")
            << QList<TVersionRow>{{QDateTime(QDate(2026, 12, 13), QTime(12, 5), QTimeZone::utc()), TKind::Saved,
                                   u"x"_qs}}
            << QStringList{u"2026/12/13 21:05　保存　x"_qs};
        QTest::newRow("same time: in the order given")
            << QList<TVersionRow>{{At(9, 0), TKind::Saved, u"a"_qs}, {At(9, 0), TKind::LooseDraft, u"b"_qs}}
            << QStringList{u"2026/12/13 09:00　保存　a"_qs, u"2026/12/13 09:00　日付のない下書き　b"_qs};
        QTest::newRow("a plan without a line of text")
            << QList<TVersionRow>{{At(9, 0), TKind::Saved, QString()}} << QStringList{u"2026/12/13 09:00　保存　"_qs};
        QTest::newRow("none") << QList<TVersionRow>{} << QStringList{};
    }
    void rows()
    {
        QFETCH(QList<TVersionRow>, given);
        QFETCH(QStringList, rows);
        TVersionsWindow window;
        window.Open(u"2026/12/13(日)"_qs, given);
        QVERIFY(window.isVisible());
        QCOMPARE(window.windowTitle(), u"以前の版"_qs);
        QCOMPARE(window.Heading()->text(), u"2026/12/13(日)の以前の版"_qs);
        QCOMPARE(RowTexts(window), rows);
        QCOMPARE(window.Rows()->currentRow(), rows.isEmpty() ? -1 : 0);
        QCOMPARE(window.Rows()->isVisible(), !rows.isEmpty());
        QCOMPARE(window.EmptyNote()->isVisible(), rows.isEmpty());
        QCOMPARE(window.EmptyNote()->text(), u"以前の版はありません"_qs);
    }

    // Return or a double click chooses a row, told by its place in the list given, and closes the window.
    void choosingARow_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("Return") << false;
        QTest::newRow("double click") << true;
    }
    void choosingARow()
    {
        QFETCH(bool, doubleClick);
        TVersionsWindow window;
        QSignalSpy chosen(&window, &TVersionsWindow::Chosen);
        // Shown as 09:00, 12:30, 08:00: the second row is the third given.
        window.Open(u"2026/12/13(日)"_qs,
                    {{At(9, 0), TKind::Saved, u"a"_qs},
                     {At(12, 30), TKind::Draft, u"b"_qs},
                     {At(8, 0), TKind::Deleted, u"c"_qs}});
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(QApplication::focusWidget(), window.Rows());
        if (doubleClick) {
            const QRect row = window.Rows()->visualItemRect(window.Rows()->item(2));
            QTest::mouseClick(window.Rows()->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseDClick(window.Rows()->viewport(), Qt::LeftButton, {}, row.center());
        } else {
            QTest::keyClick(window.Rows(), Qt::Key_Down);
            QTest::keyClick(window.Rows(), Qt::Key_Down);
            QTest::keyClick(window.Rows(), Qt::Key_Return);
        }
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0].toInt(), 2);
        QVERIFY(!window.isVisible());
    }

    // Escape closes the window and chooses nothing, with rows or without.
    void escapeCloses_data()
    {
        QTest::addColumn<QList<TVersionRow>>("given");
        QTest::newRow("rows") << QList<TVersionRow>{{At(9, 0), TKind::Saved, u"a"_qs}};
        QTest::newRow("none") << QList<TVersionRow>{};
    }
    void escapeCloses()
    {
        QFETCH(QList<TVersionRow>, given);
        TVersionsWindow window;
        QSignalSpy chosen(&window, &TVersionsWindow::Chosen);
        window.Open(u"2026/12/13(日)"_qs, given);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QCOMPARE(chosen.size(), 0);
    }

    // A screen reader hears the list by the day it is of, and each row whole, also one far wider than the
    // window.
    void screenReaderHearsEachRowWhole()
    {
        TVersionsWindow window;
        const QString longLine = QString(99, u'字') + u'…';
        window.Open(u"2026/12/13(日)"_qs,
                    {{At(9, 0), TKind::Saved, longLine}, {At(10, 0), TKind::LooseDraft, u"メモ"_qs}});
        window.resize(200, 200);
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(window.Rows());
        QVERIFY(list);
        QCOMPARE(list->text(QAccessible::Name), u"2026/12/13(日)の以前の版"_qs);
        QStringList heard;
        for (int row = 0; row < list->childCount(); ++row)
            heard.append(list->child(row)->text(QAccessible::Name));
        QCOMPARE(
            heard,
            (QStringList{u"2026/12/13 10:00　日付のない下書き　メモ"_qs, u"2026/12/13 09:00　保存　"_qs + longLine}));
    }

    // Opened again, it shows the rows given then, for the day given then.
    void openingAgainListsAnew()
    {
        TVersionsWindow window;
        window.Open(u"2026/12/13(日)"_qs, {{At(9, 0), TKind::Saved, u"a"_qs}});
        window.Open(u"2026/12/14(月)"_qs, {});
        QVERIFY(RowTexts(window).isEmpty());
        QCOMPARE(window.Heading()->text(), u"2026/12/14(月)の以前の版"_qs);
        QVERIFY(window.EmptyNote()->isVisible());
        window.Open(u"2026/12/13(日)"_qs, {{At(9, 0), TKind::Deleted, u"b"_qs}});
        QCOMPARE(RowTexts(window), QStringList{u"2026/12/13 09:00　削除　b"_qs});
        QVERIFY(!window.EmptyNote()->isVisible());
    }
};

QTEST_MAIN(TestVersionsWindow)
#include "tst_versionswindow.moc"
