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

TExpectedPlan TSeenPlans::Expected(const QByteArray &name) const
{
    const auto it = hashes_.constFind(name);
    if (it == hashes_.constEnd())
        return std::nullopt;
    return *it;
}
