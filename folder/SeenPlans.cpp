// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "SeenPlans.h"

void TSeenPlans::SawContent(const QByteArray &name, const QByteArray &hash)
{
    hashes_.insert(name, hash);
}

void TSeenPlans::SawNoFile(const QByteArray &name)
{
    hashes_.insert(name, QByteArray());
}

// A file that could not be read (too large, not the user's to write) is still one the window looked at:
// a later Save over it asks once its content is other than it was then.
void TSeenPlans::SawRead(const QByteArray &name, const TPlanRead &read)
{
    if (read.missing)
        SawNoFile(name);
    else if (read.result != TLoadResult::CannotOpen)
        SawContent(name, read.hash);
    else if (const std::optional<QByteArray> now = PlanFileHash(name))
        SawContent(name, *now);
}

TExpectedPlan TSeenPlans::Expected(const QByteArray &name) const
{
    const auto it = hashes_.constFind(name);
    if (it == hashes_.constEnd())
        return std::nullopt;
    return *it;
}
