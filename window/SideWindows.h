// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The windows beside the form: 予定の検索, 過去の同じ日 and 設定…. Each is made when first opened (most sessions
// never open one, and the start stays as it was), shows era years as the user's choice says, and follows a
// change of it at once. A day chosen in one is handed to the form, which opens it.

#include <QDate>
#include <QObject>
#include <QString>

class QWidget;
class TSameDayWindow;
class TSearchWindow;
class TSettingsDialog;
namespace settings {
class TSettings;
}

class TSideWindows : public QObject {
    Q_OBJECT

public:
    // The three pointers are the form's, set as each window is made. plansFolder: the folder 設定…'s
    // ログイン時に起動 starts the planner in.
    TSideWindows(QWidget *form, settings::TSettings &choices, QString plansFolder, TSearchWindow *&search,
                 TSameDayWindow *&sameDay, TSettingsDialog *&settingsDialog);

    void OpenSearch();
    void OpenSameDay(QDate day);
    void OpenSettings();

signals:
    void DayChosen(QDate day);

private:
    void ShowEra(bool era);

    QWidget *form_;
    settings::TSettings &choices_;
    QString plansFolder_;
    TSearchWindow *&search_;
    TSameDayWindow *&sameDay_;
    TSettingsDialog *&settingsDialog_;
};
