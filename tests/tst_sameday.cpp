// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "SameDay.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using search::TSameDay;

// Registering the list type lets it serve as a QTest data column, so sameDay_data can hand each
// row's whole expected result to sameDay through QFETCH.
Q_DECLARE_METATYPE(QList<TSameDay>)

namespace {

// 会議 in CP932.
const QByteArray Meeting("\x89\xef\x8b\x63", 4);

} // namespace

// The folder is filled once in initTestCase and then only read. Each data row gives a date and the
// exact list that search::SameDayInOtherYears must return for it, in order.
class TestSameDay : public QObject {
    Q_OBJECT

private:
    // One temporary folder is shared by every test function and removed with the test object; the
    // files that initTestCase writes there are what each expected list is built from.
    QTemporaryDir dir_;

    // A failed open or a short write fails the running test through QVERIFY2 or QCOMPARE, which
    // return from this helper only; the file name is put in the message.
    void Write(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir_.filePath(name));
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(name));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // Every year's 13 December but the plan's own, newest first, from 2049 back to 1900.
    static QList<TSameDay> DecemberPlans(int except)
    {
        // For except 2026 the loop keeps 150 years, less the 15 ending in 7, less 2026, 2005 and
        // 2006, which gives 132 entries; for 1850 no own year drops out, which gives 133.
        QList<TSameDay> days;
        for (int year = 2049; year >= 1900; --year) {
            // initTestCase writes no 1213 file for years ending in 7, so a plan for them would
            // never be found.
            if (year == except || year % 10 == 7) // years ending in 7 have no plan
                continue;
            // These years get the files initTestCase overwrites below: 1999 keeps only its first
            // line, 2001 is listed as unreadable with no text, 2002 shows its first line with
            // text, 2003 is read as UTF-8, and 2005 and 2006 are left out.
            if (year == 1999)
                days.append({QDate(year, 12, 13), QStringLiteral("会議"), false});
            else if (year == 2001)
                days.append({QDate(year, 12, 13), {}, true});
            else if (year == 2002)
                days.append({QDate(year, 12, 13), QStringLiteral("二行目"), false});
            else if (year == 2003)
                days.append({QDate(year, 12, 13), QStringLiteral("UTF-8 の予定"), false});
            else if (year != 2005 && year != 2006)
                days.append({QDate(year, 12, 13), QString::number(year) + QStringLiteral("年の予定"), false});
        }
        // Built from 2049 downwards, so the list is already in the newest-first order the search
        // must return.
        return days;
    }

private slots:
    // A hundred and fifty years of plans on 13 December, with what lies beside them in a real folder.
    void initTestCase()
    {
        // Every later write goes into this folder, so a failed creation would make all results
        // meaningless.
        QVERIFY(dir_.isValid());
        // A 1214 file is written for every year, so each 13 December sits beside a neighbouring
        // day that must never match.
        for (int year = 1900; year <= 2049; ++year) {
            if (year % 10 != 7)
                Write(QStringLiteral("%1%2").arg(year).arg(QStringLiteral("1213.txt")),
                      QString::number(year).toUtf8()
                          + QByteArray("\x94\x4e\x82\xcc\x97\x5c\x92\xe8\r\nsecond line\r\n"));
            // Written for every year, including those ending in 7.
            Write(QStringLiteral("%1%2").arg(year).arg(QStringLiteral("1214.txt")), "the next day");
        }
        // This replaces the generic 1999 file. Its two lines are split by CRLF, and only the first
        // may be returned.
        Write(QStringLiteral("19991213.txt"), Meeting + "\r\n" + Meeting);
        // Blank and whitespace-only lines come first, so the expected first line is the first one
        // holding text.
        Write(QStringLiteral("20021213.txt"), QByteArray("\r\n   \r\n\x93\xf1\x8d\x73\x96\xda\r\n"));
        // This file has a LF ending and no CP932 bytes, and it must still give its text without
        // the line break.
        Write(QStringLiteral("20031213.txt"), "UTF-8 の予定\n");
        Write(QStringLiteral("20051213.txt"), ""); // an empty file is no plan
        // The generic 2006 file has to go before a folder of the same name can be made.
        QVERIFY(QFile::remove(dir_.filePath(QStringLiteral("20061213.txt"))));
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("20061213.txt"))); // nor is a folder
        // Over the size a plan may have: there, but not readable.
        QFile big(dir_.filePath(QStringLiteral("20011213.txt")));
        QVERIFY(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // One byte past 64 MiB, that is 67,108,865 bytes; the expected entry has an empty line and
        // unreadable set.
        QVERIFY(big.resize(qint64(64) * 1024 * 1024 + 1));
        big.close();
        // Names that are no plan of 13 December.
        Write(QStringLiteral("20041213.sync-conflict-20041213-101010-ABCDEFG.txt"), "conflict");
        // Nine digits, so the name is not a plain date.
        Write(QStringLiteral("020081213.txt"), "leading zero");
        Write(QStringLiteral("20091213.txt.tmp"), "temporary");
        // The year 2100 also lies beyond every queried range.
        Write(QStringLiteral("21001213"), "no extension");
        // 29 February: real ones, and names of days that never were.
        Write(QStringLiteral("19000229.txt"), "1900 was no leap year");
        Write(QStringLiteral("19960229.txt"), "1996");
        Write(QStringLiteral("20000229.txt"), "2000");
        Write(QStringLiteral("20230229.txt"), "no such day");
        Write(QStringLiteral("20240229.txt"), "2024");
        Write(QStringLiteral("20250228.txt"), "28th");
        Write(QStringLiteral("20250301.txt"), "1st of March");
    }

    void sameDay_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QList<TSameDay>>("found");
        // 2026 is in the folder, so this checks that the queried year is left out.
        QTest::newRow("a day with its own plan") << QDate(2026, 12, 13) << DecemberPlans(2026);
        QTest::newRow("its own year left out") << QDate(2010, 12, 13) << DecemberPlans(2010);
        // No file carries 1850, so nothing is left out and all 133 plans come back.
        QTest::newRow("a year before all plans") << QDate(1850, 12, 13) << DecemberPlans(1850);
        // 2028 itself has no file. Only the three real leap days are expected, and the impossible
        // 1900 and 2023 names are not.
        QTest::newRow("leap day: leap years only") << QDate(2028, 2, 29)
                                                   << QList<TSameDay>{{QDate(2024, 2, 29), "2024", false},
                                                                      {QDate(2000, 2, 29), "2000", false},
                                                                      {QDate(1996, 2, 29), "1996", false}};
        // Neither 29 February nor 1 March may leak into the neighbouring days.
        QTest::newRow("the day before has no leap days")
            << QDate(2024, 2, 28) << QList<TSameDay>{{QDate(2025, 2, 28), "28th", false}};
        QTest::newRow("nor the day after")
            << QDate(2024, 3, 1) << QList<TSameDay>{{QDate(2025, 3, 1), "1st of March", false}};
        QTest::newRow("a day without plans") << QDate(2026, 7, 7) << QList<TSameDay>{};
        // An invalid date gives an empty list, not an error.
        QTest::newRow("invalid date") << QDate() << QList<TSameDay>{};
    }
    void sameDay()
    {
        QFETCH(QDate, date);
        QFETCH(QList<TSameDay>, found);
        const QList<TSameDay> got = search::SameDayInOtherYears(dir_.path(), date);
        // Rows are compared one by one first, so the first wrong row is reported with both values.
        // The size check then catches rows that are extra or absent.
        for (qsizetype k = 0; k < std::min(got.size(), found.size()); ++k) {
            QVERIFY2(got[k] == found[k],
                     qPrintable(QStringLiteral("row %1: %2 '%3' %4, expected %5 '%6' %7")
                                    .arg(k)
                                    .arg(got[k].date.toString(Qt::ISODate), got[k].firstLine)
                                    .arg(got[k].unreadable)
                                    .arg(found[k].date.toString(Qt::ISODate), found[k].firstLine)
                                    .arg(found[k].unreadable)));
        }
        QCOMPARE(got.size(), found.size());
    }

    // A folder that cannot be listed is no folder without plans: it says why.
    void aMissingFolderHasNoneAndSaysWhy()
    {
        QString error;
        // The third argument takes the error text. A folder that does not exist gives no plans and
        // a non-empty message.
        QVERIFY(
            search::SameDayInOtherYears(dir_.filePath(QStringLiteral("gone")), QDate(2026, 12, 13), &error).isEmpty());
        QVERIFY(!error.isEmpty());
        // The same string is passed again, so a successful listing must clear a message left from
        // an earlier call.
        QVERIFY(!search::SameDayInOtherYears(dir_.path(), QDate(2026, 12, 13), &error).isEmpty());
        QVERIFY(error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSameDay)
#include "tst_sameday.moc"
