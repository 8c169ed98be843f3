# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""印刷… in the Windows planner under Wine, driven as a person would: the strip's context menu opens Windows'
print dialog (Wine's) for the default printer; Escape closes it and nothing is printed, Return prints the
month, one page of PostScript from Wine's printer driver.

Run inside an X server:  xvfb-run -a python3 e2e_print.py WINE PLANNER.EXE WINE_PRINTER.EXE [unittest options]
(scripts/windows does). Wine has no printer without a CUPS server: WINE_PRINTER.EXE adds one for the test, whose
jobs go to a file, and removes it after. Without AT-SPI under Wine, the strip is found at its fixed place in
the window, and the dialog by its window.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import x11  # noqa: E402
from planner import TITLE_REGEX, WAIT, end_process, wait_until  # noqa: E402

WINE = PLANNER = WINE_PRINTER = None  # set by main()

PRINTER = "Planner Test Printer"
# The strip's first row, below its header (which has no menu of its own), in the window's client area.
STRIP_CELL = (48 + 50 + 25, 25 + 12)
# The strip's context menu, in order.
MENU = ["予定の検索", "予定を書き出す…", "PDF に書き出す…", "印刷…"]
# Wine's print dialog, titled in Wine's language.
PRINT_DIALOG_REGEX = "^(Print|印刷)$"


class WindowsPrinting(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="planner-wine-print-")
        self.addCleanup(shutil.rmtree, self.folder)
        self.printed = os.path.join(self.folder, "printed.ps")
        self.wine(WINE_PRINTER, "add", PRINTER, self.printed)
        self.addCleanup(self.wine, WINE_PRINTER, "remove", PRINTER)
        plans = os.path.join(self.folder, "plans")
        os.mkdir(plans)
        self.process = subprocess.Popen([WINE, PLANNER], cwd=plans, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.addCleanup(end_process, self.process)
        self.wid = wait_until(lambda: next(iter(x11.search(TITLE_REGEX)), None), "the planner's window")

    @staticmethod
    def wine(*args):
        done = subprocess.run([WINE, *args], capture_output=True, timeout=WAIT)
        if done.returncode != 0:
            raise AssertionError(f"{args} failed: {done.stderr.decode(errors='replace')}")

    def popups(self):
        """The menus and lists shown (Wine's own 1x1 popup aside)."""
        return [wid for wid in x11.search(".*") if x11.window_info(wid).override_redirect
                and x11.window_info(wid).width > 1]

    def open_print_dialog(self):
        x11.xdotool("mousemove", "--window", self.wid, *STRIP_CELL, "click", "3")
        wait_until(self.popups, "the strip's context menu")
        x11.key(*["Down"] * (MENU.index("印刷…") + 1), "Return")
        return wait_until(lambda: next(iter(x11.search(PRINT_DIALOG_REGEX)), None), "the print dialog",
                          detail=lambda: [x11.window_name(wid) for wid in x11.search(".*")])

    def test_escape_closes_the_print_dialog_and_prints_nothing(self):
        dialog = self.open_print_dialog()
        x11.focus(dialog)
        x11.key("Escape")
        wait_until(lambda: dialog not in x11.search(PRINT_DIALOG_REGEX), "the print dialog to close")
        # A print job would be written before the window answers again: its menu opening shows it would be done.
        x11.xdotool("mousemove", "--window", self.wid, *STRIP_CELL, "click", "3")
        wait_until(self.popups, "the strip's context menu again")
        x11.key("Escape")
        self.assertIsNone(self.process.poll())
        self.assertFalse(os.path.exists(self.printed))

    def test_return_prints_the_month_on_one_page(self):
        dialog = self.open_print_dialog()
        x11.focus(dialog)
        x11.key("Return")
        wait_until(lambda: dialog not in x11.search(PRINT_DIALOG_REGEX), "the print dialog to close")
        wait_until(lambda: os.path.exists(self.printed) and b"%%EOF" in self.read(), "the printed job")
        job = self.read()
        self.assertTrue(job.startswith(b"%!PS-Adobe"), job[:100])
        self.assertIn(b"%%Pages: 1\n", job)
        self.assertIsNone(self.process.poll())

    def read(self):
        with open(self.printed, "rb") as f:
            return f.read()


def main():
    global WINE, PLANNER, WINE_PRINTER
    WINE, PLANNER, WINE_PRINTER = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])


if __name__ == "__main__":
    main()
