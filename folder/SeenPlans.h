// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// What a window has seen of each plan file in this run: the content's hash as it read or wrote it, or that it
// found no file there. A save or a delete compares the file with this before it replaces or removes it, so
// that a change made elsewhere (a sync tool, another machine) is never lost without a question, whichever
// days the user looked at in between. One entry per plan name touched: a few bytes for each day.

#include "PlanFiles.h"

#include <QByteArray>
#include <QHash>

class TSeenPlans {
public:
    // The file held content with this hash (ReadPlan, PlanFileHash, PlanLinesHash).
    void SawContent(const QByteArray &name, const QByteArray &hash);
    // There was no file under the name, or it was removed here.
    void SawNoFile(const QByteArray &name);
    // What a read of the plan (ReadPlan) tells of it.
    void SawRead(const QByteArray &name, const TPlanRead &read);

    // What a save or a delete of the plan may expect to find: nullopt when this window never looked.
    TExpectedPlan Expected(const QByteArray &name) const;

private:
    QHash<QByteArray, QByteArray> hashes_; // an empty hash: no file
};
