#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""Writes the independent list of Japan's holidays that tst_holidays checks the holiday module against.

Usage: holiday_list.py OUT_DIR

OUT_DIR/holidays.tsv gets one line per holiday from 1949 to 2099: "YYYY-MM-DD<TAB>name<TAB>source".
1970 to 2050 come from the npm package @holiday-jp/holiday_jp (the Cabinet Office's published list kept as
data; MIT licence); the years before and after it, which it does not cover, from Debian's python3-holidays,
which covers 1949 to 2099. Runs with Debian's own Python, where python3-holidays is installed.

The npm package is fetched once per machine into a cache named by its version
($XDG_CACHE_HOME/day-planner, else ~/.cache/day-planner), shared by every build folder, and used only when
its SHA-256 is the one written below: a changed or damaged download is fetched again, and refused if it
still differs.
"""

import hashlib
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tarfile
from datetime import date

PACKAGE = "@holiday-jp/holiday_jp@2.5.1"
PACKED = "holiday-jp-holiday_jp-2.5.1.tgz"  # the name npm pack gives it
PACKED_SHA256 = "c7ace937294b51b3880bee29db5b19812a5cb05461a6d56364a31345d4069b37"
FIRST_YEAR, NPM_FIRST_YEAR, NPM_LAST_YEAR, LAST_YEAR = 1949, 1970, 2050, 2099


def fail(message):
    print(f"holiday_list: {message}", file=sys.stderr)
    sys.exit(1)


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def cached_package():
    """The packed npm package in the cache, fetching it when it is missing or not the one we know."""
    cache = pathlib.Path(os.environ.get("XDG_CACHE_HOME") or pathlib.Path.home() / ".cache") / "day-planner"
    cache.mkdir(parents=True, exist_ok=True)
    packed = cache / PACKED
    if packed.is_file() and sha256(packed) == PACKED_SHA256:
        return packed
    fetch = cache / f"fetch-{os.getpid()}"
    fetch.mkdir()
    try:
        try:
            name = subprocess.run(["npm", "pack", "--loglevel=error", PACKAGE], cwd=fetch, check=True,
                                  capture_output=True, text=True, timeout=240).stdout.split()[-1]
        except FileNotFoundError:
            fail("npm is missing (scripts/install-deps installs it)")
        except (subprocess.CalledProcessError, subprocess.TimeoutExpired, IndexError) as error:
            detail = getattr(error, "stderr", "") or ""
            fail(f"cannot fetch {PACKAGE} from the npm registry; the holiday test needs it once per machine, "
                 f"offline it cannot run: {detail.strip() or error}")
        got = sha256(fetch / name)
        if got != PACKED_SHA256:
            fail(f"{PACKAGE} from the npm registry has the SHA-256 {got}, not {PACKED_SHA256}: not using it")
        # A rename, so that a run in another build folder never reads half a file.
        os.replace(fetch / name, packed)
    finally:
        shutil.rmtree(fetch, ignore_errors=True)
    return packed


def npm_holidays(out_dir):
    """The package's holidays as {date: name}."""
    package_dir = out_dir / "package"
    shutil.rmtree(package_dir, ignore_errors=True)
    with tarfile.open(cached_package()) as archive:
        # The package's own paths only, never outside OUT_DIR.
        if hasattr(tarfile, "data_filter"):
            archive.extractall(out_dir, filter="data")
        else:
            archive.extractall(out_dir)
    data = package_dir / "lib" / "holidays.js"
    script = ("const m = require(process.argv[1]); const h = m.default || m.holidays || m;"
              "const out = {}; for (const k of Object.keys(h)) out[k] = h[k].name;"
              "process.stdout.write(JSON.stringify(out));")
    try:
        text = subprocess.run(["node", "-e", script, str(data)], check=True, capture_output=True,
                              text=True, timeout=60).stdout
    except (FileNotFoundError, subprocess.CalledProcessError) as error:
        fail(f"cannot read {data} with node: {error}")
    return json.loads(text)


def debian_holidays(years):
    """python3-holidays' Japan for the years given, as {date: name}."""
    try:
        import holidays
    except ImportError:
        fail("python3-holidays is missing (scripts/install-deps installs it)")
    japan = holidays.Japan(years=years)
    return {day.isoformat(): name for day, name in japan.items()}


def main():
    if len(sys.argv) != 2:
        fail("usage: holiday_list.py OUT_DIR")
    out_dir = pathlib.Path(sys.argv[1])
    out_dir.mkdir(parents=True, exist_ok=True)
    lines = []
    debian = debian_holidays([*range(FIRST_YEAR, NPM_FIRST_YEAR), *range(NPM_LAST_YEAR + 1, LAST_YEAR + 1)])
    for day, name in sorted(debian.items()):
        lines.append(f"{day}\t{name}\tpython3-holidays\n")
    for day, name in sorted(npm_holidays(out_dir).items()):
        if NPM_FIRST_YEAR <= date.fromisoformat(day).year <= NPM_LAST_YEAR:
            lines.append(f"{day}\t{name}\t{PACKAGE}\n")
    lines.sort()
    (out_dir / "holidays.tsv").write_text("".join(lines), encoding="utf-8")


if __name__ == "__main__":
    main()
