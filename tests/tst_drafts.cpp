// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// What the user typed and has not saved: kept per plans folder and day in a folder of the user's own, read
// back as it was typed, and written at a pace that is neither one write per key nor far behind the keys.

#include "DraftStore.h"
#include "DraftWriter.h"
#include "SessionEnd.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#ifdef Q_OS_UNIX
#include "ChildProcess.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using namespace std::chrono_literals;

namespace {

const QDate Apr4(2003, 4, 4);
const QDate Apr5(2003, 4, 5);
const QDate Apr7(2003, 4, 7);

// A plans folder and a drafts base, both fresh; the base's own folder "drafts" is left for the store to
// make, as it is on a first start.
struct TRoom {
    QTemporaryDir plans;
    QTemporaryDir home;
    QString base = home.path() + QStringLiteral("/drafts");
    TDraftStore store{plans.path(), base};

    QString DraftPath(const QString &name) const { return store.Folder() + u'/' + name; }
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

#ifdef Q_OS_UNIX
uint ModeOf(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

// The program as a session's last moments see it: a change typed just now and pending, then SIGTERM.
int SessionEndChild(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    TDraftStore store(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
    TDraftWriter writer(store);
    TSessionEnd end;
    QObject::connect(&end, &TSessionEnd::Ending, &writer, &TDraftWriter::Flush);
    writer.Changed(Apr4, u"typed just now"_qs);
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    return QCoreApplication::exec();
}
#endif

#ifdef Q_OS_LINUX
// The child that the system-call tests watch: keeps one draft for 4 April and says by its exit code whether
// the store took it.
int StoreChild(char *argv[])
{
    TDraftStore store(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
    return store.Store(Apr4, QString::fromUtf8(argv[4])) ? 0 : 1;
}

// Runs StoreChild under strace with the given options; the trace, or nullopt when strace did not run.
std::optional<QByteArray> TracedStore(const TRoom &room, const QString &text, const QStringList &options, int &code)
{
    QProcess strace;
    strace.start(QStringLiteral("strace"),
                 QStringList{"-f", "-qq", "-s", "4096", "-o", "/dev/stdout"} + options
                     + QStringList{QCoreApplication::applicationFilePath(), "--store-child", room.plans.path(),
                                   room.base, text});
    if (!strace.waitForFinished(60000) || strace.exitStatus() != QProcess::NormalExit) {
        strace.kill();
        return std::nullopt;
    }
    code = strace.exitCode();
    return strace.readAllStandardOutput();
}

// What the trace shows of the file that became the day's draft, and of the folder after it.
struct TDraftWriteSeen {
    bool privateBeforeText = false; // 0600 before its first byte was written
    bool privateWhenNamed = false;  // 0600 when it took the draft's name
    bool syncedWhenNamed = false;   // fsync'd before it took the draft's name
    bool named = false;
    bool folderSyncedAfter = false; // the folder opened and fsync'd after the name was taken
};

// Follows the temporary file of each write in the drafts folder (made unnamed with O_TMPFILE, or under a
// temporary name where the file system has none) up to the call that gives it the draft's name: a link of
// the unnamed file, or a rename.
TDraftWriteSeen SeenInTrace(const QByteArray &trace, const QString &folder)
{
    const QString draft = folder + QStringLiteral("/20030404.txt");
    const QString quoted = QRegularExpression::escape(u'"' + folder + u'"');
    const QRegularExpression unnamed(u"openat\\(AT_FDCWD, "_qs + quoted
                                     + u", \\S*O_TMPFILE\\S*, (0\\d+)\\)\\s*= (\\d+)"_qs);
    const QRegularExpression temporary(u"openat\\(AT_FDCWD, \""_qs + QRegularExpression::escape(draft)
                                       + u"\\.[^\"]+\", \\S*O_CREAT\\S*, (0\\d+)\\)\\s*= (\\d+)"_qs);
    const QRegularExpression fchmod(u"fchmod\\((\\d+), (0\\d+)\\)\\s*= 0"_qs);
    const QRegularExpression write(u"write\\((\\d+), "_qs);
    const QRegularExpression fsync(u"fsync\\((\\d+)\\)\\s*= 0"_qs);
    const QRegularExpression link(
        u"linkat\\(AT_FDCWD, \"/proc/self/fd/(\\d+)\", AT_FDCWD, \"([^\"]+)\".*\\)\\s*= 0"_qs);
    const QRegularExpression rename(u"rename(?:at2?)?\\(.*\"([^\"]+)\".*\"([^\"]+)\".*\\)\\s*= 0"_qs);
    const QRegularExpression openFolder(u"openat\\(AT_FDCWD, "_qs + quoted
                                        + u", \\S*O_DIRECTORY\\S*\\)\\s*= (\\d+)"_qs);

    TDraftWriteSeen seen;
    QString fd, folderFd;
    bool isPrivate = false, written = false, synced = false;
    for (const QString &line : QString::fromUtf8(trace).split(u'\n')) {
        QRegularExpressionMatch match;
        if ((match = unnamed.match(line)).hasMatch() || (match = temporary.match(line)).hasMatch()) {
            fd = match.captured(2);
            isPrivate = match.captured(1) == u"0600";
            written = synced = false;
            seen = {};
        } else if ((match = fchmod.match(line)).hasMatch() && match.captured(1) == fd) {
            isPrivate = match.captured(2) == u"0600";
        } else if ((match = write.match(line)).hasMatch() && match.captured(1) == fd && !written) {
            written = true;
            seen.privateBeforeText = isPrivate;
        } else if ((match = fsync.match(line)).hasMatch()) {
            if (match.captured(1) == fd)
                synced = true;
            if (seen.named && match.captured(1) == folderFd)
                seen.folderSyncedAfter = true;
        } else if (((match = link.match(line)).hasMatch() && match.captured(1) == fd && match.captured(2) == draft)
                   || ((match = rename.match(line)).hasMatch() && match.captured(2) == draft)) {
            seen.named = true;
            seen.privateWhenNamed = isPrivate;
            seen.syncedWhenNamed = synced;
        } else if ((match = openFolder.match(line)).hasMatch() && seen.named) {
            folderFd = match.captured(1);
        }
    }
    return seen;
}
#endif

} // namespace

class TestDrafts : public QObject {
    Q_OBJECT

private slots:
    // A draft reads back exactly as it was typed, from the file named after its day, and is gone once removed.
    void roundTrip_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("Japanese") << Apr4 << u"09:00 会議\n午後 歯医者"_qs << "20030404.txt";
        QTest::newRow("text Shift_JIS lacks") << Apr4 << u"🍣 𠮷野家 ĳ"_qs << "20030404.txt";
        QTest::newRow("empty: the user cleared the plan") << Apr4 << QString() << "20030404.txt";
        QTest::newRow("line ends as typed") << Apr4 << u"a\r\nb\rc\n"_qs << "20030404.txt";
        QTest::newRow("NUL") << Apr4 << QString::fromUtf16(u"a\0b", 3) << "20030404.txt";
        QTest::newRow("long") << Apr4 << QString(300000, u'字') << "20030404.txt";
        QTest::newRow("year before 1000") << QDate(999, 12, 31) << u"x"_qs << "09991231.txt";
        QTest::newRow("last nameable day") << QDate(9999, 12, 31) << u"x"_qs << "99991231.txt";
    }

    void roundTrip()
    {
        QFETCH(QDate, day);
        QFETCH(QString, text);
        QFETCH(QString, fileName);
        TRoom room;
        QVERIFY(!room.store.Load(day));
        QVERIFY(room.store.Store(day, u"the draft before"_qs));
        QVERIFY2(room.store.Store(day, text), qPrintable(room.store.ErrorString()));
        QCOMPARE(room.store.Load(day), std::optional<QString>(text));
        QCOMPARE(Read(room.DraftPath(fileName)), text.toUtf8());
        QCOMPARE(room.store.Days(), QList<QDate>{day});
        QVERIFY(room.store.HasDraft(day));
        // A later run finds it by listing the folder.
        TDraftStore later(room.plans.path(), room.base);
        QCOMPARE(later.Days(), QList<QDate>{day});
        QCOMPARE(later.Load(day), std::optional<QString>(text));

        QVERIFY(later.Remove(day));
        QVERIFY(!later.Load(day));
        QVERIFY(!later.HasDraft(day));
        QVERIFY(!QFile::exists(room.DraftPath(fileName)));
        QVERIFY2(later.Remove(day), "removing what is not there is no failure");
        QCOMPARE(room.PlansFolderEntries(), QStringList());
    }

    // What the plan held when its draft began comes back beside the draft, also in a later run, and goes with it.
    void baseGoesWithTheDraft()
    {
        TRoom room;
        QCOMPARE(room.store.Base(Apr4), std::nullopt);
        QVERIFY(room.store.Store(Apr4, u"draft"_qs));
        const QByteArray hash = QByteArray::fromHex("00ff10");
        for (const QByteArray &base : {hash, QByteArray()}) {
            QVERIFY(room.store.StoreBase(Apr4, base));
            QCOMPARE(TDraftStore(room.plans.path(), room.base).Base(Apr4), std::optional<QByteArray>(base));
        }
        QCOMPARE(room.store.Days(), QList<QDate>{Apr4});
        QVERIFY(room.store.Remove(Apr4));
        QCOMPARE(room.store.Base(Apr4), std::nullopt);
        QCOMPARE(room.PlansFolderEntries(), QStringList());
    }

    // Days no file name can stand for are refused, never written under some other name.
    void dayWithoutAName()
    {
        TRoom room;
        for (const QDate day : {QDate(), QDate(10000, 1, 1), QDate(-5, 1, 1)}) {
            QVERIFY(!room.store.Store(day, u"x"_qs));
            QVERIFY(!room.store.Load(day));
        }
        QCOMPARE(room.store.Days(), QList<QDate>());
    }

    // Each plans folder has drafts of its own, found again at its path by any spelling of it, and also when
    // the folder was removed and made again there.
    void plansFoldersKeptApart()
    {
        QTemporaryDir home, plansA, plansB;
        TDraftStore a(plansA.path(), home.path());
        TDraftStore b(plansB.path(), home.path());
        QVERIFY(a.Store(Apr4, u"A's"_qs));
        QVERIFY(b.Store(Apr4, u"B's"_qs));
        QVERIFY(a.Folder() != b.Folder());
        QCOMPARE(a.Load(Apr4), std::optional<QString>(u"A's"_qs));
        QCOMPARE(b.Load(Apr4), std::optional<QString>(u"B's"_qs));
        QCOMPARE(Read(a.Folder() + u"/plans-folder.txt"_qs), (QDir::cleanPath(plansA.path()) + u'\n').toUtf8());
        QCOMPARE(Read(b.Folder() + u"/plans-folder.txt"_qs), (QDir::cleanPath(plansB.path()) + u'\n').toUtf8());

        QVERIFY(b.Remove(Apr4));
        QCOMPARE(a.Load(Apr4), std::optional<QString>(u"A's"_qs));

        TDraftStore spelledOtherwise(plansA.path() + u"/./"_qs, home.path());
        QCOMPARE(spelledOtherwise.Load(Apr4), std::optional<QString>(u"A's"_qs));
        QVERIFY(QDir(plansA.path()).removeRecursively());
        QVERIFY(QDir().mkdir(plansA.path()));
        TDraftStore madeAgain(plansA.path(), home.path());
        QCOMPARE(madeAgain.Load(Apr4), std::optional<QString>(u"A's"_qs));

        for (const QTemporaryDir *plans : {&plansA, &plansB})
            QCOMPARE(QDir(plans->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), {});
#ifdef Q_OS_UNIX
        // Named as drafts have always been named: a new version of the planner finds the drafts an older one
        // kept.
        QCOMPARE(TDraftStore(u"/plans/a"_qs, u"/base"_qs).Folder(), u"/base/40a3982f9d9bf9b334bd0cc9799c2ef8"_qs);
#endif
    }

    // The listing is read once; after that the answers follow the store's own writes and what reading finds.
    void daysFollowTheFolder()
    {
        TRoom room;
        TDraftStore earlier(room.plans.path(), room.base);
        QVERIFY(earlier.Store(Apr4, u"a"_qs));
        QVERIFY(earlier.Store(Apr5, u"b"_qs));
        // What is no draft: a temporary file a crash left in the middle of a write, a day no calendar has,
        // anything else.
        Write(room.DraftPath(u"20030406.txt.Ab12Cd"_qs), "half");
        Write(room.DraftPath(u"20031332.txt"_qs), "x");
        Write(room.DraftPath(u"２００３0408.txt"_qs), "x");
        Write(room.DraftPath(u"notes.txt"_qs), "x");
        QVERIFY(QDir().mkdir(room.DraftPath(u"20030409.txt"_qs)));
        QCOMPARE(room.store.Days(), (QList<QDate>{Apr4, Apr5}));

        // Removed by something else: reading the day finds it gone.
        QVERIFY(QFile::remove(room.DraftPath(u"20030405.txt"_qs)));
        QVERIFY(!room.store.Load(Apr5));
        QVERIFY(!room.store.HasDraft(Apr5));
        // Added by something else: seen once the folder is listed again.
        QVERIFY(earlier.Store(Apr7, u"c"_qs));
        room.store.Rescan();
        QCOMPARE(room.store.Days(), (QList<QDate>{Apr4, Apr7}));

        // The whole folder removed: no drafts, and the next one makes it again.
        QVERIFY(QDir(room.store.Folder()).removeRecursively());
        room.store.Rescan();
        QCOMPARE(room.store.Days(), QList<QDate>());
        QVERIFY(room.store.Store(Apr5, u"again"_qs));
        QCOMPARE(room.store.Days(), QList<QDate>{Apr5});
        QVERIFY(QFile::exists(room.DraftPath(u"plans-folder.txt"_qs)));
        QCOMPARE(room.PlansFolderEntries(), QStringList());
    }

    // A base that cannot be made is a failure to report, never a crash; nothing is found there either.
    void unusableBase_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::newRow("the base's parent is a file") << "home/parent";
        QTest::newRow("the base is a file") << "base";
        QTest::newRow("the plans folder's folder is a file") << "folder";
    }

    void unusableBase()
    {
        QFETCH(QString, blocked);
        QTemporaryDir plans, home;
        const QString base =
            blocked == "home/parent" ? home.path() + u"/parent/drafts"_qs : home.path() + u"/drafts"_qs;
        TDraftStore store(plans.path(), base);
        if (blocked == "folder")
            QVERIFY(QDir().mkdir(base));
        Write(blocked == "home/parent" ? home.path() + u"/parent"_qs : blocked == "base" ? base : store.Folder(), "x");

        QVERIFY(!store.Store(Apr4, u"typed"_qs));
        QVERIFY(!store.ErrorString().isEmpty());
        QVERIFY(!store.Load(Apr4));
        QCOMPARE(store.Days(), QList<QDate>());
        QVERIFY(!store.HasDraft(Apr4));
        QVERIFY(store.Remove(Apr4));
    }

#ifdef Q_OS_UNIX
    // Drafts are the user's alone whatever the umask and whatever stood there before. Root ignores these
    // bits, so they are checked as bits.
    void modes_data()
    {
        QTest::addColumn<uint>("foundFolders");
        QTest::addColumn<uint>("foundDraft");
        QTest::newRow("first draft") << 0u << 0u;
        QTest::newRow("folders open to all found") << 0777u << 0u;
        QTest::newRow("draft readable by all found") << 0700u << 0666u;
    }

    void modes()
    {
        QFETCH(uint, foundFolders);
        QFETCH(uint, foundDraft);
        // No umask to narrow what the store asks for.
        const mode_t umaskBefore = ::umask(0);
        const auto restore = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
        TRoom room;
        if (foundFolders != 0) {
            QVERIFY(::mkdir(QFile::encodeName(room.base).constData(), foundFolders) == 0);
            QVERIFY(::mkdir(QFile::encodeName(room.store.Folder()).constData(), foundFolders) == 0);
        }
        if (foundDraft != 0) {
            Write(room.DraftPath(u"20030404.txt"_qs), "old");
            QVERIFY(::chmod(QFile::encodeName(room.DraftPath(u"20030404.txt"_qs)).constData(), foundDraft) == 0);
        }

        QVERIFY(room.store.Store(Apr4, u"typed"_qs));
        QCOMPARE(ModeOf(room.base), 0700u);
        QCOMPARE(ModeOf(room.store.Folder()), 0700u);
        QCOMPARE(ModeOf(room.DraftPath(u"20030404.txt"_qs)), 0600u);
        QCOMPARE(ModeOf(room.DraftPath(u"plans-folder.txt"_qs)), 0600u);
        QCOMPARE(ModeOf(room.DraftPath(u"plans-folder.id"_qs)), 0600u);
        QVERIFY(room.store.Store(Apr4, u"replaced"_qs));
        QCOMPARE(ModeOf(room.DraftPath(u"20030404.txt"_qs)), 0600u);
    }

    // A plans folder renamed or moved keeps its drafts; a folder that only stands where it stood, or beside
    // it, takes nobody's. Steps over folders of a scratch root: "draft F TEXT" (kept for 4 April by a store
    // made for F), "rename F G", "mkdir F", "rmdir F" (with what is in it), "link F G" (G a symbolic link to
    // F), "forget F" (F's drafts folder loses its identity record, as one made before there was any),
    // "rebirth F" (the record names another birth time, as for a removed folder whose inode was reused),
    // "expect F TEXT" (a store made for F finds that draft, "-" for none).
    void draftsFollowTheirFolder_data()
    {
        QTest::addColumn<QStringList>("steps");
        // clang-format off
        QTest::newRow("renamed")
            << QStringList{"draft p one", "rename p q", "expect q one", "expect p -"};
        QTest::newRow("moved into another folder")
            << QStringList{"draft p one", "mkdir sub", "rename p sub/p", "expect sub/p one", "expect p -"};
        QTest::newRow("renamed twice, opened between")
            << QStringList{"draft p one", "rename p q", "expect q one", "rename q r", "expect r one", "expect q -"};
        QTest::newRow("renamed twice unopened")
            << QStringList{"draft p one", "rename p q", "rename q r", "expect r one"};
        QTest::newRow("made anew at the old path after the renamed one was opened")
            << QStringList{"draft p one", "rename p q", "mkdir p", "expect q one", "expect p -", "draft p two",
                           "expect q one", "expect p two"};
        QTest::newRow("made anew at the old path and opened first: the path's, as after a removal")
            << QStringList{"draft p one", "rename p q", "mkdir p", "expect p one"};
        QTest::newRow("two folders apart")
            << QStringList{"draft a A", "draft b B", "rename a c", "expect c A", "expect b B", "mkdir d", "expect d -",
                           "rename b a", "expect a B", "expect c A"};
        QTest::newRow("a link to a folder in use takes nothing")
            << QStringList{"draft p one", "link p l", "expect l -", "expect p one"};
        QTest::newRow("another folder where one was removed")
            << QStringList{"draft p one", "rmdir p", "mkdir q", "expect q -"};
        QTest::newRow("a reused inode takes nothing")
            << QStringList{"draft p one", "rebirth p", "rename p q", "expect q -"};
        QTest::newRow("a drafts folder from before the record gets one at its next draft")
            << QStringList{"draft p one", "forget p", "draft p two", "rename p q", "expect q two"};
        QTest::newRow("a drafts folder without a record stays with its path")
            << QStringList{"draft p one", "forget p", "rename p q", "expect q -", "rename q p", "expect p one"};
        // clang-format on
    }

    void draftsFollowTheirFolder()
    {
        QFETCH(QStringList, steps);
        QTemporaryDir root, home;
        const QString base = home.path() + u"/drafts"_qs;
        const auto path = [&root](const QString &name) { return root.path() + u'/' + name; };
        const auto record = [&](const QString &name) {
            return TDraftStore(path(name), base).Folder() + u"/plans-folder.id"_qs;
        };
        for (const QString &step : steps) {
            const QStringList words = step.split(u' ');
            const QString &verb = words[0];
            const QString folder = path(words.value(1));
            bool done = true;
            if (verb == "draft") {
                QVERIFY(QDir().mkpath(folder));
                TDraftStore store(folder, base);
                done = store.Store(Apr4, words[2]);
            } else if (verb == "rename") {
                done = QDir().rename(folder, path(words[2]));
            } else if (verb == "mkdir") {
                done = QDir().mkdir(folder);
            } else if (verb == "rmdir") {
                done = QDir(folder).removeRecursively();
            } else if (verb == "link") {
                done = QFile::link(folder, path(words[2]));
            } else if (verb == "forget") {
                done = QFile::remove(record(words[1]));
            } else if (verb == "rebirth") {
                QList<QByteArray> identity = Read(record(words[1])).trimmed().split(' ');
                QCOMPARE(identity.size(), 3);
                if (identity[2] == "-1")
                    QSKIP("the file system keeps no birth time, and a reused inode cannot be told apart");
                identity[2] = QByteArray::number(identity[2].toLongLong() - 1000);
                Write(record(words[1]), identity.join(' ') + '\n');
            } else if (verb == "expect") {
                TDraftStore store(folder, base);
                const std::optional<QString> draft = store.Load(Apr4);
                QVERIFY2(draft == (words[2] == "-" ? std::nullopt : std::optional<QString>(words[2])),
                         qPrintable(step + u", but "_qs + draft.value_or(u"none"_qs)));
                if (draft)
                    QCOMPARE(Read(store.Folder() + u"/plans-folder.txt"_qs),
                             (QDir::cleanPath(folder) + u'\n').toUtf8());
            } else {
                QFAIL(qPrintable("unknown step " + step));
            }
            QVERIFY2(done, qPrintable(step));
        }
    }

    // A write that fails part way (here at a file size limit, as a full disk would) leaves the draft before
    // whole and no stray file beside it.
    void failedWriteKeepsDraftBefore()
    {
        TRoom room;
        QVERIFY(room.store.Store(Apr4, u"the draft before"_qs));
        const QString plans = room.plans.path();
        const QString base = room.base;
        const int code = InChild("write under a file size limit", [plans, base] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{100, 100};
            setrlimit(RLIMIT_FSIZE, &limit);
            TDraftStore store(plans, base);
            return store.Store(Apr4, QString(1000, u'n')) ? 1 : 0;
        });
        QCOMPARE(code, 0);
        QCOMPARE(room.store.Load(Apr4), std::optional<QString>(u"the draft before"_qs));
        QCOMPARE(QDir(room.store.Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"20030404.txt", "plans-folder.id", "plans-folder.txt"}));
    }

#ifdef Q_OS_LINUX
    // Seen from the system calls, as a power cut or another user would see a draft being written: the file
    // is the user's alone before a byte of text is in it and before it takes the draft's name, it is on disk
    // before it takes the name, and the folder is put on disk after, so that the rename outlasts a power
    // cut. Each row finds the draft before with another mode, which the new file must not inherit.
    void writeSeenBySystemCalls_data()
    {
        QTest::addColumn<uint>("modeBefore");
        QTest::newRow("first draft") << 0u;
        QTest::newRow("replacing a private draft") << 0600u;
        QTest::newRow("replacing a draft readable by all") << 0644u;
    }

    void writeSeenBySystemCalls()
    {
        QFETCH(uint, modeBefore);
        if (QStandardPaths::findExecutable("strace").isEmpty())
            QFAIL("strace is missing (scripts/install-deps installs it)");
        TRoom room;
        if (modeBefore != 0) {
            QVERIFY(room.store.Store(Apr4, u"the draft before"_qs));
            QVERIFY(::chmod(QFile::encodeName(room.DraftPath(u"20030404.txt"_qs)).constData(), modeBefore) == 0);
        }
        int code = -1;
        const std::optional<QByteArray> trace = TracedStore(
            room, u"traced"_qs, {"-e", "trace=openat,fchmod,write,fsync,linkat,rename,renameat,renameat2"}, code);
        QVERIFY2(trace, "strace did not finish");
        QCOMPARE(code, 0);
        QCOMPARE(room.store.Load(Apr4), std::optional<QString>(u"traced"_qs));

        const TDraftWriteSeen seen = SeenInTrace(*trace, room.store.Folder());
        const QByteArray detail = "\n" + *trace;
        QVERIFY2(seen.named, ("the draft never took its name:" + detail).constData());
        QVERIFY2(seen.privateBeforeText, ("written while others could read it:" + detail).constData());
        QVERIFY2(seen.privateWhenNamed, ("named while others could read it:" + detail).constData());
        QVERIFY2(seen.syncedWhenNamed, ("named before it was on disk:" + detail).constData());
        QVERIFY2(seen.folderSyncedAfter, ("the folder not put on disk after the rename:" + detail).constData());
    }

    // A sync the disk refuses (strace makes the system call fail with EIO) is a failed write, which the
    // writer keeps pending and tries again: the draft's own sync leaves the draft before as it was; the
    // folder's comes after the rename, so the new draft is in place, but not known to outlast a power cut.
    void failedSyncIsAFailedWrite_data()
    {
        QTest::addColumn<int>("failingSync");
        QTest::addColumn<QString>("draftAfter");
        QTest::newRow("the draft's sync") << 1 << "the draft before";
        QTest::newRow("the folder's sync") << 2 << "traced";
    }

    void failedSyncIsAFailedWrite()
    {
        QFETCH(int, failingSync);
        QFETCH(QString, draftAfter);
        if (QStandardPaths::findExecutable("strace").isEmpty())
            QFAIL("strace is missing (scripts/install-deps installs it)");
        TRoom room;
        QVERIFY(room.store.Store(Apr4, u"the draft before"_qs));
        int code = -1;
        const QString inject = u"inject=fsync:error=EIO:when="_qs + QString::number(failingSync);
        const std::optional<QByteArray> trace =
            TracedStore(room, u"traced"_qs, {"-e", "trace=fsync", "-e", inject}, code);
        QVERIFY2(trace, "strace did not finish");
        QVERIFY2(trace->contains("EIO (Input/output error) (INJECTED)"), trace->constData());
        QVERIFY2(code == 1,
                 qPrintable(u"the store took the draft: exit code "_qs + QString::number(code) + u'\n'
                            + QString::fromUtf8(*trace)));
        QCOMPARE(room.store.Load(Apr4), std::optional<QString>(draftAfter));
        QCOMPARE(QDir(room.store.Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"20030404.txt", "plans-folder.id", "plans-folder.txt"}));
    }
#endif

    // Each signal that ends a session becomes Ending(), where the pending change is written, and then the
    // end; the catcher gone, the signals are as they were.
    void sessionEndWritesThePendingChange_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void sessionEndWritesThePendingChange()
    {
        QFETCH(int, signal);
        TRoom room;
        TDraftWriter writer(room.store);
        struct sigaction outside {};
        QVERIFY(::sigaction(signal, nullptr, &outside) == 0);
        int ended = 0;
        {
            TSessionEnd end([&ended](int by) { ended = by; });
            QVERIFY(end.Catching());
            connect(&end, &TSessionEnd::Ending, &writer, &TDraftWriter::Flush);
            writer.Changed(Apr4, u"typed just now"_qs);
            QVERIFY(::raise(signal) == 0);
            QTRY_COMPARE_WITH_TIMEOUT(ended, signal, 5000);
            QCOMPARE(room.store.Load(Apr4), std::optional<QString>(u"typed just now"_qs));
        }
        struct sigaction after {};
        QVERIFY(::sigaction(signal, nullptr, &after) == 0);
        QVERIFY(after.sa_handler == outside.sa_handler);
    }

    // Without a test's end, the process ends by the signal it got, once the draft is written: whoever sent
    // it sees it so.
    void sessionEndEndsByTheSignal()
    {
        TRoom room;
        const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
        const QByteArray plans = QFile::encodeName(room.plans.path());
        const QByteArray base = QFile::encodeName(room.base);
        const int code = InChild("session's end", [&] {
            ::execl(program.constData(), program.constData(), "--session-end-child", plans.constData(),
                    base.constData(), static_cast<char *>(nullptr));
            return 127;
        });
        QCOMPARE(code, 128 + SIGTERM);
        QCOMPARE(room.store.Load(Apr4), std::optional<QString>(u"typed just now"_qs));
    }
#endif

    // The writer's pace, as steps: "change DAY TEXT" (a day of April 2003), "wait MS", "flush", "forget DAY",
    // "expect WRITES" (the writes so far). After the steps the pending change, if any, is left to the timer.
    // The pace here is 1 s and at most 2.5 s; every wait between changes stays well below the second, so
    // that a busy machine cannot make the timer fire early.
    void writerPace_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("writes");
        QTest::addColumn<QStringList>("drafts");
        // clang-format off
        QTest::newRow("nothing changed") << QStringList{"flush"} << 0 << QStringList{};
        QTest::newRow("changes in a row are one write")
            << QStringList{"change 4 a", "change 4 ab", "change 4 abc", "expect 0"} << 1 << QStringList{"4 abc"};
        QTest::newRow("each change restarts the pause")
            << QStringList{"change 4 a", "wait 400", "change 4 ab", "wait 400", "change 4 abc", "wait 400", "expect 0"}
            << 1 << QStringList{"4 abc"};
        QTest::newRow("steady changes are written at the longest wait")
            << QStringList{"change 4 1", "wait 300", "change 4 2", "wait 300", "change 4 3", "wait 300", "change 4 4",
                           "wait 300", "change 4 5", "wait 300", "change 4 6", "wait 300", "change 4 7", "wait 300",
                           "change 4 8", "wait 300", "change 4 9", "wait 300", "change 4 10", "expect 1"}
            << 2 << QStringList{"4 10"};
        QTest::newRow("flush writes at once") << QStringList{"change 4 a", "flush", "expect 1", "flush"} << 1
                                              << QStringList{"4 a"};
        QTest::newRow("another day writes the first at once")
            << QStringList{"change 4 a", "change 5 b", "expect 1"} << 2 << QStringList{"4 a", "5 b"};
        QTest::newRow("forgotten: the draft just ended") << QStringList{"change 4 a", "forget 4", "flush"} << 0
                                                         << QStringList{};
        QTest::newRow("another day forgotten") << QStringList{"change 4 a", "forget 5"} << 1 << QStringList{"4 a"};
        // clang-format on
    }

    void writerPace()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, writes);
        QFETCH(QStringList, drafts);
        TRoom room;
        TDraftWriter writer(room.store);
        writer.SetPace(1000ms, 2500ms);
        QSignalSpy stored(&writer, &TDraftWriter::Stored);
        for (const QString &step : steps) {
            const QStringList words = step.split(u' ');
            const int number = words.value(1).toInt();
            if (words[0] == "change")
                writer.Changed(QDate(2003, 4, number), words.mid(2).join(u' '));
            else if (words[0] == "wait")
                QTest::qWait(number);
            else if (words[0] == "flush")
                QVERIFY(writer.Flush());
            else if (words[0] == "forget")
                writer.Forget(QDate(2003, 4, number));
            else if (words[0] == "expect")
                QVERIFY2(writer.WriteCount() == number,
                         qPrintable(step + u", but "_qs + QString::number(writer.WriteCount())));
            else
                QFAIL(qPrintable("unknown step " + step));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!writer.Pending(), 5000);
        QCOMPARE(writer.WriteCount(), writes);
        QCOMPARE(stored.size(), writes);
        QStringList found;
        for (const QDate day : room.store.Days())
            found.append(QString::number(day.day()) + u' ' + room.store.Load(day).value_or(u"<unreadable>"_qs));
        QCOMPARE(found, drafts);
    }

    // The text is asked for when it is written, once, and is what the editor holds then.
    void writerAsksForTheTextWhenWriting()
    {
        TRoom room;
        TDraftWriter writer(room.store);
        QString editor = u"a"_qs;
        int asked = 0;
        for (const QString &typed : {u"ab"_qs, u"abc"_qs}) {
            editor = typed;
            writer.Changed(Apr4, [&] {
                ++asked;
                return editor;
            });
        }
        editor = u"abcd"_qs;
        QCOMPARE(asked, 0);
        QVERIFY(writer.Flush());
        QCOMPARE(asked, 1);
        QCOMPARE(room.store.Load(Apr4), std::optional<QString>(u"abcd"_qs));
    }

    // A write that fails keeps the change pending, so that the next change or flush tries again.
    void writerKeepsAFailedChange()
    {
        QTemporaryDir plans, home;
        const QString base = home.path() + u"/drafts"_qs;
        Write(base, "in the way");
        TDraftStore store(plans.path(), base);
        TDraftWriter writer(store);
        QSignalSpy failed(&writer, &TDraftWriter::StoreFailed);
        QSignalSpy stored(&writer, &TDraftWriter::Stored);
        writer.Changed(Apr4, u"typed"_qs);
        QVERIFY(!writer.Flush());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].toDate(), Apr4);
        QCOMPARE(writer.Pending(), std::optional<QDate>(Apr4));

        QVERIFY(QFile::remove(base));
        QVERIFY(writer.Flush());
        QCOMPARE(stored.size(), 1);
        QVERIFY(!writer.Pending());
        QCOMPARE(writer.WriteCount(), 2);
        QCOMPARE(store.Load(Apr4), std::optional<QString>(u"typed"_qs));
    }
};

int main(int argc, char *argv[])
{
#ifdef Q_OS_UNIX
    if (argc == 4 && qstrcmp(argv[1], "--session-end-child") == 0)
        return SessionEndChild(argc, argv);
#endif
#ifdef Q_OS_LINUX
    if (argc == 5 && qstrcmp(argv[1], "--store-child") == 0)
        return StoreChild(argv);
#endif
    QCoreApplication application(argc, argv);
    TestDrafts test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_drafts.moc"
