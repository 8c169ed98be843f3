// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// A network share played on this machine: Share() is a FUSE view of Source() (hanging_fs.py) that tells
// nothing of the changes made in Source(), as a share tells nothing of other machines' changes, and whose
// look-ups wait while Hang() is in force, as on a share whose server went away. The view gives up waiting
// after hangSeconds by itself, so that a test that waited for it ends and fails.

#include "ScratchDir.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

class THangingShare {
public:
    // Mounts in the current directory (a scratch one): source/ and share/ beside the files that steer it.
    explicit THangingShare(int hangSeconds = 10) : scratch_(QDir::currentPath())
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
            return;
        RequireForFixture(QDir().mkdir(QStringLiteral("source")) && QDir().mkdir(QStringLiteral("share")),
                          QStringLiteral("cannot make the share's folders"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HANGING_FS_SOURCE"), Source());
        environment.insert(QStringLiteral("HANGING_FS_SECONDS"), QString::number(hangSeconds));
        fs_.setProcessEnvironment(environment);
        fs_.setProcessChannelMode(QProcess::ForwardedChannels);
        fs_.start(QStringLiteral(HANGING_FS),
                  {Share(), QStringLiteral("-f"), QStringLiteral("-s"), QStringLiteral("-o"),
                   QStringLiteral("attr_timeout=0,entry_timeout=0")});
        RequireForFixture(fs_.waitForStarted(5000), "cannot start the hanging file system: " + fs_.errorString());
        TScratchDir::Write(Source() + QStringLiteral("/.mounted"), "");
        mounted_ = QTest::qWaitFor([this] { return QFileInfo::exists(Share() + QStringLiteral("/.mounted")); }, 5000);
        RequireForFixture(mounted_, QStringLiteral("the hanging file system was not mounted"));
    }
    ~THangingShare()
    {
        if (fs_.state() == QProcess::NotRunning)
            return;
        Hang(false);
        QDir::setCurrent(scratch_);
        QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), Share()});
        if (!fs_.waitForFinished(5000))
            fs_.kill();
        fs_.waitForFinished(5000);
    }
    THangingShare(const THangingShare &) = delete;
    THangingShare &operator=(const THangingShare &) = delete;

    // Whether there is a share: false without /dev/fuse.
    bool Mounted() const { return mounted_; }
    QString Source() const { return scratch_ + QStringLiteral("/source"); }
    QString Share() const { return scratch_ + QStringLiteral("/share"); }

    // From now on, each look-up waits until Hang(false) (or the time given at the start runs out).
    void Hang(bool hang = true)
    {
        if (hang) {
            QFile::remove(scratch_ + QStringLiteral("/hanging"));
            TScratchDir::Write(scratch_ + QStringLiteral("/hang"), "");
        } else {
            QFile::remove(scratch_ + QStringLiteral("/hang"));
        }
    }
    // From now on, listing a folder fails (EIO), until FailListing(false).
    void FailListing(bool fail = true)
    {
        if (fail)
            TScratchDir::Write(scratch_ + QStringLiteral("/fail-listing"), "");
        else
            QFile::remove(scratch_ + QStringLiteral("/fail-listing"));
    }
    // Whether a look-up has waited since Hang().
    bool Waited() const { return QFileInfo::exists(scratch_ + QStringLiteral("/hanging")); }
    // Whether the share is still hung: false once it gave up waiting by itself.
    bool Hung() const { return QFileInfo::exists(scratch_ + QStringLiteral("/hang")); }

private:
    QString scratch_;
    QProcess fs_;
    bool mounted_ = false;
};
