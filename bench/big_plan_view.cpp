// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// The big-plan figure: View of a large plan, from the click until the editor holds the text and has
// painted it, against the floor of the toolkit: the same text given once to setPlainText of a
// QPlainTextEdit of the same size and font, then painted the same way.
//
//   big-plan-view PLAN TEXT RUNS
//
// PLAN is a plan file named after its date (20030404.txt), viewed from its own directory; TEXT is the same
// plan as UTF-8 with LF line breaks, made by another decoder, which is what the floor is given and what the
// editor must hold after every View. Prints one line per run, "<View seconds> <floor seconds>", after one
// run of each that is not printed (it fills the caches both would otherwise pay for unevenly).

#include "Unit1.h"
#include "ViewBench.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>

#include <cstdio>

namespace {

// Seconds until the editor has laid out and painted what it shows after action.
double Painted(QPlainTextEdit *editor, const std::function<void()> &action)
{
    return SecondsUntilAnswered([&] {
        action();
        editor->viewport()->repaint();
    });
}

double ViewOnce(const QByteArray &name, const QString &expected, QFont *font)
{
    TForm1 form;
    ShowNaming(form, name);
    double seconds = 0;
    const QStringList messages =
        MessagesDuring([&] { seconds = Painted(form.RichEdit1, [&form] { form.ButtonViewClick(); }); });
    if (!messages.isEmpty())
        Fail(QStringLiteral("View showed: ") + messages.join(u'/'));
    if (form.RichEdit1->toPlainText() != expected)
        Fail(QStringLiteral("the editor does not hold the plan as the other decoder reads it"));
    *font = form.RichEdit1->font();
    return seconds;
}

double FloorOnce(const QString &text, const QFont &font)
{
    QWidget window;
    window.setFixedSize(518, 297);
    QPlainTextEdit editor(&window);
    editor.setGeometry(224, 152, 273, 81);
    editor.setFont(font);
    window.show();
    QApplication::processEvents();
    return Painted(&editor, [&] { editor.setPlainText(text); });
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = BenchArguments(3, "big-plan-view PLAN TEXT RUNS");
    QFile textFile(arguments[1]);
    if (!textFile.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read ") + arguments[1]);
    const int runs = arguments[2].toInt();
    if (runs < 1)
        Fail(QStringLiteral("RUNS must be 1 or more"));
    const QString text = QString::fromUtf8(textFile.readAll());
    const QByteArray name = EnterPlanFolder(arguments[0]);

    QFont font;
    for (int run = 0; run <= runs; ++run) {
        // Alternate which goes first, so that neither always finds the other's garbage to clear.
        double view = 0;
        double floor = 0;
        if (run % 2 == 0) {
            view = ViewOnce(name, text, &font);
            floor = FloorOnce(text, font);
        } else {
            floor = FloorOnce(text, font);
            view = ViewOnce(name, text, &font);
        }
        if (run > 0)
            std::printf("%.6f %.6f\n", view, floor);
    }
    return 0;
}
