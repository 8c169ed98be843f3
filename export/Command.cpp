// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Command.h"

#include "Ics.h"
#include "MonthPage.h"

#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <optional>

namespace planexport {

namespace {

constexpr int Failed = 1;
constexpr int Usage = 2;

const char UsageText[] = "使い方: day-planner --export-ics FILE [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
                         "        day-planner --export-pdf YYYY-MM FILE\n";

void Say(const QString &text)
{
    const QByteArray bytes = (QStringLiteral("day-planner: ") + text + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
}

int UsageError(const QString &text)
{
    Say(text);
    std::fputs(UsageText, stderr);
    return Usage;
}

// Only the one spelling: 2003-04-04, a day that exists.
std::optional<QDate> DayArgument(const QString &text)
{
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid() || day.toString(QStringLiteral("yyyy-MM-dd")) != text)
        return std::nullopt;
    return day;
}

int ExportIcsCommand(const QStringList &arguments)
{
    QString file;
    TDayRange range;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments[i];
        if (i + 1 >= arguments.size())
            return UsageError(QStringLiteral("%1 の後に値がありません").arg(word));
        const QString &value = arguments[++i];
        if (word == u"--export-ics") {
            file = value;
        } else if (word == u"--from" || word == u"--to") {
            const std::optional<QDate> day = DayArgument(value);
            if (!day)
                return UsageError(QStringLiteral("%1 の日付が間違っています: %2 (YYYY-MM-DD)").arg(word, value));
            (word == u"--from" ? range.from : range.to) = *day;
        } else {
            return UsageError(QStringLiteral("分からない引数です: %1").arg(word));
        }
    }
    if (file.isEmpty())
        return UsageError(QStringLiteral("書き出すファイルの名前が空です"));
    if (range.from.isValid() && range.to.isValid() && range.from > range.to)
        return UsageError(QStringLiteral("--from の日付が --to の日付より後です"));
    const TExportResult result = ExportIcs(QDir::currentPath(), file, range);
    if (const QString failure = FailureText(result, file); !failure.isEmpty()) {
        Say(failure);
        return Failed;
    }
    return 0;
}

int ExportPdfCommand(const QStringList &arguments)
{
    if (arguments.size() != 3 || arguments[0] != u"--export-pdf")
        return UsageError(QStringLiteral("--export-pdf には月とファイルの名前を一つずつ指定します"));
    const QDate first = QDate::fromString(arguments[1], QStringLiteral("yyyy-MM"));
    if (!first.isValid() || first.toString(QStringLiteral("yyyy-MM")) != arguments[1])
        return UsageError(QStringLiteral("月が間違っています: %1 (YYYY-MM)").arg(arguments[1]));
    if (arguments[2].isEmpty())
        return UsageError(QStringLiteral("書き出すファイルの名前が空です"));
    const TExportResult result = ExportMonthPdf(QDir::currentPath(), first, arguments[2]);
    if (const QString failure = FailureText(result, arguments[2]); !failure.isEmpty()) {
        Say(failure);
        return Failed;
    }
    return 0;
}

bool HasWord(int argc, char **argv, const char *word)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], word) == 0)
            return true;
    }
    return false;
}

} // namespace

bool IsExportCommand(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--export-", 9) == 0)
            return true;
    }
    return false;
}

int RunExportCommand(int argc, char **argv)
{
    if (HasWord(argc, argv, "--export-pdf")) {
#ifndef Q_OS_WIN
        // The page is drawn by Qt itself: the offscreen platform needs no display and has the system's fonts.
        // (Windows' own platform needs no display either, and is the one a static build links.)
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
        QGuiApplication application(argc, argv);
        return ExportPdfCommand(QCoreApplication::arguments().mid(1));
    }
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.contains(QStringLiteral("--export-ics")))
        return ExportIcsCommand(arguments);
    return UsageError(QStringLiteral("分からない引数です: %1").arg(arguments.join(u' ')));
}

} // namespace planexport
