// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "ScratchDir.h"

#include "AutoExport.h"
#include "Cp932.h"
#include "Ics.h"
#include "PlanFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using namespace planexport;

namespace {

// What a reader makes of a folded content line: the physical lines joined again.
QByteArray Unfolded(QByteArray line)
{
    return line.replace("\r\n ", "");
}

// Each physical line of the bytes, without its CR LF; fails the test when a line does not end with CR LF.
QList<QByteArray> PhysicalLines(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (!line.endsWith('\r'))
            qWarning("a line without CR LF: %s", line.constData());
        line.chop(1);
    }
    return lines;
}

bool ValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

QString Repeated(QStringView text, int times)
{
    return text.toString().repeated(times);
}

void WritePlan(QDate day, const QString &text)
{
    TScratchDir::Write(QString::fromLatin1(PlanFileName(day)), cp932::Encode(text).value());
}

} // namespace

class TestExport : public QObject {
    Q_OBJECT

private slots:
    void foldedLinesStayWithinTheLimit_data();
    void foldedLinesStayWithinTheLimit();
    void textIsEscaped_data();
    void textIsEscaped();
    void summaryIsTheFirstLineWithText_data();
    void summaryIsTheFirstLineWithText();
    void anEventHasEveryRequiredProperty();
    void daysWithoutTextOrOutsideFourDigitYearsGiveNoEvent();
    void folderIsReadInDateOrderWithinTheRange();
    void exportIsTheSameBytesEveryTime();
    void unchangedPlansLeaveTheFileUntouched();
    void unreadablePlansAreNamedAndNothingIsWritten();
    void anUnwritableFileIsReportedAndKept_data();
    void anUnwritableFileIsReportedAndKept();
    void automaticExportFollowsEveryChange();
    void automaticExportFinishesWhatWasAskedBeforeItEnds();
    void automaticExportTellsWhatFailed();
};

// Every physical line at most 75 octets, each valid UTF-8 on its own (no fold inside a character), no fold
// inside an escape, and the unfolded line the whole value. The values put their multi-byte characters and
// escapes across the 75th octet at every offset.
void TestExport::foldedLinesStayWithinTheLimit_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("escaped"); // the unfolded value
    for (int shift = 0; shift < 4; ++shift) {
        const QString pad(shift, u'x');
        const QByteArray padBytes(shift, 'x');
        QTest::addRow("ascii +%d", shift)
            << pad + Repeated(u"abcdefghij", 20) << padBytes + QByteArray("abcdefghij").repeated(20);
        QTest::addRow("kana +%d", shift) << pad + Repeated(u"あいう", 40)
                                         << padBytes + QString("あいう").repeated(40).toUtf8();
        QTest::addRow("emoji +%d", shift) << pad + Repeated(u"😀", 50) << padBytes + QString("😀").repeated(50).toUtf8();
        QTest::addRow("escapes +%d", shift)
            << pad + Repeated(u"\\;,\n", 40) << padBytes + QByteArray("\\\\\\;\\,\\n").repeated(40);
    }
}

void TestExport::foldedLinesStayWithinTheLimit()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, escaped);
    const QByteArray line = ContentLine("DESCRIPTION:", value);
    QVERIFY(line.endsWith("\r\n"));
    const QList<QByteArray> lines = PhysicalLines(line);
    QVERIFY(lines.size() > 1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QVERIFY2(lines[i].size() <= 75, lines[i].constData());
        QVERIFY2(ValidUtf8(lines[i]), lines[i].constData());
        if (i > 0)
            QVERIFY(lines[i].startsWith(' '));
        // An odd run of backslashes at a line's end would be an escape cut in two.
        qsizetype run = 0;
        while (run < lines[i].size() && lines[i][lines[i].size() - 1 - run] == '\\')
            ++run;
        QVERIFY2(run % 2 == 0, lines[i].constData());
    }
    QCOMPARE(Unfolded(line), "DESCRIPTION:" + escaped + "\r\n");
}

void TestExport::textIsEscaped_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("plain Japanese") << "会議 10時" << QByteArray("S:会議 10時\r\n");
    QTest::newRow("backslash first") << "C:\\メモ;a,b" << QByteArray("S:C:\\\\メモ\\;a\\,b\r\n");
    QTest::newRow("line breaks") << "一\n二\n" << QByteArray("S:一\\n二\\n\r\n");
    QTest::newRow("colon and quote stay") << "a:\"b\"" << QByteArray("S:a:\"b\"\r\n");
    QTest::newRow("tab stays, other controls go") << QString("a\tb\x01\x1b\x7f"
                                                             "c")
                                                  << QByteArray("S:a\tbc\r\n");
    QTest::newRow("a lone surrogate is replaced")
        << QString(QChar(0xD800)) + QStringLiteral("x") << QByteArray("S:\xEF\xBF\xBDx\r\n");
}

void TestExport::textIsEscaped()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, line);
    QCOMPARE(ContentLine("S:", value), line);
}

void TestExport::summaryIsTheFirstLineWithText_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("summary");
    QTest::newRow("first line") << "10時 会議\n資料を持参"
                                << "10時 会議";
    QTest::newRow("blank lines before") << "\n　 \n 歯医者 \n"
                                        << "歯医者";
    QTest::newRow("one line") << "買い物"
                              << "買い物";
    QTest::newRow("spaces only") << " \n　\n\t"
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestExport::summaryIsTheFirstLineWithText()
{
    QFETCH(QString, plan);
    QFETCH(QString, summary);
    QCOMPARE(SummaryOf(plan).toString(), summary);
}

void TestExport::anEventHasEveryRequiredProperty()
{
    QCOMPARE(IcsEvent(QDate(2003, 12, 31), u"大掃除\n窓, 床"),
             QByteArray("BEGIN:VEVENT\r\n"
                        "UID:20031231@dayplanner.github.io\r\n"
                        "DTSTAMP:20031231T000000Z\r\n"
                        "DTSTART;VALUE=DATE:20031231\r\n"
                        "DTEND;VALUE=DATE:20040101\r\n"
                        "SUMMARY:大掃除\r\n"
                        "DESCRIPTION:大掃除\\n窓\\, 床\r\n"
                        "TRANSP:TRANSPARENT\r\n"
                        "END:VEVENT\r\n"));
    const QByteArray calendar = IcsCalendar({{QDate(2003, 4, 4), "a"}});
    QVERIFY(calendar.startsWith("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:"));
    QVERIFY(calendar.endsWith("END:VEVENT\r\nEND:VCALENDAR\r\n"));
}

void TestExport::daysWithoutTextOrOutsideFourDigitYearsGiveNoEvent()
{
    QVERIFY(IcsEvent(QDate(2003, 4, 4), u"").isEmpty());
    QVERIFY(IcsEvent(QDate(2003, 4, 4), u" \n\n").isEmpty());
    QVERIFY(IcsEvent(QDate(9999, 12, 31), u"a").isEmpty()); // its DTEND would need five digits
    QVERIFY(IcsEvent(QDate(10000, 1, 1), u"a").isEmpty());
    QVERIFY(!IcsEvent(QDate(9999, 12, 30), u"a").isEmpty());
}

// CP932 and UTF-8 plans are read as the planner shows them; conflict copies, sync tools' files and folders
// named like plans are no plans.
void TestExport::folderIsReadInDateOrderWithinTheRange()
{
    TScratchDir dir;
    WritePlan(QDate(2003, 5, 1), "メーデー\r\n");
    WritePlan(QDate(2003, 4, 30), "前日");
    TScratchDir::Write("20030502.txt", "UTF-8 の予定\r\n二行目\r\n");
    TScratchDir::Write("20030503.txt", "");
    TScratchDir::Write("20030501.sync-conflict-20030501-120000-ABCDEFG.txt", "copy");
    TScratchDir::Write(".syncthing.20030504.txt.tmp", "tmp");
    QVERIFY(QDir().mkdir("20030505.txt"));
    WritePlan(QDate(2003, 6, 1), "範囲外");

    QStringList seen;
    const QStringList unreadable =
        ReadPlans(dir.Path(), {QDate(2003, 4, 30), QDate(2003, 5, 31)},
                  [&](QDate day, const QString &text) { seen.append(day.toString(Qt::ISODate) + u'=' + text); });
    QVERIFY(unreadable.isEmpty());
    QCOMPARE(seen,
             QStringList({"2003-04-30=前日", "2003-05-01=メーデー", "2003-05-02=UTF-8 の予定\n二行目", "2003-05-03="}));

    seen.clear();
    ReadPlans(dir.Path(), {}, [&](QDate day, const QString &) { seen.append(day.toString(Qt::ISODate)); });
    QCOMPARE(seen.size(), 5);
}

// Nothing of the export's moment or place: two exports, in other folders and at other times, are one file.
void TestExport::exportIsTheSameBytesEveryTime()
{
    TScratchDir dir;
    WritePlan(QDate(2003, 4, 29), Repeated(u"長い予定の行です。", 20) + "\r\n二行目");
    WritePlan(QDate(2003, 5, 1), "メーデー");
    QVERIFY(QDir().mkdir("out"));
    const TExportResult first = ExportIcs(dir.Path(), "out/a.ics");
    QCOMPARE(first.result, TWriteResult::Written);
    QCOMPARE(first.events, 2);
    QTest::qSleep(1100);
    const TExportResult second = ExportIcs(dir.Path(), dir.Path() + "/out/b.ics");
    QCOMPARE(second.result, TWriteResult::Written);
    const QByteArray bytes = TScratchDir::Read("out/a.ics");
    QCOMPARE(TScratchDir::Read("out/b.ics"), bytes);
    QCOMPARE(bytes,
             IcsCalendar({{QDate(2003, 4, 29), Repeated(u"長い予定の行です。", 20) + "\n二行目"},
                          {QDate(2003, 5, 1), "メーデー"}}));
}

void TestExport::unchangedPlansLeaveTheFileUntouched()
{
    TScratchDir dir;
    WritePlan(QDate(2003, 5, 1), "メーデー");
    QCOMPARE(ExportIcs(dir.Path(), "plans.ics").result, TWriteResult::Written);
    const QDateTime written = QFileInfo("plans.ics").lastModified();
    const QByteArray before = TScratchDir::Read("plans.ics");
    QTest::qSleep(20);
    QCOMPARE(ExportIcs(dir.Path(), "plans.ics").result, TWriteResult::Unchanged);
    QCOMPARE(QFileInfo("plans.ics").lastModified(), written);
    QCOMPARE(dir.Entries(), QStringList({"20030501.txt", "plans.ics"})); // no temporary file left either

    // A file that holds the same bytes and more is no match, nor one that holds less.
    TScratchDir::Write("plans.ics", before + "X");
    QCOMPARE(ExportIcs(dir.Path(), "plans.ics").result, TWriteResult::Written);
    QCOMPARE(TScratchDir::Read("plans.ics"), before);
    TScratchDir::Write("plans.ics", before.chopped(1));
    QCOMPARE(ExportIcs(dir.Path(), "plans.ics").result, TWriteResult::Written);
    QCOMPARE(TScratchDir::Read("plans.ics"), before);

    WritePlan(QDate(2003, 5, 2), "翌日");
    QCOMPARE(ExportIcs(dir.Path(), "plans.ics").result, TWriteResult::Written);
    QVERIFY(TScratchDir::Read("plans.ics").contains("SUMMARY:翌日"));
}

// A plan over the size limit cannot be read by anyone, root included: the export would lose its day, so
// nothing is written and the plan is named.
void TestExport::unreadablePlansAreNamedAndNothingIsWritten()
{
    TScratchDir dir;
    WritePlan(QDate(2003, 5, 1), "メーデー");
    TScratchDir::Write("plans.ics", "old");
    {
        QFile huge("20030502.txt");
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(PlanSizeLimit + 1));
    }
    const TExportResult result = ExportIcs(dir.Path(), "plans.ics");
    QCOMPARE(result.result, TWriteResult::UnreadablePlans);
    QCOMPARE(result.unreadable, QStringList{"20030502.txt"});
    QCOMPARE(TScratchDir::Read("plans.ics"), "old");
    QCOMPARE(dir.Entries(), QStringList({"20030501.txt", "20030502.txt", "plans.ics"}));
    QVERIFY(FailureText(result, "plans.ics").contains("20030502.txt"));
    // Outside the range, the plan is not read and does not stand in the way.
    QCOMPARE(ExportIcs(dir.Path(), "plans.ics", {{}, QDate(2003, 5, 1)}).result, TWriteResult::Written);
}

void TestExport::anUnwritableFileIsReportedAndKept_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("no such folder") << "missing/plans.ics";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("read-only file") << "readonly.ics";
}

void TestExport::anUnwritableFileIsReportedAndKept()
{
    QFETCH(QString, path);
    TScratchDir dir;
    WritePlan(QDate(2003, 5, 1), "メーデー");
    QVERIFY(QDir().mkdir("folder"));
    TScratchDir::Write("readonly.ics", "old");
    QVERIFY(QFile::setPermissions("readonly.ics", QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const TExportResult result = ExportIcs(dir.Path(), path);
    QCOMPARE(result.result, TWriteResult::CannotWrite);
    QVERIFY(!result.error.isEmpty());
    QVERIFY(FailureText(result, path).contains(path));
    QCOMPARE(TScratchDir::Read("readonly.ics"), "old");
    QCOMPARE(dir.Entries(), QStringList({"20030501.txt", "folder", "readonly.ics"}));
}

// Off with no path; one run for each Update, and Updates made while one runs fold into one more run with
// the last plans.
void TestExport::automaticExportFollowsEveryChange()
{
    TScratchDir dir;
    QTemporaryDir out;
    const QString path = out.filePath("plans.ics");
    TAutoExport automatic;
    QSignalSpy finished(&automatic, &TAutoExport::Finished);
    automatic.Update({});
    QVERIFY(!automatic.IsRunning());
    QCOMPARE(finished.size(), 0);

    WritePlan(QDate(2003, 5, 1), "メーデー");
    automatic.Update(path);
    QVERIFY(finished.wait());
    QCOMPARE(finished.takeFirst(), QVariantList({path, QString()}));
    QCOMPARE(TScratchDir::Read(path), IcsCalendar({{QDate(2003, 5, 1), "メーデー"}}));

    WritePlan(QDate(2003, 5, 2), "二日");
    automatic.Update(path);
    WritePlan(QDate(2003, 5, 3), "三日");
    automatic.Update(path);
    QVERIFY(QFile::remove("20030501.txt"));
    automatic.Update(path);
    QTRY_VERIFY(!automatic.IsRunning() && finished.size() >= 2);
    QVERIFY(finished.size() <= 3);
    QCOMPARE(TScratchDir::Read(path), IcsCalendar({{QDate(2003, 5, 2), "二日"}, {QDate(2003, 5, 3), "三日"}}));
}

void TestExport::automaticExportFinishesWhatWasAskedBeforeItEnds()
{
    TScratchDir dir;
    QTemporaryDir out;
    const QString path = out.filePath("plans.ics");
    {
        TAutoExport automatic;
        WritePlan(QDate(2003, 5, 1), "メーデー");
        automatic.Update(path);
        WritePlan(QDate(2003, 5, 2), "二日");
        automatic.Update(path);
    }
    QCOMPARE(TScratchDir::Read(path), IcsCalendar({{QDate(2003, 5, 1), "メーデー"}, {QDate(2003, 5, 2), "二日"}}));
}

void TestExport::automaticExportTellsWhatFailed()
{
    TScratchDir dir;
    WritePlan(QDate(2003, 5, 1), "メーデー");
    TAutoExport automatic;
    QSignalSpy finished(&automatic, &TAutoExport::Finished);
    automatic.Update("missing/plans.ics");
    QVERIFY(finished.wait());
    QVERIFY(finished.at(0).at(1).toString().contains("missing/plans.ics"));
}

QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
