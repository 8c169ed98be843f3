// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Holidays.h"

#include <QFile>
#include <QHash>
#include <QTest>

namespace {

struct TListed {
    QString name;
    QString source;
};

// The independent list tests/holiday_list.py writes, by date.
QHash<QDate, TListed> ReadList(const QString &path, QString *error)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read the holiday list '%1'; the test holiday_list writes it (it needs the npm "
                                "registry once): run ctest -R holiday")
                     .arg(path);
        return {};
    }
    QHash<QDate, TListed> list;
    while (!file.atEnd()) {
        const QStringList fields = QString::fromUtf8(file.readLine()).trimmed().split(u'\t');
        const QDate date = QDate::fromString(fields.value(0), Qt::ISODate);
        if (fields.size() != 3 || !date.isValid()) {
            *error = QStringLiteral("%1: a line that is not 'date<TAB>name<TAB>source'").arg(path);
            return {};
        }
        list.insert(date, {fields[1], fields[2]});
    }
    return list;
}

// The name this planner gives a day the list names otherwise, with why both are right.
QString OurName(QDate date, const QString &listed)
{
    // The list names a substitute day after the holiday it stands in for: "憲法記念日 振替休日".
    if (listed.endsWith(QStringLiteral(" 振替休日")))
        return QStringLiteral("振替休日");
    // Its "休日" is the day between two holidays, which the law calls 国民の休日.
    if (listed == QStringLiteral("休日"))
        return QStringLiteral("国民の休日");
    // The list names the one-time days by their ceremony alone, and 2019's two by how the law counts them;
    // the planner's tooltip says what the day was.
    static const QHash<QDate, QString> oneTime = {
        {QDate(1989, 2, 24), QStringLiteral("昭和天皇の大喪の礼")},
        {QDate(1993, 6, 9), QStringLiteral("皇太子徳仁親王の結婚の儀")},
        {QDate(2019, 5, 1), QStringLiteral("天皇の即位の日")},
        {QDate(2019, 10, 22), QStringLiteral("即位礼正殿の儀")},
    };
    if (oneTime.contains(date))
        return oneTime[date];
    // 2019-10-14 was still 体育の日: the new name スポーツの日 took effect on 2020-01-01.
    if (listed == QStringLiteral("体育の日（スポーツの日）"))
        return QStringLiteral("体育の日");
    return listed;
}

struct TListError {
    QString name;   // what the day is (empty: no holiday)
    QString listed; // what the list says instead (empty: no holiday)
    const char *why;
};

// Where the list is wrong. All of it comes from python3-holidays 0.10.1 (1949 to 1969, 2051 to 2099), which
// knows neither the amendment of 1966 nor the one-time day of 1959, names the October holiday as before 2020,
// keeps its substitute days as a table that ends in 2050, and holds one 国民の休日 that is an equinox.
// The test checks that the list still says what each entry claims, so that a newer list cannot leave an
// entry behind that hides a fault.
QHash<QDate, TListError> ListErrors(const QHash<QDate, TListed> &list)
{
    QHash<QDate, TListError> errors;
    for (int year = 1949; year <= 1966; ++year) {
        errors.insert(QDate(year, 2, 11),
                      {{}, QStringLiteral("建国記念の日"), "建国記念の日 was added in 1966 and first kept in 1967"});
    }
    errors.insert(QDate(1959, 4, 10),
                  {QStringLiteral("皇太子明仁親王の結婚の儀"), {}, "a one-time day by its own law"});
    errors.insert(QDate(2065, 9, 22),
                  {QStringLiteral("秋分の日"), QStringLiteral("国民の休日, 秋分の日"),
                   "its table of 国民の休日 holds 2065-09-22, that year's autumn equinox"});
    for (int year = 2051; year <= 2099; ++year) {
        QDate secondMonday(year, 10, 8);
        while (secondMonday.dayOfWeek() != Qt::Monday)
            secondMonday = secondMonday.addDays(1);
        errors.insert(
            secondMonday,
            {QStringLiteral("スポーツの日"), QStringLiteral("体育の日"), "体育の日 is スポーツの日 from 2020 on"});
    }
    // From 2051 the law's rule, worked out here from the list's own holidays: a holiday on a Sunday is
    // followed by a substitute on the next day that is no holiday.
    for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
        if (it.key().year() < 2051 || it.key().dayOfWeek() != Qt::Sunday)
            continue;
        QDate next = it.key().addDays(1);
        while (list.contains(next))
            next = next.addDays(1);
        errors.insert(next, {QStringLiteral("振替休日"), {}, "its substitute days end in 2050"});
    }
    return errors;
}

} // namespace

class TestHolidays : public QObject {
    Q_OBJECT

private slots:
    // Every day from 1949 to 2099, both ways: each listed holiday is one with the listed name, and no other
    // day is a holiday.
    void everyDayMatchesTheIndependentList()
    {
        QString error;
        const QHash<QDate, TListed> list = ReadList(qEnvironmentVariable("HOLIDAY_LIST"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QHash<QDate, TListError> errors = ListErrors(list);
        QStringList stale;
        for (auto it = errors.constBegin(); it != errors.constEnd(); ++it) {
            const TListed listed = list.value(it.key());
            if (listed.name != it->listed)
                stale << QStringLiteral("%1: the list says '%2', not '%3' (%4)")
                             .arg(it.key().toString(Qt::ISODate), listed.name, it->listed, QString::fromUtf8(it->why));
        }
        QVERIFY2(stale.isEmpty(),
                 qPrintable(QStringLiteral("%1 known errors of the list are not as described:\n").arg(stale.size())
                            + stale.mid(0, 40).join(u'\n')));
        // Every year is covered: a list that lost a year would leave its days unchecked.
        for (int year = 1949; year <= 2099; ++year)
            QVERIFY2(list.contains(QDate(year, 1, 1)), qPrintable(QStringLiteral("no 元日 listed in %1").arg(year)));
        QStringList wrong;
        int holidaysSeen = 0;
        for (QDate date(1949, 1, 1); date <= QDate(2099, 12, 31); date = date.addDays(1)) {
            const auto listed = list.constFind(date);
            QString expected = listed == list.constEnd() ? QString() : OurName(date, listed->name);
            if (const auto known = errors.constFind(date); known != errors.constEnd())
                expected = known->name;
            const QString got = holidays::HolidayName(date);
            holidaysSeen += got.isEmpty() ? 0 : 1;
            if (got != expected)
                wrong << QStringLiteral("%1: '%2', the list says '%3' (%4)")
                             .arg(date.toString(Qt::ISODate), got, expected,
                                  listed == list.constEnd() ? QStringLiteral("no holiday") : listed->source);
        }
        QVERIFY2(wrong.isEmpty(),
                 qPrintable(QStringLiteral("%1 days differ:\n").arg(wrong.size()) + wrong.mid(0, 40).join(u'\n')));
        // A list that lost its lines would pass the check above only if the module lost its holidays too.
        QVERIFY2(holidaysSeen > 1400, qPrintable(QString::number(holidaysSeen)));
    }

    // The days where the rules meet, change or make exceptions.
    void hardDays_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("name");
        const QList<std::pair<QDate, QString>> days = {
            // Nothing before the law came into force; its first holiday was the autumn equinox of 1948.
            {QDate(1948, 1, 1), {}},
            {QDate(1948, 4, 29), {}},
            {QDate(1948, 5, 3), {}},
            {QDate(1948, 7, 19), {}},
            {QDate(1948, 7, 20), {}},
            {QDate(1948, 9, 23), "秋分の日"},
            {QDate(1948, 11, 3), "文化の日"},
            {QDate(1949, 1, 1), "元日"},
            {QDate(1900, 1, 1), {}},
            // The one-time days.
            {QDate(1959, 4, 10), "皇太子明仁親王の結婚の儀"},
            {QDate(1989, 2, 24), "昭和天皇の大喪の礼"},
            {QDate(1990, 11, 12), "即位礼正殿の儀"},
            {QDate(1993, 6, 9), "皇太子徳仁親王の結婚の儀"},
            // Substitute days from 1973-04-12 on: the first; a Sunday holiday before it gave nothing.
            {QDate(1973, 4, 30), "振替休日"},
            {QDate(1973, 2, 12), {}},
            {QDate(1972, 10, 11), {}},
            // Before 2007 the substitute day was the Monday only, and a Sunday between two holidays stayed a
            // Sunday; since then it is the first day after that is no holiday.
            {QDate(1986, 5, 4), {}},
            {QDate(1987, 5, 4), "振替休日"},
            {QDate(1988, 5, 4), "国民の休日"},
            {QDate(1985, 5, 4), {}},
            {QDate(2008, 5, 6), "振替休日"},
            {QDate(2009, 5, 6), "振替休日"},
            // The emperor's birthday: 4/29 until 1988, 12/23 from 1989 to 2018, none in 2019, 2/23 since.
            {QDate(1988, 4, 29), "天皇誕生日"},
            {QDate(1988, 12, 23), {}},
            {QDate(1989, 4, 29), "みどりの日"},
            {QDate(1989, 12, 23), "天皇誕生日"},
            {QDate(2018, 12, 23), "天皇誕生日"},
            {QDate(2018, 12, 24), "振替休日"},
            {QDate(2019, 2, 23), {}},
            {QDate(2019, 12, 23), {}},
            {QDate(2020, 2, 23), "天皇誕生日"},
            {QDate(2020, 2, 24), "振替休日"},
            {QDate(2007, 4, 29), "昭和の日"},
            {QDate(2007, 5, 4), "みどりの日"},
            // Golden Week 2019: ten days off.
            {QDate(2019, 4, 26), {}},
            {QDate(2019, 4, 29), "昭和の日"},
            {QDate(2019, 4, 30), "国民の休日"},
            {QDate(2019, 5, 1), "天皇の即位の日"},
            {QDate(2019, 5, 2), "国民の休日"},
            {QDate(2019, 5, 3), "憲法記念日"},
            {QDate(2019, 5, 4), "みどりの日"},
            {QDate(2019, 5, 5), "こどもの日"},
            {QDate(2019, 5, 6), "振替休日"},
            {QDate(2019, 5, 7), {}},
            {QDate(2019, 10, 22), "即位礼正殿の儀"},
            // Days between 敬老の日 and 秋分の日.
            {QDate(2009, 9, 22), "国民の休日"},
            {QDate(2015, 9, 22), "国民の休日"},
            {QDate(2026, 9, 21), "敬老の日"},
            {QDate(2026, 9, 22), "国民の休日"},
            {QDate(2026, 9, 23), "秋分の日"},
            // Happy Monday: the first moves.
            {QDate(1999, 1, 15), "成人の日"},
            {QDate(2000, 1, 10), "成人の日"},
            {QDate(2000, 1, 15), {}},
            {QDate(1999, 10, 11), "振替休日"},
            {QDate(2000, 10, 9), "体育の日"},
            {QDate(2002, 7, 20), "海の日"},
            {QDate(2003, 7, 21), "海の日"},
            {QDate(2002, 9, 16), "振替休日"},
            {QDate(2003, 9, 15), "敬老の日"},
            {QDate(1995, 7, 20), {}},
            {QDate(1966, 9, 15), "敬老の日"},
            {QDate(1965, 9, 15), {}},
            {QDate(1967, 2, 11), "建国記念の日"},
            {QDate(2015, 8, 11), {}},
            {QDate(2016, 8, 11), "山の日"},
            // The Olympic years: the holidays moved, their usual days are ordinary.
            {QDate(2019, 10, 14), "体育の日"},
            {QDate(2020, 7, 20), {}},
            {QDate(2020, 7, 23), "海の日"},
            {QDate(2020, 7, 24), "スポーツの日"},
            {QDate(2020, 8, 10), "山の日"},
            {QDate(2020, 8, 11), {}},
            {QDate(2020, 10, 12), {}},
            {QDate(2021, 7, 19), {}},
            {QDate(2021, 7, 22), "海の日"},
            {QDate(2021, 7, 23), "スポーツの日"},
            {QDate(2021, 8, 8), "山の日"},
            {QDate(2021, 8, 9), "振替休日"},
            {QDate(2021, 8, 11), {}},
            {QDate(2021, 10, 11), {}},
            {QDate(2022, 10, 10), "スポーツの日"},
            // The equinoxes past the list: the formula's later spans.
            {QDate(2092, 3, 19), "春分の日"},
            {QDate(2099, 9, 23), "秋分の日"},
            {QDate(2099, 9, 22), "国民の休日"},
            {QDate(2100, 3, 20), "春分の日"},
            {QDate(2100, 3, 21), {}},
            {QDate(2151, 3, 21), {}},
            {QDate(2151, 1, 1), "元日"},
            {QDate(), {}},
        };
        for (const auto &[date, name] : days)
            QTest::newRow(qPrintable(date.toString(Qt::ISODate))) << date << name;
    }
    void hardDays()
    {
        QFETCH(QDate, date);
        QFETCH(QString, name);
        QCOMPARE(holidays::HolidayName(date), name);
        QCOMPARE(holidays::IsHoliday(date), !name.isEmpty());
    }

    // The quick answer and the named one never disagree, over every day the planner is likely to show.
    void isHolidayAgreesWithTheName()
    {
        for (QDate date(1948, 1, 1); date <= QDate(2160, 12, 31); date = date.addDays(1)) {
            if (holidays::IsHoliday(date) != !holidays::HolidayName(date).isEmpty())
                QFAIL(qPrintable(date.toString(Qt::ISODate)));
        }
    }
};

QTEST_GUILESS_MAIN(TestHolidays)
#include "tst_holidays.moc"
