// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "ViewBench.h"

#include "Dialogs.h"
#include "Startup.h"
#include "Unit1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

void Fail(const QString &what)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(what));
    std::exit(1);
}

QStringList BenchArguments(qsizetype count, const char *usage)
{
    // Drops the program's own name, so count is of the user's arguments only: "folder-view PLAN
    // COPY 5" gives three.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() != count)
        Fail(QStringLiteral("usage: ") + QString::fromUtf8(usage));
    return arguments;
}

QByteArray EnterPlanFolder(const QString &planPath)
{
    const QFileInfo plan(planPath);
    // The plan is then opened by its bare name, so the current directory must be its folder before
    // the application is set up.
    if (!plan.exists() || !QDir::setCurrent(plan.absolutePath()))
        Fail(QStringLiteral("no plan file ") + planPath);
    SetUpApplication();
    return plan.fileName().toLatin1();
}

void ShowNaming(TForm1 &form, const QByteArray &name)
{
    form.show();
    form.EditYear->setText(QString::fromLatin1(name.left(4)));
    // For "20030404.txt": left(4) is "2003", mid(4, 2) is "04", so the month index is 4 - 1 = 3,
    // and mid(6, 2) is "04".
    form.ComboMonth->setCurrentIndex(name.mid(4, 2).toInt() - 1);
    form.EditDate->setText(QString::fromLatin1(name.mid(6, 2)));
    QApplication::processEvents();
}

double SecondsUntilAnswered(const std::function<void()> &action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    // Anything the action queued is handled before the clock is read, so it counts too.
    QApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

QStringList MessagesDuring(const std::function<void()> &action)
{
    QStringList messages;
    ui::SetDialogSink([&messages](const ui::TShownDialog &dialog) { messages.append(dialog.text); });
    action();
    // Later messages are shown again rather than captured into a list that no longer exists.
    ui::SetDialogSink(nullptr);
    return messages;
}
