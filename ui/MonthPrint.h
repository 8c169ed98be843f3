// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// Printing the month. With a shared Qt it is a module of its own that the window loads when 印刷… is first
// chosen: Qt PrintSupport, linked into the program, would be loaded and relocated at every start (about
// 250 KB more resident memory), for a command most sessions never use. A static Qt (the Windows build) cannot
// share itself with a module; there the same entry is linked into the program (PLANNER_PRINT_LINKED) and
// called directly.

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <functional>

class QWidget;

namespace ui {

// What the module needs of the program: the plans folder, and the program's own way to tell the user (its
// caption, and the tests' capture of dialogs, live in the program, not in a copy inside the module).
struct TPrintHost {
    QString folder;
    std::function<void(const QString &text)> showMessage;
};

} // namespace ui

#ifdef PLANNER_PRINT_LINKED
#define PLANNER_PRINT_ENTRY extern "C"
#else
#define PLANNER_PRINT_ENTRY extern "C" Q_DECL_EXPORT
#endif

// The module's one entry: opens the print dialog for the month (landscape A4 by default), and prints the
// month once it is accepted. Qt's own dialog (Linux) opens without blocking; Windows' dialog is the
// system's, which holds the call until it is closed, and needs a printer: without one, the user is told.
// host must outlive the call only.
PLANNER_PRINT_ENTRY void PlannerPrintMonth(QWidget *parent, const QDate *month, const ui::TPrintHost *host);
using TPlannerPrintMonth = void (*)(QWidget *, const QDate *, const ui::TPrintHost *);
