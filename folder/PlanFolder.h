// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The plans folder as it is now, and the date: which of the days some view shows have a plan, and what is
// today. The strip, the calendar and the tray's tooltip read their answers here and are told when they
// change, so that all of them show one picture.
//
// The folder is the current directory at construction, remembered by its absolute path, and the planner works
// at that path: when the folder is removed, moved to the trash or renamed away and one is made again at the
// path (a restore, a sync tool, a script), the process enters the new one as soon as it is seen, and while
// the path holds nothing, a removed folder has no plans and a moved one is followed.
//
// Changes come from the folder's notifications (settled, so that a burst is checked once), from a check every
// minute (a network share notifies nothing, and a folder too large for the system's notifications is not
// watched at all) and from Recheck() on the window's activation. These checks run off the UI thread, one at a
// time, and their results arrive through the signals on the thread that owns this object; the idle planner
// wakes once a minute and at midnight, never more.

#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QDateTime;
class QFileSystemWatcher;
class QTimer;

// Milliseconds from now until the local date moves: to the first moment of the next day that exists, which
// is 01:00 where the clocks jump from 00:00 to 01:00 (America/Santiago on the first Sunday of September).
qint64 MsecsToNextDay(const QDateTime &now);

class TPlanFolder : public QObject {
    Q_OBJECT

public:
    using TClock = std::function<QDate()>;
    // Whether the day's plan file in the current directory holds at least one byte. Runs off the UI thread.
    using TProbe = std::function<bool(QDate day)>;

    // Cheap: remembers the folder and asks the clock, nothing more. Answers are right from the first Watch
    // on; notifications and timers come with Start().
    explicit TPlanFolder(TClock clock, QObject *parent = nullptr);
    // For tests: how a day is probed (by default the plan file holding at least one byte).
    TPlanFolder(TClock clock, TProbe probe, QObject *parent = nullptr);
    ~TPlanFolder() override;

    // Starts watching the folder, the timers and the thread of the automatic checks; may wait until the
    // window's first frame is shown.
    void Start();

    QDate Today() const;
    // What the last probe found for the day; false for a day that no view watches.
    bool HasPlan(QDate day) const;
    // The folder's absolute path, as remembered at construction.
    QString Path() const;
    // Whether the plans can be reached: the process is in the folder at the path (or in the one moved away
    // from it, while nothing stands there), or another folder stands at the path now, which the process
    // enters. Cheap (a look-up or two), and meant to be asked before a command touches the plans.
    bool Reenter();
    // Whether the folder's changes are notified; false when the system could only poll for them.
    bool Notified() const;

    // The days from first to last (inclusive) that a view shows; a view registers one range under its key,
    // replacing the one before. Days not yet known are probed now, once each, on the calling thread.
    void Watch(const QObject *view, QDate first, QDate last);
    void Unwatch(const QObject *view);

    // Asks the clock now; when the date moved, TodayChanged is emitted (views then move their ranges), the
    // new days are probed on the calling thread, and today's plan is read by a check.
    void FollowTheDate();
    // Probes every watched day now, on the calling thread, and follows the date.
    void CheckNow();
    // Follows the date now (its new days are probed by the check), and checks every watched day off the UI
    // thread after the settle time: for the window's activation, back from the tray or from sleep.
    void Recheck();
    // A command changed the day's plan or wrote beside it: probes it now, on the calling thread, and tells
    // when it changed; today's plan is read again by a check.
    void Refresh(QDate day);

    // What a view shows of today's plan (the tray's tooltip): reader reads it from the current directory,
    // and every check (the folder's notices, the minute's, the window's activation, midnight, a command that
    // changed today's plan) calls it off the UI thread, since reading can wait on a share for as long as the
    // share hangs. TodayTextChanged tells what it gave when that changed; the first check after this call
    // tells in any case.
    using TTodayReader = std::function<QString(QDate today)>;
    void ReadToday(TTodayReader reader);

    // A folder as the system knows it (its device and number), whatever its name.
    using TFolderId = std::pair<quint64, quint64>;

    // Whether no check is waiting, running or about to be applied: the answers are as the folder was when the
    // last change was told.
    bool Quiet() const;

    // The names of the plan's conflict copies in the folder (see IsConflictCopy), sorted. From a listing
    // kept while the folder stays unchanged, so that a View in a folder of many files stays cheap.
    QStringList ConflictCopies(QByteArrayView planName);

signals:
    // Days whose answer changed (within the watched ranges), in ascending order.
    void PlansChanged(const QList<QDate> &days);
    void TodayChanged(QDate today);
    // What the reader given to ReadToday made of today's plan, when it changed.
    void TodayTextChanged(QDate today, const QString &text);
    // The folder's notifications of a change have settled (a check follows). A plan changed in place changes
    // no answer, but a view that shows a plan's text wants to know.
    void Settled();

private:
    struct TCheck;
    class TChecker;
    TCheck NewCheck();
    void Checked(const TCheck &check);
    void AutomaticCheck();
    void StartCheck();
    void ApplyCheck(const TCheck &check);
    void SetWatches(const TCheck &check);
    void ScheduleMidnight();
    bool FollowTheClock();
    void Forget();
    bool Watched(QDate day) const;
    QList<QDate> WatchedDays() const;

    TClock clock_;
    TProbe probe_;
    QString path_;      // absolute
    QString parent_;    // the folder that holds it
    TFolderId entered_; // the folder the process entered last (at construction, or when it was made again)
    QDate today_;
    QHash<const QObject *, std::pair<QDate, QDate>> ranges_;
    QHash<QDate, bool> known_; // every watched day, and whether it has a plan
    TTodayReader readToday_;
    std::optional<QString> todayText_; // what readToday_ last gave for today_
    bool started_ = false;
    bool notified_ = true;              // the folder's changes are notified; else the minute's check alone sees them
    bool reachable_ = true;             // the folder exists at its path
    bool deferProbes_ = false;          // new days are probed by the check that follows, off the UI thread
    bool inFolder_ = true;              // the process is in the folder: it was not removed under it
    TChecker *checker_ = nullptr;       // the thread of the automatic checks, from Start() on
    std::optional<QStringList> copies_; // the names that may be conflict copies, while the folder is unchanged
    quint64 copiesGeneration_ = 0;      // counts the folder's changes, so that a listing from before one is dropped
    quint64 daysGeneration_ = 0;        // counts the days added, so that a check from before is not applied

    QFileSystemWatcher *watcher_ = nullptr;
    QTimer *settle_ = nullptr;
    QTimer *recheck_ = nullptr;
    QTimer *midnight_ = nullptr;
    QTimer *place_ = nullptr; // a change of the parent folder asks where the process stands
};
