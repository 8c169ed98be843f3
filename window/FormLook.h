// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The form's look: the fonts and fixed sizes of its controls, set once, and the colours it takes from the
// desktop's theme, taken again whenever the theme or the palette changes, so that a switch between light and
// dark while the planner runs leaves every text readable.

#include <QFont>

class QWidget;
namespace Ui {
class TForm1;
}

class TFormLook {
public:
    // The form's own font, set before its controls are made, so that each measures its text once, in the
    // font it shows it in, and no other font is looked up and loaded on the way.
    static QFont FormFont();

    // Sets the controls' fonts and sizes and follows the theme once.
    TFormLook(QWidget *form, Ui::TForm1 &controls);

    // Each colour derives from the theme's own palette, never from the last one set here.
    void FollowTheme();
    // 未保存 in a warning's red while the editor's text cannot be kept as a draft, else in amber.
    void ShowUnsavedWarning(bool warning);

private:
    void ColourUnsaved();

    QWidget *form_;
    Ui::TForm1 &controls_;
    bool unsavedWarning_ = false;
};
