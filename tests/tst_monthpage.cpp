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

void TestMonthPage::unreadablePlansAndUnwritableFilesWriteNothing()
{
    TScratchDir dir;
    WritePlan(QDate(2009, 5, 1), {"メーデー集会"});
    QCOMPARE(ExportMonthPdf(dir.Path(), QDate(2009, 5, 1), "missing/month.pdf").result, TWriteResult::CannotWrite);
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
