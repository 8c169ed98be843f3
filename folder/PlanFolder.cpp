// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "PlanFolder.h"

#include "PlanFiles.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Long enough for a sync tool's remove, rename and time stamp of one file to arrive as one change.
constexpr int SettleMs = 300;
// A network share tells nothing of changes made elsewhere, nor does a folder the system cannot watch.
constexpr int RecheckMs = 60 * 1000;
// How long the end waits for the check thread to stop; a check hung on a share is left behind.
constexpr int StopMs = 200;
// Past midnight by this much, so that a clock read a moment early still gives the new day.
constexpr int AfterMidnightMs = 200;

// Where the process stands against the folder's path. The process's working directory is the folder it
// entered, whatever that folder's name becomes: a desktop removes a folder by moving it to the trash, and a
// restore renames the old one away first. The planner works at the path it was started in, so a folder that
// stands at that path now, while the process is still in the one it entered, has to be entered. Windows
// neither removes nor renames a folder a process is in, so the question arises only where the system
// allows it.
enum class TPlace {
    InFolder,  // in the folder at the path; or in the one moved away from it, while nothing stands there
    Elsewhere, // another folder stands at the path: the one the process is in was removed or moved away
    Gone,      // the folder the process is in was removed, and nothing stands at the path
};

TPlanFolder::TFolderId CurrentFolderId()
{
#ifdef Q_OS_UNIX
    struct stat here {};
    if (::stat(".", &here) == 0)
        return {quint64(here.st_dev), quint64(here.st_ino)};
#endif
    return {};
}

// entered: the folder the process entered last. A process taken to another folder on purpose works there.
TPlace PlaceOf(const QString &path, TPlanFolder::TFolderId entered)
{
#ifdef Q_OS_UNIX
    struct stat here {};
    struct stat there {};
    const bool alive = ::stat(".", &here) == 0 && here.st_nlink > 0;
    if (alive && TPlanFolder::TFolderId{quint64(here.st_dev), quint64(here.st_ino)} != entered)
        return TPlace::InFolder;
    if (::stat(QFile::encodeName(path).constData(), &there) == 0 && S_ISDIR(there.st_mode))
        return alive && here.st_dev == there.st_dev && here.st_ino == there.st_ino ? TPlace::InFolder
                                                                                   : TPlace::Elsewhere;
    return alive ? TPlace::InFolder : TPlace::Gone;
#else
    Q_UNUSED(path)
    Q_UNUSED(entered)
    return TPlace::InFolder;
#endif
}

// The names in the current directory that may be a sync tool's conflict copy of some plan: every form
// IsConflictCopy knows says "conflict". Filtered by name as the folder is read, and never sorted: in a folder
// of many files, sorting them all cost more than the rest of a View.
QStringList ConflictCandidates()
{
    // Matched here rather than by a name filter, which Qt turns into a regular expression: compiling it would
    // bring the expression engine's pages into every start for one word.
    QStringList names;
    QDirIterator entries(QStringLiteral("."), QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        if (name.contains(u"conflict", Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

// Whether the watcher is the one Qt falls back to when the system's notifications are unavailable: it
// reads the whole folder every second, which in a large folder costs a good part of a core.
bool Polls(const QFileSystemWatcher &watcher)
{
    const QList<QObject *> engines = watcher.findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly);
    return std::any_of(engines.begin(), engines.end(), [](const QObject *engine) {
        return qstrcmp(engine->metaObject()->className(), "QPollingFileSystemWatcherEngine") == 0;
    });
}

} // namespace

// What one check needs and what it finds; it runs on whichever thread, touching nothing of the object's.
struct TPlanFolder::TCheck {
    // In
    QString path;
    TFolderId entered;
    QList<QDate> days;
    TProbe probe;
    bool listCopies = false;
    quint64 copiesGeneration = 0;
    quint64 daysGeneration = 0;
    // What the object knew when it asked, so that a check that finds nothing new need not wake it.
    QHash<QDate, bool> known;
    TTodayReader readToday; // what a view shows of today's plan, when one asks
    QDate today;
    std::optional<QString> knownTodayText;
    bool placeOnly = false; // only where the process stands against the path, nothing of the plans
    bool wasInFolder = true;
    bool wasReachable = true;
    std::optional<QStringList> knownCopies;
    std::optional<QStringList> watchedFiles; // sorted; nullopt: no file is watched
    // Out
    bool reachable = false; // the process is in the folder, or the folder exists at its path again
    bool inFolder = false;  // the folder the process is in is not gone: the plans' names lead there
    QHash<QDate, bool> found;
    QStringList existing; // absolute paths of the days' files that exist, to be watched
    std::optional<QStringList> copies;
    std::optional<QString> todayText;

    void Run()
    {
        const TPlace place = PlaceOf(path, entered);
        inFolder = place == TPlace::InFolder;
        reachable = place != TPlace::Gone;
        if (placeOnly)
            return;
        const QDir folder = QDir::current();
        for (const QDate day : std::as_const(days)) {
            found.insert(day, inFolder && probe(day));
            const QString name = QString::fromLatin1(PlanFileName(day));
            if (inFolder && QFileInfo::exists(name))
                existing.append(folder.absoluteFilePath(name));
        }
        if (listCopies && inFolder)
            copies = ConflictCandidates();
        if (readToday && inFolder)
            todayText = readToday(today);
    }

    bool News() const
    {
        if (placeOnly)
            return inFolder != wasInFolder || reachable != wasReachable;
        if (inFolder != wasInFolder || reachable != inFolder || found != known || (copies && copies != knownCopies)
            || (todayText && todayText != knownTodayText))
            return true;
        if (!watchedFiles)
            return false;
        QStringList files = existing;
        files.sort();
        return files != *watchedFiles;
    }
};

// The one thread the automatic checks run on: made at the start, asleep between checks. A check that finds
// nothing new ends there; only news wake the object's thread.
class TPlanFolder::TChecker : public QThread {
public:
    explicit TChecker(TPlanFolder *folder) : folder_(folder) { setObjectName(QStringLiteral("plan folder checks")); }

    // Runs the check unless one runs, or its news wait to be applied: then Done() says to ask again.
    bool Offer(std::shared_ptr<TCheck> check)
    {
        {
            QMutexLocker lock(&mutex_);
            if (busy_) {
                again_ = true;
                return false;
            }
            busy_ = true;
            pending_ = std::move(check);
        }
        // Woken after the lock is let go, the thread does not wake only to wait for it. A semaphore, not a
        // wait condition: QWaitCondition wakes while holding a lock of its own, and the thread, woken on
        // the other processor, slept once more on that lock whenever this one was preempted in between: a
        // wake-up more each minute on a busy machine.
        wake_.release();
        return true;
    }

    // The news of the last check are applied; whether another check was asked for meanwhile.
    bool Done()
    {
        QMutexLocker lock(&mutex_);
        busy_ = false;
        return std::exchange(again_, false);
    }

    bool Busy()
    {
        QMutexLocker lock(&mutex_);
        return busy_;
    }

    // After this, nothing more is told; a check hung in a look-up ends on its own time.
    void Stop()
    {
        {
            QMutexLocker lock(&mutex_);
            stop_ = true;
        }
        wake_.release();
    }

protected:
    void run() override
    {
        for (;;) {
            wake_.acquire(); // one for each check offered, and one for the stop
            QMutexLocker lock(&mutex_);
            if (stop_)
                return;
            if (!pending_)
                continue;
            const std::shared_ptr<TCheck> check = std::move(pending_);
            pending_.reset();
            lock.unlock();
            check->Run();
            lock.relock();
            if (stop_)
                return;
            if (!again_ && !check->News()) {
                busy_ = false;
                continue;
            }
            TPlanFolder *folder = folder_;
            QMetaObject::invokeMethod(
                folder, [folder, check] { folder->Checked(*check); }, Qt::QueuedConnection);
        }
    }

private:
    TPlanFolder *const folder_;
    QMutex mutex_;
    QSemaphore wake_;
    std::shared_ptr<TCheck> pending_;
    bool busy_ = false;
    bool again_ = false;
    bool stop_ = false;
};

TPlanFolder::TPlanFolder(TClock clock, QObject *parent)
    : TPlanFolder(
        std::move(clock), [](QDate day) { return PlanHasText(PlanFileName(day)); }, parent)
{}

TPlanFolder::TPlanFolder(TClock clock, TProbe probe, QObject *parent)
    : QObject(parent),
      clock_(std::move(clock)),
      probe_(std::move(probe)),
      path_(QDir::currentPath()),
      parent_(QFileInfo(path_).absolutePath()),
      entered_(CurrentFolderId()),
      today_(clock_())
{
    settle_ = new QTimer(this);
    settle_->setObjectName(QStringLiteral("settle"));
    settle_->setInterval(SettleMs);
    settle_->setSingleShot(true);
    settle_->setTimerType(Qt::CoarseTimer);
    connect(settle_, &QTimer::timeout, this, [this] {
        emit Settled();
        AutomaticCheck();
    });

    recheck_ = new QTimer(this);
    recheck_->setObjectName(QStringLiteral("recheck"));
    recheck_->setInterval(RecheckMs);
    recheck_->setTimerType(Qt::VeryCoarseTimer);
    connect(recheck_, &QTimer::timeout, this, [this] { AutomaticCheck(); });

    // One wake-up a day, exactly when the date moves. A monotonic timer stands still while the machine
    // sleeps: the minute's check and the window's activation catch a date that moved meanwhile.
    midnight_ = new QTimer(this);
    midnight_->setObjectName(QStringLiteral("midnight"));
    midnight_->setSingleShot(true);
    midnight_->setTimerType(Qt::PreciseTimer);
    connect(midnight_, &QTimer::timeout, this, [this] { AutomaticCheck(); });

    // The parent folder changes with whatever else lives there (the home folder, /tmp): a change there only
    // asks whether another folder stands at the path now, at most once per settle time, never waiting for
    // the changes to end, and without waking this thread unless one does.
    place_ = new QTimer(this);
    place_->setObjectName(QStringLiteral("place"));
    place_->setInterval(SettleMs);
    place_->setSingleShot(true);
    place_->setTimerType(Qt::CoarseTimer);
    connect(place_, &QTimer::timeout, this, [this] {
        auto check = std::make_shared<TCheck>();
        check->path = path_;
        check->entered = entered_;
        check->placeOnly = true;
        check->wasInFolder = inFolder_;
        check->wasReachable = reachable_;
        if (checker_)
            checker_->Offer(std::move(check));
    });

    // Made here, when the system is asked whether it can notify at all; it watches nothing before Start().
    watcher_ = new QFileSystemWatcher(this);
    // Every change restarts the wait, so that a burst of them is checked once.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString &changed) {
        if (changed == parent_ && changed != path_) {
            if (!place_->isActive())
                place_->start();
            return;
        }
        ++copiesGeneration_;
        copies_.reset();
        settle_->start();
    });
    connect(watcher_, &QFileSystemWatcher::fileChanged, settle_, qOverload<>(&QTimer::start));
}

TPlanFolder::~TPlanFolder()
{
    if (!checker_)
        return;
    checker_->Stop();
    // A check hung on a dead share is left to end with the process: waiting for it would hang the quit, which
    // has a second in all. One asleep ends at once. The one left is kept where it can be found, as the
    // process's, until it ends.
    if (checker_->wait(StopMs)) {
        delete checker_;
        return;
    }
    static QMutex abandonedLock;
    static QList<TChecker *> abandoned;
    const QMutexLocker lock(&abandonedLock);
    abandoned.append(checker_);
}

void TPlanFolder::Start()
{
    if (started_)
        return;
    started_ = true;
    checker_ = new TChecker(this);
    checker_->start(QThread::LowPriority);
    recheck_->start();
    ScheduleMidnight();
    // The days were probed when the views asked; what may have changed since comes with this check, which
    // also sets the watches.
    StartCheck();
}

QDate TPlanFolder::Today() const
{
    return today_;
}

bool TPlanFolder::HasPlan(QDate day) const
{
    return known_.value(day, false);
}

QString TPlanFolder::Path() const
{
    return path_;
}

bool TPlanFolder::Notified() const
{
    return notified_;
}

bool TPlanFolder::Reenter()
{
    switch (PlaceOf(path_, entered_)) {
    case TPlace::InFolder:
        return true;
    case TPlace::Elsewhere:
        if (!QDir::setCurrent(path_))
            return false;
        entered_ = CurrentFolderId();
        // The watch under the path's name is the old folder's, wherever it went: the next check sets it anew.
        if (!watcher_->directories().isEmpty())
            watcher_->removePaths(watcher_->directories());
        return true;
    case TPlace::Gone:
        break;
    }
    return false;
}

void TPlanFolder::Watch(const QObject *view, QDate first, QDate last)
{
    ranges_.insert(view, {first, last});
    QList<QDate> unknown;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        if (!known_.contains(day))
            unknown.append(day);
    }
    Forget();
    if (unknown.isEmpty())
        return;
    ++daysGeneration_;
    if (deferProbes_) {
        // Asked from an automatic check's date change: the check that follows probes them off this thread.
        for (const QDate day : std::as_const(unknown))
            known_.insert(day, false);
        return;
    }
    TCheck check;
    check.path = path_;
    check.entered = entered_;
    check.days = unknown;
    check.probe = probe_;
    check.Run();
    for (auto it = check.found.cbegin(); it != check.found.cend(); ++it)
        known_.insert(it.key(), it.value());
    // The new days' files are watched from now on; the days known before keep their watches.
    if (started_ && notified_ && check.inFolder && !check.existing.isEmpty())
        watcher_->addPaths(check.existing);
}

void TPlanFolder::Unwatch(const QObject *view)
{
    ranges_.remove(view);
    Forget();
}

// Only what some view shows is kept, so that a year of paging through the calendar keeps no more than a page.
void TPlanFolder::Forget()
{
    for (auto it = known_.begin(); it != known_.end();) {
        if (Watched(it.key()))
            ++it;
        else
            it = known_.erase(it);
    }
}

bool TPlanFolder::Watched(QDate day) const
{
    return std::any_of(ranges_.cbegin(), ranges_.cend(), [day](const std::pair<QDate, QDate> &range) {
        return range.first <= day && day <= range.second;
    });
}

QList<QDate> TPlanFolder::WatchedDays() const
{
    QList<QDate> days = known_.keys();
    std::sort(days.begin(), days.end());
    return days;
}

void TPlanFolder::FollowTheDate()
{
    // The new today's plan is read by a check, off this thread.
    if (FollowTheClock() && readToday_)
        StartCheck();
}

bool TPlanFolder::FollowTheClock()
{
    const QDate today = clock_();
    if (started_)
        ScheduleMidnight();
    if (!today.isValid() || today == today_)
        return false;
    today_ = today;
    emit TodayChanged(today_);
    return true;
}

void TPlanFolder::ReadToday(TTodayReader reader)
{
    readToday_ = std::move(reader);
    todayText_.reset();
    StartCheck();
}

void TPlanFolder::CheckNow()
{
    Reenter();
    FollowTheClock();
    TCheck check = NewCheck();
    check.Run();
    ApplyCheck(check);
}

void TPlanFolder::Recheck()
{
    deferProbes_ = true;
    FollowTheClock();
    deferProbes_ = false;
    settle_->start();
}

void TPlanFolder::Refresh(QDate day)
{
    // The command may have added a file beside the plan (a conflict copy of the user's text) that the
    // folder's notification, still on its way, would only report after the next View.
    ++copiesGeneration_;
    copies_.reset();
    const auto known = known_.find(day);
    if (known == known_.end())
        return;
    // Today's plan as a view shows it is read again by a check, off this thread.
    if (day == today_ && readToday_)
        StartCheck();
    const bool now = Reenter() && probe_(day);
    if (*known == now)
        return;
    *known = now;
    emit PlansChanged({day});
}

void TPlanFolder::AutomaticCheck()
{
    deferProbes_ = true;
    FollowTheClock();
    deferProbes_ = false;
    StartCheck();
}

TPlanFolder::TCheck TPlanFolder::NewCheck()
{
    TCheck check;
    check.path = path_;
    check.entered = entered_;
    check.days = WatchedDays();
    check.probe = probe_;
    // The listing is kept only while the folder's notifications can say when it is out of date; every
    // automatic check renews it, since a network share tells nothing of the copies other machines add.
    check.listCopies = started_ && notified_;
    check.knownCopies = copies_;
    check.readToday = readToday_;
    check.today = today_;
    check.knownTodayText = todayText_;
    check.copiesGeneration = copiesGeneration_;
    check.daysGeneration = daysGeneration_;
    for (const QDate day : std::as_const(check.days))
        check.known.insert(day, known_.value(day));
    check.wasInFolder = inFolder_;
    if (notified_) {
        QStringList files = watcher_->files();
        files.sort();
        check.watchedFiles = files;
    }
    return check;
}

// One check at a time: a request meanwhile is remembered and runs once the check has ended, so that a
// folder whose look-ups hang holds one thread, not one more every minute.
void TPlanFolder::StartCheck()
{
    if (checker_)
        checker_->Offer(std::make_shared<TCheck>(NewCheck()));
}

void TPlanFolder::Checked(const TCheck &check)
{
    ApplyCheck(check);
    if (checker_->Done())
        StartCheck();
}

bool TPlanFolder::Quiet() const
{
    return !settle_->isActive() && !(checker_ && checker_->Busy());
}

void TPlanFolder::ApplyCheck(const TCheck &check)
{
    // Days were added while it ran: its answers and watches are out of date, and another check follows; so
    // does one when the folder at the path is another now.
    if (check.placeOnly || check.daysGeneration != daysGeneration_) {
        StartCheck();
        return;
    }
    // The folder was made again: entered, its days are probed anew.
    if (check.reachable && !check.inFolder && Reenter()) {
        StartCheck();
        return;
    }
    reachable_ = check.reachable;
    inFolder_ = check.inFolder;
    if (check.copies && check.copiesGeneration == copiesGeneration_)
        copies_ = check.copies;
    if (!check.inFolder)
        copies_.reset();

    QList<QDate> changed;
    for (auto it = check.found.cbegin(); it != check.found.cend(); ++it) {
        const auto known = known_.find(it.key());
        if (known == known_.end() || *known == it.value())
            continue; // no longer watched, or unchanged
        *known = it.value();
        changed.append(it.key());
    }
    SetWatches(check);
    if (!changed.isEmpty()) {
        std::sort(changed.begin(), changed.end());
        emit PlansChanged(changed);
    }
    if (check.todayText && check.today == today_ && check.todayText != todayText_) {
        todayText_ = check.todayText;
        emit TodayTextChanged(today_, *todayText_);
    }
}

// The folder tells of files that come, go or are renamed; a plan written in place changes only the file, so
// the watched days' files are watched too. A file replaced by a rename is a new file, and a removed one
// takes its watch with it: the watches are set again on every check.
void TPlanFolder::SetWatches(const TCheck &check)
{
    if (!started_ || !notified_)
        return;
    // The folder's parent tells of the folder moved away from the path (to the trash) or made again there;
    // the folder itself tells nothing of being moved. While the folder is gone, only the parent is watched.
    const QString &parent = parent_;
    const QString here = QDir::currentPath();
    QStringList directories{parent};
    if (check.inFolder && here != parent)
        directories.append(here);
    directories.sort();
    QStringList watched = watcher_->directories();
    watched.sort();
    if (watched != directories) {
        if (!watched.isEmpty())
            watcher_->removePaths(watched);
        if (!watcher_->addPath(check.inFolder ? here : parent) && check.inFolder)
            notified_ = false; // the system's limit on watches is reached
        if (check.inFolder && here != parent)
            watcher_->addPath(parent);
    }
    if (!watcher_->files().isEmpty())
        watcher_->removePaths(watcher_->files());
    if (check.inFolder && !check.existing.isEmpty())
        watcher_->addPaths(check.existing);
    if (Polls(*watcher_))
        notified_ = false;
    if (!notified_) {
        // The minute's check does the watching now, at a fraction of what polling every second costs.
        const QStringList all = watcher_->directories() + watcher_->files();
        if (!all.isEmpty())
            watcher_->removePaths(all);
        copies_.reset();
    }
}

qint64 MsecsToNextDay(const QDateTime &now)
{
    // Not QDateTime(tomorrow, 00:00): where midnight falls in the clocks' gap that is no time at all, and a
    // timer set to it fired at once, again and again, for the whole day before.
    return now.msecsTo(now.date().addDays(1).startOfDay());
}

void TPlanFolder::ScheduleMidnight()
{
    const qint64 next = MsecsToNextDay(QDateTime::currentDateTime());
    midnight_->start(int(std::clamp<qint64>(next, 0, 25 * 3600 * 1000)) + AfterMidnightMs);
}

QStringList TPlanFolder::ConflictCopies(QByteArrayView planName)
{
    // Names from the date inputs may hold any bytes; the storage decodes those as it does for every plan.
    if (std::any_of(planName.begin(), planName.end(), [](char c) { return uchar(c) >= 0x80; }))
        return ::ConflictCopies(planName);
    const QString name = QString::fromLatin1(planName);
    if (!copies_ || !started_ || !notified_) {
        if (!Reenter())
            return {};
        copies_ = ConflictCandidates();
    }
    QStringList copies;
    for (const QString &candidate : std::as_const(*copies_)) {
        if (IsConflictCopy(candidate, name))
            copies.append(candidate);
    }
    copies.sort();
    if (!started_ || !notified_)
        copies_.reset();
    return copies;
}
