// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "StartOptions.h"

#include <QDir>

#include <cstdio>

namespace {

// Writes one line to stderr, prefixed with the program's name and encoded in the local 8-bit
// encoding so that the terminal shows the Japanese messages.
void Say(const QString &text)
{
    const QByteArray bytes = (QStringLiteral("day-planner: ") + text + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
}

} // namespace

bool EnterStartFolder(const TStartOptions &options)
{
    if (!options.folder)
        return true;
    // An empty folder name skips mkpath and falls through to the failure message below.
    if (options.makeFolder && !options.folder->isEmpty() && !QDir().mkpath(*options.folder)) {
        Say(QStringLiteral("フォルダ %1 を作れません").arg(*options.folder));
        return false;
    }
    // An empty name is refused here, so --folder "" ends with the message instead of staying in
    // the current directory.
    if (!options.folder->isEmpty() && QDir::setCurrent(*options.folder))
        return true;
    Say(QStringLiteral("フォルダ %1 を開けません").arg(*options.folder));
    return false;
}
