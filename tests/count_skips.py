#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""Runs one test program and decides what its skipped checks mean, which ctest cannot tell from an exit code.

Usage: count_skips.py [--expect-skip REGEX ...] -- COMMAND [ARG ...]

The program's output passes through unchanged. Skips are read from it: Qt Test's "SKIP   :" lines and its
"Totals:" line, unittest's "skipped '...'" lines and its "(skipped=N)" summary. Then:
- no skip, or the program failed: its own exit code;
- every skip matches an --expect-skip pattern (checks that do not apply to this build): passed;
- under CI (CI set, and not "false" or "0"), any other skip fails: a check that did not run there proved
  nothing, and CI must have what every check needs;
- elsewhere it exits 77, which ctest counts as skipped (SKIP_RETURN_CODE), so that its summary names it.
"""

import os
import re
import subprocess
import sys

SKIPPED = 77

QT_SKIP = re.compile(rb"^SKIP\s+:\s+(\S+?\(.*?\))(?:\s|$)")  # Class::function(data tag)
QT_TOTALS = re.compile(rb"^Totals: .*?(\d+) skipped")
UNITTEST_SKIP = re.compile(rb"^\s*(\S+ \([^)]*\)(?: \[[^]]*\])?).*\.\.\. skipped '")
UNITTEST_TOTALS = re.compile(rb"^(?:OK|FAILED) \(.*\bskipped=(\d+)")


def main():
    args = sys.argv[1:]
    expected = []
    while args and args[0] == "--expect-skip":
        expected.append(re.compile(args[1]))
        args = args[2:]
    if not args or args[0] != "--" or len(args) < 2:
        sys.exit("usage: count_skips.py [--expect-skip REGEX ...] -- COMMAND [ARG ...]")
    command = args[1:]

    named = []  # the skips that name their check
    counted = 0  # the skips the summaries count, named or not
    with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT) as process:
        for line in process.stdout:
            sys.stdout.buffer.write(line)
            sys.stdout.buffer.flush()
            if match := QT_SKIP.match(line) or UNITTEST_SKIP.match(line):
                named.append(match.group(1).decode(errors="replace"))
            elif match := QT_TOTALS.match(line) or UNITTEST_TOTALS.match(line):
                counted += int(match.group(1))
    code = process.returncode
    if code < 0:
        code = 128 - code  # ended by a signal: fail as a shell would report it
    skips = max(len(named), counted)
    if code != 0 or skips == 0:
        return code

    unexpected = [name for name in named if not any(pattern.search(name) for pattern in expected)]
    unexpected += ["(a skip that names no check)"] * (skips - len(named))
    if not unexpected:
        print(f"count_skips: {skips} skipped checks, all expected for this build")
        return 0
    if os.environ.get("CI", "") not in ("", "false", "0"):
        print(f"count_skips: {len(unexpected)} checks skipped under CI, which must run them all: "
              + ", ".join(unexpected))
        return 1
    print(f"count_skips: {len(unexpected)} checks skipped: " + ", ".join(unexpected))
    return SKIPPED


if __name__ == "__main__":
    sys.exit(main())
