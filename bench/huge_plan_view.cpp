// The huge-plan figures: View of a file far larger than any plan, from the click until the window has
// answered, and the planner's peak resident memory by then. The file must be refused with "開けません"
// without being read into memory.
//
//   huge-plan-view PLAN
//
// PLAN is a file named after its date (20030404.txt), viewed from its own directory. Prints
// "<seconds> <peak KiB>" (VmHWM), or fails when View answered anything but "開けません".

#include "Dialogs.h"
#include "Startup.h"
#include "Unit1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "huge-plan-view: %s\n", qPrintable(what));
    std::exit(1);
}

// The peak resident memory of this process so far, in KiB.
long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read /proc/self/status"));
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    fail(QStringLiteral("no VmHWM in /proc/self/status"));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc != 2)
        fail(QStringLiteral("usage: huge-plan-view PLAN"));
    const QFileInfo plan(QString::fromLocal8Bit(argv[1]));
    if (!plan.exists() || !QDir::setCurrent(plan.absolutePath()))
        fail(QStringLiteral("usage: huge-plan-view PLAN"));
    const QByteArray name = plan.fileName().toLatin1();
    SetUpApplication();

    TForm1 form;
    form.show();
    form.EditYear->setText(QString::fromLatin1(name.left(4)));
    form.ComboMonth->setCurrentIndex(name.mid(4, 2).toInt() - 1);
    form.EditDate->setText(QString::fromLatin1(name.mid(6, 2)));
    QApplication::processEvents();

    QStringList dialogs;
    ui::SetDialogSink([&dialogs](const ui::TShownDialog &dialog) { dialogs.append(dialog.text); });
    QElapsedTimer timer;
    timer.start();
    form.ButtonViewClick();
    QApplication::processEvents();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    ui::SetDialogSink(nullptr);
    if (dialogs != QStringList{QStringLiteral("開けません")})
        fail(QStringLiteral("View showed: ") + dialogs.join(u'/'));
    std::printf("%.6f %ld\n", seconds, peakKiB());
    return 0;
}
