// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "SettingsDialog.h"

#include "Autostart.h"
#include "Ics.h"
#include "Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The time the notice field offers before one is chosen: a morning's look at the day.
QTime FirstNotifyAt()
{
    return QTime(8, 0);
}

} // namespace

TSettingsDialog::TSettingsDialog(settings::TSettings &settings, const QString &plansFolder, QWidget *parent)
    : QDialog(parent),
      settings_(settings),
      era_(new QCheckBox(QStringLiteral("和暦を表示する（令和8年）"), this)),
      weekStart_(new QComboBox(this)),
      calendarName_(new QLineEdit(this)),
      exportIcs_(new QLineEdit(this)),
      browse_(new QPushButton(QStringLiteral("参照…"), this)),
      folderBox_(new QGroupBox(this)),
      notSaved_(new QLabel(QStringLiteral("設定を保存できませんでした。この設定は終了するまで有効です。"), this)),
      notify_(new QCheckBox(QStringLiteral("予定を通知する"), this)),
      notifyAt_(new QTimeEdit(this)),
      notifyDay_(new QComboBox(this)),
      autostart_(new QCheckBox(QStringLiteral("ログイン時に起動"), this)),
      autostartFailed_(new QLabel(QStringLiteral("ログイン時の起動を設定できませんでした。"), this)),
      autostartEntry_(std::make_unique<settings::TAutostart>(plansFolder, QCoreApplication::applicationFilePath()))
{
    setWindowTitle(QStringLiteral("設定"));
    setObjectName(QStringLiteral("SettingsDialog"));
    setMinimumWidth(440); // room for a path in the export field

    era_->setObjectName(QStringLiteral("SettingEra"));
    weekStart_->setObjectName(QStringLiteral("SettingWeekStart"));
    weekStart_->setAccessibleName(QStringLiteral("週の始まり"));
    weekStart_->addItem(QStringLiteral("日曜日"), int(Qt::Sunday));
    weekStart_->addItem(QStringLiteral("月曜日"), int(Qt::Monday));
    calendarName_->setObjectName(QStringLiteral("SettingCalendarName"));
    calendarName_->setAccessibleName(QStringLiteral("カレンダーの名前"));
    exportIcs_->setObjectName(QStringLiteral("SettingExportIcs"));
    exportIcs_->setAccessibleName(QStringLiteral("iCalendar の書き出し先"));
    exportIcs_->setPlaceholderText(QStringLiteral("書き出さない"));
    exportIcs_->setClearButtonEnabled(true);
    browse_->setAccessibleName(QStringLiteral("書き出し先を選ぶ"));
    notSaved_->setObjectName(QStringLiteral("SettingsNotSaved"));
    notSaved_->setWordWrap(true);
    notSaved_->hide();
    notify_->setObjectName(QStringLiteral("SettingNotify"));
    notifyAt_->setObjectName(QStringLiteral("SettingNotifyAt"));
    notifyAt_->setAccessibleName(QStringLiteral("通知の時刻"));
    notifyAt_->setDisplayFormat(QStringLiteral("HH:mm"));
    notifyAt_->setKeyboardTracking(false);
    notifyDay_->setObjectName(QStringLiteral("SettingNotifyDay"));
    notifyDay_->setAccessibleName(QStringLiteral("通知する予定"));
    notifyDay_->addItem(QStringLiteral("今日の予定"), int(settings::TNotifyDay::Today));
    notifyDay_->addItem(QStringLiteral("明日の予定"), int(settings::TNotifyDay::Tomorrow));
    autostart_->setObjectName(QStringLiteral("SettingAutostart"));
    autostart_->setToolTip(QDir::toNativeSeparators(plansFolder));
    autostartFailed_->setObjectName(QStringLiteral("AutostartFailed"));
    autostartFailed_->setWordWrap(true);
    autostartFailed_->hide();

    auto *exportRow = new QHBoxLayout;
    exportRow->addWidget(exportIcs_, 1);
    exportRow->addWidget(browse_);
    auto *form = new QFormLayout;
    form->addRow(era_);
    form->addRow(QStringLiteral("週の始まり"), weekStart_);
    // What belongs to the plans folder this window shows; another folder has its own.
    auto *folderForm = new QFormLayout(folderBox_);
    folderForm->addRow(QStringLiteral("カレンダーの名前"), calendarName_);
    folderForm->addRow(QStringLiteral("iCalendar の自動書き出し"), exportRow);
    form->addRow(folderBox_);
    auto *notifyRow = new QHBoxLayout;
    notifyRow->addWidget(notify_);
    notifyRow->addWidget(notifyAt_);
    notifyRow->addWidget(notifyDay_, 1);
    form->addRow(QStringLiteral("予定の通知"), notifyRow);
    form->addRow(autostart_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("閉じる"));
    // Return in the export field takes the file; it neither opens the file chooser nor closes the dialog.
    for (QPushButton *button : {browse_, buttons->button(QDialogButtonBox::Close)})
        button->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(notSaved_);
    layout->addWidget(autostartFailed_);
    layout->addWidget(buttons);

    connect(era_, &QCheckBox::toggled, this, [this](bool on) { Stored(settings_.SetEra(on)); });
    connect(weekStart_, &QComboBox::activated, this,
            [this] { Stored(settings_.SetWeekStart(Qt::DayOfWeek(weekStart_->currentData().toInt()))); });
    connect(calendarName_, &QLineEdit::editingFinished, this,
            [this] { Stored(settings_.SetCalendarName(folder_, calendarName_->text().trimmed())); });
    connect(exportIcs_, &QLineEdit::editingFinished, this,
            [this] { Stored(settings_.SetExportIcs(folder_, exportIcs_->text().trimmed())); });
    connect(browse_, &QPushButton::clicked, this, [this] {
        const QString start =
            exportIcs_->text().isEmpty() ? QDir::homePath() + QStringLiteral("/予定.ics") : exportIcs_->text();
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("iCalendar の書き出し先"), start,
                                                          QStringLiteral("iCalendar (*.ics)"));
        if (path.isEmpty())
            return;
        exportIcs_->setText(QDir::toNativeSeparators(path));
        Stored(settings_.SetExportIcs(folder_, exportIcs_->text()));
    });
    connect(notify_, &QCheckBox::toggled, this, [this](bool on) {
        notifyAt_->setEnabled(on);
        notifyDay_->setEnabled(on);
        Stored(settings_.SetNotifyAt(on ? notifyAt_->time() : QTime()));
    });
    connect(notifyAt_, &QTimeEdit::editingFinished, this, &TSettingsDialog::StoreNotifyAt);
    connect(notifyDay_, &QComboBox::activated, this,
            [this] { Stored(settings_.SetNotifyDay(settings::TNotifyDay(notifyDay_->currentData().toInt()))); });
    connect(autostart_, &QCheckBox::toggled, this, &TSettingsDialog::SetAutostart);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
}

TSettingsDialog::~TSettingsDialog() = default;

void TSettingsDialog::Open()
{
    // The folder's choices are those of the plans folder now, the current directory, as the plans are read.
    folder_ = QDir::currentPath();
    ShowSettings();
    show();
    raise();
    activateWindow();
}

// From the settings, without storing anything back: the controls' change signals that store are the
// user's (toggled fires for a programmatic change too, so it is blocked here).
void TSettingsDialog::ShowSettings()
{
    const QSignalBlocker blockEra(era_);
    era_->setChecked(settings_.Era());
    weekStart_->setCurrentIndex(weekStart_->findData(int(settings_.WeekStart())));
    // A deep folder's path would widen the dialog past the screen: its middle gives way.
    const QString path = fontMetrics().elidedText(QDir::toNativeSeparators(folder_), Qt::ElideMiddle, 360);
    folderBox_->setTitle(QStringLiteral("この予定フォルダー（%1）").arg(path));
    folderBox_->setToolTip(QDir::toNativeSeparators(folder_));
    calendarName_->setPlaceholderText(planexport::DefaultCalendarName(folder_));
    calendarName_->setText(settings_.CalendarName(folder_));
    exportIcs_->setText(settings_.ExportIcs(folder_));
    const QSignalBlocker blockNotify(notify_);
    const bool notifying = settings_.NotifyAt().isValid();
    notify_->setChecked(notifying);
    notifyAt_->setTime(notifying ? settings_.NotifyAt() : FirstNotifyAt());
    notifyAt_->setEnabled(notifying);
    notifyDay_->setCurrentIndex(notifyDay_->findData(int(settings_.NotifyDay())));
    notifyDay_->setEnabled(notifying);
    const QSignalBlocker blockAutostart(autostart_);
    autostart_->setChecked(autostartEntry_->Enabled());
}

// A time set with the arrows and the dialog closed at once, its field never left, is taken too.
void TSettingsDialog::hideEvent(QHideEvent *event)
{
    StoreNotifyAt();
    QDialog::hideEvent(event);
}

void TSettingsDialog::StoreNotifyAt()
{
    if (notify_->isChecked())
        Stored(settings_.SetNotifyAt(notifyAt_->time()));
}

// What the entry is now, whatever was asked: a failure leaves the box as the entry is.
void TSettingsDialog::SetAutostart(bool on)
{
    const bool done = autostartEntry_->SetEnabled(on);
    const QSignalBlocker blockAutostart(autostart_);
    autostart_->setChecked(autostartEntry_->Enabled());
    autostartFailed_->setVisible(!done);
}

void TSettingsDialog::Stored(bool ok)
{
    if (!ok)
        notSaved_->show();
}
