// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "CommandLine.h"

#include "Command.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <cstdio>
#include <optional>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX // std::max below
#endif
#include <windows.h>

#include <shellapi.h>
#endif

namespace {

// The exit status for words that are wrong; the help text lists it as 2, beside 0 and 1 from the
// exports.
constexpr int Usage = 2;

using TAction = TCommandLine::TAction;

// One option: its names (one letter for -x, more for --name), the name of its value (none for a switch), its
// line in the help, and what it sets; take returns what is wrong with the value, or nothing.
struct TOption {
    QStringList names;
    QString value;
    QString help;
    // Null for the help and the version, which ParseCommandLine skips when it calls each option's
    // take; for a switch the value passed is empty.
    QString (*take)(TCommandLine &command, const QString &value);
};

// Only the one spelling: 2003-04-04, a day that exists.
QString TakeDay(const QString &option, const QString &text, QDate &day)
{
    // A bad day leaves day invalid, and the error names the option as the user would type it, such
    // as --from.
    day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // Reading the date back in the same form takes only text that is exactly that day's spelling:
    // 2003-02-30 gives an invalid date and is refused.
    if (!day.isValid() || day.toString(QStringLiteral("yyyy-MM-dd")) != text)
        return QStringLiteral("%1 の日付が間違っています: %2 (YYYY-MM-DD)").arg(option, text);
    return {};
}

// The help and the version are looked at apart (they win over every other word), and so take nothing here.
const TOption Options[] = {
    {{QStringLiteral("h"), QStringLiteral("help")}, {}, QStringLiteral("この使い方を表示して終了します"), nullptr},
    {{QStringLiteral("v"), QStringLiteral("version")}, {}, QStringLiteral("版を表示して終了します"), nullptr},
    {{QStringLiteral("export-ics")},
     QStringLiteral("FILE"),
     QStringLiteral("予定を iCalendar のファイル FILE に書き出して終了します"),
     [](TCommandLine &command, const QString &value) {
         // Only the action and the file are set here; --from and --to fill the range on their own
         // rows, and Inconsistency checks the pairing afterwards.
         command.action = TAction::ExportIcs;
         command.file = value;
         return QString();
     }},
    {{QStringLiteral("from")},
     QStringLiteral("YYYY-MM-DD"),
     QStringLiteral("--export-ics で書き出す最初の日"),
     [](TCommandLine &command, const QString &value) {
         // Writes straight into the range's from; an invalid or absent --from stays an invalid
         // QDate, which Inconsistency treats as no bound.
         return TakeDay(QStringLiteral("--from"), value, command.range.from);
     }},
    {{QStringLiteral("to")},
     QStringLiteral("YYYY-MM-DD"),
     QStringLiteral("--export-ics で書き出す最後の日"),
     [](TCommandLine &command, const QString &value) {
         return TakeDay(QStringLiteral("--to"), value, command.range.to);
     }},
    {{QStringLiteral("export-pdf")},
     QStringLiteral("YYYY-MM"),
     QStringLiteral("その月を A4 横一枚の PDF のファイル FILE に書き出して終了します"),
     [](TCommandLine &command, const QString &value) {
         command.action = TAction::ExportPdf;
         // With no day in the form, the date read is the month's first day, as TCommandLine's
         // month expects; the file comes later, from the positional argument.
         command.month = QDate::fromString(value, QStringLiteral("yyyy-MM"));
         // The same round trip as TakeDay: 2003-13 parses to an invalid date and is refused.
         if (!command.month.isValid() || command.month.toString(QStringLiteral("yyyy-MM")) != value)
             return QStringLiteral("月が間違っています: %1 (YYYY-MM)").arg(value);
         return QString();
     }},
    // The window's start (StartOptions.h).
    {{QStringLiteral("folder")},
     QStringLiteral("DIR"),
     QStringLiteral("カレントディレクトリの代わりにフォルダ DIR の予定をウィンドウに表示します"),
     [](TCommandLine &command, const QString &value) {
         // The switches below only fill the start options; whether they fit together is left to
         // Inconsistency.
         command.start.folder = value;
         return QString();
     }},
    {{QStringLiteral("make-folder")},
     {},
     QStringLiteral("--folder のフォルダ DIR が無ければ作ります"),
     [](TCommandLine &command, const QString &) {
         command.start.makeFolder = true;
         return QString();
     }},
    {{QStringLiteral("hidden")},
     {},
     QStringLiteral("ウィンドウを表示せず、通知領域のアイコンだけで起動します (ログイン時の起動)"),
     [](TCommandLine &command, const QString &) {
         command.start.hidden = true;
         return QString();
     }},
};

// Qt's own options (QGuiApplication's, QApplication's and X11's), which QApplication takes from the program's
// arguments itself: known here so that they start the window as they always have, in X11's spelling with one
// hyphen (-geometry 640x480+0+0) or with two.
struct TQtOption {
    const char *name;
    // Whether the option takes a value, so that its value is not read as a positional argument.
    bool value;
};
// Registered with the parser only so that it does not call them unknown; their values are never
// read here.
constexpr TQtOption QtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"geometry", true},
    {"title", true},           {"icon", true},
    {"display", true},         {"name", true},
    {"session", true},         {"style", true},
    {"stylesheet", true},      {"qmljsdebugger", true},
    {"reverse", false},        {"widgetcount", false},
    {"nograb", false},         {"dograb", false},
    {"sync", false},
};

QString Spelled(const QString &name)
{
    // One letter gets one hyphen, more get two: "h" gives -h and "export-ics" gives --export-ics.
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// Only action and error are set; every other member keeps its default.
TCommandLine Wrong(const QString &error)
{
    TCommandLine command;
    command.action = TAction::Wrong;
    command.error = error;
    return command;
}

// QCommandLineParser's own messages are English and name no option the way it was typed.
QString ParseError(const QCommandLineParser &parser, const QStringList &arguments)
{
    if (!parser.unknownOptionNames().isEmpty()) {
        // Only the first unknown option is reported, though the parser may list several.
        const QString name = parser.unknownOptionNames().constFirst();
        const QRegularExpression typed(QStringLiteral("^--?%1(=.*)?$").arg(QRegularExpression::escape(name)));
        // The search starts at index 1, past the program's own name, and matches -name or --name
        // with or without =value, so that --colour=red is reported as --colour, as typed.
        const qsizetype at = arguments.indexOf(typed, 1);
        return QStringLiteral("分からないオプションです: %1")
            .arg(at > 0 ? arguments[at].section(u'=', 0, 0) : Spelled(name));
    }
    // Matches the parser's own English wording to reuse the option as it names it; any other error
    // falls through to the parser's text unchanged.
    const QRegularExpressionMatch missing =
        QRegularExpression(QStringLiteral("^Missing value after '(.*)'")).match(parser.errorText());
    if (missing.hasMatch())
        return QStringLiteral("%1 の後に値がありません").arg(missing.captured(1));
    return parser.errorText();
}

// What the words ask for beyond each option alone.
std::optional<QString> Inconsistency(const QCommandLineParser &parser, const TCommandLine &command)
{
    // The checks run in this order and the first that fails is the one reported.
    const QStringList positional = parser.positionalArguments();
    const bool ics = parser.isSet(QStringLiteral("export-ics"));
    const bool pdf = parser.isSet(QStringLiteral("export-pdf"));
    if (ics && pdf)
        return QStringLiteral("--export-ics と --export-pdf は一緒に使えません");
    if (!ics && (parser.isSet(QStringLiteral("from")) || parser.isSet(QStringLiteral("to"))))
        return QStringLiteral("--from と --to は --export-ics とともに使います");
    if (command.start.makeFolder && !command.start.folder)
        return QStringLiteral("--make-folder は --folder とともに使います");
    // --export-pdf needs exactly one positional word, the file; ParseCommandLine sets file only in
    // that case.
    if (pdf && positional.size() != 1)
        return QStringLiteral("--export-pdf には月とファイルの名前を一つずつ指定します");
    if (!pdf && !positional.isEmpty())
        return QStringLiteral("分からない引数です: %1").arg(positional.constFirst());
    // An empty value such as --export-ics= still passes the parser, so it is caught here.
    if ((ics || pdf) && command.file.isEmpty())
        return QStringLiteral("書き出すファイルの名前が空です");
    // Only when both bounds are given; either one alone is an open range.
    if (command.range.from.isValid() && command.range.to.isValid() && command.range.from > command.range.to)
        return QStringLiteral("--from の日付が --to の日付より後です");
    return std::nullopt;
}

void Print(std::FILE *stream, const QString &text)
{
    // Converted to the local 8-bit encoding and written as raw bytes; no newline is added, so each
    // text carries its own.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

} // namespace

QStringList ProgramArguments(int argc, char **argv)
{
    QStringList arguments;
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    int count = 0;
    // argc and argv are ignored here; when CommandLineToArgvW fails the list stays empty. Its
    // array is freed with LocalFree after the words are copied.
    if (wchar_t **words = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            arguments.append(QString::fromWCharArray(words[i]));
        ::LocalFree(words);
    }
#else
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
#endif
    return arguments;
}

TCommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // -geometry is Qt's option, not -g -e -o ...; -h and -v are ours all the same.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const TOption &option : Options)
        parser.addOption(QCommandLineOption(option.names, option.help, option.value));
    for (const TQtOption &option : QtOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(option.name), {},
                                            option.value ? QStringLiteral("value") : QString()));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("--export-pdf のファイル"));
    // Every word is looked at, so that a mistake in one never starts the window: QCommandLineParser's own
    // order, the version before the help, both after the words' form.
    if (!parser.parse(arguments))
        return Wrong(ParseError(parser, arguments));
    TCommandLine command;
    if (parser.isSet(QStringLiteral("version")) || parser.isSet(QStringLiteral("help"))) {
        // Version wins when both are given.
        command.action = parser.isSet(QStringLiteral("version")) ? TAction::Version : TAction::Help;
        return command;
    }
    // Options are taken in table order and the first error ends parsing; the last name of each
    // option is enough to look it up.
    for (const TOption &option : Options) {
        if (!option.take || !parser.isSet(option.names.constLast()))
            continue;
        if (const QString error =
                option.take(command, option.value.isEmpty() ? QString() : parser.value(option.names.constLast()));
            !error.isEmpty())
            return Wrong(error);
    }
    // Fewer or more positional words leave file empty, and Inconsistency then reports the count.
    if (command.action == TAction::ExportPdf && parser.positionalArguments().size() == 1)
        command.file = parser.positionalArguments().constFirst();
    if (const std::optional<QString> error = Inconsistency(parser, command))
        return Wrong(*error);
    return command;
}

QString UsageText()
{
    return QStringLiteral("使い方: day-planner [オプション]\n"
                          "        day-planner --export-ics FILE [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
                          "        day-planner --export-pdf YYYY-MM FILE\n");
}

QString HelpText()
{
    QString text = UsageText()
        + QStringLiteral(
                       "\nオプションがなければ、カレントディレクトリの予定をウィンドウに表示します。\n\nオプション:\n");
    // One left-hand cell per row of Options, in the same order, so left[i] and Options[i] belong
    // together.
    QStringList left;
    for (const TOption &option : Options) {
        QStringList names;
        for (const QString &name : option.names)
            names.append(Spelled(name));
        left.append(names.join(QStringLiteral(", ")) + (option.value.isEmpty() ? QString() : u' ' + option.value));
    }
    qsizetype width = 0;
    // The widest cell sets the column: "--export-pdf YYYY-MM" is 20 characters, so each cell is
    // padded to 22 before its help.
    for (const QString &words : std::as_const(left))
        width = std::max(width, words.size());
    for (qsizetype i = 0; i < left.size(); ++i)
        text += QStringLiteral("  ") + left[i].leftJustified(width + 2) + Options[i].help + u'\n';
    return text
        + QStringLiteral("\n終了コード:\n"
                         "  0  書き出せた\n"
                         "  1  書き出せなかった (理由を標準エラー出力に表示し、何も書き込みません)\n"
                         "  2  引数の誤り\n");
}

int RunCommandLine(const TCommandLine &command, int argc, char **argv)
{
    // Help and Version print to stdout and return 0; the exports return their own status.
    switch (command.action) {
    case TAction::Help:
        Print(stdout, HelpText());
        return 0;
    case TAction::Version:
        Print(stdout, QStringLiteral("day-planner %1\n").arg(QStringLiteral(PLANNER_VERSION)));
        return 0;
    case TAction::ExportIcs:
        return planexport::RunExportIcs(argc, argv, command.file, command.range);
    case TAction::ExportPdf:
        return planexport::RunExportPdf(argc, argv, command.month, command.file);
    case TAction::Wrong:
    case TAction::Window:
        break;
    }
    // Reached for Wrong: the error, the usage and a pointer to --help go to stderr, and the status
    // is Usage.
    Print(stderr,
          QStringLiteral("day-planner: %1\n").arg(command.error) + UsageText()
              + QStringLiteral("詳しくは day-planner --help を見てください。\n"));
    return Usage;
}
