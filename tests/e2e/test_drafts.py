# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""What the user typed and did not save outlives the planner however it ends, and comes back when the day is
opened again; the plans folder is not touched by it."""

import datetime
import hashlib
import os
import shutil
import signal
import tempfile
import time
import unittest

import planner
import x11
import x11
from planner import Planner, plan_name, wait_until


def drafts_folder(data, plans):
    """The folder of a plans folder's drafts in the data folder: named by a hash of the folder's path."""
    key = hashlib.sha256(os.path.realpath(plans).encode()).hexdigest()[:32]
    return os.path.join(data, "day-planner", "drafts", key)


def calendar_week(p):
    """The calendar's weekday headers, first column first."""
    calendar = p.control("MonthCalendar1")
    headers = [n.label() for n in calendar.walk(lambda n: n.role() == "table") if n.role() == "column header"]
    return "".join(headers[:7])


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

    def test_a_plan_deleted_by_mistake_comes_back_through_the_earlier_versions(self):
        """削除 of tomorrow's plan, then 以前の版… from the editor's menu (the Menu key), Return on the newest row
        and 保存: the plan file is back, byte for byte, and nothing was written before 保存."""
        tomorrow = datetime.date.today() + datetime.timedelta(days=1)
        name = planner.plan_name(tomorrow)
        plan = planner.cp932_lines("歯医者 15時", "保険証を持つ")
        with Planner({name: plan}, data=self.data) as p:
            p.click_strip(2)
            p.wait_editor("歯医者 15時\n保険証を持つ")
            p.click("ButtonDel")
            p.wait_file(name, None)
            p.click("RichEdit1")
            before = set(x11.search(".*", pid=p.process.pid))
            x11.key("Menu")
            wait_until(lambda: set(x11.search(".*", pid=p.process.pid)) - before, "the editor's menu")
            x11.key("Up", "Return")
            versions = wait_until(lambda: next((top for top in p.accessible_app().children()
                                                if top.role() == "dialog" and top.label() == "以前の版"), None),
                                  "the 以前の版 window")
            rows = [n.label() for n in versions.walk() if n.role() == "list item"]
            self.assertTrue(rows and "削除" in rows[0] and "歯医者 15時" in rows[0], rows)
            x11.key("Return")
            p.wait_editor("歯医者 15時\n保険証を持つ", "the version in the editor")
            self.assertEqual(p.control("RichEdit1").description(), "未保存")
            self.assertIsNone(p.read(name), "a version chosen is written only by 保存")
            p.click("ButtonRefresh")
            p.wait_file(name, plan)


class DataFolders(unittest.TestCase):
    """The drafts and the settings are found in the day-planner folders whatever name the planner was started
    by, and never in the plans folder, whatever the XDG variables say."""

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="planner-folders-")
        self.plans = os.path.join(self.home, "plans")
        os.mkdir(self.plans)
        self.tomorrow = datetime.date.today() + datetime.timedelta(days=1)

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def test_started_through_a_link_named_カレンダー(self):
        data = os.path.join(self.home, "data")
        kept = drafts_folder(data, self.plans)
        os.makedirs(kept)
        with open(os.path.join(kept, plan_name(self.tomorrow)), "w", encoding="utf-8") as f:
            f.write("前回の下書き")
        link = os.path.join(self.home, "カレンダー")
        os.symlink(planner.PLANNER, link)
        with Planner(folder=self.plans, data=data, program=link, settings="[General]\nweekStart=monday\n") as p:
            self.assertEqual(calendar_week(p), "月火水木金土日", "the settings file was not read")
            wait_until(lambda: p.strip_cells()[1][2] == "＊", "tomorrow's draft to be marked on the strip",
                       detail=lambda: f"the strip shows {p.strip_cells()[1]!r}")
            p.click_strip(2)
            p.wait_editor("前回の下書き", "the draft kept before to come back")
            p.click("RichEdit1")
            x11.key("ctrl+a")
            x11.type_text("書き直し")
            p.wait_editor("書き直し")
            p.click("Button5")
            self.assertEqual(p.wait_exit(), 0)
        with open(os.path.join(kept, plan_name(self.tomorrow)), encoding="utf-8") as f:
            self.assertEqual(f.read(), "書き直し")
        self.assertEqual(sorted(os.listdir(data)), ["day-planner"])
        self.assertEqual(os.listdir(self.plans), [])

    def test_relative_xdg_folders_are_ignored(self):
        """A relative XDG folder is taken as not set: the folders under HOME are used, and the plans folder,
        the planner's current directory, gets nothing."""
        home = os.path.join(self.home, "home")
        config = os.path.join(home, ".config", "day-planner")
        os.makedirs(config)
        with open(os.path.join(config, "day-planner.conf"), "w", encoding="utf-8") as f:
            f.write("[General]\nweekStart=monday\n")
        relative = {name: name.lower() for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                                   "XDG_STATE_HOME", "XDG_RUNTIME_DIR")}
        with Planner(folder=self.plans, env=dict(relative, HOME=home, XDG_DATA_DIRS="share:/usr/share")) as p:
            self.assertEqual(calendar_week(p), "月火水木金土日", "the settings file under HOME was not read")
            p.click_strip(2)
            p.expect_dialog("予定が登録されていません")
            p.type_plan(["歯医者"])
            p.click("Button5")
            self.assertEqual(p.wait_exit(), 0)
        kept = drafts_folder(os.path.join(home, ".local", "share"), self.plans)
        with open(os.path.join(kept, plan_name(self.tomorrow)), encoding="utf-8") as f:
            self.assertEqual(f.read(), "歯医者")
        self.assertEqual(os.listdir(self.plans), [], "a relative XDG folder was made in the plans folder")


if __name__ == "__main__":
    planner.main()
