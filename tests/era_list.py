#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""Writes the independent list of era years (和暦) that tst_era checks the holidays module's against.

Usage: era_list.py OUT_DIR

OUT_DIR/eras.tsv gets one line per day from 1948-01-01 to 2099-12-31: "YYYY-MM-DD<TAB>era<TAB>year", the
year as a number (1 for 元年). The source is ICU's Japanese calendar as Node.js exposes it through
Intl.DateTimeFormat (Debian's nodejs, which npm brings; scripts/install-deps installs it): the era table is
CLDR's data, kept apart from ours. ICU before 64 knows no 令和: the list is refused then, rather than let
the test pass on a wrong table.
"""

import pathlib
import subprocess
import sys

FIRST, LAST = "1948-01-01", "2099-12-31"

SCRIPT = r"""
const [first, last] = process.argv.slice(1).map(d => Date.parse(d + "T00:00:00Z"));
const format = new Intl.DateTimeFormat("ja-JP-u-ca-japanese", {era: "long", year: "numeric", timeZone: "UTC"});
const lines = [];
for (let t = first; t <= last; t += 86400000) {
  const parts = format.formatToParts(new Date(t));
  const era = parts.find(p => p.type === "era").value;
  const year = parts.find(p => p.type === "year").value;
  lines.push(new Date(t).toISOString().slice(0, 10) + "\t" + era + "\t" + (year === "元" ? "1" : year));
}
process.stdout.write(lines.join("\n") + "\n");
"""


def fail(message):
    print(f"era_list: {message}", file=sys.stderr)
    sys.exit(1)


def main():
    if len(sys.argv) != 2:
        fail("usage: era_list.py OUT_DIR")
    out_dir = pathlib.Path(sys.argv[1])
    out_dir.mkdir(parents=True, exist_ok=True)
    try:
        text = subprocess.run(["node", "-e", SCRIPT, FIRST, LAST], check=True, capture_output=True, text=True,
                              timeout=120).stdout
    except FileNotFoundError:
        fail("node is missing (scripts/install-deps installs npm, which brings it)")
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        fail(f"node could not list the era years: {getattr(error, 'stderr', '') or error}")
    if "\t令和\t" not in text:
        fail("this Node.js's ICU knows no 令和 (ICU 64 or later is needed)")
    if any(not line.split("\t")[2].isdigit() for line in text.splitlines()):
        fail("a year that is not a number: this Node.js's ICU writes years differently")
    (out_dir / "eras.tsv").write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
