// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// The start at login: the autostart entry of each plans folder (its Exec and Path as a desktop parses them
// again, the Windows Run key's command line), and the options it starts the planner with.
#include "Autostart.h"
#include "CommandLine.h"
#include "ScratchDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using settings::TAutostart;

namespace {

[[maybe_unused]] QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The desktop entry's value of the key, as written.
[[maybe_unused]] QString Value(const QString &entry, const QString &key)
{
    for (const QString &line : entry.split(u'\n')) {
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    return QStringLiteral("<none>");
}

} // namespace

class TestAutostart : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
#ifdef Q_OS_WIN
    // A key of the tests' own beside the user's Run key.
    QString Place() const
    {
        return QStringLiteral("HKEY_CURRENT_USER\\Software\\day-planner-tests\\Run");
    }
#else
    QString Place() const
    {
        return dir_.filePath(QStringLiteral("autostart"));
    }
#endif

private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
#ifdef Q_OS_WIN
        QSettings(Place(), QSettings::NativeFormat).clear();
#else
        QDir(Place()).removeRecursively();
#endif
    }

    // An argument of Exec, quoted where the desktop entry rules reserve a character, before the file's own
    // escapes (which double every backslash once more).
    void execArguments_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << u"/usr/bin/day-planner"_qs << u"/usr/bin/day-planner"_qs;
        QTest::newRow("an option") << u"--hidden"_qs << u"--hidden"_qs;
        QTest::newRow("Japanese") << u"/home/u/カレンダー"_qs << u"/home/u/カレンダー"_qs;
        QTest::newRow("a space") << u"/home/u/My Plans"_qs << u"\"/home/u/My Plans\""_qs;
        QTest::newRow("a double quote, a dollar, a backtick")
            << u"/p/\"a\" $HOME `x`"_qs << u"\"/p/\\\"a\\\" \\$HOME \\`x\\`\""_qs;
        QTest::newRow("a backslash") << u"/p/a\\b"_qs << u"\"/p/a\\\\b\""_qs;
        QTest::newRow("a single quote") << u"/p/it's"_qs << u"\"/p/it's\""_qs;
        QTest::newRow("a percent, a field code's sign") << u"/p/100%"_qs << u"/p/100%%"_qs;
        QTest::newRow("a percent among reserved ones") << u"/p/%f & co"_qs << u"\"/p/%%f & co\""_qs;
        QTest::newRow("empty") << QString() << u"\"\""_qs;
    }
    void execArguments()
    {
        QFETCH(QString, argument);
        QTEST(TAutostart::ExecArgument(argument), "exec");
    }

    // As the C runtime's command-line parser splits it again: backslashes count only before a quote.
    void windowsArguments_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("command");
        QTest::newRow("plain") << u"C:\\予定"_qs << u"C:\\予定"_qs;
        QTest::newRow("a space") << u"C:\\Program Files\\day-planner.exe"_qs
                                 << u"\"C:\\Program Files\\day-planner.exe\""_qs;
        QTest::newRow("a root, its backslash before the closing quote")
            << u"D:\\ plans\\"_qs << u"\"D:\\ plans\\\\\""_qs;
        QTest::newRow("a quote after backslashes") << u"a\\\\\"b"_qs << u"\"a\\\\\\\\\\\"b\""_qs;
        QTest::newRow("empty") << QString() << u"\"\""_qs;
    }
    void windowsArguments()
    {
        QFETCH(QString, argument);
        QTEST(TAutostart::WindowsArgument(argument), "command");
    }

    // The entry starts the program in the folder, hidden, with the folder also as its working folder; it names
    // the planner's icon. The Run key's command line says the same.
    void theEntryStartsThisFolderHidden()
    {
#ifdef Q_OS_WIN
        const TAutostart entry(u"C:/Users/u/My Plans"_qs, u"C:/Program Files/day-planner/day-planner.exe"_qs, Place());
        QCOMPARE(
            entry.WindowsCommand(),
            u"\"C:\\Program Files\\day-planner\\day-planner.exe\" --folder \"C:\\Users\\u\\My Plans\" --hidden"_qs);
#else
        const TAutostart entry(u"/home/u/My Plans"_qs, u"/usr/bin/day-planner"_qs, Place());
        const QString text = entry.DesktopEntry();
        QVERIFY(text.startsWith(u"[Desktop Entry]\n"_qs));
        QCOMPARE(Value(text, u"Type"_qs), u"Application"_qs);
        QCOMPARE(Value(text, u"Exec"_qs), u"/usr/bin/day-planner --folder \"/home/u/My Plans\" --hidden"_qs);
        QCOMPARE(Value(text, u"Path"_qs), u"/home/u/My Plans"_qs);
        QCOMPARE(Value(text, u"Icon"_qs), u"io.github.dayplanner.DayPlanner"_qs);
        QCOMPARE(Value(text, u"Name"_qs), u"カレンダー"_qs);
        QCOMPARE(entry.WindowsCommand(), u"/usr/bin/day-planner --folder \"/home/u/My Plans\" --hidden"_qs);
        // A backslash in the folder's name: quoted for Exec, and escaped again as every string of the file.
        const QString odd = TAutostart(u"/p/a\\b"_qs, u"/usr/bin/day-planner"_qs, Place()).DesktopEntry();
        QCOMPARE(Value(odd, u"Exec"_qs), u"/usr/bin/day-planner --folder \"/p/a\\\\\\\\b\" --hidden"_qs);
        QCOMPARE(Value(odd, u"Path"_qs), u"/p/a\\\\b"_qs);
#endif
    }

    // On, the entry is written into the autostart folder (made when missing); off, it is removed. Each plans
    // folder has its own: turning one off leaves the other.
    void eachFolderHasItsOwnEntry()
    {
        const QString program = u"/usr/bin/day-planner"_qs;
        TAutostart plans(dir_.filePath(u"予定"_qs), program, Place());
        TAutostart work(dir_.filePath(u"仕事"_qs), program, Place());
        QVERIFY(!plans.Enabled());
        QVERIFY(plans.SetEnabled(true));
        QVERIFY(work.SetEnabled(true));
        QVERIFY(plans.Enabled() && work.Enabled());
        QVERIFY(plans.EntryName() != work.EntryName());
#ifdef Q_OS_WIN
        QCOMPARE(QSettings(Place(), QSettings::NativeFormat).value(plans.EntryName()).toString(),
                 plans.WindowsCommand());
#else
        QCOMPARE(QFileInfo(plans.EntryName()).absolutePath(), Place());
        QVERIFY(QFileInfo(plans.EntryName()).fileName().startsWith(u"io.github.dayplanner.DayPlanner-"_qs));
        QVERIFY(QFileInfo(plans.EntryName()).fileName().endsWith(u".desktop"_qs));
        QCOMPARE(ReadFile(plans.EntryName()), plans.DesktopEntry().toUtf8());
#endif
        // The same folder named another way is the same entry.
        QCOMPARE(TAutostart(dir_.filePath(u"予定/."_qs), program, Place()).EntryName(), plans.EntryName());
        QVERIFY(plans.SetEnabled(false));
        QVERIFY(!plans.Enabled());
        QVERIFY(work.Enabled());
        QVERIFY(plans.SetEnabled(false)); // already off
    }

#ifndef Q_OS_WIN
    // A file where the autostart folder should be: the entry cannot be written, and says so.
    void anEntryThatCannotBeWritten()
    {
        QFile blocker(Place());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto removeBlocker = qScopeGuard([this] { QFile::remove(Place()); });
        TAutostart entry(dir_.filePath(u"予定"_qs), u"/usr/bin/day-planner"_qs, Place());
        QVERIFY(!entry.SetEnabled(true));
        QVERIFY(!entry.Enabled());
    }
#endif

    // The options the entry and the Start menu's shortcut give, and the refusals of a start that cannot take
    // them.
    void startOptions_data()
    {
        // "FOLDER" stands for an existing folder, which holds a file named "a file".
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status"); // 0: started
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("entered"); // empty: the folder it was started in
        QTest::newRow("nothing") << QStringList() << 0 << false << "";
        QTest::newRow("hidden") << QStringList{u"--hidden"_qs} << 0 << true << "";
        QTest::newRow("a folder") << QStringList{u"--folder"_qs, u"FOLDER"_qs} << 0 << false << "FOLDER";
        QTest::newRow("as the entry gives them")
            << QStringList{u"--folder"_qs, u"FOLDER"_qs, u"--hidden"_qs} << 0 << true << "FOLDER";
        QTest::newRow("with an equals sign") << QStringList{u"--folder=FOLDER"_qs} << 0 << false << "FOLDER";
        QTest::newRow("a word it does not know") << QStringList{u"--hidden"_qs, u"--whatever"_qs} << 2 << false << "";
        QTest::newRow("no folder after --folder") << QStringList{u"--folder"_qs} << 2 << false << "";
        QTest::newRow("a folder that is not there")
            << QStringList{u"--folder"_qs, u"FOLDER/missing"_qs} << 1 << false << "";
        QTest::newRow("an empty folder name") << QStringList{u"--folder="_qs} << 1 << false << "";
        QTest::newRow("as the shortcut gives them: a missing folder is made, its parents too")
            << QStringList{u"--folder"_qs, u"FOLDER/ドキュメント/カレンダー"_qs, u"--make-folder"_qs} << 0 << false
            << "FOLDER/ドキュメント/カレンダー";
        QTest::newRow("a folder to make that is there")
            << QStringList{u"--make-folder"_qs, u"--folder=FOLDER"_qs} << 0 << false << "FOLDER";
        QTest::newRow("a folder that cannot be made")
            << QStringList{u"--folder"_qs, u"FOLDER/a file/カレンダー"_qs, u"--make-folder"_qs} << 1 << false << "";
        QTest::newRow("a folder to make named a file")
            << QStringList{u"--folder"_qs, u"FOLDER/a file"_qs, u"--make-folder"_qs} << 1 << false << "";
        QTest::newRow("an empty folder name to make")
            << QStringList{u"--folder="_qs, u"--make-folder"_qs} << 1 << false << "";
        QTest::newRow("nothing to make without a folder") << QStringList{u"--make-folder"_qs} << 2 << false << "";
    }
    void startOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, entered);
        TScratchDir start;
        const QString folder = dir_.filePath(u"予定 フォルダ"_qs);
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + u"/a file"_qs);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        for (QString &argument : arguments)
            argument.replace(u"FOLDER"_qs, folder);
        entered.replace(u"FOLDER"_qs, folder);
        // As the program starts: the words first, then the folder (status 2 and 1 as it exits).
        const TCommandLine command = ParseCommandLine(QStringList{u"day-planner"_qs} + arguments);
        const int exitStatus = command.action == TCommandLine::TAction::Wrong ? 2
            : EnterStartFolder(command.start)                                 ? 0
                                                                              : 1;
        QCOMPARE(exitStatus, status);
        if (exitStatus == 0)
            QTEST(command.start.hidden, "hidden");
        QCOMPARE(QFileInfo(QDir::currentPath()).canonicalFilePath(),
                 QFileInfo(entered.isEmpty() ? start.Path() : entered).canonicalFilePath());
    }
};

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
