// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "CommandLine.h"
#include "Dialogs.h"
#include "EditorDrafts.h"
#include "Fonts.h"
#include "SessionEnd.h"
#include "SingleInstance.h"
#include "StartOptions.h"
#include "Startup.h"
#include "TrayIcon.h"
#include "Unit1.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    NameApplication();
    // The words are looked at before anything else: the help, the version and the exports need no window, no
    // display and no other planner, and a mistake ends here with the usage.
    const TCommandLine command = ParseCommandLine(ProgramArguments(argc, argv));
    if (command.action != TCommandLine::TAction::Window)
        return RunCommandLine(command, argc, argv);
    std::future<void> fontConfiguration = ui::StartReadingFontConfiguration(); // while Qt connects to the display
    QApplication application(argc, argv);
    SetUpApplication();
    if (!EnterStartFolder(command.start))
        return 1;
    try {
        // The plans folder is the current directory; a planner already showing it gets the window back.
        TSingleInstance instance(QDir::currentPath());
        instance.Ask();
        fontConfiguration.wait();
        TForm1 form; // built while the answer is on its way, and never shown if another planner has the folder
        if (instance.Claim() == TSingleInstance::TStart::HandedOver)
            return 0;
        instance.OnShowRequest(ui::Handler([&form] { form.TrayIcon1->RestoreForm(); }));
        // Ended from outside (a logout, kill), the planner keeps what was typed before it goes.
        TSessionEnd sessionEnd;
        QObject::connect(&sessionEnd, &TSessionEnd::Ending, &form.Drafts(), &TEditorDrafts::Keep);
        if (command.start.hidden)
            form.StartHidden();
        else
            form.show();
        QApplication::exec();
        // 終了: the folder's name goes first, so that a start meanwhile gets a window of its own rather than
        // this one, which is ending; what a hung share holds (a search, a check) is then left to the process's
        // end, not waited for.
        instance.Release();
        form.hide();
    } catch (const std::exception &error) {
        ui::ShowException(error);
    }
    return 0;
}
