// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "ChildProcess.h"
#include "PlanTestHelpers.h"
#include "ScratchDir.h"

#include "Cp932.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <cstring>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using TLines = QList<QByteArray>;
Q_DECLARE_METATYPE(TLoadResult)
Q_DECLARE_METATYPE(TPlanEncoding)

namespace {

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

// Gives up root in a child, for checks where permissions matter.
bool BecomeNobody()
{
    return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(NoGroup) == 0 && setuid(Nobody) == 0);
}

struct stat StatOf(const char *path)
{
    struct stat status {};
    lstat(path, &status);
    return status;
}

// The program's output, or a failure when it does not finish in time.
QByteArray Run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return "<" + program.toUtf8() + " failed: " + process.readAllStandardError() + ">";
    return process.readAllStandardOutput();
}

QByteArray XattrOf(const char *path, const char *attribute)
{
    char value[256];
    const ssize_t size = lgetxattr(path, attribute, value, sizeof value);
    return size < 0 ? QByteArray("<none>") : QByteArray(value, size);
}

} // namespace

class TestPlanFiles : public QObject {
    Q_OBJECT

private slots:
    void names()
    {
        QCOMPARE(PlanFileName(QDate(2003, 4, 4)), QByteArray("20030404.txt"));
        QCOMPARE(PlanFileName(QDate(2004, 1, 11)), QByteArray("20040111.txt"));
        QCOMPARE(PlanFileName(QDate(2003, 12, 31)), QByteArray("20031231.txt"));
        QCOMPARE(PlanFileName(QDate(987, 10, 1)), QByteArray("9871001.txt"));
        QCOMPARE(InputFileName("2003", "04", "04"), PlanFileName(QDate(2003, 4, 4)));
        QCOMPARE(InputFileName("2003", "04", "4"), QByteArray("2003044.txt"));
        QCOMPARE(InputFileName("2003", "", "05"), QByteArray("200305.txt"));
        QCOMPARE(InputFileName(" 20", "04", "0x"), QByteArray(" 20040x.txt"));
    }

    // Bytes in the file, lines out.
    void load_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TLoadResult>("result");
        QTest::addColumn<TLines>("lines");
        const auto Loaded = TLoadResult::Loaded;
        const auto Empty = TLoadResult::Empty;
        // clang-format off
        QTest::newRow("empty file") << QByteArray() << Empty << TLines{};
        QTest::newRow("only CRs") << QByteArray("\r\r\r") << Empty << TLines{};
        QTest::newRow("CRs then SUB then text") << QByteArray("\r\x1a" "abc") << Empty << TLines{};
        QTest::newRow("SUB first") << QByteArray("\x1a" "abc\r\n") << Empty << TLines{};
        QTest::newRow("one line, no break") << QByteArray("abc") << Loaded << TLines{"abc"};
        QTest::newRow("empty middle line") << QByteArray("a\r\n\r\nb") << Loaded << TLines{"a", "", "b"};
        QTest::newRow("trailing break adds no line") << QByteArray("a\r\n") << Loaded << TLines{"a"};
        QTest::newRow("SUB ends the content") << QByteArray("ab\x1a" "cd\r\nef") << Loaded << TLines{"ab"};
        QTest::newRow("one LF is one empty line") << QByteArray("\n") << Loaded << TLines{""};
        QTest::newRow("bare LF breaks") << QByteArray("a\nb\n\nc") << Loaded << TLines{"a", "b", "", "c"};
        QTest::newRow("lone CR is dropped") << QByteArray("a\rb\r\r\nc\r") << Loaded << TLines{"ab", "c"};
        // A line's CRs just before its LF are dropped without a copy; these keep that short cut honest.
        QTest::newRow("CR LF alone is one empty line") << QByteArray("\r\n") << Loaded << TLines{""};
        QTest::newRow("several CRs before LF") << QByteArray("ab\r\r\r\ncd\r\n") << Loaded << TLines{"ab", "cd"};
        QTest::newRow("CR inside and before LF") << QByteArray("a\rb\r\n") << Loaded << TLines{"ab"};
        QTest::newRow("NUL before CR LF") << QByteArray("ab\0c\r\nd", 7) << Loaded << TLines{"ab", "d"};
        QTest::newRow("NUL cuts its line") << QByteArray("ab\0cd\r\nef", 10) << Loaded << TLines{"ab", "ef"};
        QTest::newRow("NUL first") << QByteArray("\0x\r\ny", 5) << Loaded << TLines{"", "y"};
        QTest::newRow("NUL-only last line is dropped") << QByteArray("a\n\0b", 4) << Loaded << TLines{"a"};
        QTest::newRow("NUL alone counts as content") << QByteArray("\0", 1) << Loaded << TLines{};
        QTest::newRow("CP932 with 5C and 0D-free trail bytes")
            << QByteArray("\x97\x5C\x92\xE8\r\n\x95\x5C") << Loaded << TLines{"\x97\x5C\x92\xE8", "\x95\x5C"};
        QTest::newRow("long line is whole") << QByteArray(5000, 'x') + "\r\ny" << Loaded << TLines{QByteArray(5000, 'x'), "y"};
        // clang-format on
        // Lines that straddle the 64 KiB read blocks, with a CR and a NUL right at the seam.
        const QByteArray big(64 * 1024 - 1, 'q');
        QTest::newRow("CR at block seam") << big + "\r\nz" << Loaded << TLines{big, "z"};
        QTest::newRow("NUL at block seam") << big + QByteArray("\0tail\nz", 7) << Loaded << TLines{big, "z"};
        QTest::newRow("SUB in second block") << big + "a\nb\x1a\n" << Loaded << TLines{big + "a", "b"};
        QTest::newRow("line across three blocks")
            << QByteArray(200000, 'w') << Loaded << TLines{QByteArray(200000, 'w')};
    }
    void load()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TLoadResult, result);
        QFETCH(TLines, lines);
        TScratchDir dir;
        TScratchDir::Write("20030404.txt", bytes);
        TLines got{"kept"}; // the loader appends, it never clears
        QCOMPARE(LoadPlanLines("20030404.txt", got), result);
        QCOMPARE(got, TLines{"kept"} + lines);
        QCOMPARE(PlanFileBytes("20030404.txt"), std::optional<QByteArray>(bytes)); // every byte, as it is
        QCOMPARE(TScratchDir::Read("20030404.txt"), bytes);
    }

    // A missing plan reads as empty and stays missing: an empty file would travel through a shared folder and
    // win over the plan another machine wrote meanwhile.
    void loadOfMissingFileCreatesNothing()
    {
        TScratchDir dir;
        QVERIFY(!PlanHasText("20030404.txt"));
        TLines got;
        QCOMPARE(LoadPlanLines("20030404.txt", got), TLoadResult::Empty);
        QCOMPARE(got, TLines{});
        const TPlanRead read = ReadPlan("20030404.txt", [](QByteArrayView) { QFAIL("no line expected"); });
        QCOMPARE(read.result, TLoadResult::Empty);
        QVERIFY(read.missing);
        QCOMPARE(read.hash, QByteArray());
        QCOMPARE(PlanFileBytes("20030404.txt"), std::nullopt);
        QCOMPARE(dir.Entries(), QStringList{});
        QVERIFY(!PlanHasText("20030404.txt"));

        // An empty file that is there is no missing one.
        TScratchDir::Write("20030405.txt", "");
        QVERIFY(!ReadPlan("20030405.txt", [](QByteArrayView) {}).missing);
    }

    void probe()
    {
        TScratchDir dir;
        TScratchDir::Write("a.txt", "x");
        TScratchDir::Write("empty.txt", "");
        QDir().mkdir("dir.txt");
        QVERIFY(PlanHasText("a.txt"));
        QVERIFY(!PlanHasText("empty.txt"));
        QVERIFY(!PlanHasText("none.txt"));
        QVERIFY(!PlanHasText("dir.txt"));
    }

    // Lines in, bytes in the file out.
    void store_data()
    {
        QTest::addColumn<TLines>("lines");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("two lines") << TLines{"x", "y"} << QByteArray("x\r\ny");
        QTest::newRow("single empty line is a zero-length file") << TLines{""} << QByteArray();
        QTest::newRow("no lines") << TLines{} << QByteArray();
        QTest::newRow("empty lines kept") << TLines{"", "a", ""} << QByteArray("\r\na\r\n");
        QTest::newRow("CP932 bytes as they are") << TLines{"\x97\x5C\x92\xE8"} << QByteArray("\x97\x5C\x92\xE8");
    }
    void store()
    {
        QFETCH(TLines, lines);
        QFETCH(QByteArray, bytes);
        TScratchDir dir;
        QCOMPARE(StorePlanLines("20030405.txt", lines), TStoreResult::Stored);
        QCOMPARE(TScratchDir::Read("20030405.txt"), bytes);
        QCOMPARE(dir.Entries(), QStringList{"20030405.txt"});
        // And over a longer plan: nothing of the old one is left behind.
        TScratchDir::Write("20030405.txt", QByteArray(300, 'o'));
        QCOMPARE(StorePlanLines("20030405.txt", lines), TStoreResult::Stored);
        QCOMPARE(TScratchDir::Read("20030405.txt"), bytes);
        QCOMPARE(dir.Entries(), QStringList{"20030405.txt"});
    }

    void storeKeepsPermissionsAndNewFilesAreWritable()
    {
        TScratchDir dir;
        QCOMPARE(StorePlanLines("new.txt", {"a"}), TStoreResult::Stored);
        QVERIFY(QFile::permissions("new.txt") & QFileDevice::WriteOwner);
        QVERIFY(QFile::permissions("new.txt") & QFileDevice::ReadOther); // a normal file, not a 0600 temporary
        const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
            | QFileDevice::WriteUser | QFileDevice::WriteGroup;
        QVERIFY(QFile::setPermissions("new.txt", perms));
        const auto before = QFile::permissions("new.txt");
        QCOMPARE(StorePlanLines("new.txt", {"b"}), TStoreResult::Stored);
        QCOMPARE(QFile::permissions("new.txt"), before);
    }

    // What a save cut short left beside its plan is removed by the next save of that plan, and nothing else.
    void nextSaveRemovesUnfinishedSaves()
    {
        TScratchDir dir;
        const QStringList others = {"20030405.txt.backup", "20030405.txt.0000abcd",
                                    "20030406.txt.0000abcd.planner-save", "20030405.txt.abcd.planner-save"};
        for (const QString &name : others + QStringList{"20030405.txt.0000abcd.planner-save"})
            TScratchDir::Write(name, "x");
        QCOMPARE(StorePlanLines("20030405.txt", {"a"}), TStoreResult::Stored);
        QStringList expected = QStringList{"20030405.txt"} + others;
        expected.sort();
        QCOMPARE(dir.Entries(), expected);
    }

    // A file nobody may write to is refused by every operation, also for root, and stays as it was.
    void readOnlyFileIsRefused()
    {
        TScratchDir dir;
        TScratchDir::Write("ro.txt", "keep\r\nme");
        QVERIFY(QFile::setPermissions("ro.txt", ReadOnlyBits));
        TLines got;
        QCOMPARE(LoadPlanLines("ro.txt", got), TLoadResult::CannotOpen);
        QCOMPARE(got, TLines{});
        QCOMPARE(StorePlanLines("ro.txt", {"new"}), TStoreResult::CannotOpen);
        QVERIFY(!RemovePlanFile("ro.txt"));
        QCOMPARE(TScratchDir::Read("ro.txt"), QByteArray("keep\r\nme"));
        QCOMPARE(dir.Entries(), QStringList{"ro.txt"});
        QVERIFY(PlanHasText("ro.txt")); // reading whether it has a plan is fine, and what it holds
        QCOMPARE(PlanFileBytes("ro.txt"), std::optional<QByteArray>("keep\r\nme"));
    }

    void remove()
    {
        TScratchDir dir;
        TScratchDir::Write("a.txt", "x");
        TScratchDir::Write("empty.txt", "");
        QDir().mkdir("dir.txt");
        QVERIFY(RemovePlanFile("a.txt"));
        QVERIFY(RemovePlanFile("empty.txt"));
        QVERIFY(!RemovePlanFile("a.txt"));
        QVERIFY(!RemovePlanFile("dir.txt"));
        QCOMPARE(dir.Entries(), QStringList{"dir.txt"});
    }

    // Only regular files are plans. Whatever else stands under a plan's name is refused by every operation,
    // at once: a FIFO would otherwise block the open until a writer came, /dev/zero would be read forever.
    // The checks run in a child with an alarm, so that a regression fails instead of hanging.
    void specialFilesAreNotPlans_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"folder", "FIFO", "socket", "device", "link to /dev/zero", "link to a FIFO"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void specialFilesAreNotPlans()
    {
        QFETCH(QString, kind);
        TScratchDir dir;
        const char *name = "20030405.txt";
        if (kind == "folder") {
            QVERIFY(QDir().mkdir(name));
        } else if (kind == "FIFO") {
            QCOMPARE(mkfifo(name, 0666), 0);
        } else if (kind == "socket") {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, name);
            QCOMPARE(bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
            close(fd);
        } else if (kind == "device") {
            if (mknod(name, S_IFCHR | 0666, makedev(1, 5)) != 0) // /dev/zero's numbers
                QSKIP("cannot make a device node here (needs root)");
        } else if (kind == "link to /dev/zero") {
            QVERIFY(QFile::link("/dev/zero", name));
        } else {
            QCOMPARE(mkfifo("fifo", 0666), 0);
            QVERIFY(QFile::link("fifo", name));
        }
        const QStringList before = dir.Entries();
        const mode_t type = StatOf(name).st_mode & S_IFMT;

        const int code = InChild("special file operations", [name] {
            alarm(10);
            TLines got;
            if (PlanHasText(name))
                return 1;
            if (LoadPlanLines(name, got) != TLoadResult::CannotOpen || !got.isEmpty())
                return 2;
            if (StorePlanLines(name, {"new"}) != TStoreResult::CannotOpen)
                return 3;
            if (RemovePlanFile(name))
                return 4;
            if (PlanFileBytes(name))
                return 5;
            return 0;
        });
        QVERIFY2(code != 128 + SIGALRM, "an operation waited on the file");
        QCOMPARE(code, 0);
        QCOMPARE(dir.Entries(), before);
        QCOMPARE(StatOf(name).st_mode & S_IFMT, type);
    }

    // A file far larger than any plan is refused without being read; the probe still sees it.
    void hugeFiles_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sparse");
        QTest::addColumn<TLoadResult>("result");
        QTest::newRow("at the limit") << PlanSizeLimit << false << TLoadResult::Loaded;
        QTest::newRow("16 MiB") << qint64(16 * 1024 * 1024) << false << TLoadResult::Loaded;
        QTest::newRow("one byte over") << PlanSizeLimit + 1 << false << TLoadResult::CannotOpen;
        QTest::newRow("600 MB") << qint64(600) * 1000 * 1000 << true << TLoadResult::CannotOpen;
    }
    void hugeFiles()
    {
        QFETCH(qint64, size);
        QFETCH(bool, sparse);
        QFETCH(TLoadResult, result);
        TScratchDir dir;
        {
            QFile file("20030405.txt");
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (sparse) {
                QVERIFY(file.resize(size));
            } else {
                QByteArray line(999, 'x');
                line.append('\n');
                for (qint64 left = size; left > 0; left -= line.size())
                    QVERIFY(file.write(line.constData(), qMin<qint64>(left, line.size())) > 0);
            }
        }
        qint64 bytes = 0;
        QCOMPARE(LoadPlanLines("20030405.txt", [&bytes](QByteArrayView line) { bytes += line.size(); }), result);
        QCOMPARE(bytes, result == TLoadResult::Loaded ? size - size / 1000 : 0); // less one LF in 1000 bytes
        QVERIFY(PlanHasText("20030405.txt"));
        const std::optional<QByteArray> content = PlanFileBytes("20030405.txt");
        QCOMPARE(content.has_value(), result == TLoadResult::Loaded);
        QCOMPARE(content.value_or(QByteArray()).size(), result == TLoadResult::Loaded ? size : 0);
    }

    // A link is the user's arrangement: a plan is read through it, and saved beside its target, which is
    // replaced whole; the link stays as it was. A hard link is not kept: it still holds the old plan.
    void saveThroughLinkReplacesTarget()
    {
        TScratchDir dir;
        QVERIFY(QDir().mkdir("elsewhere"));
        TScratchDir::Write("elsewhere/plan.txt", "old");
        QCOMPARE(chmod("elsewhere/plan.txt", 0640), 0);
        QVERIFY(QFile::link("elsewhere/plan.txt", "20030405.txt"));
        QCOMPARE(link("elsewhere/plan.txt", "hard.txt"), 0);
        TLines got;
        QCOMPARE(LoadPlanLines("20030405.txt", got), TLoadResult::Loaded);
        QCOMPARE(got, TLines{"old"});
        QCOMPARE(PlanFileBytes("20030405.txt"), std::optional<QByteArray>("old"));

        QCOMPARE(StorePlanLines("20030405.txt", {"new", "plan"}), TStoreResult::Stored);
        QCOMPARE(QFile::symLinkTarget("20030405.txt"), QDir::current().absoluteFilePath("elsewhere/plan.txt"));
        QVERIFY(QFileInfo("20030405.txt").isSymLink());
        QCOMPARE(TScratchDir::Read("elsewhere/plan.txt"), QByteArray("new\r\nplan"));
        QCOMPARE(StatOf("elsewhere/plan.txt").st_mode & 07777, mode_t(0640));
        QCOMPARE(TScratchDir::Read("hard.txt"), QByteArray("old"));
        QCOMPARE(dir.Entries(), (QStringList{"20030405.txt", "elsewhere", "hard.txt"}));
        QCOMPARE(QDir("elsewhere").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"plan.txt"});
        // Delete takes the plan out of this folder: the link goes, the file it led to stays.
        QVERIFY(RemovePlanFile("20030405.txt"));
        QCOMPARE(dir.Entries(), (QStringList{"elsewhere", "hard.txt"}));
        QCOMPARE(TScratchDir::Read("elsewhere/plan.txt"), QByteArray("new\r\nplan"));
    }

    // A link that leads nowhere is never followed to create a file, here or elsewhere.
    void danglingLinkCreatesNothing_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("in this folder") << QStringLiteral("20030409.txt");
        QTest::newRow("in a missing folder") << QStringLiteral("nowhere/plan.txt");
        QTest::newRow("outside") << QStringLiteral("../planner-dangling-target.txt");
        QTest::newRow("to itself") << QStringLiteral("20030405.txt");
    }
    void danglingLinkCreatesNothing()
    {
        QFETCH(QString, target);
        TScratchDir dir;
        QDir().mkdir("inner");
        QVERIFY(QDir::setCurrent("inner"));
        QVERIFY(QFile::link(target, "20030405.txt"));
        const QStringList outside = dir.Entries();
        TLines got;
        QVERIFY(!PlanHasText("20030405.txt"));
        QCOMPARE(LoadPlanLines("20030405.txt", got), TLoadResult::CannotOpen);
        QCOMPARE(StorePlanLines("20030405.txt", {"new"}), TStoreResult::CannotOpen);
        QVERIFY(!RemovePlanFile("20030405.txt"));
        QCOMPARE(PlanFileBytes("20030405.txt"), std::nullopt);
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"20030405.txt"});
        QCOMPARE(dir.Entries(), outside);
        QVERIFY(QFileInfo("20030405.txt").isSymLink());
    }

    // As root: the saved plan keeps its owner, group, mode, ACL and extended attributes. A folder's default
    // ACL does not slip onto a plan that had none.
    void saveKeepsOwnerAclAndAttributes_data()
    {
        QTest::addColumn<QString>("fileAcl");
        QTest::addColumn<QString>("folderDefaultAcl");
        QTest::newRow("no ACL") << QString() << QString();
        QTest::newRow("ACL") << QStringLiteral("u:daemon:rw,g:adm:r") << QString();
        QTest::newRow("folder default ACL, none on the plan") << QString() << QStringLiteral("u:daemon:rwx");
        QTest::newRow("both") << QStringLiteral("u:daemon:r") << QStringLiteral("g:adm:rwx");
    }
    void saveKeepsOwnerAclAndAttributes()
    {
        QFETCH(QString, fileAcl);
        QFETCH(QString, folderDefaultAcl);
#ifdef PLANNER_PORTABLE_STORAGE
        QSKIP("the Qt-only file steps keep no owner, group, ACL or extended attributes");
#endif
        if (geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        TScratchDir dir;
        const char *name = "20030405.txt";
        TScratchDir::Write(name, "old");
        QCOMPARE(chown(name, Nobody, NoGroup), 0);
        QCOMPARE(chmod(name, 0640), 0);
        QCOMPARE(setxattr(name, "user.planner-note", "kept", 4, 0), 0);
        if (!fileAcl.isEmpty())
            QCOMPARE(Run("setfacl", {"-m", fileAcl, name}), QByteArray());
        if (!folderDefaultAcl.isEmpty())
            QCOMPARE(Run("setfacl", {"-d", "-m", folderDefaultAcl, "."}), QByteArray());
        const QByteArray acl = Run("getfacl", {name});
        const struct stat before = StatOf(name);

        QCOMPARE(StorePlanLines(name, {"new"}), TStoreResult::Stored);
        QCOMPARE(TScratchDir::Read(name), QByteArray("new"));
        const struct stat after = StatOf(name);
        QVERIFY(after.st_ino != before.st_ino); // replaced, not written over
        QCOMPARE(after.st_uid, Nobody);
        QCOMPARE(after.st_gid, NoGroup);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(Run("getfacl", {name}), acl);
        QCOMPARE(XattrOf(name, "user.planner-note"), QByteArray("kept"));
    }

    // As an ordinary user, the owner and group are kept as far as the user may set them, and the save
    // succeeds either way.
    void saveKeepsOwnerWherePossible_data()
    {
        QTest::addColumn<uint>("owner");
        QTest::addColumn<uint>("mode");
        QTest::addColumn<uint>("ownerAfter");
        QTest::newRow("the user's own private plan") << uint(Nobody) << 0600u << uint(Nobody);
        QTest::newRow("root's plan, writable by the group") << 0u << 0664u << uint(Nobody);
    }
    void saveKeepsOwnerWherePossible()
    {
        QFETCH(uint, owner);
        QFETCH(uint, mode);
        QFETCH(uint, ownerAfter);
        if (geteuid() != 0)
            QSKIP("preparing another user's files needs root");
        TScratchDir dir;
        QCOMPARE(chmod(".", 0777), 0);
        const char *name = "20030405.txt";
        TScratchDir::Write(name, "old");
        QCOMPARE(chown(name, owner, NoGroup), 0);
        QCOMPARE(chmod(name, mode), 0);
        const int code = InChild("save as nobody", [name] {
            if (!BecomeNobody())
                return 10;
            return StorePlanLines(name, {"new"}) == TStoreResult::Stored ? 0 : 11;
        });
        QCOMPARE(code, 0);
        QCOMPARE(TScratchDir::Read(name), QByteArray("new"));
        const struct stat after = StatOf(name);
        QCOMPARE(uint(after.st_uid), ownerAfter);
        QCOMPARE(after.st_gid, NoGroup);
        QCOMPARE(uint(after.st_mode & 07777), mode);
    }

    // Seen from the system calls: the file beside a plan is created readable by its owner alone and gets
    // the plan's mode before the rename; after the rename the folder is synced, so that a power cut cannot
    // bring the old plan back. This program saves one plan under strace (see main()). Each row is a list
    // of calls to find in this order; %1 stands for the descriptor that the step before opened.
    void saveSeenBySystemCalls_data()
    {
        const QString create =
            R"(open(?:at)?\(.*"20030405\.txt\.[0-9a-f]{8}\.planner-save", \S*O_CREAT\|O_EXCL\S*, 0600\)\s*= (\d+))";
        const QString rename =
            R"(rename(?:at2?)?\(.*"20030405\.txt\.[0-9a-f]{8}\.planner-save".*"20030405\.txt".*\)\s*= 0)";
        const QString openFolder = R"(open(?:at)?\(.*"\.", \S*O_DIRECTORY\S*\)\s*= (\d+))";
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("syncsFolder");
        QTest::newRow("private until it has the plan's mode")
            << QStringList{create, R"(fchmod\(%1, 0640\)\s*= 0)", rename} << false;
        QTest::newRow("folder synced after the rename")
            << QStringList{rename, openFolder, R"(fsync\(%1\)\s*= 0)"} << true;
    }
    void saveSeenBySystemCalls()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, syncsFolder);
#ifdef PLANNER_PORTABLE_STORAGE
        if (syncsFolder)
            QSKIP("the Qt-only file steps sync no folder: Qt has no call for it");
#else
        Q_UNUSED(syncsFolder);
#endif
        if (QStandardPaths::findExecutable("strace").isEmpty())
            QFAIL("strace is missing (scripts/install-deps installs it)");
        TScratchDir dir;
        TScratchDir::Write("20030405.txt", "old");
        QCOMPARE(chmod("20030405.txt", 0640), 0);
        const QByteArray trace =
            Run("strace",
                {"-f", "-qq", "-o", "/dev/stdout", "-e", "trace=open,openat,fchmod,fsync,rename,renameat,renameat2",
                 QCoreApplication::applicationFilePath(), "--store-in", dir.Path()});
        QVERIFY2(!trace.startsWith('<'), trace.constData());
        QCOMPARE(TScratchDir::Read("20030405.txt"), QByteArray("traced"));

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

    // Names come from unchecked inputs; none of these may reach outside the current directory.
    void onlyBareNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        // clang-format off
        QTest::newRow("parent") << QByteArray("../x0405.txt");
        QTest::newRow("dot dot") << QByteArray("..");
        QTest::newRow("dot") << QByteArray(".");
        QTest::newRow("absolute") << QByteArray("/tmp0405.txt");
        QTest::newRow("subdirectory") << QByteArray("sub/0405.txt");
        QTest::newRow("backslash") << QByteArray("..\\0405.txt");
        QTest::newRow("NUL") << QByteArray("20\0" "030405.txt", 12);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("invalid CP932") << QByteArray("\x80\x81.txt");
        // clang-format on
    }
    void onlyBareNames()
    {
        QFETCH(QByteArray, name);
        TScratchDir dir;
        QDir().mkdir("sub");
        QDir().mkdir("inner");
        QVERIFY(QDir::setCurrent("inner"));
        TScratchDir::Write("../x0405.txt", "outside");
        TScratchDir::Write("../sub/0405.txt", "outside");
        TScratchDir::Write("20", "twenty");
        const QStringList before = dir.Entries();

        TLines got;
        QVERIFY(!PlanHasText(name));
        QCOMPARE(LoadPlanLines(name, got), TLoadResult::CannotOpen);
        QCOMPARE(StorePlanLines(name, {"new"}), TStoreResult::CannotOpen);
        QVERIFY(!RemovePlanFile(name));
        QCOMPARE(PlanFileBytes(name), std::nullopt);

        QCOMPARE(got, TLines{});
        QCOMPARE(dir.Entries(), before);
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"20"});
        QCOMPARE(TScratchDir::Read("../x0405.txt"), QByteArray("outside"));
        QCOMPARE(TScratchDir::Read("../sub/0405.txt"), QByteArray("outside"));
        QCOMPARE(TScratchDir::Read("20"), QByteArray("twenty"));
    }

    // 表 and ソ end in the byte 0x5C, the backslash; they are ordinary names, stored as UTF-8.
    void kanjiWithBackslashByteIsABareName()
    {
        TScratchDir dir;
        const QByteArray name("\x95\x5C\x83\x5C"
                              "0405.txt");
        QCOMPARE(StorePlanLines(name, {"a"}), TStoreResult::Stored);
        QCOMPARE(dir.Entries(), QStringList{QStringLiteral("表ソ0405.txt")});
        QVERIFY(PlanHasText(name));
        TLines got;
        QCOMPARE(LoadPlanLines(name, got), TLoadResult::Loaded);
        QCOMPARE(got, TLines{"a"});
        QVERIFY(RemovePlanFile(name));
        QCOMPARE(dir.Entries(), QStringList{});
    }

    // Under a file size limit the write comes up short: the store says so, the old plan stays whole and
    // no temporary file is left.
    void failedWriteKeepsOldFile()
    {
        TScratchDir dir;
        TScratchDir::Write("20030405.txt", "old plan");
        const int code = InChild("write under a file size limit", [] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{100, 100};
            setrlimit(RLIMIT_FSIZE, &limit);
            const TStoreResult r = StorePlanLines("20030405.txt", {QByteArray(1000, 'n'), "more"});
            return r == TStoreResult::WriteFailed ? 0 : 1;
        });
        QCOMPARE(code, 0);
        QCOMPARE(TScratchDir::Read("20030405.txt"), QByteArray("old plan"));
        QCOMPARE(dir.Entries(), QStringList{"20030405.txt"});
    }

    // The whole content decides how a plan is text; what editors save as UTF-8 reads as its text, and
    // every CP932 plan reads as it always did.
    void encoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TPlanEncoding>("encoding");
        QTest::addColumn<QString>("text");
        const auto Utf8 = TPlanEncoding::Utf8;
        const auto Sjis = TPlanEncoding::Cp932;
        const QByteArray kaigi = "\xE4\xBC\x9A\xE8\xAD\xB0"; // 会議 in UTF-8
        // clang-format off
        QTest::newRow("ASCII") << QByteArray("09:00 meeting") << Sjis << "09:00 meeting";
        QTest::newRow("CP932 Japanese") << QByteArray("09:00 \x89\xEF\x8B\x63") << Sjis << "09:00 会議";
        QTest::newRow("UTF-8 Japanese") << "09:00 " + kaigi << Utf8 << "09:00 会議";
        QTest::newRow("CP932 half-width katakana that is valid UTF-8") << QByteArray("\xC3\xBD") << Sjis << "ﾃｽ";
        QTest::newRow("UTF-8 of two-byte characters only") << QByteArray("caf\xC3\xA9") << Sjis << "cafﾃｩ";
        QTest::newRow("byte order mark and ASCII") << QByteArray("\xEF\xBB\xBF" "abc") << Utf8 << "abc";
        QTest::newRow("byte order mark alone") << QByteArray("\xEF\xBB\xBF") << Utf8 << "";
        QTest::newRow("byte order mark before bytes that are no UTF-8")
            << QByteArray("\xEF\xBB\xBF" "a\x89") << Utf8 << "a\uFFFD";
        QTest::newRow("Japanese on a later line decides for the whole file")
            << "a\r\nb\r\n" + kaigi << Utf8 << "a\nb\n会議";
        QTest::newRow("one CP932 line makes it all CP932")
            << kaigi + "\r\n\x89\xEF" << Sjis << "莨夊ｭｰ\n会";
        QTest::newRow("four-byte character") << QByteArray("\xF0\x9F\x98\x80") << Utf8 << "😀";
        // As CP932: a kanji or a user-defined character (U+E000 on), then 0x80 alone, which is no character.
        QTest::newRow("overlong form") << QByteArray("\xE0\x80\x80") << Sjis << QStringLiteral(u"\u70D9\uFFFD");
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << Sjis << QStringLiteral(u"\u605D\uFFFD");
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << Sjis
                                        << QStringLiteral(u"\uE33F\uFFFD\uFFFD");
        QTest::newRow("character cut short at the end") << QByteArray("\xE4\xBC") << Sjis << QStringLiteral(u"\u83A8");
        QTest::newRow("after a SUB nothing counts") << kaigi + "\x1A\x89\xEF" << Utf8 << "会議";
        QTest::newRow("CR and NUL keep their rules") << QByteArray("\xE4\xBC\x9A\0x\r\n\xE8\xAD\xB0", 10) << Utf8
                                                      << "会\n議";
        // Both readings valid: the one that reads as ordinary Japanese wins.
        QTest::newRow("CP932 rare kanji and katakana, valid as UTF-8") << QByteArray("\xE9\x82\x83\x41") << Sjis
                                                                     << "驍ア";
        QTest::newRow("UTF-8 hiragana") << QByteArray("\xE3\x81\x82\xE3\x81\x97\xE3\x81\x9F") << Utf8
                                        << "あした";
        QTest::newRow("UTF-8 Japanese around one such sequence")
            << "\xE9\x82\x83\x41\r\n" + kaigi << Utf8 << "邃A\n会議";
        QTest::newRow("UTF-8 half-width katakana")
            << QByteArray("\xEF\xBD\xB1\xEF\xBD\xB2\xEF\xBD\xB3") << Utf8 << "ｱｲｳ";
        // As CP932 EF AC is no character, though its bytes are in the ranges of one; 81 6C would be 〕.
        QTest::newRow("UTF-8 whose CP932 reading holds an unassigned pair")
            << QByteArray("14:00 \xEF\xAC\x81le") << Utf8 << QStringLiteral(u"14:00 \uFB01le");
        // clang-format on
        const QByteArray big(64 * 1024 - 1, 'a');
        QTest::newRow("character across two read blocks") << big + kaigi << Utf8 << QString(big) + "会議";
    }
    void encoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TPlanEncoding, encoding);
        QFETCH(QString, text);
        const qsizetype sub = bytes.indexOf('\x1A'); // the content ends there
        QCOMPARE(PlanEncoding(sub < 0 ? bytes : bytes.left(sub)), encoding);
        TScratchDir dir;
        TScratchDir::Write("20030404.txt", bytes);
        QByteArray lines;
        const TPlanRead read = ReadPlan("20030404.txt", [&lines](QByteArrayView line) {
            lines.append(lines.isEmpty() ? QByteArray() : "\n").append(line);
        });
        QCOMPARE(read.result, TLoadResult::Loaded);
        QCOMPARE(read.encoding, encoding);
        QCOMPARE(DecodePlanText(lines, read.encoding), text);
    }

    // The hash is of every byte the read saw, so that any change elsewhere shows; it is the same whether the
    // plan was read, stored or only hashed.
    void hashOfThePlansBytes()
    {
        TScratchDir dir;
        const QByteArray bytes = "a\r\nb\x1A"
                                 "after";
        // XXH3's 128-bit hash in its canonical byte order, as `xxhsum -H2` prints it.
        const QByteArray sha = QByteArray::fromHex("b936828743ec9875a728e8a722445456");
        TScratchDir::Write("20030404.txt", bytes);
        TLines got;
        const TPlanRead read =
            ReadPlan("20030404.txt", [&got](QByteArrayView line) { got.append(line.toByteArray()); });
        QCOMPARE(got, (TLines{"a", "b"}));
        QCOMPARE(read.hash, sha);
        QCOMPARE(PlanFileHash("20030404.txt"), std::optional<QByteArray>(sha));

        // A change after the SUB is no change of the plan's text, but it is a change of the file.
        TScratchDir::Write("20030404.txt",
                           "a\r\nb\x1A"
                           "other");
        QVERIFY(PlanFileHash("20030404.txt") != std::optional<QByteArray>(sha));

        // What a save would leave on disk hashes as those bytes, worked out here from the bytes themselves.
        QCOMPARE(StorePlanLines("20030405.txt", {"x", "y"}), TStoreResult::Stored);
        QCOMPARE(TScratchDir::Read("20030405.txt"), QByteArray("x\r\ny"));
        const QByteArray stored = QByteArray::fromHex("d1eef55ed8c485341ab50dfbce19c73a");
        QCOMPARE(PlanFileHash("20030405.txt"), std::optional<QByteArray>(stored));
        QCOMPARE(ReadPlan("20030405.txt", [](QByteArrayView) {}).hash, stored);
        QCOMPARE(PlanLinesHash({"x", "y"}), stored);

        // Neither hashing nor reading creates a file; an empty one hashes as no bytes.
        QCOMPARE(PlanFileHash("20030406.txt"), std::nullopt);
        QCOMPARE(PlanFileHash("../20030406.txt"), std::nullopt);
        QCOMPARE(ReadPlan("20030406.txt", [](QByteArrayView) {}).hash, QByteArray());
        QVERIFY(!QFile::exists("20030406.txt"));
        TScratchDir::Write("20030406.txt", "");
        QCOMPARE(ReadPlan("20030406.txt", [](QByteArrayView) {}).hash,
                 QByteArray::fromHex("99aa06d3014798d86001c324468d497f"));
        QCOMPARE(ReadPlan("../x.txt", [](QByteArrayView) {}).hash, QByteArray());
    }

    // A save or a delete given what its caller last saw compares the plan once more right before it replaces
    // or removes it: another program writes the plan just then, through the hook, after the new text is on
    // disk. A version that arrived is kept whole; a missing or emptied file holds nothing to lose.
    void compareRightBeforeReplacing_data()
    {
        QTest::addColumn<bool>("remove");          // else a save of the line "mine"
        QTest::addColumn<QByteArray>("before");    // "<missing>": no file
        QTest::addColumn<QString>("seen");         // "never" (no check), "no file", or the content seen
        QTest::addColumn<QByteArray>("elsewhere"); // written by the hook; "<none>": nothing, "<remove>"
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QByteArray>("after");
        // clang-format off
        QTest::newRow("save: nothing arrives") << false << QByteArray("old") << "old" << QByteArray("<none>")
                                               << false << QByteArray("mine");
        QTest::newRow("save: a version arrives") << false << QByteArray("old") << "old" << QByteArray("new")
                                                 << true << QByteArray("new");
        QTest::newRow("save: a plan arrives where none was") << false << QByteArray("<missing>") << "no file"
                                                             << QByteArray("new") << true << QByteArray("new");
        QTest::newRow("save: never looked at") << false << QByteArray("old") << "never" << QByteArray("new")
                                               << false << QByteArray("mine");
        QTest::newRow("save: emptied meanwhile") << false << QByteArray("old") << "old" << QByteArray("")
                                                 << false << QByteArray("mine");
        QTest::newRow("save: removed meanwhile") << false << QByteArray("old") << "old" << QByteArray("<remove>")
                                                 << false << QByteArray("mine");
        QTest::newRow("delete: nothing arrives") << true << QByteArray("old") << "old" << QByteArray("<none>")
                                                 << false << QByteArray("<missing>");
        QTest::newRow("delete: a version arrives") << true << QByteArray("old") << "old" << QByteArray("new")
                                                   << true << QByteArray("new");
        QTest::newRow("delete: never looked at") << true << QByteArray("old") << "never" << QByteArray("new")
                                                 << false << QByteArray("<missing>");
        // clang-format on
    }
    void compareRightBeforeReplacing()
    {
        QFETCH(bool, remove);
        QFETCH(QByteArray, before);
        QFETCH(QString, seen);
        QFETCH(QByteArray, elsewhere);
        QFETCH(bool, refused);
        TScratchDir dir;
        if (before != "<missing>")
            TScratchDir::Write("20030405.txt", before);
        TExpectedPlan expected;
        if (seen == "no file")
            expected = QByteArray();
        else if (seen != "never")
            expected = PlanLinesHash({seen.toUtf8()});
        int runs = 0;
        SetBeforeReplaceHook([&] {
            ++runs;
            // The new text is complete beside the plan by now.
            QCOMPARE(dir.Entries().size(), remove || before == "<missing>" ? 1 : 2);
            if (elsewhere == "<remove>")
                QFile::remove("20030405.txt");
            else if (elsewhere != "<none>")
                TScratchDir::Write("20030405.txt", elsewhere);
        });
        if (remove) {
            QCOMPARE(RemovePlanFile("20030405.txt", expected),
                     refused ? TRemoveResult::ChangedElsewhere : TRemoveResult::Removed);
        } else {
            QCOMPARE(StorePlanLines("20030405.txt", {"mine"}, expected),
                     refused ? TStoreResult::ChangedElsewhere : TStoreResult::Stored);
        }
        SetBeforeReplaceHook(nullptr);
        QCOMPARE(runs, 1);
        QTEST(TScratchDir::Read("20030405.txt"), "after");
        // Nothing is left beside the plan.
        QCOMPARE(dir.Entries(),
                 TScratchDir::Read("20030405.txt") == "<missing>" ? QStringList{} : QStringList{"20030405.txt"});
        // The window's own check gives the same answer.
        if (refused)
            QCOMPARE(CheckPlan("20030405.txt", expected), TPlanCheck::Changed);
    }

    // Which names are another version of which day, as Syncthing, Nextcloud and Dropbox name them.
    void conflictCopyNames_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("plan");
        QTest::addColumn<bool>("copy");
        const QString plan = "20261212.txt";
        // clang-format off
        QTest::newRow("Syncthing") << "20261212.sync-conflict-20261212-152312-ZADSZNJ.txt" << plan << true;
        QTest::newRow("Nextcloud") << "20261212 (conflicted copy 2026-12-12 152312).txt" << plan << true;
        QTest::newRow("Dropbox") << "20261212 (name's conflicted copy 2026-12-12).txt" << plan << true;
        QTest::newRow("Dropbox, a full name") << "20261212 (Taro Yamada's conflicted copy 2026-12-13).txt" << plan
                                              << true;
        QTest::newRow("the plan itself") << plan << plan << false;
        QTest::newRow("another day's copy") << "20261213.sync-conflict-20261212-152312-ZADSZNJ.txt" << plan << false;
        QTest::newRow("a longer day's copy")
            << "20261212.sync-conflict-20261212-152312-ZADSZNJ.txt" << "2026121.txt" << false;
        QTest::newRow("Syncthing's temporary file") << ".syncthing.20261212.txt.tmp" << plan << false;
        QTest::newRow("Syncthing's temporary file on Windows") << "~syncthing~20261212.txt.tmp" << plan << false;
        QTest::newRow("device id in lower case") << "20261212.sync-conflict-20261212-152312-zadsznj.txt" << plan
                                                 << false;
        QTest::newRow("device id too short") << "20261212.sync-conflict-20261212-152312-ZADSZN.txt" << plan << false;
        QTest::newRow("device id outside base32") << "20261212.sync-conflict-20261212-152312-ZADSZN1.txt" << plan
                                                  << false;
        QTest::newRow("time missing") << "20261212.sync-conflict-20261212-ZADSZNJ.txt" << plan << false;
        QTest::newRow("extension missing") << "20261212.sync-conflict-20261212-152312-ZADSZNJ" << plan << false;
        QTest::newRow("extension after the plan's") << "20261212.txt.sync-conflict-20261212-152312-ZADSZNJ" << plan
                                                    << false;
        QTest::newRow("Nextcloud without a time") << "20261212 (conflicted copy 2026-12-12).txt" << plan << false;
        QTest::newRow("Dropbox without a name") << "20261212 ('s conflicted copy 2026-12-12).txt" << plan << false;
        QTest::newRow("Dropbox with a time") << "20261212 (name's conflicted copy 2026-12-12 152312).txt" << plan
                                             << false;
        QTest::newRow("something after it") << "20261212 (conflicted copy 2026-12-12 152312).txt.bak" << plan
                                            << false;
        QTest::newRow("full-width digits") << "20261212 (conflicted copy ２０２６-12-12 152312).txt" << plan << false;
        // clang-format on
    }
    void conflictCopyNames()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, plan);
        QTEST(IsConflictCopy(fileName, plan), "copy");
    }

    // The copies of one day are named, sorted, and left exactly as they are.
    void conflictCopiesOfADay()
    {
        TScratchDir dir;
        const QStringList copies{
            "20261212 (conflicted copy 2026-12-12 152312).txt", "20261212 (name's conflicted copy 2026-12-12).txt",
            "20261212.sync-conflict-20261212-152312-ZADSZNJ.txt", "20261212.sync-conflict-20261213-080000-ABCDEF2.txt"};
        const QStringList others{"20261212.txt", "20261213.sync-conflict-20261212-152312-ZADSZNJ.txt",
                                 ".syncthing.20261212.txt.tmp", "~syncthing~20261212.txt.tmp"};
        for (const QString &name : copies + others)
            TScratchDir::Write(name, name.toUtf8());
        QVERIFY(QDir().mkdir("20261212.sync-conflict-20261214-080000-ABCDEF2.txt")); // a folder is no copy
        QVERIFY(QDir().mkdir(".stversions"));
        QCOMPARE(ConflictCopies("20261212.txt"), copies);
        QCOMPARE(ConflictCopies("20261211.txt"), QStringList{});
        QCOMPARE(ConflictCopies("../20261212.txt"), QStringList{});
        for (const QString &name : copies + others)
            QCOMPARE(TScratchDir::Read(name), name.toUtf8());
    }

    // A directory the user cannot write: nothing can be stored or removed, and nothing changes. Root would
    // ignore the directory's permissions, so the child gives up root first.
    void unwritableDirectory()
    {
        TScratchDir dir;
        QVERIFY(QFile::setPermissions(dir.Path(), QFileDevice::Permissions(0x7755))); // the child may enter
        QVERIFY(QDir().mkdir("locked"));
        TScratchDir::Write("locked/20030405.txt", "old");
        QVERIFY(QFile::setPermissions("locked/20030405.txt", QFileDevice::Permissions(0x6666)));
        QVERIFY(QFile::setPermissions("locked", QFileDevice::Permissions(0x5555)));
        const int code = InChild("unwritable directory as nobody", [] {
            if (!BecomeNobody())
                return 10;
            if (!QDir::setCurrent("locked"))
                return 11;
            if (StorePlanLines("20030405.txt", {"new"}) != TStoreResult::CannotOpen)
                return 12;
            if (StorePlanLines("20030406.txt", {"new"}) != TStoreResult::CannotOpen)
                return 13;
            if (RemovePlanFile("20030405.txt"))
                return 14;
            return 0;
        });
        QVERIFY(QFile::setPermissions("locked", QFileDevice::Permissions(0x7777)));
        QCOMPARE(code, 0);
        QCOMPARE(TScratchDir::Read("locked/20030405.txt"), QByteArray("old"));
        QCOMPARE(QDir("locked").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"20030405.txt"});
    }
};

int main(int argc, char **argv)
{
    // saveSeenBySystemCalls runs this program again, under strace, to save one plan in the given folder.
    if (argc == 3 && std::strcmp(argv[1], "--store-in") == 0)
        return QDir::setCurrent(QString::fromLocal8Bit(argv[2]))
                && StorePlanLines("20030405.txt", {"traced"}) == TStoreResult::Stored
            ? 0
            : 1;
    QCoreApplication app(argc, argv);
    TestPlanFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_planfiles.moc"
