// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// Finding days by the words of their plans. Plan and query are compared after the look-alikes that Save
// stores as CP932's own characters (〜 as ～, − as －, — as ―, ...) are replaced as Save replaces them, then
// Unicode NFKC and case folding, so that text typed as the plan was typed finds it, and full- and half-width
// forms and upper and lower case are one: 10時〜12時 finds 10時～12時, ＡＢＣ, ABC and abc match,
// ﾐｰﾃｨﾝｸﾞ and ミーティング match. A word is a plain substring of the plan's text (Japanese has no spaces
// to split on); the query's words, separated by half- or full-width spaces, must all be in the day's plan.
// The comparison is made on the decoded text, so a match never begins or ends inside a CP932 character.
//
// There is no index: every search reads the plan files as they are now, so a plan changed elsewhere is found
// (or dropped) by the next search. A plan, or a piece of a long line, whose bytes show that it lacks a word
// is neither decoded nor folded (TLiteralFilter).

#include "Fold.h"

#include <QDate>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

namespace search {

// The query's words, folded; none for an empty query or one of spaces alone.
QStringList QueryWords(const QString &query);

// The day a file of the plans folder is the plan of, when its name is one PlanFileName gives.
std::optional<QDate> PlanDate(const QString &fileName);

// "2003/05/01(木)", followed by the holiday's name where the day is one: "2003/05/03(土) 憲法記念日". With
// era, the era year comes before the holiday: "2003/05/03(土) 平成15年 憲法記念日".
QString DayLabel(QDate date, bool era = false);

// A stretch of a line, in the line's own characters.
struct TMark {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const TMark &, const TMark &) = default;
};

struct TFoundDay {
    QDate date;
    QString line;       // the line that matched, as the planner shows it (a very long one is cut around it)
    QList<TMark> marks; // where the words are in line, in order, not overlapping
};

struct TSearchResult {
    QList<TFoundDay> days; // in date order
    int unreadable = 0;    // plan files that could not be read
    int read = 0;          // plan files read, by a cancelled search too: what a cancel saved shows here
    bool cancelled = false;
};

// The day's match, when every word (folded, as QueryWords gives them) is in the plan's text.
std::optional<TFoundDay> MatchPlan(QDate date, const QString &text, const QStringList &words);

// Searches every plan of the folder, with the help of the pool's idle threads. Each plan is read whole but
// decoded, folded and searched a piece at a time, so that time and memory grow with its size alone. Stops
// soon after cancelled becomes true, also in the middle of a plan, and then says so.
TSearchResult SearchFolder(const QString &folder, const QString &query, const std::atomic_bool &cancelled,
                           QThreadPool *pool = QThreadPool::globalInstance());

// Runs one search at a time off the calling thread. A new Start cancels the running search, whose result is
// never delivered. Destroyed, it cancels its searches and waits for none of them: one may wait on a hung
// share.
class TPlanSearch : public QObject {
    Q_OBJECT
public:
    explicit TPlanSearch(QObject *parent = nullptr);
    ~TPlanSearch() override;

    void Start(const QString &folder, const QString &query);
    void Cancel();
    bool IsRunning() const;
    // Plan files read by this object's searches so far, those cancelled included.
    qsizetype FilesRead() const { return *filesRead_; }

signals:
    // A search of the query begins (its result may never come, when it is cancelled).
    void Started(const QString &query);
    // The result of the last search started, in the thread of this object.
    void Finished(const search::TSearchResult &result, const QString &query);

private:
    struct TRun;
    std::shared_ptr<TRun> run_;         // the search whose result is awaited
    QList<std::shared_ptr<TRun>> runs_; // every search that may still be running
    std::shared_ptr<std::atomic<qsizetype>> filesRead_ = std::make_shared<std::atomic<qsizetype>>(0);
};

} // namespace search

Q_DECLARE_METATYPE(search::TSearchResult)
