// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// 設定…: the user's choices, each applied and stored the moment it is made (the views follow the settings'
// signals), so the dialog needs no OK: 閉じる closes it. Those of the plans folder the window shows (the
// calendar's name, its default the folder's name, and the file its plans are kept exported to) stand apart,
// under the folder's path. A text is taken when its field is left or Return is pressed, the export's file
// also when one is picked with 参照…; the notice's time likewise, so that a time typed digit by digit is not
// taken half-way. ログイン時に起動 writes or removes this plans folder's autostart entry at once.

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace settings {
class TAutostart;
class TSettings;
} // namespace settings

class TSettingsDialog : public QDialog {
    Q_OBJECT

public:
    // plansFolder: the folder ログイン時に起動 starts the planner in.
    TSettingsDialog(settings::TSettings &settings, const QString &plansFolder, QWidget *parent = nullptr);
    ~TSettingsDialog() override;

    // Shows the dialog, or brings it back to the front, with the settings as they are now.
    void Open();

    QCheckBox *Era() const { return era_; }
    QComboBox *WeekStart() const { return weekStart_; }
    QLineEdit *CalendarName() const { return calendarName_; }
    QLineEdit *ExportIcs() const { return exportIcs_; }
    QLabel *NotSaved() const { return notSaved_; }
    QCheckBox *Notify() const { return notify_; }
    QTimeEdit *NotifyAt() const { return notifyAt_; }
    QComboBox *NotifyDay() const { return notifyDay_; }
    QCheckBox *Autostart() const { return autostart_; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void ShowSettings();
    void Stored(bool ok);
    void StoreNotifyAt();
    void SetAutostart(bool on);

    settings::TSettings &settings_;
    QCheckBox *era_;
    QComboBox *weekStart_;
    QLineEdit *calendarName_;
    QLineEdit *exportIcs_;
    QPushButton *browse_;
    QGroupBox *folderBox_;
    QLabel *notSaved_;
    QString folder_; // the plans folder whose choices are shown
    QCheckBox *notify_;
    QTimeEdit *notifyAt_;
    QComboBox *notifyDay_;
    QCheckBox *autostart_;
    QLabel *autostartFailed_;
    std::unique_ptr<settings::TAutostart> autostartEntry_;
};
