// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// The program's words, taken before anything needs a display (the program itself, run without one, is
// checked by export_command_check.py).

#include "CommandLine.h"

#include <QTest>

using TAction = TCommandLine::TAction;
// Registers the action enum with Qt's meta-type system, so QTest::addColumn<TAction> and QTEST can
// carry it through the data table.
Q_DECLARE_METATYPE(TAction)

using namespace Qt::StringLiterals;

// Each row of wordsAreTaken_data lists only the words after the program name, and wordsAreTaken
// parses them and compares every field the parser fills, or for a Wrong result only the error
// text.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    // error: a word the message about the mistake names (Wrong only).
    void wordsAreTaken_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<TAction>("action");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QDate>("month");
        QTest::addColumn<QString>("error");
        // A default QDate is null, and rows use it for every date the words leave unset, so each
        // row also checks that the parser leaves those dates null.
        const QDate none;
        QTest::newRow("none: the window") << QStringList{} << TAction::Window << "" << none << none << none << "";
        // QApplication takes them from the program's arguments itself.
        QTest::newRow("Qt's options: the window")
            << QStringList{"-geometry", "300x200+0+0", "-platform", "offscreen", "-reverse", "--style=fusion"}
            << TAction::Window << "" << none << none << none << "";
        QTest::newRow("--help") << QStringList{"--help"} << TAction::Help << "" << none << none << none << "";
        QTest::newRow("-h") << QStringList{"-h"} << TAction::Help << "" << none << none << none << "";
        QTest::newRow("--version") << QStringList{"--version"} << TAction::Version << "" << none << none << none << "";
        // Here --help comes first and -v still yields Version, so it is not the position of a word
        // that decides which of the two wins.
        QTest::newRow("the version before the help")
            << QStringList{"--help", "-v"} << TAction::Version << "" << none << none << none << "";
        // The export's words do not stop --help from deciding the action, and the file then stays
        // empty because the result is not compared as an export.
        QTest::newRow("the help wins over an export")
            << QStringList{"--export-ics", "a.ics", "--help"} << TAction::Help << "" << none << none << none << "";
        // With no --from or --to, both ends of the range stay null, and the file name keeps its
        // non-ASCII characters exactly as given.
        QTest::newRow("every day") << QStringList{"--export-ics", "予定.ics"} << TAction::ExportIcs << "予定.ics"
                                   << none << none << none << "";
        // Both spellings are taken, the value as the next word and the value after =, for the
        // export's file and for the dates alike.
        QTest::newRow("a range, = spelling")
            << QStringList{"--export-ics=a.ics", "--from", "2003-04-04", "--to=2003-12-31"} << TAction::ExportIcs
            << "a.ics" << QDate(2003, 4, 4) << QDate(2003, 12, 31) << none << "";
        // A --to before the export is still taken, while the missing --from stays null, so a range
        // may be open at one end.
        QTest::newRow("the options in any order")
            << QStringList{"--to", "2003-12-31", "--export-ics", "a.ics"} << TAction::ExportIcs << "a.ics" << none
            << QDate(2003, 12, 31) << none << "";
        // --export-pdf takes two words, the month and then the file; the month comes back as the
        // first day of that month, so 2009-05 gives 1 May 2009.
        QTest::newRow("a month") << QStringList{"--export-pdf", "2009-05", "may.pdf"} << TAction::ExportPdf << "may.pdf"
                                 << none << none << QDate(2009, 5, 1) << "";
        // The window's start takes them (tst_autostart).
        QTest::newRow("the window in a folder made when missing")
            << QStringList{"--folder", "予定", "--make-folder", "--hidden"} << TAction::Window << "" << none << none
            << none << "";
        // After --, a word starting with a dash is taken as the file rather than as an option.
        QTest::newRow("a file named like an option, after --")
            << QStringList{"--export-pdf", "2009-05", "--", "-may.pdf"} << TAction::ExportPdf << "-may.pdf" << none
            << none << QDate(2009, 5, 1) << "";

        // Builds a Wrong row with the file and dates left empty; named is a piece the error must
        // contain, converted from UTF-8 because several pieces hold Japanese text.
        auto wrong = [&](const char *name, const QStringList &words, const char *named) {
            QTest::newRow(name) << words << TAction::Wrong << "" << none << none << none << QString::fromUtf8(named);
        };
        wrong("an unknown option", {"--since", "2003-01-01"}, "です: --since");
        // With the =value form only the option's name, the part before =, is expected in the
        // message.
        wrong("an unknown option with its value", {"--since=2003-01-01"}, "です: --since");
        wrong("an unknown letter", {"-x"}, "です: -x");
        // Single-letter options are not combined: -hv is one unknown word, not -h followed by -v.
        wrong("letters run together", {"-hv"}, "です: -hv");
        // An unknown option makes the words Wrong even beside --help, unlike the export words,
        // which --help overrides.
        wrong("an unknown option beside --help", {"--help", "--bogus"}, "--bogus");
        wrong("a word alone", {"plans"}, "plans");
        wrong("no file", {"--export-ics"}, "--export-ics");
        // The expected piece here comes from the message's own wording, not from any of the words
        // given.
        wrong("an empty file", {"--export-ics", ""}, "ファイル");
        // Dates must be real days written as YYYY-MM-DD, and the bad word itself is what the
        // message names.
        wrong("a day that does not exist", {"--export-ics", "a.ics", "--from", "2003-02-30"}, "2003-02-30");
        wrong("another spelling of a day", {"--export-ics", "a.ics", "--to", "2003/04/04"}, "2003/04/04");
        wrong("from after to", {"--export-ics", "a.ics", "--from", "2003-05-01", "--to", "2003-04-01"}, "--from");
        // --from without an export is refused, and the message blames --from.
        wrong("a range without the export", {"--from", "2003-05-01"}, "--from");
        // --make-folder without --folder is refused in the same way.
        wrong("a folder to make but none named", {"--make-folder"}, "--make-folder");
        // Only one export is allowed at a time, and the second one named is the one blamed.
        wrong("both exports", {"--export-ics", "a.ics", "--export-pdf", "2009-05", "b.pdf"}, "--export-pdf");
        wrong("a month that does not exist", {"--export-pdf", "2009-13", "a.pdf"}, "2009-13");
        // The month needs two digits, so 2009-5 fails where 2009-05 passes.
        wrong("a month without its zero", {"--export-pdf", "2009-5", "a.pdf"}, "2009-5");
        wrong("a month without a file", {"--export-pdf", "2009-05"}, "--export-pdf");
        // --export-pdf needs exactly one file after the month: none and two are both refused, and
        // the option is named.
        wrong("a month with two files", {"--export-pdf", "2009-05", "a.pdf", "b.pdf"}, "--export-pdf");
        wrong("a file beside the iCalendar export", {"--export-ics", "a.ics", "b.ics"}, "b.ics");
    }
    // Prepends a program name as argument zero, because ParseCommandLine is given the whole
    // argument list, then checks the action before anything else.
    void wordsAreTaken()
    {
        QFETCH(QStringList, words);
        const TCommandLine command = ParseCommandLine(QStringList{"day-planner"} + words);
        QTEST(command.action, "action");
        QFETCH(QString, error);
        // A Wrong result is checked only by containment of the expected piece, with the full
        // message printed on failure; its other fields are not compared.
        if (command.action == TAction::Wrong) {
            QVERIFY2(command.error.contains(error), qPrintable(command.error));
            return;
        }
        // Any other action must come with an empty error, and then every parsed field is compared,
        // the null dates included.
        QVERIFY2(command.error.isEmpty(), qPrintable(command.error));
        QTEST(command.file, "file");
        QTEST(command.range.from, "from");
        QTEST(command.range.to, "to");
        QTEST(command.month, "month");
    }

    // The help names every option the parser takes, and the usage every form of the command.
    void theHelpNamesEveryOption()
    {
        const QString help = HelpText();
        // Each entry is matched as written, so an option, its short form and its value placeholder
        // must appear together in the help in exactly this spelling.
        for (const char *option :
             {"-h, --help", "-v, --version", "--export-ics FILE", "--from YYYY-MM-DD", "--to YYYY-MM-DD",
              "--export-pdf YYYY-MM", "--folder DIR", "--make-folder", "--hidden"})
            QVERIFY2(help.contains(QString::fromUtf8(option)), option);
        // The help must begin with the whole usage text.
        QVERIFY(help.startsWith(UsageText()));
        // The usage holds the program name exactly three times, so adding or removing a form of
        // the command changes this count.
        QCOMPARE(UsageText().count(u"day-planner"_s), 3);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
