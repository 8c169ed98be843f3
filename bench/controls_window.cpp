// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// The floor that says what the planner's own work costs: the form's window with the same controls (the
// generated ui_Unit1.h, our own calendar and string grid among them), the same application set-up and the
// form's look (its fonts, sizes and theme colours), and nothing behind them: no plans folder, no files, no
// session bus, no tray icon, no strip days, marks or holidays. japanese_window.cpp is the floor of any
// Japanese window beneath it.

#include "Fonts.h"
#include "FormLook.h"
#include "Startup.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// The form's window as far as any window of its controls would go: after its first frame it gives back what
// the start needed only once, as the form does, so that the floor's memory is not the higher for keeping it.
class TControlsWindow : public QWidget {
public:
    TControlsWindow()
        : QWidget(nullptr,
                  Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                      | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    {}

protected:
    bool event(QEvent *event) override
    {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::Paint && !firstPainted_) {
            firstPainted_ = true;
            QMetaObject::invokeMethod(
                this, [] { AfterFirstFrame(); }, Qt::QueuedConnection);
        }
        return handled;
    }

private:
    static void AfterFirstFrame()
    {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    }

    bool firstPainted_ = false;
};

} // namespace

int main(int argc, char *argv[])
{
    // As the planner's main does: the font configuration is read while Qt connects to the display.
    std::future<void> fontConfiguration = ui::StartReadingFontConfiguration();
    QApplication application(argc, argv);
    SetUpApplication();
    fontConfiguration.wait();

    TControlsWindow window;
    // As the form does: its font before its controls, so that each measures its text once.
    window.setFont(TFormLook::FormFont());
    Ui::TForm1 form;
    form.setupUi(&window);
    const TFormLook look(&window, form);

    window.show();
    return QApplication::exec();
}
