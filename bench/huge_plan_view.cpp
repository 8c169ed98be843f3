// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// The huge-plan figures: View of a file far larger than any plan, from the click until the window has
// answered, and the planner's peak resident memory by then. The file must be refused with "開けません"
// without being read into memory.
//
//   huge-plan-view PLAN
//
// PLAN is a file named after its date (20030404.txt), viewed from its own directory. Prints
// "<seconds> <peak KiB>" (VmHWM), or fails when View answered anything but "開けません".

#include "Unit1.h"
#include "ViewBench.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

namespace {

// The peak resident memory of this process so far, in KiB.
long PeakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read /proc/self/status"));
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    Fail(QStringLiteral("no VmHWM in /proc/self/status"));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QByteArray name = EnterPlanFolder(BenchArguments(1, "huge-plan-view PLAN")[0]);

    TForm1 form;
    ShowNaming(form, name);
    double seconds = 0;
    const QStringList messages =
        MessagesDuring([&] { seconds = SecondsUntilAnswered([&form] { form.ButtonViewClick(); }); });
    if (messages != QStringList{QStringLiteral("開けません")})
        Fail(QStringLiteral("View showed: ") + messages.join(u'/'));
    std::printf("%.6f %ld\n", seconds, PeakKiB());
    return 0;
}
