// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once
// Placeholder until the history room lands.
class TPlanHistory {
public:
    enum class TWhy { Saved, Deleted, Draft };
};
