# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""The Windows planner under Wine, driven as a person would: in a folder holding a CP932 plan for tomorrow,
the strip marks tomorrow, a click on tomorrow shows the plan, a line typed below it is saved, and the file
then holds the plan's bytes unchanged with the new line after them.

Run inside an X server:  xvfb-run -a python3 e2e_plan.py WINE PLANNER.EXE [unittest options]
(scripts/windows does). Without AT-SPI under Wine, the controls are found at their fixed places in the
window, and the marks are read from the window's pixels.
"""

import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import x11  # noqa: E402
from planner import TITLE_REGEX, WAIT, cp932_lines, end_process, plan_name, wait_until  # noqa: E402

WINE = PLANNER = None  # set by main()

# Where the controls lie in the window's client area (the form's fixed layout).
STRIP_LEFT, STRIP_HEADER, STRIP_COLUMN, STRIP_ROW = 48, 25, 50, 25
EDITOR_CENTRE = (224 + 273 // 2, 152 + 81 // 2)
SAVE_CENTRE = (324 + 65 // 2, 256 + 25 // 2)

# A plan whose bytes a wrong table would change: NEC's circled one, kanji whose second byte is 0x5C (the
# backslash), the full-width tilde that Shift_JIS tables map elsewhere, and half-width katakana.
PLAN_LINES = ["①会議 予定表", "10:00～12:00 ｶﾅ"]


def write_plan(folder, day):
    """The CP932 plan for the day in the folder; returns its file's path."""
    path = os.path.join(folder, plan_name(day))
    with open(path, "wb") as f:
        f.write(cp932_lines(*PLAN_LINES))
    return path


def planner_window():
    return wait_until(lambda: next(iter(x11.search(TITLE_REGEX)), None), "the planner's window")


def ink(wid, column):
    """How many dark pixels the strip's mark cell of a column holds."""
    x, y = STRIP_LEFT + column * STRIP_COLUMN + 2, STRIP_HEADER + 2
    gray = subprocess.run(["import", "-window", str(wid), "-crop", f"{STRIP_COLUMN - 4}x{STRIP_ROW - 4}+{x}+{y}",
                           "-depth", "8", "gray:-"], check=True, capture_output=True, timeout=WAIT).stdout
    return sum(1 for v in gray if v < 128)


def add_a_line_to_tomorrows_plan(test, wid, path):
    """Tomorrow's plan, at path, marked on the strip, picked, a line typed below it and saved: the file then
    holds the plan's bytes unchanged with the new line after them."""
    def read():
        with open(path, "rb") as f:
            return f.read()

    # Column 0 holds the rows' names and never a mark; 1 is today, 2 tomorrow. A window not painted yet is
    # black, so the marks are read once column 0's cell is clear.
    wait_until(lambda: ink(wid, 0) == 0, "the strip painted", detail=lambda: f"ink {ink(wid, 0)}")
    wait_until(lambda: ink(wid, 2) > 0, "tomorrow's mark on the strip")
    test.assertEqual(ink(wid, 3), 0, "the day after tomorrow has no plan and no mark")

    x11.click(wid, STRIP_LEFT + 2 * STRIP_COLUMN + STRIP_COLUMN // 2, STRIP_HEADER + STRIP_ROW // 2)
    x11.click(wid, *EDITOR_CENTRE)
    x11.key("ctrl+End")
    x11.key("Return")
    x11.type_text("lunch 12:30")
    x11.click(wid, *SAVE_CENTRE)
    expected = cp932_lines(*PLAN_LINES, "lunch 12:30")
    wait_until(lambda: read() == expected, "the saved plan", detail=lambda: repr(read()))


def tomorrow():
    return datetime.date.today() + datetime.timedelta(days=1)


class WindowsPlanner(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="planner-wine-")
        self.addCleanup(shutil.rmtree, self.folder)
        self.plan = write_plan(self.folder, tomorrow())
        self.process = subprocess.Popen([WINE, PLANNER], cwd=self.folder, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.addCleanup(end_process, self.process)
        self.wid = planner_window()

    def test_a_cp932_plan_is_marked_shown_and_saved_with_a_new_line(self):
        add_a_line_to_tomorrows_plan(self, self.wid, self.plan)


def main():
    global WINE, PLANNER
    WINE, PLANNER = sys.argv[1], os.path.abspath(sys.argv[2])  # the planner starts in a folder of its own
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])


if __name__ == "__main__":
    main()
