// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// 設定…: the user's choices, each applied and stored the moment it is made (the views follow the settings'
// signals), so the dialog needs no OK: 閉じる closes it. Those of the plans folder the window shows (the
// calendar's name, its default the folder's name, and the file its plans are kept exported to) stand apart,
// under the folder's path. A text is taken when its field is left or Return is pressed, the export's file
// also when one is picked with 参照….

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace settings {
class TSettings;
}

class TSettingsDialog : public QDialog {
    Q_OBJECT

public:
    TSettingsDialog(settings::TSettings &settings, QWidget *parent = nullptr);

    // Shows the dialog, or brings it back to the front, with the settings as they are now.
    void Open();

    QCheckBox *Era() const { return era_; }
    QComboBox *WeekStart() const { return weekStart_; }
    QLineEdit *CalendarName() const { return calendarName_; }
    QLineEdit *ExportIcs() const { return exportIcs_; }
    QLabel *NotSaved() const { return notSaved_; }

private:
    void ShowSettings();
    void Stored(bool ok);

    settings::TSettings &settings_;
    QCheckBox *era_;
    QComboBox *weekStart_;
    QLineEdit *calendarName_;
    QLineEdit *exportIcs_;
    QPushButton *browse_;
    QGroupBox *folderBox_;
    QLabel *notSaved_;
    QString folder_; // the plans folder whose choices are shown
};
