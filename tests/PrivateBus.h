// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// A D-Bus session bus of the test's own (dbus-daemon), so that what the test puts on it meets nobody else's
// and needs no desktop. It starts no services: the system's session services (a notification daemon that
// the machine happens to have installed) would answer calls meant to find nobody. Gone with the object.

#include <QProcess>
#include <QString>
#include <QTemporaryFile>

class TPrivateBus {
public:
    TPrivateBus()
    {
        if (!config_.open() || config_.write(Config) != qint64(sizeof Config - 1) || !config_.flush())
            qFatal("cannot write the bus's configuration");
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config_.fileName(), QStringLiteral("--nofork"),
                       QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(20000))
            qFatal("cannot start dbus-daemon");
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(20000)) {}
        address_ = QString::fromUtf8(daemon_.readLine().trimmed());
        if (address_.isEmpty())
            qFatal("dbus-daemon gave no address");
    }
    ~TPrivateBus()
    {
        daemon_.kill();
        daemon_.waitForFinished(20000);
    }
    TPrivateBus(const TPrivateBus &) = delete;
    TPrivateBus &operator=(const TPrivateBus &) = delete;

    QString Address() const { return address_; }

private:
    // A session bus as dbus-daemon's own session.conf makes it, less the service folders.
    static constexpr char Config[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

    QTemporaryFile config_;
    QProcess daemon_;
    QString address_;
};
