# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""What a real folder can hold under a plan's name besides a plan: a FIFO, a file far too large to be one, a
symbolic link and a link to nothing. The window stays responsive, refuses what is no plan, and saves through
a link without breaking it."""

import datetime
import os
import stat
import unittest

import planner
from planner import Planner, cp932_lines, plan_name

CANNOT_OPEN = "開けません"


class FolderPlanner(Planner):
    """A planner whose folder is prepared by callables as well as bytes: a callable gets the entry's path."""

    def write(self, name, content):
        if callable(content):
            content(self.path(name))
        else:
            super().write(name, content)


def sparse(size):
    def make(path):
        with open(path, "wb") as f:
            f.truncate(size)
    return make


def link_to(target):
    return lambda path: os.symlink(target, path)


class Folder(unittest.TestCase):
    def test_fifo_under_a_strip_day_blocks_nothing(self):
        today = datetime.date.today()
        tomorrow = today + datetime.timedelta(days=1)
        # Before the probe stopped waiting on it, the window never appeared with these in the folder.
        with FolderPlanner({plan_name(today): os.mkfifo, plan_name(tomorrow): os.mkfifo}) as p:
            planner.wait_until(lambda: p.strip_cells()[1] == [""] * 8, "the strip to show no marks",
                               detail=lambda: f"marks {p.strip_cells()[1]!r}")
            p.click_strip(2)
            p.expect_dialog(CANNOT_OPEN)

            p.enter_date(today)
            p.click("ButtonView")
            p.expect_dialog(CANNOT_OPEN)
            p.type_plan(["kept"])
            p.click("ButtonRefresh")
            p.expect_dialog(CANNOT_OPEN)
            p.wait_editor("kept")
            p.click("ButtonDel")
            p.expect_dialog("削除できません")
            self.assertEqual(p.files(), sorted([plan_name(today), plan_name(tomorrow)]))
            self.assertTrue(all(stat.S_ISFIFO(os.lstat(p.path(n)).st_mode) for n in p.files()))

    def test_a_huge_file_is_refused(self):
        day = datetime.date(2031, 8, 1)
        with FolderPlanner({plan_name(day): sparse(600 * 1000 * 1000)}) as p:
            p.enter_date(day)
            p.click("ButtonView")
            p.expect_dialog(CANNOT_OPEN)
            p.wait_editor("")
            self.assertEqual(os.path.getsize(p.path(plan_name(day))), 600 * 1000 * 1000)

    def test_save_through_a_link_keeps_the_link(self):
        day = datetime.date(2031, 8, 2)
        name = plan_name(day)
        with FolderPlanner({name: link_to("../elsewhere/plan.txt")}) as p:
            target = os.path.join(p.scratch, "elsewhere", "plan.txt")
            os.mkdir(os.path.dirname(target))
            with open(target, "wb") as f:
                f.write(cp932_lines("古い予定"))
            p.enter_date(day)
            p.type_plan(["新しい予定"])
            p.click("ButtonRefresh")
            p.wait_editor("")
            p.expect_no_dialog()
            p.click("ButtonView")
            p.wait_editor("新しい予定")
            self.assertEqual(os.readlink(p.path(name)), "../elsewhere/plan.txt")
            with open(target, "rb") as f:
                self.assertEqual(f.read(), cp932_lines("新しい予定"))
            self.assertEqual(os.listdir(os.path.dirname(target)), ["plan.txt"])

    def test_a_dangling_link_creates_nothing(self):
        day = datetime.date(2031, 8, 3)
        name = plan_name(day)
        with FolderPlanner({name: link_to("../nowhere.txt")}) as p:
            p.enter_date(day)
            p.click("ButtonView")
            p.expect_dialog(CANNOT_OPEN)
            p.type_plan(["kept"])
            p.click("ButtonRefresh")
            p.expect_dialog(CANNOT_OPEN)
            p.wait_editor("kept")
            self.assertEqual(p.files(), [name])
            self.assertFalse(os.path.lexists(os.path.join(p.scratch, "nowhere.txt")))
            self.assertEqual(os.readlink(p.path(name)), "../nowhere.txt")


if __name__ == "__main__":
    planner.main()
