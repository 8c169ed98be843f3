// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// 保存 with the plan history against 保存 without it, and the history's size after ten years of daily edits.
//
// Usage: history-save PLANS DATA RUNS   prints one line a run: "<seconds of the saves> <seconds of the same
//            saves with history>". PLANS is a folder of ten years of plans, one a day (made here when it holds
//            none); DATA is where the history is kept. A run saves the plans of 40 days, each a typical plan of
//            a few CP932 lines, once as StorePlanLines alone and once reading the old bytes (PlanFileBytes),
//            keeping them (TPlanHistory::Keep) and then StorePlanLines; the two take turns in going first.
//            Every save writes new text, so that no version is the one before.
//        history-save --ten-years DATA  keeps in DATA what ten years of daily use keep, on a simulated clock
//            (see TenYears), and prints "<versions> <plan names>".

#include "Cp932.h"
#include "PlanFiles.h"
#include "PlanHistory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QTimeZone>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const QDate FirstDay(2016, 1, 1);
constexpr int Days = 3653;
constexpr int SavesPerRun = 40;

// A plan as people write one: a few timed lines, Japanese with some ASCII, in CP932.
QList<QByteArray> TypicalPlan(int day, int edit)
{
    QList<QByteArray> lines;
    const QStringList texts = {u"09:00 会議 (本社 3階)"_qs, u"12:00 昼食 田中さんと"_qs, u"15:00 資料作成 #%1"_qs,
                               u"19:00 歯医者"_qs, u"買い物: 牛乳、卵、パン"_qs};
    for (int i = 0; i < 2 + (day + edit) % 4; ++i)
        lines.append(cp932::Encode(texts[i].contains(u"%1") ? texts[i].arg(day * 100 + edit) : texts[i]).value());
    return lines;
}

bool Save(int day, int edit)
{
    return StorePlanLines(PlanFileName(FirstDay.addDays(day)), TypicalPlan(day, edit)) == TStoreResult::Stored;
}

bool SaveWithHistory(TPlanHistory &history, int day, int edit)
{
    const QByteArray name = PlanFileName(FirstDay.addDays(day));
    const std::optional<QByteArray> old = PlanFileBytes(name);
    if (old && !history.Keep(name, TPlanHistory::TWhy::Saved, *old))
        return false;
    return StorePlanLines(name, TypicalPlan(day, edit)) == TStoreResult::Stored;
}

int Timing(const QString &plans, const QString &data, int runs)
{
    if (!QDir().mkpath(plans) || !QDir::setCurrent(plans))
        return 2;
    if (QDir().isEmpty(QDir::Files)) {
        for (int day = 0; day < Days; ++day) {
            if (!Save(day, 0))
                return 1;
        }
    }
    TPlanHistory history(plans, data);
    int edit = 1;
    // The days saved: 40 of the ten years, spread over them.
    const auto dayOf = [](int i) { return i * (Days / SavesPerRun); };
    for (int run = -1; run < runs; ++run) {
        double seconds[2] = {0, 0};
        for (int turn = 0; turn < 2; ++turn) {
            const bool withHistory = (run + turn) % 2 != 0;
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < SavesPerRun; ++i) {
                const bool saved = withHistory ? SaveWithHistory(history, dayOf(i), edit) : Save(dayOf(i), edit);
                if (!saved) {
                    std::fprintf(stderr, "history-save: %s\n", qPrintable(history.ErrorString()));
                    return 1;
                }
            }
            seconds[withHistory ? 1 : 0] = double(timer.nsecsElapsed()) / 1e9;
            ++edit;
        }
        // The first round fills the caches and makes the history's folders: not reported.
        if (run >= 0)
            std::printf("%.6f %.6f\n", seconds[0], seconds[1]);
    }
    return 0;
}

// Ten years of daily use, a day at a time on a clock that moves with it: each day the plan of a day a week
// ahead is written (a new plan: nothing kept), the day's own plan, written a week before, is changed three
// times (three versions kept), every tenth day a draft ends unsaved and every thirtieth day a plan is
// deleted. Versions are pruned as they would be. The plans themselves are only followed in memory: the
// figure is the history's.
int TenYears(const QString &data)
{
    QDateTime now;
    TPlanHistory history(QStringLiteral("/plans"), data, [&now] { return now; });
    QHash<QByteArray, QByteArray> plans;
    qint64 kept = 0;
    const auto keep = [&](const QByteArray &name, TPlanHistory::TWhy why, const QByteArray &bytes) {
        kept += bytes.isEmpty() ? 0 : 1;
        return history.Keep(name, why, bytes);
    };
    const auto save = [&](int day, int edit) {
        const QByteArray name = PlanFileName(FirstDay.addDays(day));
        const bool done = keep(name, TPlanHistory::TWhy::Saved, plans.value(name));
        plans[name] = TypicalPlan(day, edit).join("\r\n");
        return done;
    };
    for (int day = 0; day < Days; ++day) {
        now = QDateTime(FirstDay.addDays(day), QTime(8, 0), QTimeZone::utc());
        bool done = save(day + 7, 1) && save(day, 2);
        now = now.addSecs(4 * 3600);
        done = done && save(day, 3);
        now = now.addSecs(6 * 3600);
        done = done && save(day, 4);
        if (day % 10 == 0)
            done = done && keep(PlanFileName(FirstDay.addDays(day + 1)), TPlanHistory::TWhy::Draft, "書きかけ\n");
        if (day % 30 == 0) {
            const QByteArray name = PlanFileName(FirstDay.addDays(day - 1));
            done = done && keep(name, TPlanHistory::TWhy::Deleted, plans.take(name));
        }
        if (!done) {
            std::fprintf(stderr, "history-save: %s\n", qPrintable(history.ErrorString()));
            return 1;
        }
    }
    // Every version kept is there: none of these plans has more than 20.
    qint64 versions = 0, names = 0;
    for (const QString &name : QDir(history.Folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ++names;
        versions += history.Versions(name.toLatin1()).size();
    }
    if (versions != kept) {
        std::fprintf(stderr, "history-save: %lld versions kept, %lld found\n", static_cast<long long>(kept),
                     static_cast<long long>(versions));
        return 1;
    }
    std::printf("%lld %lld\n", static_cast<long long>(versions), static_cast<long long>(names));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--ten-years") == 0)
        return TenYears(QDir().absoluteFilePath(QString::fromLocal8Bit(argv[2])));
    if (argc == 4)
        return Timing(QDir().absoluteFilePath(QString::fromLocal8Bit(argv[1])),
                      QDir().absoluteFilePath(QString::fromLocal8Bit(argv[2])), std::max(1, std::atoi(argv[3])));
    std::fprintf(stderr, "usage: history-save PLANS DATA RUNS | history-save --ten-years DATA\n");
    return 2;
}
