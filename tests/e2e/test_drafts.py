# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""What the user typed and did not save outlives the planner however it ends, and comes back when the day is
opened again; the plans folder is not touched by it."""

import datetime
import os
import shutil
import signal
import tempfile
import time
import unittest

import planner
from planner import Planner, wait_until


class KeptDrafts(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="planner-drafts-")
        self.plans = os.path.join(self.home, "plans")
        self.data = os.path.join(self.home, "data")
        os.mkdir(self.plans)

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def typed_then(self, end, wait_before_end):
        """Picks tomorrow on the strip, types two lines, ends the planner by end after the wait, starts it
        again in the same folder and picks tomorrow: the editor holds the lines again."""
        lines = ["歯医者 15時", "帰りに買い物"]
        with Planner(folder=self.plans, data=self.data) as p:
            p.click_strip(2)
            p.expect_dialog("予定が登録されていません")
            p.type_plan(lines)
            time.sleep(wait_before_end)
            end(p)
        self.assertEqual(os.listdir(self.plans), [], "typing wrote into the plans folder")
        with Planner(folder=self.plans, data=self.data) as p:
            p.click_strip(2)
            p.wait_editor("\n".join(lines), "the draft to come back")
            p.expect_no_dialog()
            # Told apart to a screen reader: the strip's cell, the calendar's day and the editor.
            self.assertEqual(p.strip_cells()[1][2], "＊")
            drafts = [cell.description() for cell in p.control("SGToDo").children() if cell.label() == "＊"]
            self.assertEqual(drafts, ["下書きあり"])
            calendar = p.control("MonthCalendar1")
            days = [node.label() for node in calendar.walk(lambda n: n.role() == "table") if node.role() == "cell"]
            self.assertEqual(len([day for day in days if day.endswith(" 下書きあり")]), 1, days)
            self.assertEqual(p.control("RichEdit1").description(), "未保存")
        self.assertEqual(os.listdir(self.plans), [])

    def test_killed_three_seconds_after_the_last_key(self):
        def kill(p):
            p.process.kill()
            p.process.wait(timeout=planner.WAIT)
        self.typed_then(kill, 3)

    def test_ended_by_sigterm_right_after_typing(self):
        def terminate(p):
            p.process.send_signal(signal.SIGTERM)
            self.assertEqual(p.wait_exit(), -signal.SIGTERM, "the planner ends by the signal, as it would without us")
        self.typed_then(terminate, 0)

    def test_quit_right_after_typing(self):
        self.typed_then(lambda p: (p.click("Button5"), p.wait_exit()), 0)

    def test_the_usual_order_after_a_quit_that_kept_a_draft(self):
        """A draft is left for tomorrow; the next run goes text first, then the inputs, then 保存: the plan holds
        what was typed in that run, the draft of the run before is not written over on the way, and opening
        tomorrow afterwards shows the plan just saved, not the old draft."""
        tomorrow = datetime.date.today() + datetime.timedelta(days=1)
        with Planner(folder=self.plans, data=self.data) as p:
            p.click_strip(2)
            p.expect_dialog("予定が登録されていません")
            p.type_plan(["前回の下書き"])
            p.click("Button5")
            p.wait_exit()
        with Planner(folder=self.plans, data=self.data) as p:
            wait_until(lambda: p.strip_cells()[1][2] == "＊", "tomorrow's draft to be marked")
            p.type_plan(["会議 10時", "資料を印刷"])
            p.enter_date(tomorrow)
            p.click("ButtonRefresh")
            p.wait_file(planner.plan_name(tomorrow), planner.cp932_lines("会議 10時", "資料を印刷"))
            p.wait_editor("")
            p.click_strip(2)
            p.wait_editor("会議 10時\n資料を印刷", "the plan just saved, not the old draft")
            p.expect_no_dialog()
            self.assertEqual(p.strip_cells()[1][2], "○")
        self.assertEqual(os.listdir(self.plans), [planner.plan_name(tomorrow)])


if __name__ == "__main__":
    planner.main()
