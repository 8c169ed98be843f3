// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "SideWindows.h"

#include "SameDayWindow.h"
#include "SearchWindow.h"
#include "Settings.h"
#include "SettingsDialog.h"

// The window pointers are references to the form's own, so a window made here is seen by the form
// too. EraChanged is connected at once, so windows made later still follow later changes.
TSideWindows::TSideWindows(QWidget *form, settings::TSettings &choices, QString plansFolder, TSearchWindow *&search,
                           TSameDayWindow *&sameDay, TSettingsDialog *&settingsDialog)
    : QObject(form),
      form_(form),
      choices_(choices),
      plansFolder_(std::move(plansFolder)),
      search_(search),
      sameDay_(sameDay),
      settingsDialog_(settingsDialog)
{
    connect(&choices_, &settings::TSettings::EraChanged, this, &TSideWindows::ShowEra);
}

void TSideWindows::OpenSearch()
{
    if (!search_) {
        search_ = new TSearchWindow(form_);
        // A window takes the current era choice when made; ShowEra keeps it current afterwards.
        search_->SetEra(choices_.Era());
        connect(search_, &TSearchWindow::DayChosen, this, &TSideWindows::DayChosen);
    }
    search_->Open();
}

void TSideWindows::OpenSameDay(QDate day)
{
    if (!sameDay_) {
        sameDay_ = new TSameDayWindow(form_);
        sameDay_->SetEra(choices_.Era());
        connect(sameDay_, &TSameDayWindow::DayChosen, this, &TSideWindows::DayChosen);
    }
    sameDay_->Open(day);
}

void TSideWindows::OpenSettings()
{
    // The settings dialog has no era setting and is left out of ShowEra.
    if (!settingsDialog_)
        settingsDialog_ = new TSettingsDialog(choices_, plansFolder_, form_);
    settingsDialog_->Open();
}

// A window not made yet is skipped: it reads the choice when it is made.
void TSideWindows::ShowEra(bool era)
{
    if (search_)
        search_->SetEra(era);
    if (sameDay_)
        sameDay_->SetEra(era);
}
