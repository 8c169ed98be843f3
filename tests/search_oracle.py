#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""An independent answer to "which days' plans hold all these words", for the search tests.

  search_oracle.py generate FOLDER SEED DAYS   writes a folder of plans (CP932 and UTF-8) and other files
  search_oracle.py find FOLDER QUERY...        prints, for each query, one line of the days found (YYYYMMDD)

Written apart from the planner's code: Python's own codecs and unicodedata, and the planner's reading rules
as rules (every CR dropped, a SUB ends the content, a NUL cuts its line short; UTF-8 with a byte order mark,
or valid UTF-8 holding a character of three bytes or more, else CP932).
"""
import datetime
import os
import random
import re
import stat
import sys
import unicodedata

# Words of the generated plans. Each trap pairs a character with one whose CP932 bytes hold its own: ア is
# 83 41 ("A" is 41), 表 is 95 5C ("\" is 5C), ソ is 83 5C.
WORDS = ["会議", "打ち合わせ", "歯医者", "田中さん", "出張", "資料作成", "ミーティング", "ﾐｰﾃｨﾝｸﾞ", "ｶﾀｶﾅ",
         "カタカナ", "ＡＢＣ社", "abc社", "ABC", "アイス", "表計算", "ソフト", "C:\\work", "１０時", "10時",
         "①", "㍻", "Ｍｅｅｔｉｎｇ", "meeting", "Review", "〜", "ｌｕｎｃｈ", "昼食", "買い物", "A社"]
UTF8_WORDS = ["Straße", "İstanbul", "ǰ", "ᾳ", "ẞ", "STRASSE", "café", "Ｃａｆé", "ﬁle", "絵文字😀", "ＡＢＣ社", "歯医者", "ミーティング"]


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def plan_name(day):
    return "%d%02d%02d.txt" % (day.year, day.month, day.day)


def generate(folder, seed, days):
    rng = random.Random(seed)
    start = datetime.date(2003, 1, 1)
    for n in range(days):
        day = start + datetime.timedelta(days=n)
        if rng.random() < 0.2:
            continue  # a day without a plan
        utf8 = rng.random() < 0.15
        words = UTF8_WORDS if utf8 else WORDS
        lines = []
        for _ in range(rng.randint(1, 4)):
            lines.append("%02d:00 " % rng.randint(0, 23) + " ".join(rng.sample(words, rng.randint(1, 3))))
        text = "\r\n".join(lines)
        if utf8:
            data = (b"\xef\xbb\xbf" if rng.random() < 0.5 else b"") + text.encode("utf-8")
        else:
            data = text.encode("cp932")
        write(os.path.join(folder, plan_name(day)), data)
    # Fixed days for the traps, each holding its trap alone.
    fixed = {
        "20020101.txt": "アイス".encode("cp932"),
        "20020102.txt": "表計算ソフト".encode("cp932"),
        "20020103.txt": "ﾐｰﾃｨﾝｸﾞ\r\nＡＢＣ".encode("cp932"),
        "20020104.txt": "見える\x00見えない\r\n次の行\x1a後ろ".encode("cp932"),
        "20020105.txt": "行の\r途中".encode("cp932") + b"\n\xef\xbd",  # a CR inside a line; a lone byte
        "20020106.txt": "ｱｲｽ".encode("cp932"),  # half-width katakana, valid UTF-8 by chance for some
        # The look-alikes as Save stores them (CP932's own characters), and as typed, in a UTF-8 plan.
        "20020107.txt": "10時～12時 －5 ――線 ∥ ￠ ￡ ￢".encode("cp932"),
        "20020108.txt": "15時〜16時 −3 ——線 ‖ ¢ £ ¬".encode("utf-8"),
    }
    for name, data in fixed.items():
        write(os.path.join(folder, name), data)
    # Named like no plan, or nothing a plan may be: never searched.
    others = {
        "20030105.sync-conflict-20261212-152312-ZADSZNJ.txt": "衝突だけ",
        "20030106 (conflicted copy 2026-12-12 152312).txt": "衝突だけ",
        ".syncthing.20030107.txt.tmp": "一時だけ",
        "20030108.txt~": "一時だけ",
        "20030109.txt.planner-save": "一時だけ",
        "020030110.txt": "名前だけ",
        "2003111.txt": "名前だけ",
        "20030230.txt": "名前だけ",
    }
    for name, text in others.items():
        write(os.path.join(folder, name), text.encode("cp932"))
    os.mkdir(os.path.join(folder, "20011231.txt"))
    os.mkfifo(os.path.join(folder, "20011230.txt"))


def is_utf8(content):
    if content.startswith(b"\xef\xbb\xbf"):
        return True
    try:
        text = content.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return any(ord(c) >= 0x800 for c in text)


def plan_text(content):
    content = content.split(b"\x1a", 1)[0]
    utf8 = is_utf8(content)
    lines = [line.replace(b"\r", b"").split(b"\x00", 1)[0] for line in content.split(b"\n")]
    joined = b"\n".join(lines)
    if utf8:
        return joined.decode("utf-8-sig")
    return joined.decode("cp932", errors="replace")


# What the planner's Save stores for characters input methods type in place of CP932's own (the mappings of
# JIS X 0208 and of Microsoft's CP932 table differ on these): the search compares text as it would be saved.
# Written out here rather than taken from a codec, so that the oracle states the rule it checks.
LOOK_ALIKES = str.maketrans({
    "\u301c": "\uff5e",  # wave dash -> full-width tilde
    "\u2016": "\u2225",  # double vertical line -> parallel to
    "\u2212": "\uff0d",  # minus sign -> full-width hyphen-minus
    "\u00a2": "\uffe0",  # cent sign -> full-width cent sign
    "\u00a3": "\uffe1",  # pound sign -> full-width pound sign
    "\u00ac": "\uffe2",  # not sign -> full-width not sign
    "\u2014": "\u2015",  # em dash -> horizontal bar
})


def fold(text):
    return unicodedata.normalize("NFKC", text.translate(LOOK_ALIKES)).casefold()


def plan_days(folder):
    for name in sorted(os.listdir(folder)):
        m = re.fullmatch(r"([1-9][0-9]*)([0-9]{2})([0-9]{2})\.txt", name)
        if not m:
            continue
        try:
            datetime.date(int(m.group(1)), int(m.group(2)), int(m.group(3)))
        except ValueError:
            continue
        path = os.path.join(folder, name)
        if not stat.S_ISREG(os.stat(path).st_mode):
            continue
        try:
            with open(path, "rb") as f:
                content = f.read()
        except PermissionError:
            continue
        yield name[:-4], fold(plan_text(content))


def find(folder, queries):
    plans = sorted(plan_days(folder), key=lambda p: (len(p[0]), p[0]))
    for query in queries:
        words = fold(query).split()
        found = [day for day, text in plans if words and all(w in text for w in words)]
        print(" ".join(found))


if __name__ == "__main__":
    if sys.argv[1] == "generate":
        generate(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        find(sys.argv[2], sys.argv[3:])
