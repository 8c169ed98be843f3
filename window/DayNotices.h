// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The day's notice of a plan, wired to the window: its time and day from the settings (a change applies at
// once), the plan read off the window's thread, and the notice told through the desktop's notifications
// (Linux) or the tray icon's message (Windows). A click on it, or its 開く, asks for the day to be opened.

#include "NoticeText.h"

#include <QDate>
#include <QObject>

#include <optional>

class TTrayIcon;
namespace notify {
class TDailyNotice;
class TDesktopNotices;
} // namespace notify
namespace settings {
class TSettings;
}

class TDayNotices : public QObject {
    Q_OBJECT

public:
    TDayNotices(settings::TSettings &choices, TTrayIcon &tray, const QString &plansFolder, QObject *parent);

    // From now on the notice comes on time; one passed today and not yet told comes now. After the window's
    // first frame, or at a start hidden in the notification area.
    void Start();

signals:
    void DayChosen(QDate day);

private:
    void Schedule();
    void Tell(const std::optional<notify::TNotice> &notice);

    settings::TSettings &choices_;
    [[maybe_unused]] TTrayIcon &tray_; // its message is the notice where there is no bus
    notify::TDailyNotice *daily_;
    notify::TNoticeReader *reader_;
    bool started_ = false;
#if PLANNER_NOTIFY_BUS
    // Made with the first notice: a planner without one never asks the bus for the service.
    notify::TDesktopNotices *desktop_ = nullptr;
#else
    QDate told_; // the day of the tray's last message
#endif
};
