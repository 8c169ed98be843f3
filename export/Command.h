// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The exports run from the command line, in the plans folder (the current directory):
//   day-planner --export-ics FILE [--from YYYY-MM-DD] [--to YYYY-MM-DD]
//   day-planner --export-pdf YYYY-MM FILE
// They need no display, show no window and never meet a running planner: they only read plans.

namespace planexport {

// Whether the arguments ask for an export rather than the window. Looks at the words alone, before anything
// of the window's start-up has run, so that the window's start costs nothing more.
bool IsExportCommand(int argc, char **argv);

// Runs the export the arguments ask for and returns the program's exit status: 0 when the file holds the
// export, 1 when it could not be made (a message on stderr names why, and any plan that could not be read),
// 2 for arguments it cannot take.
int RunExportCommand(int argc, char **argv);

} // namespace planexport
