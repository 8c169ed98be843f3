// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "ScratchDir.h"

#include "AutoExport.h"
#include "Cp932.h"
#include "Ics.h"
#include "PlanFiles.h"
#include "PlanListing.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <future>

#ifdef Q_OS_UNIX
#include "ChildProcess.h"

#include <grp.h>
#include <sys/stat.h>
#endif

using namespace planexport;
using namespace Qt::StringLiterals;

namespace {

#ifdef Q_OS_UNIX
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

// Gives up root in a child, for checks where permissions matter.
bool BecomeNobody()
{
    return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(NoGroup) == 0 && setuid(Nobody) == 0);
}
#endif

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

// A time a plan file was last changed, in seconds since 1970 UTC: 2026-12-13 10:20:30.
constexpr qint64 Modified = 1797157230;

// Writes the plan in CP932, changed at Modified (or at modified).
void WritePlan(QDate day, const QString &text, qint64 modified = Modified)
{
    const QString name = QString::fromLatin1(PlanFileName(day));
    TScratchDir::Write(name, cp932::Encode(text).value());
    QFile file(name);
    RequireForFixture(
        file.open(QIODevice::ReadWrite)
            && file.setFileTime(QDateTime::fromSecsSinceEpoch(modified, Qt::UTC), QFileDevice::FileModificationTime),
        "cannot set the time of " + name);
}

TDayPlan Plan(QDate day, const QString &text, qint64 modified = Modified)
{
    return {day, text, modified};
}

// The calendar of the scratch folder, whose default name is the folder's.
TCalendar Scratch(const TScratchDir &dir)
{
    return Calendar({}, dir.Path());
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
    void anEventHasEveryRequiredProperty_data();
    void anEventHasEveryRequiredProperty();
    void daysWithoutTextOrOutsideFourDigitYearsGiveNoEvent();
    void calendarsAreToldApartByName_data();
    void calendarsAreToldApartByName();
    void folderIsReadInDateOrderWithinTheRange();
    void exportIsTheSameBytesEveryTime();
    void unchangedPlansLeaveTheFileUntouched();
    void aChangedPlanIsANewerVersion();
    void unreadablePlansAreNamedAndNothingIsWritten();
    void aFolderThatCannotBeListedWritesNothing_data();
    void aFolderThatCannotBeListedWritesNothing();
    void anUnwritableFileIsReportedAndKept_data();
    void anUnwritableFileIsReportedAndKept();
    void aLinkToTheFileIsFollowedAndStays();
    void linksAndFilesOfOtherUsersAreRefused_data();
    void linksAndFilesOfOtherUsersAreRefused();
    void whatAnEndLeftBesideTheFileIsRemoved();
    void aReaderOfTheFileIsWaitedFor();
    void automaticExportFollowsEveryChange();
    void automaticExportLeftUndoneIsNotedForTheNextStart();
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

// The UID is the day, 16 hex digits of the calendar name's SHA-256 and the domain. The stamps are the plan
// file's modification time, and SEQUENCE its seconds since 2000; a time that is not known gives the day.
void TestExport::anEventHasEveryRequiredProperty_data()
{
    QTest::addColumn<qint64>("modified");
    QTest::addColumn<QByteArray>("stamps");
    QTest::newRow("the file's time") << Modified
                                     << QByteArray("DTSTAMP:20261213T102030Z\r\n"
                                                   "LAST-MODIFIED:20261213T102030Z\r\n"
                                                   "SEQUENCE:850472430\r\n");
    QTest::newRow("before 2000") << qint64(915148800) // 1999-01-01
                                 << QByteArray("DTSTAMP:19990101T000000Z\r\n"
                                               "LAST-MODIFIED:19990101T000000Z\r\n"
                                               "SEQUENCE:0\r\n");
    QTest::newRow("after 2068, as far as INTEGER goes") << qint64(3155760000) // 2070-01-01
                                                        << QByteArray("DTSTAMP:20700101T000000Z\r\n"
                                                                      "LAST-MODIFIED:20700101T000000Z\r\n"
                                                                      "SEQUENCE:2147483647\r\n");
    QTest::newRow("no time known") << qint64(0) << QByteArray("DTSTAMP:20031231T000000Z\r\n");
}

void TestExport::anEventHasEveryRequiredProperty()
{
    QFETCH(qint64, modified);
    QFETCH(QByteArray, stamps);
    const QByteArray tag = QCryptographicHash::hash("仕事", QCryptographicHash::Sha256).left(8).toHex();
    QCOMPARE(IcsEvent(Plan(QDate(2003, 12, 31), u"大掃除\n窓, 床"_s, modified), Calendar(u"仕事"_s)),
             "BEGIN:VEVENT\r\n"
             "UID:20031231-"
                 + tag + "@dayplanner.github.io\r\n" + stamps
                 + "DTSTART;VALUE=DATE:20031231\r\n"
                   "DTEND;VALUE=DATE:20040101\r\n"
                   "SUMMARY:大掃除\r\n"
                   "DESCRIPTION:大掃除\\n窓\\, 床\r\n"
                   "TRANSP:TRANSPARENT\r\n"
                   "END:VEVENT\r\n");
    const QByteArray calendar = IcsCalendar(Calendar(u"仕事"_s), {Plan(QDate(2003, 4, 4), "a")});
    QVERIFY(calendar.startsWith("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:"));
    QVERIFY(calendar.contains("\r\nX-WR-CALNAME:仕事\r\n"));
    QVERIFY(calendar.endsWith("END:VEVENT\r\nEND:VCALENDAR\r\n"));
}

void TestExport::daysWithoutTextOrOutsideFourDigitYearsGiveNoEvent()
{
    const TCalendar calendar = Calendar(u"a"_s);
    QVERIFY(IcsEvent(Plan(QDate(2003, 4, 4), u""_s), calendar).isEmpty());
    QVERIFY(IcsEvent(Plan(QDate(2003, 4, 4), u" \n\n"_s), calendar).isEmpty());
    QVERIFY(IcsEvent(Plan(QDate(9999, 12, 31), u"a"_s), calendar).isEmpty()); // its DTEND would need five digits
    QVERIFY(IcsEvent(Plan(QDate(10000, 1, 1), u"a"_s), calendar).isEmpty());
    QVERIFY(!IcsEvent(Plan(QDate(9999, 12, 30), u"a"_s), calendar).isEmpty());
}

// Two folders' calendars give two UIDs for one day, so that both days stay in a calendar that imports both;
// the same name gives the same UIDs on every machine, whichever Unicode form its file system keeps a folder's
// name in (a Mac keeps decomposed kana).
void TestExport::calendarsAreToldApartByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("otherName");
    QTest::addColumn<QString>("otherFolder");
    QTest::addColumn<bool>("same");
    QTest::newRow("two folders' own names") << ""
                                            << "/home/u/仕事"
                                            << ""
                                            << "/home/u/家" << false;
    QTest::newRow("one name in two places") << ""
                                            << "/home/u/予定"
                                            << ""
                                            << "/mnt/share/予定" << true;
    QTest::newRow("a name given to each") << "仕事"
                                          << "/a"
                                          << "家"
                                          << "/a" << false;
    QTest::newRow("a name given the folder's name") << "予定"
                                                    << "/b"
                                                    << ""
                                                    << "/home/u/予定" << true;
    QTest::newRow("composed and decomposed") << ""
                                             << "/home/u/ガイド" << u"カ\u3099イト\u3099"_s << "/c" << true;
    QTest::newRow("spaces around a name") << " 家 "
                                          << "/a"
                                          << "家"
                                          << "/b" << true;
    QTest::newRow("a name of spaces is none") << "　"
                                              << "/home/u/家"
                                              << ""
                                              << "/x/家" << true;
    QTest::newRow("the root has no name") << ""
                                          << "/"
                                          << "カレンダー"
                                          << "/x" << true;
}

void TestExport::calendarsAreToldApartByName()
{
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, otherName);
    QFETCH(QString, otherFolder);
    QFETCH(bool, same);
    const TCalendar one = Calendar(name, folder);
    const TCalendar other = Calendar(otherName, otherFolder);
    const TDayPlan party = Plan(QDate(2026, 12, 24), u"パーティー"_s);
    QCOMPARE(one.name == other.name, same);
    QCOMPARE(IcsEvent(party, one) == IcsEvent(party, other), same);
    QCOMPARE(IcsHead(one) == IcsHead(other), same);
    QVERIFY(IcsEvent(party, one).contains("\r\nUID:20261224-"));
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
    QList<qint64> times;
    const TPlansRead read = ReadPlans(dir.Path(), {QDate(2003, 4, 30), QDate(2003, 5, 31)}, [&](const TDayPlan &plan) {
        seen.append(plan.date.toString(Qt::ISODate) + u'=' + plan.text);
        times.append(plan.modified);
    });
    QVERIFY(read.Complete());
    QCOMPARE(seen,
             QStringList({"2003-04-30=前日", "2003-05-01=メーデー", "2003-05-02=UTF-8 の予定\n二行目", "2003-05-03="}));
    QCOMPARE(times[0], Modified);
    QCOMPARE(times[2], QFileInfo("20030502.txt").lastModified().toSecsSinceEpoch());

    seen.clear();
    ReadPlans(dir.Path(), {}, [&](const TDayPlan &plan) { seen.append(plan.date.toString(Qt::ISODate)); });
    QCOMPARE(seen.size(), 5);
}

// Nothing of the export's moment or place: two exports at other times are one file, and so are the exports of a
// copy of the folder elsewhere (under the same name, its files' times kept, as a sync tool keeps them).
void TestExport::exportIsTheSameBytesEveryTime()
{
    TScratchDir dir;
    WritePlan(QDate(2003, 4, 29), Repeated(u"長い予定の行です。", 20) + "\r\n二行目");
    WritePlan(QDate(2003, 5, 1), "メーデー", Modified + 60);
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
             IcsCalendar(Scratch(dir),
                         {Plan(QDate(2003, 4, 29), Repeated(u"長い予定の行です。", 20) + "\n二行目"),
                          Plan(QDate(2003, 5, 1), "メーデー", Modified + 60)}));

    const QString copy = dir.Path() + "/out/" + QFileInfo(dir.Path()).fileName();
    QVERIFY(QDir().mkdir(copy));
    for (const char *name : {"20030429.txt", "20030501.txt"}) {
        QVERIFY(QFile::copy(name, copy + u'/' + QLatin1String(name)));
        QFile file(copy + u'/' + QLatin1String(name));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QFileInfo(name).lastModified(), QFileDevice::FileModificationTime));
    }
    QCOMPARE(ExportIcs(copy, "out/c.ics").result, TWriteResult::Written);
    QCOMPARE(TScratchDir::Read("out/c.ics"), bytes);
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
// A plan saved again (its file's time moves on) is a newer version of its event; the other days stay as they
// were.
void TestExport::aChangedPlanIsANewerVersion()
{
    TScratchDir dir;
    WritePlan(QDate(2003, 5, 1), "メーデー");
    WritePlan(QDate(2003, 5, 2), "二日");
    QCOMPARE(ExportIcs(dir.Path(), "plans.ics").result, TWriteResult::Written);
    const QByteArray before = TScratchDir::Read("plans.ics");
    WritePlan(QDate(2003, 5, 1), "メーデー 集会", Modified + 3600);
    QCOMPARE(ExportIcs(dir.Path(), "plans.ics").result, TWriteResult::Written);
    const QByteArray after = TScratchDir::Read("plans.ics");
    QVERIFY(before.contains("SEQUENCE:850472430\r\n"));
    QVERIFY(after.contains("LAST-MODIFIED:20261213T112030Z\r\nSEQUENCE:850476030\r\n"));
    QCOMPARE(after.count("SEQUENCE:850472430\r\n"), 1); // 2 May's
}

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

// Listed as empty, the folder would give a calendar of no events, and a phone subscribed to it would lose
// every day: nothing is written, and the folder is named.
void TestExport::aFolderThatCannotBeListedWritesNothing_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("no such folder") << "missing";
    QTest::newRow("a file") << "20030501.txt";
#ifdef Q_OS_UNIX
    // Windows keeps a program's folder from being removed, and has no permission bits to lock one with.
    QTest::newRow("removed under the process") << "removed";
    QTest::newRow("not to be listed by the user") << "locked";
#endif
}

void TestExport::aFolderThatCannotBeListedWritesNothing()
{
    QFETCH(QString, folder);
    TScratchDir dir;
    WritePlan(QDate(2003, 5, 1), "メーデー");
    TScratchDir::Write("plans.ics", "old");
    QString path = dir.Path() + u'/' + folder;
    if (folder == "removed") {
        // The process stays in its folder after it is removed: where it stood is all that names it.
        QVERIFY(QDir().mkdir(folder) && QDir::setCurrent(folder) && QDir(dir.Path()).rmdir(folder));
        path = search::CurrentFolder();
        QVERIFY(QDir::setCurrent(dir.Path()));
    }
    auto check = [&](const TExportResult &result, const QString &file) {
        QCOMPARE(result.result, TWriteResult::UnreadableFolder);
        QVERIFY(!result.error.isEmpty());
        QVERIFY2(FailureText(result, file).contains(QDir::toNativeSeparators(path)),
                 qPrintable(FailureText(result, file)));
        QCOMPARE(TScratchDir::Read(file), "old");
    };
#ifdef Q_OS_UNIX
    if (folder == "locked") {
        // Root lists any folder: the user is played by nobody, in a child.
        QVERIFY(QDir().mkdir(folder) && QFile::setPermissions(folder, QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QCOMPARE(chmod(".", 0777), 0);
        QCOMPARE(chmod("plans.ics", 0666), 0);
        const int code = InChild("export as nobody", [&] {
            if (!BecomeNobody())
                return 2;
            const TExportResult result = ExportIcs(path, "plans.ics");
            return result.result == TWriteResult::UnreadableFolder && TScratchDir::Read("plans.ics") == "old" ? 0 : 1;
        });
        QCOMPARE(code, 0);
        return;
    }
#endif
    check(ExportIcs(path, "plans.ics"), "plans.ics");
    QCOMPARE(dir.Entries(), QStringList({"20030501.txt", "plans.ics"}));
}

// Nothing is created through a link, as a plan is not: a dangling link is refused rather than its target
// made somewhere else.
void TestExport::anUnwritableFileIsReportedAndKept_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("no such folder") << "missing/plans.ics";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("read-only file") << "readonly.ics";
#ifdef Q_OS_UNIX
    // QFile::link makes a shortcut on Windows, which is a file of its own.
    QTest::newRow("a link to a read-only file") << "to-readonly.ics";
    QTest::newRow("a dangling link") << "dangling.ics";
    QTest::newRow("a link to a folder") << "to-folder.ics";
#endif
}

void TestExport::anUnwritableFileIsReportedAndKept()
{
    QFETCH(QString, path);
    TScratchDir dir;
    WritePlan(QDate(2003, 5, 1), "メーデー");
    QVERIFY(QDir().mkdir("folder"));
    TScratchDir::Write("readonly.ics", "old");
    QVERIFY(QFile::setPermissions("readonly.ics", QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    QStringList entries{"20030501.txt", "folder", "readonly.ics"};
    if (path.startsWith("to-") || path.startsWith("dangling")) {
        const QString target = path == "dangling.ics" ? "elsewhere/made.ics" : path.mid(3);
        QVERIFY(QFile::link(path == "to-folder.ics" ? "folder" : target, path));
        entries.append(path);
        entries.sort();
    }
    const TExportResult result = ExportIcs(dir.Path(), path);
    QCOMPARE(result.result, TWriteResult::CannotWrite);
    QVERIFY(!result.error.isEmpty());
    QVERIFY(FailureText(result, path).contains(path));
    QCOMPARE(TScratchDir::Read("readonly.ics"), "old");
    QCOMPARE(dir.Entries(), entries);
    QVERIFY(!QFileInfo::exists("elsewhere"));
}

// The user's own link (to a calendar kept in a synced folder, say) leads to the file that is replaced; the link
// stays a link.
void TestExport::aLinkToTheFileIsFollowedAndStays()
{
#ifndef Q_OS_UNIX
    QSKIP("QFile::link makes a shortcut on Windows, which is a file of its own");
#endif
    TScratchDir dir;
    WritePlan(QDate(2003, 5, 1), "メーデー");
    QVERIFY(QDir().mkdir("synced"));
    TScratchDir::Write("synced/plans.ics", "old");
    QVERIFY(QFile::link("synced/plans.ics", "plans.ics"));
    QCOMPARE(ExportIcs(dir.Path(), "plans.ics").result, TWriteResult::Written);
    QVERIFY(QFileInfo("plans.ics").isSymbolicLink());
    QCOMPARE(TScratchDir::Read("synced/plans.ics"), IcsCalendar(Scratch(dir), {Plan(QDate(2003, 5, 1), "メーデー")}));
    QCOMPARE(QDir("synced").entryList(QDir::Files | QDir::Hidden), QStringList{"plans.ics"});
}

// A link someone else made leads where they chose, and a file the user may not write is not theirs to
// replace, as with plans: both are refused. Root writes anything, so the user is played by nobody, in a child;
// root itself refuses only the link.
void TestExport::linksAndFilesOfOtherUsersAreRefused_data()
{
    QTest::addColumn<bool>("asRoot");
    QTest::addColumn<QString>("path");
    QTest::newRow("root's file, in the user's folder") << false << "roots.ics";
    QTest::newRow("the user's link to root's file") << false << "to-roots.ics";
    QTest::newRow("root's link to the user's file") << false << "roots-link.ics";
    QTest::newRow("root following the user's link") << true << "users-link.ics";
}

void TestExport::linksAndFilesOfOtherUsersAreRefused()
{
#ifdef Q_OS_UNIX
    QFETCH(bool, asRoot);
    QFETCH(QString, path);
    if (geteuid() != 0)
        QSKIP("preparing another user's files needs root");
    TScratchDir dir;
    WritePlan(QDate(2003, 5, 1), "メーデー");
    QCOMPARE(chmod(".", 0777), 0);
    TScratchDir::Write("roots.ics", "root's");
    QCOMPARE(chmod("roots.ics", 0644), 0);
    TScratchDir::Write("users.ics", "the user's");
    QCOMPARE(chown("users.ics", Nobody, NoGroup), 0);
    QVERIFY(QFile::link("roots.ics", "to-roots.ics") && QFile::link("users.ics", "roots-link.ics")
            && QFile::link("roots.ics", "users-link.ics"));
    QCOMPARE(lchown("to-roots.ics", Nobody, NoGroup), 0);
    QCOMPARE(lchown("users-link.ics", Nobody, NoGroup), 0);
    const int code = InChild("export to another user's file", [&] {
        if (!asRoot && !BecomeNobody())
            return 2;
        const TExportResult result = ExportIcs(".", path);
        return result.result == TWriteResult::CannotWrite ? 0 : 1;
    });
    QCOMPARE(code, 0);
    QCOMPARE(TScratchDir::Read("roots.ics"), "root's");
    QCOMPARE(TScratchDir::Read("users.ics"), "the user's");
    QCOMPARE(
        dir.Entries(),
        QStringList({"20030501.txt", "roots-link.ics", "roots.ics", "to-roots.ics", "users-link.ics", "users.ics"}));
#else
    QSKIP("links and owners are Unix's");
#endif
}

// The program's end waits for no export, and takes one that is half done with it: what it left beside the file
// goes with the next export there. One made in the last minute may be another export's at work, and stays.
void TestExport::whatAnEndLeftBesideTheFileIsRemoved()
{
    TScratchDir dir;
    WritePlan(QDate(2003, 5, 1), "メーデー");
    QVERIFY(QDir().mkdir("out"));
    TScratchDir::Write("out/plans.ics.0badf00d.planner-export", "half");
    TScratchDir::Write("out/plans.ics.12345678.planner-export", "new");
    TScratchDir::Write("out/other.ics.0badf00d.planner-export", "another file's");
    TScratchDir::Write("out/plans.ics.backup", "the user's");
    QFile old("out/plans.ics.0badf00d.planner-export");
    QVERIFY(old.open(QIODevice::ReadWrite)
            && old.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-120), QFileDevice::FileModificationTime));
    // Windows removes no file that is open.
    old.close();
    QCOMPARE(ExportIcs(dir.Path(), "out/plans.ics").result, TWriteResult::Written);
    QCOMPARE(QDir("out").entryList(QDir::Files | QDir::Hidden),
             QStringList({"other.ics.0badf00d.planner-export", "plans.ics", "plans.ics.12345678.planner-export",
                          "plans.ics.backup"}));
}

// A calendar that subscribed to the file, a sync tool or a virus scanner may be reading it just as it is
// replaced; Windows replaces no file held open so, and the export waits for the reader rather than fail.
void TestExport::aReaderOfTheFileIsWaitedFor()
{
    TScratchDir dir;
    WritePlan(QDate(2003, 5, 1), "メーデー");
    TScratchDir::Write("plans.ics", "old");
    QFile reader("plans.ics");
    QVERIFY(reader.open(QIODevice::ReadOnly));
    auto exported = std::async(std::launch::async, [&] { return ExportIcs(dir.Path(), "plans.ics"); });
    QThread::msleep(300);
    reader.close();
    QCOMPARE(exported.get().result, TWriteResult::Written);
    QVERIFY(TScratchDir::Read("plans.ics").contains("SUMMARY:メーデー"));
}

// Off with no path; one run for each Update, and Updates made while one runs fold into one more run with
// the last plans.
void TestExport::automaticExportFollowsEveryChange()
{
    TScratchDir dir;
    QTemporaryDir out;
    const QString path = out.filePath("plans.ics");
    TAutoExport automatic(nullptr, out.filePath("notes"));
    QSignalSpy finished(&automatic, &TAutoExport::Finished);
    automatic.Update({dir.Path(), {}, {}});
    QVERIFY(!automatic.IsRunning());
    QCOMPARE(finished.size(), 0);

    WritePlan(QDate(2003, 5, 1), "メーデー");
    automatic.Update({dir.Path(), path, u"仕事"_s});
    QVERIFY(finished.wait());
    QCOMPARE(finished.takeFirst(), QVariantList({path, QString()}));
    QCOMPARE(TScratchDir::Read(path), IcsCalendar(Calendar(u"仕事"_s), {Plan(QDate(2003, 5, 1), "メーデー")}));

    WritePlan(QDate(2003, 5, 2), "二日");
    automatic.Update({dir.Path(), path, u"仕事"_s});
    WritePlan(QDate(2003, 5, 3), "三日");
    automatic.Update({dir.Path(), path, u"仕事"_s});
    // Windows removes no file that is open, and the export may be reading this one. (QTRY_VERIFY would
    // remove it twice: it looks at the expression once more after it held.)
    QTRY_VERIFY(QFile::remove("20030501.txt") || !QFile::exists("20030501.txt"));
    automatic.Update({dir.Path(), path, u"仕事"_s});
    QTRY_VERIFY(!automatic.IsRunning() && finished.size() >= 2);
    QVERIFY(finished.size() <= 3);
    QCOMPARE(TScratchDir::Read(path),
             IcsCalendar(Calendar(u"仕事"_s), {Plan(QDate(2003, 5, 2), "二日"), Plan(QDate(2003, 5, 3), "三日")}));
    QVERIFY(!automatic.Pending(dir.Path()));
}

// The end of the window waits for no export (one may wait on a share): what was asked for and not done is
// noted in the user's data folder, and the next start in the folder sees it, until a run has followed.
void TestExport::automaticExportLeftUndoneIsNotedForTheNextStart()
{
    TScratchDir dir;
    QTemporaryDir out;
    const QString path = out.filePath("plans.ics");
    const QString notes = out.filePath("notes");
    WritePlan(QDate(2003, 5, 1), "メーデー");
    {
        TAutoExport automatic(nullptr, notes);
        automatic.Update({dir.Path(), path, {}});
        automatic.Update({dir.Path(), path, {}}); // waits for the first: neither is done before the end
    }
    TAutoExport next(nullptr, notes);
    QVERIFY(next.Pending(dir.Path()));
    QVERIFY(!next.Pending(out.path()));
    QSignalSpy finished(&next, &TAutoExport::Finished);
    next.Update({dir.Path(), path, {}});
    QVERIFY(finished.wait());
    QVERIFY(!next.Pending(dir.Path()));
    QCOMPARE(TScratchDir::Read(path), IcsCalendar(Scratch(dir), {Plan(QDate(2003, 5, 1), "メーデー")}));
    // The folder's export turned off meanwhile: nothing is left to do.
    {
        TAutoExport automatic(nullptr, notes);
        automatic.Update({dir.Path(), path, {}});
    }
    QVERIFY(next.Pending(dir.Path()));
    next.Update({dir.Path(), {}, {}});
    QVERIFY(!next.Pending(dir.Path()));
    // The runs of the ended objects go on until they see they were stopped; only then is nothing beside.
    QVERIFY(background::Pool()->waitForDone(20000));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"plans.ics"});
}

void TestExport::automaticExportTellsWhatFailed()
{
    TScratchDir dir;
    QTemporaryDir out;
    WritePlan(QDate(2003, 5, 1), "メーデー");
    TAutoExport automatic(nullptr, out.filePath("notes"));
    QSignalSpy finished(&automatic, &TAutoExport::Finished);
    automatic.Update({dir.Path(), "missing/plans.ics", {}});
    QVERIFY(finished.wait());
    QVERIFY(finished.at(0).at(1).toString().contains("missing/plans.ics"));
    automatic.Update({dir.Path() + "/missing", out.filePath("plans.ics"), {}});
    QVERIFY(finished.wait());
    // The folder as the system names it: with backslashes on Windows.
    const QString told = finished.at(1).at(1).toString();
    QVERIFY2(told.contains(dir.Path() + "/missing") || told.contains(QDir::toNativeSeparators(dir.Path() + "/missing")),
             qPrintable(told));
    QVERIFY(!QFile::exists(out.filePath("plans.ics")));
}

QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
