#!/usr/bin/python3
"""Writes the independent list of Japan's holidays that tst_holidays checks the holiday module against.

Usage: holiday_list.py OUT_DIR

OUT_DIR/holidays.tsv gets one line per holiday from 1955 to 2050: "YYYY-MM-DD<TAB>name<TAB>source".
1970 to 2050 come from the npm package @holiday-jp/holiday_jp (the Cabinet Office's published list kept as
data), fetched once into OUT_DIR with npm; 1955 to 1969, which it does not cover, from Debian's
python3-holidays. Runs with Debian's own Python, where python3-holidays is installed.
"""

import json
import pathlib
import subprocess
import sys
import tarfile
from datetime import date

PACKAGE = "@holiday-jp/holiday_jp@2.5.1"
FIRST_YEAR, NPM_FIRST_YEAR, LAST_YEAR = 1955, 1970, 2050


def fail(message):
    print(f"holiday_list: {message}", file=sys.stderr)
    sys.exit(1)


def npm_holidays(out_dir):
    """The package's holidays as {date: name}, fetching it unless an earlier run did."""
    package_dir = out_dir / "package"
    data = package_dir / "lib" / "holidays.js"
    if not data.is_file():
        try:
            packed = subprocess.run(["npm", "pack", "--loglevel=error", PACKAGE], cwd=out_dir, check=True,
                                    capture_output=True, text=True, timeout=240).stdout.split()[-1]
        except FileNotFoundError:
            fail("npm is missing (scripts/install-deps installs it)")
        except (subprocess.CalledProcessError, subprocess.TimeoutExpired, IndexError) as error:
            detail = getattr(error, "stderr", "") or ""
            fail(f"cannot fetch {PACKAGE} from the npm registry; the holiday test needs it once, "
                 f"offline it cannot run: {detail.strip() or error}")
        with tarfile.open(out_dir / packed) as archive:
            # The package's own paths only, never outside OUT_DIR.
            if hasattr(tarfile, "data_filter"):
                archive.extractall(out_dir, filter="data")
            else:
                archive.extractall(out_dir)
    script = ("const m = require(process.argv[1]); const h = m.default || m.holidays || m;"
              "const out = {}; for (const k of Object.keys(h)) out[k] = h[k].name;"
              "process.stdout.write(JSON.stringify(out));")
    try:
        text = subprocess.run(["node", "-e", script, str(data)], check=True, capture_output=True,
                              text=True, timeout=60).stdout
    except (FileNotFoundError, subprocess.CalledProcessError) as error:
        fail(f"cannot read {data} with node: {error}")
    return json.loads(text)


def debian_holidays():
    """python3-holidays' Japan for the years before the npm package's, as {date: name}."""
    try:
        import holidays
    except ImportError:
        fail("python3-holidays is missing (scripts/install-deps installs it)")
    japan = holidays.Japan(years=range(FIRST_YEAR, NPM_FIRST_YEAR))
    return {day.isoformat(): name for day, name in japan.items()}


def main():
    if len(sys.argv) != 2:
        fail("usage: holiday_list.py OUT_DIR")
    out_dir = pathlib.Path(sys.argv[1])
    out_dir.mkdir(parents=True, exist_ok=True)
    lines = []
    for day, name in sorted(debian_holidays().items()):
        lines.append(f"{day}\t{name}\tpython3-holidays\n")
    for day, name in sorted(npm_holidays(out_dir).items()):
        if NPM_FIRST_YEAR <= date.fromisoformat(day).year <= LAST_YEAR:
            lines.append(f"{day}\t{name}\t{PACKAGE}\n")
    (out_dir / "holidays.tsv").write_text("".join(lines), encoding="utf-8")


if __name__ == "__main__":
    main()
