// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The exports run from the command line, in the plans folder (the current directory), once the words are
// taken (see window/CommandLine.h). They need no display, show no window and never meet a running planner:
// they only read plans, and the user's settings for the folder's calendar name.

#include "Ics.h"

#include <QDate>
#include <QString>

namespace planexport {

// Each returns the program's exit status: 0 when the file holds the export, 1 when it could not be made (a
// message on stderr names why: the file, the plans folder that could not be listed, or the plans that could
// not be read; nothing is written then). argc and argv are the program's, for the application object.
int RunExportIcs(int argc, char **argv, const QString &file, TDayRange range);
int RunExportPdf(int argc, char **argv, QDate month, const QString &file);

} // namespace planexport
