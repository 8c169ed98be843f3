// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// The window's memory of what it saw of each plan, apart from any window.

#include "SeenPlans.h"

#include <QTest>

class TestSeenPlans : public QObject {
    Q_OBJECT

private slots:
    // Steps "content NAME HASH", "none NAME"; then what a save of 20030405.txt may expect there.
    void lastSightOfEachPlanCounts_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected"); // "never", "no file" or the hash
        QTest::newRow("never looked at") << QStringList{} << "never";
        QTest::newRow("only other days") << QStringList{"content 20030406.txt h6", "none 20030407.txt"} << "never";
        QTest::newRow("read") << QStringList{"content 20030405.txt h1"} << "h1";
        QTest::newRow("found missing") << QStringList{"none 20030405.txt"} << "no file";
        QTest::newRow("read, then other days")
            << QStringList{"content 20030405.txt h1", "content 20030406.txt h6", "none 20030407.txt"} << "h1";
        QTest::newRow("missing, then written") << QStringList{"none 20030405.txt", "content 20030405.txt h2"} << "h2";
        QTest::newRow("written, then deleted")
            << QStringList{"content 20030405.txt h2", "none 20030405.txt"} << "no file";
        QTest::newRow("a name that differs in one byte") << QStringList{"content 2003045.txt h1"} << "never";
    }
    void lastSightOfEachPlanCounts()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        TSeenPlans seen;
        for (const QString &step : steps) {
            const QStringList words = step.split(u' ');
            if (words[0] == "content")
                seen.SawContent(words[1].toLatin1(), words[2].toLatin1());
            else
                seen.SawNoFile(words[1].toLatin1());
        }
        TExpectedPlan want;
        if (expected == "no file")
            want = QByteArray();
        else if (expected != "never")
            want = expected.toLatin1();
        QCOMPARE(seen.Expected("20030405.txt"), want);
    }
};

QTEST_MAIN(TestSeenPlans)
#include "tst_seenplans.moc"
