// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Era.h"

#include <QFile>
#include <QHash>
#include <QTest>

using holidays::TEraYear;

namespace {

// The independent list tests/era_list.py writes, by date.
QHash<QDate, TEraYear> ReadList(const QString &path, QString *error)
{
    // A missing ERA_LIST variable gives an empty path, which is reported the same way as a file
    // that cannot be opened.
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error =
            QStringLiteral("cannot read the era list '%1'; the test era_list writes it: run ctest -R era").arg(path);
        // An empty hash comes back on every failure; callers tell failure by the error text, not
        // by the hash.
        return {};
    }
    QHash<QDate, TEraYear> list;
    while (!file.atEnd()) {
        // trimmed() takes off the line end before the split, so a blank line gives one field and
        // fails the check below.
        const QStringList fields = QString::fromUtf8(file.readLine()).trimmed().split(u'\t');
        const QDate date = QDate::fromString(fields.value(0), Qt::ISODate);
        bool isNumber = false;
        const int year = fields.value(2).toInt(&isNumber);
        // value() gives an empty string past the end of a short list, so the lookups above never
        // go out of range; only exactly three fields pass.
        if (fields.size() != 3 || !date.isValid() || !isNumber) {
            *error = QStringLiteral("%1: a line that is not 'date<TAB>era<TAB>year'").arg(path);
            return {};
        }
        // A repeated date replaces the earlier entry, so the hash ends up smaller than the file
        // has lines.
        list.insert(date, {fields[1], year});
    }
    return list;
}

} // namespace

class TestEra : public QObject {
    Q_OBJECT

private slots:
    // Every day of the range, and the list covers every one of them, so that a shortened list cannot leave
    // days unchecked.
    void everyDayMatchesTheIndependentList()
    {
        QString error;
        const QHash<QDate, TEraYear> list = ReadList(qEnvironmentVariable("ERA_LIST"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList wrong;
        qsizetype days = 0;
        // The range is inclusive at both ends, and days counts each date visited.
        for (QDate date = holidays::FirstEraDay; date <= holidays::LastEraDay; date = date.addDays(1), ++days) {
            const auto listed = list.constFind(date);
            if (listed == list.constEnd()) {
                wrong << date.toString(Qt::ISODate) + QStringLiteral(": not in the list");
                continue;
            }
            const std::optional<TEraYear> got = holidays::EraYear(date);
            if (!got || *got != *listed)
                wrong << QStringLiteral("%1: %2 %3, the list says %4 %5")
                             .arg(date.toString(Qt::ISODate), got ? got->era : QStringLiteral("none"))
                             .arg(got ? got->year : 0)
                             .arg(listed->era)
                             .arg(listed->year);
        }
        // The count reports every differing day, but only the first 40 are listed.
        QVERIFY2(wrong.isEmpty(),
                 qPrintable(QStringLiteral("%1 days differ:\n").arg(wrong.size()) + wrong.mid(0, 40).join(u'\n')));
        // Every date in the range was found above, so a size larger than days means the list holds
        // dates outside the range.
        QCOMPARE(list.size(), days);
    }

    void eraYearText_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("first day answered") << QDate(1948, 1, 1) << "昭和23年";
        QTest::newRow("last day of 昭和") << QDate(1989, 1, 7) << "昭和64年";
        // An era's first year is written as 元年, not as 1年.
        QTest::newRow("first day of 平成") << QDate(1989, 1, 8) << "平成元年";
        QTest::newRow("rest of 平成's first year") << QDate(1989, 12, 31) << "平成元年";
        QTest::newRow("平成's second year") << QDate(1990, 1, 1) << "平成2年";
        QTest::newRow("last day of 平成") << QDate(2019, 4, 30) << "平成31年";
        QTest::newRow("first day of 令和") << QDate(2019, 5, 1) << "令和元年";
        QTest::newRow("a day of 令和") << QDate(2026, 12, 13) << "令和8年";
        // Traced: 2099 - 2019 + 1 = 81.
        QTest::newRow("last day answered") << QDate(2099, 12, 31) << "令和81年";
        QTest::newRow("before the range") << QDate(1947, 12, 31) << "";
        QTest::newRow("after the range") << QDate(2100, 1, 1) << "";
        QTest::newRow("invalid date") << QDate() << "";
    }
    void eraYearText()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(holidays::EraYearText(date), text);
        // EraYear gives no value for exactly the dates whose text is empty.
        QCOMPARE(holidays::EraYear(date).has_value(), !text.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEra)
#include "tst_era.moc"
