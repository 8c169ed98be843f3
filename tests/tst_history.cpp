// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// The plan history: what 保存 replaced, 削除 removed and a draft that ended unsaved held, kept byte for byte
// per plans folder and plan name in the user's own folder, listed newest first, and let go only past the
// bound.

#include "DraftStore.h"
#include "OwnFiles.h"
#include "PlanHistory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#ifdef Q_OS_UNIX
#include "ChildProcess.h"

#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using TWhy = TPlanHistory::TWhy;
Q_DECLARE_METATYPE(TWhy)

namespace {

const QByteArray Apr4 = "20030404.txt";
// 2026/12/13 12:00 UTC: the tests' clock starts here.
const QDateTime Start(QDate(2026, 12, 13), QTime(12, 0), QTimeZone::utc());

// 会議 and 予定 in CP932.
const QByteArray Cp932Meeting("\x89\xef\x8b\x63", 4);
const QByteArray Cp932Plan("\x97\x5c\x92\xe8", 4);

// A plans folder, a base, and a clock the test moves.
struct TRoom {
    QTemporaryDir plans;
    QTemporaryDir home;
    QString base = home.path() + QStringLiteral("/history");
    QDateTime now = Start;
    TPlanHistory history{plans.path(), base, [this] { return now; }};

    QString NameFolder(const QString &name = QString::fromLatin1(Apr4)) const { return history.Folder() + u'/' + name; }
    QStringList Files(const QString &name = QString::fromLatin1(Apr4)) const
    {
        return QDir(NameFolder(name)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QStringList PlansFolderEntries() const
    {
        return QDir(plans.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
             qPrintable(path));
}

// The versions as "why first line" rows, newest first.
QStringList Rows(const TPlanHistory &history, const QByteArray &name = Apr4)
{
    QStringList rows;
    for (const TPlanHistory::TVersion &version : history.Versions(name)) {
        const char *why = version.why == TWhy::Saved ? "saved" : version.why == TWhy::Deleted ? "deleted" : "draft";
        rows.append(QString::fromLatin1(why) + u' ' + version.firstLine);
    }
    return rows;
}

#ifdef Q_OS_UNIX
uint ModeOf(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}
#endif

} // namespace

class TestHistory : public QObject {
    Q_OBJECT

private slots:
    // What was kept comes back byte for byte, and as the text the planner would show for it.
    void roundTrip_data()
    {
        QTest::addColumn<TWhy>("why");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("CP932 plan") << TWhy::Saved << Cp932Meeting + "\r\n" + Cp932Plan << u"会議\n予定"_qs;
        QTest::newRow("UTF-8 plan") << TWhy::Deleted << u"会議\r\n予定\r\n"_qs.toUtf8() << u"会議\n予定"_qs;
        QTest::newRow("UTF-8 with a byte order mark")
            << TWhy::Saved << QByteArray("\xef\xbb\xbf") + u"会議"_qs.toUtf8() << u"会議"_qs;
        QTest::newRow("CR LF and lone CR") << TWhy::Saved << QByteArray("a\r\nb\rc\r\n\r\n") << u"a\nbc\n"_qs;
        QTest::newRow("a SUB ends the text, not the bytes")
            << TWhy::Saved << Cp932Meeting + "\r\n\x1a" + "after" << u"会議"_qs;
        QTest::newRow("NUL cuts its line") << TWhy::Deleted << QByteArray("ab\0cd\r\nef", 9) << u"ab\nef"_qs;
        QTest::newRow("draft text Shift_JIS lacks")
            << TWhy::Draft << u"🍣 𠮷野家\r\n二行目"_qs.toUtf8() << u"🍣 𠮷野家\r\n二行目"_qs;
        QTest::newRow("large plan") << TWhy::Saved << QByteArray(3 * 1024 * 1024, 'x')
                                    << QString(3 * 1024 * 1024, u'x');
    }
    void roundTrip()
    {
        QFETCH(TWhy, why);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        TRoom room;
        QVERIFY2(room.history.Keep(Apr4, why, bytes), qPrintable(room.history.ErrorString()));
        const QList<TPlanHistory::TVersion> versions = room.history.Versions(Apr4);
        QCOMPARE(versions.size(), 1);
        QCOMPARE(versions[0].when, Start);
        QCOMPARE(versions[0].why, why);
        QCOMPARE(room.history.Bytes(versions[0]), std::optional<QByteArray>(bytes));
        QCOMPARE(room.history.Text(versions[0]), std::optional<QString>(text));
        QCOMPARE(Read(versions[0].path), bytes);
        // A later run finds it by listing the folder.
        TPlanHistory later(room.plans.path(), room.base);
        QCOMPARE(later.Versions(Apr4).size(), 1);
        QCOMPARE(later.Bytes(later.Versions(Apr4)[0]), std::optional<QByteArray>(bytes));
        QCOMPARE(room.PlansFolderEntries(), QStringList());
    }

    // Empty bytes hold nothing to keep; a name is needed to keep anything.
    void nothingToKeep()
    {
        TRoom room;
        QVERIFY(room.history.Keep(Apr4, TWhy::Saved, QByteArray()));
        QVERIFY(!QFileInfo::exists(room.base));
        QVERIFY(!room.history.Keep(QByteArray(), TWhy::Saved, "x"));
        QVERIFY(!room.history.ErrorString().isEmpty());
        QVERIFY(room.history.Versions(Apr4).isEmpty());
    }

    // Newest first, by the time each was kept. The same bytes kept twice in a row for the same reason are one
    // version at the later time; the same bytes for another reason, or after other bytes, are a version of
    // their own. Two kept in the same millisecond stay two.
    void order()
    {
        TRoom room;
        const QList<std::tuple<int, TWhy, QByteArray>> steps = {
            {0, TWhy::Saved, "one"},     {60, TWhy::Saved, "two"},    {120, TWhy::Saved, "two"},
            {180, TWhy::Deleted, "two"}, {240, TWhy::Draft, "typed"}, {240, TWhy::Saved, "one"},
        };
        for (const auto &[minutes, why, bytes] : steps) {
            room.now = Start.addSecs(minutes * 60);
            QVERIFY(room.history.Keep(Apr4, why, bytes));
        }
        QCOMPARE(Rows(room.history),
                 (QStringList{"saved one", "draft typed", "deleted two", "saved two", "saved one"}));
        const QList<TPlanHistory::TVersion> versions = room.history.Versions(Apr4);
        QCOMPARE(versions[0].when, Start.addSecs(240 * 60).addMSecs(1));
        QCOMPARE(versions[1].when, Start.addSecs(240 * 60));
        QCOMPARE(versions[3].when, Start.addSecs(120 * 60)); // "two" kept twice: at the later time
        QCOMPARE(versions[4].when, Start);
        QCOMPARE(room.Files().size(), 5);
    }

    // Each name keeps at least its last 20 versions and everything from the last 30 days; the rest goes as
    // the name gets a new version. Other names keep theirs.
    void pruning_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("hoursApart");
        QTest::addColumn<int>("kept");
        QTest::newRow("fewer than 20, however old") << 10 << 40 * 24 << 10;
        QTest::newRow("25 over 40 days: the last 20") << 25 << 40 << 20;
        QTest::newRow("25 within a day: all") << 25 << 1 << 25;
        QTest::newRow("60 daily: the last 30 days, the day 30 days back included") << 60 << 24 << 31;
        QTest::newRow("one a year for 30 years: the last 20") << 30 << 365 * 24 << 20;
    }
    void pruning()
    {
        QFETCH(int, count);
        QFETCH(int, hoursApart);
        QFETCH(int, kept);
        TRoom room;
        const QByteArray other = "20030405.txt";
        for (int i = 0; i < 25; ++i) {
            room.now = Start.addDays(-1000 + i);
            QVERIFY(room.history.Keep(other, TWhy::Saved, "other " + QByteArray::number(i)));
        }
        for (int i = 0; i < count; ++i) {
            room.now = Start.addSecs(qint64(i) * hoursApart * 3600);
            QVERIFY(room.history.Keep(Apr4, TWhy::Saved, "version " + QByteArray::number(i)));
        }
        QStringList newest;
        for (int i = count - 1; i >= count - kept; --i)
            newest.append(u"saved version "_qs + QString::number(i));
        QCOMPARE(Rows(room.history), newest);
        QCOMPARE(room.Files().size(), kept);
        // The other name was kept 1000 days ago: its 25 wait for its next version.
        QCOMPARE(room.history.Versions(other).size(), 25);
        QVERIFY(room.history.Keep(other, TWhy::Saved, "other new"));
        QCOMPARE(room.history.Versions(other).size(), 20);
    }

    // A version is named by the first line that holds text; a long one is cut.
    void firstLine_data()
    {
        QTest::addColumn<TWhy>("why");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("firstLine");
        const QString longLine = QString(150, u'字');
        const QString cut = longLine.left(TPlanHistory::FirstLineLength - 1) + u'…';
        QTest::newRow("first line") << TWhy::Saved << Cp932Meeting + "\r\n" + Cp932Plan << u"会議"_qs;
        QTest::newRow("blank lines and spaces skipped")
            << TWhy::Saved << u"\r\n  \r\n\t\r\n　 会議 　\r\n予定"_qs.toUtf8() << u"会議"_qs;
        QTest::newRow("nothing but spaces") << TWhy::Saved << QByteArray(" \r\n\r\n  ") << QString();
        QTest::newRow("text after a SUB is no line") << TWhy::Saved
                                                     << QByteArray("\r\n\x1a"
                                                                   "after")
                                                     << QString();
        QTest::newRow("draft") << TWhy::Draft << u"\n下書き\n二行目"_qs.toUtf8() << u"下書き"_qs;
        QTest::newRow("100 characters whole") << TWhy::Draft << QString(100, u'字').toUtf8() << QString(100, u'字');
        QTest::newRow("long line cut") << TWhy::Saved << longLine.toUtf8() << cut;
        QTest::newRow("a surrogate pair is never halved")
            << TWhy::Draft << (QString(98, u'x') + u"🍣🍣🍣"_qs).toUtf8() << QString(98, u'x') + u'…';
        // Longer than what is read for the name: read as far as a character's end, never as another encoding.
        QTest::newRow("one UTF-8 line of 300 KB")
            << TWhy::Saved << (u"予定 "_qs.repeated(60000)).toUtf8() << (u"予定 "_qs.repeated(34).left(99) + u'…');
        QTest::newRow("one CP932 line of 300 KB")
            << TWhy::Saved << (Cp932Meeting + ' ').repeated(60000) << (u"会議 "_qs.repeated(34).left(99) + u'…');
        QTest::newRow("UTF-8 lines of 300 KB")
            << TWhy::Saved << (u"予定\r\n"_qs.repeated(60000)).toUtf8() << u"予定"_qs;
    }
    void firstLine()
    {
        QFETCH(TWhy, why);
        QFETCH(QByteArray, bytes);
        TRoom room;
        QVERIFY(room.history.Keep(Apr4, why, bytes));
        const QList<TPlanHistory::TVersion> versions = room.history.Versions(Apr4);
        QCOMPARE(versions.size(), 1);
        QTEST(versions[0].firstLine, "firstLine");
    }

    // Any name the date inputs give is kept apart from every other, inside the plans folder's own folder.
    void planNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("folder");
        QTest::newRow("a day") << QByteArray("20030404.txt") << u"20030404.txt"_qs;
        QTest::newRow("a day no calendar has") << QByteArray("20030431.txt") << u"20030431.txt"_qs;
        QTest::newRow("CP932 bytes") << QByteArray("\x95\x5c"
                                                   "0404.txt")
                                     << u"%95%5C0404.txt"_qs;
        QTest::newRow("parent") << QByteArray("..") << u"%2E%2E"_qs;
        QTest::newRow("a path") << QByteArray("../x/y.txt") << u"%2E.%2Fx%2Fy.txt"_qs;
        QTest::newRow("a trailing dot") << QByteArray("2003.") << u"2003%2E"_qs;
        QTest::newRow("a percent sign") << QByteArray("%41.txt") << u"%2541.txt"_qs;
        QTest::newRow("too long")
            << QByteArray(300, '1')
            << u"%h"_qs
                + QString::fromLatin1(
                    QCryptographicHash::hash(QByteArray(300, '1'), QCryptographicHash::Sha256).left(16).toHex());
    }
    void planNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, folder);
        TRoom room;
        QVERIFY(room.history.Keep("20030405.txt", TWhy::Saved, "the 5th"));
        QVERIFY2(room.history.Keep(name, TWhy::Deleted, "kept"), qPrintable(room.history.ErrorString()));
        QCOMPARE(room.Files(folder).size(), 1);
        QCOMPARE(Rows(room.history, name), QStringList{"deleted kept"});
        QCOMPARE(Rows(room.history, "20030405.txt"), QStringList{"saved the 5th"});
        QStringList expected{u"20030405.txt"_qs, folder};
        expected.sort();
        QCOMPARE(QDir(room.history.Folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), expected);
        QCOMPARE(QDir(room.base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
    }

    // What is no version is never listed: a temporary file a crash left, anything put there by hand.
    void strayFilesAreNoVersions()
    {
        TRoom room;
        QVERIFY(room.history.Keep(Apr4, TWhy::Saved, "kept"));
        for (const QString &name : {u"20261213T120000.000Z-saved.txt.Ab12Cd"_qs, u"20261313T120000.000Z-saved.txt"_qs,
                                    u"20261213T120000.000Z-lost.txt"_qs, u"notes.txt"_qs})
            Write(room.NameFolder() + u'/' + name, "x");
        QVERIFY(QDir().mkdir(room.NameFolder() + u"/20261214T120000.000Z-saved.txt"_qs));
        QCOMPARE(Rows(room.history), QStringList{"saved kept"});
        // Nor is any of them let go by the bound.
        for (int i = 1; i <= 30; ++i) {
            room.now = Start.addDays(100 * i);
            QVERIFY(room.history.Keep(Apr4, TWhy::Saved, QByteArray::number(i)));
        }
        QCOMPARE(room.Files().size(), 20 + 5);
    }

    // Each plans folder has a history of its own, in the folder its drafts' folder is named like.
    void plansFoldersKeptApart()
    {
        QTemporaryDir home, plansA, plansB;
        const QString base = home.path() + u"/history"_qs;
        TPlanHistory a(plansA.path(), base);
        TPlanHistory b(plansB.path(), base);
        QVERIFY(a.Keep(Apr4, TWhy::Saved, "A's"));
        QVERIFY(b.Keep(Apr4, TWhy::Saved, "B's"));
        QVERIFY(a.Folder() != b.Folder());
        QCOMPARE(Rows(a), QStringList{"saved A's"});
        QCOMPARE(Rows(b), QStringList{"saved B's"});
        QCOMPARE(Read(a.Folder() + u"/plans-folder.txt"_qs), (QDir::cleanPath(plansA.path()) + u'\n').toUtf8());
        QCOMPARE(Rows(TPlanHistory(plansA.path() + u"/./"_qs, base)), QStringList{"saved A's"});

        QCOMPARE(a.Folder(), PlansFolderData(base, plansA.path()));
        const QString draftsFolder = TDraftStore(plansA.path(), home.path() + u"/drafts"_qs).Folder();
        QCOMPARE(QFileInfo(a.Folder()).fileName(), QFileInfo(draftsFolder).fileName());
        for (const QTemporaryDir *plans : {&plansA, &plansB})
            QCOMPARE(QDir(plans->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), {});
    }

    // A base that cannot be used is a failure to report, never a crash; nothing is found there either. As
    // root every folder may be written: a regular file stands where a folder must be.
    void unusableBase_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::newRow("the base is a file") << "base";
        QTest::newRow("the base's parent is a file") << "parent";
        QTest::newRow("the plans folder's folder is a file") << "folder";
        QTest::newRow("the name's folder is a file") << "name";
    }
    void unusableBase()
    {
        QFETCH(QString, blocked);
        QTemporaryDir plans, home;
        const QString base = home.path() + (blocked == "parent" ? u"/parent/history"_qs : u"/history"_qs);
        TPlanHistory history(plans.path(), base);
        if (blocked == "folder" || blocked == "name")
            QVERIFY(QDir().mkpath(blocked == "name" ? history.Folder() : base));
        Write(blocked == "parent"       ? home.path() + u"/parent"_qs
                  : blocked == "base"   ? base
                  : blocked == "folder" ? history.Folder()
                                        : history.Folder() + u'/' + QString::fromLatin1(Apr4),
              "x");

        QVERIFY(!history.Keep(Apr4, TWhy::Saved, "the plan"));
        QVERIFY(!history.ErrorString().isEmpty());
        QVERIFY(history.Versions(Apr4).isEmpty());
        QVERIFY(!history.Text({Start, TWhy::Saved, {}, history.Folder() + u"/none"_qs}));
    }

    // A history removed while the planner runs (a tidy-up of the data folder) is made again at the next version;
    // a file standing where a folder was is a failure, not a version lost unnoticed.
    void removedWhileRunning_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<bool>("fileInstead");
        QTest::newRow("the whole history") << "base" << false;
        QTest::newRow("the plans folder's folder") << "folder" << false;
        QTest::newRow("the name's folder") << "name" << false;
        QTest::newRow("the name's folder, a file put there") << "name" << true;
    }
    void removedWhileRunning()
    {
        QFETCH(QString, removed);
        QFETCH(bool, fileInstead);
        TRoom room;
        QVERIFY(room.history.Keep(Apr4, TWhy::Saved, "first"));
        const QString path = removed == "base" ? room.base
            : removed == "folder"              ? room.history.Folder()
                                               : room.NameFolder();
        QVERIFY(QDir(path).removeRecursively());
        if (fileInstead)
            Write(path, "x");
        room.now = Start.addSecs(60);
        QCOMPARE(room.history.Keep(Apr4, TWhy::Saved, "second"), !fileInstead);
        QCOMPARE(Rows(room.history), fileInstead ? QStringList() : QStringList{"saved second"});
        if (fileInstead)
            QVERIFY(!room.history.ErrorString().isEmpty());
    }

#ifdef Q_OS_UNIX
    // The history is the user's alone whatever the umask and whatever stood there before. Root ignores these
    // bits, so they are checked as bits.
    void modes_data()
    {
        QTest::addColumn<uint>("foundFolders");
        QTest::newRow("first version") << 0u;
        QTest::newRow("folders open to all found") << 0777u;
    }
    void modes()
    {
        QFETCH(uint, foundFolders);
        const mode_t umaskBefore = ::umask(0);
        const auto restore = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
        TRoom room;
        if (foundFolders != 0) {
            for (const QString &folder : {room.base, room.history.Folder(), room.NameFolder()})
                QVERIFY(::mkdir(QFile::encodeName(folder).constData(), foundFolders) == 0);
        }
        QVERIFY(room.history.Keep(Apr4, TWhy::Saved, "plan"));
        room.now = Start.addSecs(1);
        QVERIFY(room.history.Keep(Apr4, TWhy::Draft, "draft"));
        for (const QString &folder : {room.base, room.history.Folder(), room.NameFolder()})
            QCOMPARE(ModeOf(folder), 0700u);
        QCOMPARE(ModeOf(room.history.Folder() + u"/plans-folder.txt"_qs), 0600u);
        for (const TPlanHistory::TVersion &version : room.history.Versions(Apr4))
            QCOMPARE(ModeOf(version.path), 0600u);
    }

    // A write that fails part way (at a file size limit, as on a full disk) is a failure, and leaves no
    // version, whole or part, behind.
    void failedWriteKeepsNoPart()
    {
        TRoom room;
        QVERIFY(room.history.Keep(Apr4, TWhy::Saved, "before"));
        const QString plans = room.plans.path();
        const QString base = room.base;
        const int code = InChild("keep under a file size limit", [plans, base] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{100, 100};
            setrlimit(RLIMIT_FSIZE, &limit);
            TPlanHistory history(plans, base, [] { return Start.addSecs(60); });
            return history.Keep(Apr4, TWhy::Saved, QByteArray(1000, 'n')) ? 1 : 0;
        });
        QCOMPARE(code, 0);
        QCOMPARE(Rows(room.history), QStringList{"saved before"});
        QCOMPARE(room.Files().size(), 1);
    }

    // As the system sees it: the version is the user's alone before its first byte, on disk before it takes
    // its name, and its name on disk before Keep returns.
    void keepSeenBySystemCalls_data()
    {
        const QString create =
            R"(open(?:at)?\(.*"[^\x22]*/20030404\.txt(?:/[^\x22]*)?", \S*O_(?:CREAT|TMPFILE)\S*.*\)\s*= (\d+))";
        const QString rename =
            R"((?:rename(?:at2?)?|linkat)\(.*"[^\x22]*/20030404\.txt/\d{8}T\d{6}\.\d{3}Z-saved\.txt".*\)\s*= 0)";
        const QString openFolder = R"(open(?:at)?\(.*"[^\x22]*/20030404\.txt", \S*O_DIRECTORY\S*\)\s*= (\d+))";
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("private before its first byte")
            << QStringList{create, R"(fchmod\(%1, 0600\)\s*= 0)", R"(write\(%1, "traced",)"};
        QTest::newRow("content on disk before the name")
            << QStringList{create, R"(write\(%1, "traced",)", R"(fsync\(%1\)\s*= 0)", rename};
        QTest::newRow("folder synced after the name") << QStringList{rename, openFolder, R"(fsync\(%1\)\s*= 0)"};
    }
    void keepSeenBySystemCalls()
    {
        QFETCH(QStringList, steps);
        if (QStandardPaths::findExecutable("strace").isEmpty())
            QFAIL("strace is missing (scripts/install-deps installs it)");
        TRoom room;
        QProcess strace;
        strace.start("strace",
                     {"-f", "-qq", "-o", "/dev/stdout", "-e",
                      "trace=open,openat,fchmod,write,fsync,rename,renameat,renameat2,linkat",
                      QCoreApplication::applicationFilePath(), "--keep", room.plans.path(), room.base});
        QVERIFY(strace.waitForFinished(60000));
        const QByteArray trace = strace.readAllStandardOutput();
        QCOMPARE(strace.exitCode(), 0);
        QCOMPARE(Rows(room.history), QStringList{"saved traced"});

        qsizetype found = 0;
        QString fd;
        for (const QByteArray &line : trace.split('\n')) {
            if (found == steps.size())
                break;
            const QString pattern = steps[found].contains(u"%1") ? steps[found].arg(fd) : steps[found];
            const QRegularExpressionMatch match = QRegularExpression(pattern).match(QString::fromUtf8(line));
            if (!match.hasMatch())
                continue;
            if (match.lastCapturedIndex() >= 1)
                fd = match.captured(1);
            ++found;
        }
        QVERIFY2(found == steps.size(),
                 qPrintable(QStringLiteral("found %1 of the %2 calls in:\n%3")
                                .arg(found)
                                .arg(steps.size())
                                .arg(QString::fromUtf8(trace))));
    }
#endif
};

int main(int argc, char *argv[])
{
    // keepSeenBySystemCalls runs this program again, under strace, to keep one version.
    if (argc == 4 && qstrcmp(argv[1], "--keep") == 0) {
        QCoreApplication application(argc, argv);
        return TPlanHistory(QFile::decodeName(argv[2]), QFile::decodeName(argv[3])).Keep(Apr4, TWhy::Saved, "traced")
            ? 0
            : 1;
    }
    QCoreApplication application(argc, argv);
    TestHistory test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_history.moc"
