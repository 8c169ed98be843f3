// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The program's words, by QCommandLineParser's conventions (--name value or --name=value, -h, --help,
// --version, -- before a word that starts with -):
//   day-planner [options]                                   the window on the current directory's plans
//                                                           (Qt's own, such as -geometry, go to the window)
//   day-planner --export-ics FILE [--from YYYY-MM-DD] [--to YYYY-MM-DD]
//   day-planner --export-pdf YYYY-MM FILE
// They are taken before anything needs a display: the help, the version, the exports and words that are
// wrong (status 2, with the usage on stderr) never start the window's platform. QtCore only.
//
// An option is one row of the table in CommandLine.cpp (its names, its value's name, its help, and what it
// sets here) and, where it carries something to the window, one member below; the help text follows the
// table.

#include "Ics.h"
#include "StartOptions.h"

#include <QDate>
#include <QString>
#include <QStringList>

struct TCommandLine {
    enum class TAction { Window, Help, Version, ExportIcs, ExportPdf, Wrong };
    TAction action = TAction::Window;
    QString file;                // the export's file
    planexport::TDayRange range; // --from, --to
    QDate month;                 // --export-pdf's month, its first day
    QString error;               // Wrong: what is wrong with the words
    TStartOptions start;         // Window: --folder, --make-folder, --hidden
};

// The words as the program was given them, its own name first (Windows' wide command line, where the
// narrow argv would lose what the system's code page cannot hold).
QStringList ProgramArguments(int argc, char **argv);

TCommandLine ParseCommandLine(const QStringList &arguments);

// --help's text, and the few lines that come with a mistake.
QString HelpText();
QString UsageText();

// Carries out what is not the window (Help, Version, the exports, Wrong) and returns the exit status.
int RunCommandLine(const TCommandLine &command, int argc, char **argv);
