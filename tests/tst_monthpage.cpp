// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "ScratchDir.h"

#include "Cp932.h"
#include "MonthPage.h"
#include "PlanFiles.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace planexport;

namespace {

// What a poppler tool prints for the file, or a failure naming the tool.
QString Poppler(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        qWarning("%s failed: %s", qPrintable(tool), process.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

void WritePlan(QDate day, const QStringList &lines)
{
    TScratchDir::Write(QString::fromLatin1(PlanFileName(day)), cp932::Encode(lines.join("\r\n")).value());
}

// A word of a PDF page with the box it stands in, in points from the page's top left corner.
struct TWord {
    QRectF box;
    QString text;
};

// Every word of the PDF's page, with where it stands (pdftotext -bbox).
QList<TWord> Words(const QString &pdf)
{
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<TWord> words;
    const QString html = Poppler("pdftotext", {"-bbox", pdf, "-"});
    for (const QRegularExpressionMatch &match : word.globalMatch(html)) {
        const QPointF topLeft(match.captured(1).toDouble(), match.captured(2).toDouble());
        const QPointF bottomRight(match.captured(3).toDouble(), match.captured(4).toDouble());
        words.append({QRectF(topLeft, bottomRight), match.captured(5)});
    }
    return words;
}

QStringList NumberedLines(const QString &text, int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("%1%2").arg(text).arg(i));
    return lines;
}

} // namespace

class TestMonthPage : public QObject {
    Q_OBJECT

private slots:
    void pdfHoldsTheMonthAsText();
    void daysStandUnderTheirWeekdays_data();
    void daysStandUnderTheirWeekdays();
    void unreadablePlansAndUnwritableFilesWriteNothing();
};

// May 2009 has four holidays in a row, one of them 振替休日: each is named beside its number.
void TestMonthPage::pdfHoldsTheMonthAsText()
{
    TScratchDir dir;
    WritePlan(QDate(2009, 5, 1), {"メーデー集会", "駅前広場"});
    WritePlan(QDate(2009, 5, 6), {"", "実家から戻る"});
    WritePlan(QDate(2009, 5, 31), NumberedLines("会議", 40));
    WritePlan(QDate(2009, 6, 1), {"翌月の予定"});
    const TExportResult result = ExportMonthPdf(dir.Path(), QDate(2009, 5, 20), "month.pdf");
    QCOMPARE(result.result, TWriteResult::Written);

    const QString info = Poppler("pdfinfo", {"month.pdf"});
    QVERIFY2(info.contains(QRegularExpression("Pages: +1\n")), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression("Page size: +842(\\.\\d+)? x 595(\\.\\d+)? pts \\(A4\\)")),
             qPrintable(info));

    const QString text = Poppler("pdftotext", {"-layout", "month.pdf", "-"});
    const QStringList words = text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    QVERIFY2(words.contains("2009年5月"), qPrintable(text));
    for (const char *weekday : {"日", "月", "火", "水", "木", "金", "土"})
        QVERIFY2(words.contains(weekday), weekday);
    for (int day = 1; day <= 31; ++day)
        QVERIFY2(words.contains(QString::number(day)), qPrintable(QString::number(day)));
    QVERIFY(!words.contains("32"));
    for (const char *holiday : {"憲法記念日", "みどりの日", "こどもの日", "振替休日"})
        QVERIFY2(words.contains(holiday), holiday);
    for (const char *line : {"メーデー集会", "駅前広場", "実家から戻る", "会議1"})
        QVERIFY2(words.contains(line), line);
    QVERIFY2(!text.contains("翌月の予定"), "a plan of the next month is on the page");
    // The last day's plan is cut where its box ends, and says so.
    QVERIFY2(!words.contains("会議40"), qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression("会議\\d+…")), qPrintable(text));

    // Text stays text in the fonts it was drawn in: every font is embedded and maps back to Unicode.
    const QStringList fonts = Poppler("pdffonts", {"month.pdf"}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(!fonts.isEmpty());
    for (const QString &font : fonts) {
        const QStringList columns = font.split(u' ', Qt::SkipEmptyParts);
        QVERIFY2(columns.size() >= 5 && columns.at(columns.size() - 5) == "yes"
                     && columns.at(columns.size() - 3) == "yes",
                 qPrintable(font));
    }
}

// The words alone would not show a grid begun on the wrong weekday: each day's number must stand in its
// weekday's column, under the weekday's name (Sunday first), and in its week's row, the weeks going down.
void TestMonthPage::daysStandUnderTheirWeekdays_data()
{
    QTest::addColumn<QDate>("month");
    QTest::newRow("May 2009, from a Friday, six weeks") << QDate(2009, 5, 1);
    QTest::newRow("February 2009, from a Sunday, four weeks") << QDate(2009, 2, 1);
    QTest::newRow("May 2010, from a Saturday") << QDate(2010, 5, 1);
    QTest::newRow("October 2012, from a Monday") << QDate(2012, 10, 1);
}

void TestMonthPage::daysStandUnderTheirWeekdays()
{
    QFETCH(QDate, month);
    TScratchDir dir;
    QCOMPARE(ExportMonthPdf(dir.Path(), month, "month.pdf").result, TWriteResult::Written);
    const QList<TWord> words = Words("month.pdf");
    auto only = [&](const QString &text) {
        QList<TWord> found;
        for (const TWord &word : words) {
            if (word.text == text)
                found.append(word);
        }
        return found.size() == 1 ? found[0].box : QRectF();
    };

    const QStringList weekdays{"日", "月", "火", "水", "木", "金", "土"};
    QList<QRectF> headers;
    for (const QString &weekday : weekdays) {
        headers.append(only(weekday));
        QVERIFY2(headers.last().isValid(), qPrintable(weekday));
    }
    const qreal column = (headers[6].center().x() - headers[0].center().x()) / 6;
    QVERIFY(column > 0);
    const qreal left = headers[0].center().x() - column / 2;
    for (int weekday = 0; weekday < 7; ++weekday)
        QVERIFY2(qAbs(headers[weekday].center().x() - (left + (weekday + 0.5) * column)) < 1,
                 qPrintable(weekdays[weekday]));

    const int leading = month.dayOfWeek() % 7;
    QMap<int, qreal> rowTops; // week -> the top of its numbers
    for (int day = 1; day <= month.daysInMonth(); ++day) {
        const QRectF number = only(QString::number(day));
        QVERIFY2(number.isValid(), qPrintable(QString::number(day)));
        const int weekday = month.addDays(day - 1).dayOfWeek() % 7;
        QVERIFY2(number.left() > left + weekday * column && number.right() < left + (weekday + 1) * column,
                 qPrintable(QStringLiteral("%1 stands in column %2, not %3")
                                .arg(day)
                                .arg(int((number.left() - left) / column))
                                .arg(weekday)));
        QVERIFY(number.top() > headers[weekday].bottom());
        const int week = (leading + day - 1) / 7;
        if (!rowTops.contains(week))
            rowTops.insert(week, number.top());
        QVERIFY2(qAbs(rowTops[week] - number.top()) < 1, qPrintable(QString::number(day)));
    }
    QCOMPARE(rowTops.size(), (leading + month.daysInMonth() + 6) / 7);
    for (int week = 1; week < rowTops.size(); ++week)
        QVERIFY(rowTops[week] > rowTops[week - 1] + 20);
}

void TestMonthPage::unreadablePlansAndUnwritableFilesWriteNothing()
{
    TScratchDir dir;
    WritePlan(QDate(2009, 5, 1), {"メーデー集会"});
    QCOMPARE(ExportMonthPdf(dir.Path(), QDate(2009, 5, 1), "missing/month.pdf").result, TWriteResult::CannotWrite);
    // A dangling link is not followed to make its target elsewhere, as with plans.
    QVERIFY(QFile::link("elsewhere/month.pdf", "link.pdf"));
    QCOMPARE(ExportMonthPdf(dir.Path(), QDate(2009, 5, 1), "link.pdf").result, TWriteResult::CannotWrite);
    QVERIFY(QFile::remove("link.pdf"));
    // A folder that cannot be listed is named, and nothing is written.
    const TExportResult missing = ExportMonthPdf(dir.Path() + "/gone", QDate(2009, 5, 1), "month.pdf");
    QCOMPARE(missing.result, TWriteResult::UnreadableFolder);
    QVERIFY(FailureText(missing, "month.pdf").contains(dir.Path() + "/gone"));
    {
        QFile huge("20090502.txt");
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(PlanSizeLimit + 1));
    }
    const TExportResult result = ExportMonthPdf(dir.Path(), QDate(2009, 5, 1), "month.pdf");
    QCOMPARE(result.result, TWriteResult::UnreadablePlans);
    QCOMPARE(result.unreadable, QStringList{"20090502.txt"});
    QCOMPARE(dir.Entries(), QStringList({"20090501.txt", "20090502.txt"}));
    // Another month does not read it.
    QCOMPARE(ExportMonthPdf(dir.Path(), QDate(2009, 4, 1), "month.pdf").result, TWriteResult::Written);
}

QTEST_MAIN(TestMonthPage)
#include "tst_monthpage.moc"
