// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "DayNotices.h"

#include "DailyNotice.h"
#include "Dialogs.h"
#include "Settings.h"
#include "TrayIcon.h"

#if PLANNER_NOTIFY_BUS
#include "DesktopNotices.h"
#endif

// Turns the settings' notice time into a daily timer whose Due makes the reader read that day's
// plan. The reader's Finished goes to Tell, which shows the notice through desktop notifications
// or the tray message. Schedule does nothing until Start, so earlier changes to the settings take
// effect only when Start schedules. A click leads back through DayChosen.
TDayNotices::TDayNotices(settings::TSettings &choices, TTrayIcon &tray, const QString &plansFolder, QObject *parent)
    : QObject(parent),
      choices_(choices),
      tray_(tray),
      daily_(new notify::TDailyNotice(notify::TNoticeRecord(plansFolder), &QDateTime::currentDateTime, this)),
      reader_(new notify::TNoticeReader(this))
{
    // Any change to the time or the day reschedules at once.
    connect(&choices_, &settings::TSettings::NotifyAtChanged, this, &TDayNotices::Schedule);
    connect(&choices_, &settings::TSettings::NotifyDayChanged, this, &TDayNotices::Schedule);
    // The era is read when Due fires, so a changed era applies to the next notice.
    connect(daily_, &notify::TDailyNotice::Due, reader_, [this](QDate day) { reader_->Read(day, choices_.Era()); });
    connect(reader_, &notify::TNoticeReader::Finished, this, &TDayNotices::Tell);
#if !PLANNER_NOTIFY_BUS
    connect(&tray_, &TTrayIcon::MessageClicked, this, [this] {
        // told_ stays invalid until the first message, so a click before any notice asks for
        // nothing.
        if (told_.isValid())
            emit DayChosen(told_);
    });
#endif
}

void TDayNotices::Start()
{
    started_ = true;
    Schedule();
}

void TDayNotices::Schedule()
{
    if (started_)
        daily_->Set(choices_.NotifyAt(), choices_.NotifyDay() == settings::TNotifyDay::Tomorrow ? 1 : 0);
}

// A day without a plan, or with blank lines only, is not told.
void TDayNotices::Tell(const std::optional<notify::TNotice> &notice)
{
    if (!notice)
        return;
#if PLANNER_NOTIFY_BUS
    // The service is made once, with the first notice, and kept for every later one.
    if (!desktop_) {
        desktop_ = new notify::TDesktopNotices(ui::Title(), QStringLiteral(PLANNER_APP_ID),
                                               QDBusConnection::sessionBus(), this);
        connect(desktop_, &notify::TDesktopNotices::Opened, this, &TDayNotices::DayChosen);
    }
    desktop_->Send(*notice);
#else
    // Each notice replaces the day, so a click opens the day of the latest message.
    told_ = notice->day;
    tray_.ShowMessage(notice->summary, notice->body);
#endif
}
