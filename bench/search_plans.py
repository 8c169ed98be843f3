#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""Writes YEARS years of daily plans from 2000-01-01 into FOLDER for the search figures: a few lines each,
CP932 with CR LF, one in ten UTF-8 as editors save them; WORD is in one day in a hundred.
Usage: search_plans.py FOLDER YEARS WORD"""
import datetime
import os
import random
import sys

folder, years, word = sys.argv[1], int(sys.argv[2]), sys.argv[3]
rng = random.Random(20030501)
words = ["会議", "打ち合わせ", "本社", "田中さん", "出張", "資料作成", "昼食", "買い物", "電話", "振込", "誕生日",
         "映画", "散歩", "ﾒﾓ", "ｼﾒｷﾘ", "meeting", "review", "lunch", "call", "report", "ＡＢＣ社", "10時"]
day = datetime.date(2000, 1, 1)
end = datetime.date(2000 + years, 1, 1)
while day < end:
    lines = []
    for _ in range(rng.randint(2, 5)):
        lines.append("%02d:%02d " % (rng.randint(7, 21), rng.choice([0, 15, 30, 45]))
                     + " ".join(rng.sample(words, rng.randint(1, 4))))
    if rng.random() < 0.01:
        lines.insert(rng.randint(0, len(lines)), "15:00 " + word)
    text = "\r\n".join(lines) + "\r\n"
    data = text.encode("utf-8") if rng.random() < 0.1 else text.encode("cp932")
    with open(os.path.join(folder, "%d%02d%02d.txt" % (day.year, day.month, day.day)), "wb") as f:
        f.write(data)
    day += datetime.timedelta(days=1)
