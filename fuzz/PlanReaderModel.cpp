// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "PlanReaderModel.h"

TPlanReaderResult ReadPlanModel(const unsigned char *data, std::size_t size)
{
    TPlanReaderResult result;
    std::string line;
    bool cut = false;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char b = data[i];
        // CR bytes are dropped wherever they stand, so a file of only CRs stays empty.
        if (b == 0x0D)
            continue;
        // A SUB ends the content: later bytes are never read.
        if (b == 0x1A)
            break;
        result.empty = false;
        if (b == 0x0A) {
            result.lines.push_back(line);
            line.clear();
            cut = false;
        } else if (b == 0x00) {
            // A NUL drops the rest of its line up to the next LF.
            cut = true;
        } else if (!cut) {
            line.push_back(static_cast<char>(b));
        }
    }
    // A last line without LF is kept: "ab\ncd" gives two lines.
    if (!result.empty && !line.empty())
        result.lines.push_back(line);
    return result;
}
