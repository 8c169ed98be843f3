# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""The Windows program's exports from the command line under Wine, as a script or a scheduled task runs them:
Japanese file names through Windows' wide command line, CP932 plans read as the window reads them, the exit
statuses the help names, and nothing written when the export fails.

Run:  python3 e2e_commandline.py WINE PLANNER.EXE [unittest options]   (scripts/windows does; no X server is
needed: the exports never open a window).
"""

import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import e2e_plan

WINE = PLANNER = None  # set by main()
TIMEOUT = 120


class CommandLineExports(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="planner-commandline-予定 ")
        self.addCleanup(shutil.rmtree, self.folder)
        self.day = datetime.date(2026, 12, 24)
        e2e_plan.write_plan(self.folder, self.day)
        # UTF-8 words: Wine hands the program the command line in the Unix locale's encoding.
        self.env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", WINEDEBUG="-all")

    def run_planner(self, *words):
        return subprocess.run([WINE, PLANNER, *words], cwd=self.folder, env=self.env, capture_output=True,
                              timeout=TIMEOUT)

    def entries(self):
        return sorted(os.listdir(self.folder))

    def test_exports_write_files_named_in_japanese(self):
        done = self.run_planner("--export-ics", "予定 12月.ics", "--from", "2026-12-01", "--to", "2026-12-31")
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        with open(os.path.join(self.folder, "予定 12月.ics"), "rb") as f:
            calendar = f.read().decode("utf-8")
        # The plan's CP932 read as the window reads it: NEC's circled one, the full-width tilde, half-width kana.
        self.assertIn("DTSTART;VALUE=DATE:20261224", calendar)
        for line in e2e_plan.PLAN_LINES:
            self.assertIn(line, calendar.replace("\r\n ", ""))
        self.assertEqual(calendar.count("BEGIN:VEVENT"), 1)

        done = self.run_planner("--export-pdf", "2026-12", "十二月.pdf")
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        with open(os.path.join(self.folder, "十二月.pdf"), "rb") as f:
            self.assertEqual(f.read(5), b"%PDF-")

    def test_a_failed_export_writes_nothing_and_wrong_words_are_refused(self):
        before = self.entries()
        for words, status in (
                (["--export-ics", "無い フォルダ\\予定.ics"], 1),  # into a folder that is not there
                (["--export-pdf", "2026-13", "月.pdf"], 2),  # no such month
                (["--export-ics", "a.ics", "--export-pdf", "2026-12", "b.pdf"], 2),
                (["--from", "2026-12-01"], 2),
                (["--make-folder"], 2)):
            with self.subTest(words=words):
                self.assertEqual(self.run_planner(*words).returncode, status)
                self.assertEqual(self.entries(), before)


def main():
    global WINE, PLANNER
    if len(sys.argv) < 3:
        sys.exit("usage: e2e_commandline.py WINE PLANNER.EXE [unittest options]")
    WINE, PLANNER = sys.argv[1], os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)


if __name__ == "__main__":
    main()
