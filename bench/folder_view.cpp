// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// View of a small plan in the folder the plan lives in, timed from the click until the window has answered:
// the figure compares a folder of a few files with one of very many, where whatever reads the whole folder
// shows.
//
//   folder-view PLAN COPY RUNS
//
// PLAN is a file named after its date (20030404.txt), viewed from its own directory; COPY is the name of a
// sync tool's conflict copy of it there. Prints the seconds of each View, one a line, or fails when a View
// did not show the plan or did not name the copy: a View that skipped the look at the folder's names would
// be fast for nothing.

#include "Unit1.h"
#include "ViewBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = BenchArguments(3, "folder-view PLAN COPY RUNS");
    const QByteArray name = EnterPlanFolder(arguments[0]);
    const QString copy = arguments[1];
    const int runs = arguments[2].toInt();

    TForm1 form;
    ShowNaming(form, name);
    // The window's own first look at the folder runs beside it; the Views are timed once it is done.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 2000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    for (int k = 0; k < runs; ++k) {
        form.RichEdit1->clear();
        double seconds = 0;
        const QStringList messages =
            MessagesDuring([&] { seconds = SecondsUntilAnswered([&form] { form.ButtonViewClick(); }); });
        if (form.RichEdit1->toPlainText().isEmpty())
            Fail(QStringLiteral("View showed no plan"));
        if (!std::any_of(messages.begin(), messages.end(), [&copy](const QString &m) { return m.contains(copy); }))
            Fail(QStringLiteral("View did not name the conflict copy ") + copy);
        std::printf("%.6f\n", seconds);
    }
    return 0;
}
