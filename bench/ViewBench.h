// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// What the benches that time View share: a planner window whose date inputs name a plan file, a View
// timed on it with its messages captured, and one way to stop with a reason.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class TForm1;

// Prints "<program>: <what>" and ends the program with status 1.
[[noreturn]] void Fail(const QString &what);

// The program's arguments after its name; fails with the usage line unless there are exactly count.
QStringList BenchArguments(qsizetype count, const char *usage);

// Sets up the application and enters the plan's folder; returns the plan's name (20030404.txt), or fails
// when there is no such file.
QByteArray EnterPlanFolder(const QString &planPath);

// Shows the window with the inputs naming the plan, laid out and painted.
void ShowNaming(TForm1 &form, const QByteArray &name);

// Seconds from the start of action until the event loop has nothing more to do.
double SecondsUntilAnswered(const std::function<void()> &action);

// The texts of the messages shown while action runs, captured instead of shown.
QStringList MessagesDuring(const std::function<void()> &action);
