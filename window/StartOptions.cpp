// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "StartOptions.h"

#include <QCommandLineParser>
#include <QDir>

#include <cstdio>

namespace {

const QString FolderOption = QStringLiteral("folder");
const QString MakeFolderOption = QStringLiteral("make-folder");
const QString HiddenOption = QStringLiteral("hidden");

void Say(const QString &text)
{
    const QByteArray bytes = (QStringLiteral("day-planner: ") + text + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
}

} // namespace

void AddStartOptions(QCommandLineParser &parser)
{
    parser.addOption(
        {FolderOption, QStringLiteral("DIR の予定を開きます（既定は現在のディレクトリ）。"), QStringLiteral("DIR")});
    parser.addOption({MakeFolderOption, QStringLiteral("--folder のフォルダ DIR が無ければ作ります。")});
    parser.addOption({HiddenOption, QStringLiteral("ウィンドウを出さず、通知領域のアイコンだけで起動します。")});
}

TStartOptions StartOptionsOf(const QCommandLineParser &parser)
{
    TStartOptions options;
    if (parser.isSet(FolderOption))
        options.folder = parser.value(FolderOption);
    options.makeFolder = parser.isSet(MakeFolderOption);
    options.hidden = parser.isSet(HiddenOption);
    return options;
}

bool EnterStartFolder(const TStartOptions &options)
{
    if (!options.folder)
        return true;
    if (options.makeFolder && !options.folder->isEmpty() && !QDir().mkpath(*options.folder)) {
        Say(QStringLiteral("フォルダ %1 を作れません").arg(*options.folder));
        return false;
    }
    if (!options.folder->isEmpty() && QDir::setCurrent(*options.folder))
        return true;
    Say(QStringLiteral("フォルダ %1 を開けません").arg(*options.folder));
    return false;
}

std::optional<TStartOptions> TakeStartOptions(const QStringList &arguments, int &status)
{
    QCommandLineParser parser;
    AddStartOptions(parser);
    // Unknown options are not ours to refuse; a missing folder is.
    if (!parser.parse(arguments) && parser.unknownOptionNames().isEmpty()) {
        Say(parser.errorText());
        status = 2;
        return std::nullopt;
    }
    const TStartOptions options = StartOptionsOf(parser);
    if (!EnterStartFolder(options)) {
        status = 1;
        return std::nullopt;
    }
    return options;
}
