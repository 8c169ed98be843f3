# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""The day's notice from the real planner to a real notification server (Debian's dunst, on the test's session
bus), read back with dunstctl; its actions opening the day; and ログイン時に起動's autostart entry started as a
desktop starts it at login (GLib's `gio launch`, which reads Exec and Path as GNOME does)."""

import datetime
import glob
import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import planner
import x11
from planner import Planner, TITLE_REGEX, WAIT, cp932_lines, plan_name, wait_until
from test_calendar import Watcher, long_day

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(os.path.dirname(os.path.dirname(HERE)), "resources")
APP_ID = "io.github.dayplanner.DayPlanner"


def dunstctl(*args):
    return subprocess.run(["dunstctl", *args], check=True, capture_output=True, text=True, timeout=WAIT).stdout


class Dunst:
    """dunst with a configuration of the test's own: markup on (so the plan's "<" must come escaped), the
    planner's icon in its icon folder under the installed name, and a context menu that picks 開く."""

    def __enter__(self):
        self.dir = tempfile.mkdtemp(prefix="planner-dunst-")
        icons = os.path.join(self.dir, "icons")
        os.mkdir(icons)
        shutil.copy(os.path.join(RESOURCES, "icons", "48x48.png"), os.path.join(icons, APP_ID + ".png"))
        self.menu = os.path.join(self.dir, "menu")
        picker = os.path.join(self.dir, "pick")
        with open(picker, "w", encoding="utf-8") as f:
            # dunst offers each action as "#label (summary) [id,action]"; the last 開く is ours, not the click's.
            f.write(f"#!/bin/sh\ntee '{self.menu}' | grep ',open]$' | tail -n 1\n")
        os.chmod(picker, 0o755)
        config = os.path.join(self.dir, "dunstrc")
        with open(config, "w", encoding="utf-8") as f:
            f.write(f"[global]\nmarkup = full\nicon_path = {icons}\ndmenu = {picker}\n")
        self.log = open(os.path.join(self.dir, "dunst.log"), "w+b")
        self.process = subprocess.Popen(["dunst", "-config", config], stdout=self.log, stderr=subprocess.STDOUT)
        wait_until(self._serving, "dunst to own org.freedesktop.Notifications")
        return self

    def __exit__(self, *error):
        planner.end_process(self.process)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)
        return False

    def _serving(self):
        if self.process.poll() is not None:
            self.log.seek(0)
            raise AssertionError(f"dunst ended: {self.log.read().decode(errors='replace')}")
        owner = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                                "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
                                "org.freedesktop.Notifications"], capture_output=True, text=True, timeout=WAIT)
        return "true" in owner.stdout

    def displayed(self):
        return int(re.search(r"Currently displayed:\s*(\d+)", dunstctl("count")).group(1))

    def history(self):
        """The notifications closed so far, newest first, each as {field: value}."""
        data = json.loads(dunstctl("history"))["data"][0]
        return [{key: field["data"] for key, field in entry.items()} for entry in data]


def planner_processes(folder):
    """The pids of the planners whose current directory is the folder: found by what they are, not by name."""
    program = os.path.realpath(planner.PLANNER)
    found = []
    for entry in glob.glob("/proc/[0-9]*"):
        try:
            if os.readlink(f"{entry}/exe") == program and os.readlink(f"{entry}/cwd") == os.path.realpath(folder):
                found.append(int(os.path.basename(entry)))
        except OSError:
            continue  # ended meanwhile, or not ours to look at
    return found


class DayNotice(unittest.TestCase):
    def test_notice_names_the_plan_and_its_actions_open_the_day(self):
        today = datetime.date.today()
        tomorrow = today + datetime.timedelta(days=1)
        # 00:00 has passed whenever the test runs: the notice is one missed today, told at the start.
        settings = "[General]\nnotifyAt=00:00\nnotifyDay=tomorrow\n"
        plans = {plan_name(tomorrow): cp932_lines("", "09:00 歯医者", "保険証 <忘れずに> & 診察券")}
        with Dunst() as dunst, Planner(plans, settings=settings, hidden=True) as p:
            wait_until(lambda: dunst.displayed() == 1, "the notice on the screen")
            self.assertEqual(x11.search(TITLE_REGEX, pid=p.process.pid), [], "the window stays hidden")
            # 開く, from the notice's menu: the window comes with tomorrow's plan opened, as a pick on the strip.
            dunstctl("context")
            p.window = wait_until(p._main_window, "the window to come with the day")
            p.wait_editor("\n09:00 歯医者\n保険証 <忘れずに> & 診察券")
            self.assertEqual((p.text_of("EditYear"), p.month_text(), p.text_of("EditDate")),
                             (str(tomorrow.year), f"{tomorrow.month:02d}", f"{tomorrow.day:02d}"))
            dunstctl("close-all")
            wait_until(lambda: dunst.history(), "the notice in dunst's history")
            shown = dunst.history()[0]
            self.assertEqual(shown["appname"], "カレンダー")
            self.assertTrue(re.fullmatch(re.escape(long_day(tomorrow)) + r"( \S+)?", shown["summary"]),
                            shown["summary"])
            # Escaped for a server that reads markup: the plan's own "<" and "&" are shown as typed.
            self.assertEqual(shown["body"], "09:00 歯医者\n保険証 &lt;忘れずに&gt; &amp; 診察券")
            self.assertEqual(shown["icon_path"], os.path.join(dunst.dir, "icons", APP_ID + ".png"))
            self.assertEqual(p.files(), sorted(plans), "nothing is written into the plans folder")
            p.click("Button5")
            self.assertEqual(p.wait_exit(), 0)

            # Once a day: the next start the same day tells nothing, and a click on a notice still showing is
            # not needed for that.
            told = len(dunst.history())
            with Planner(folder=p.dir, settings=settings, data=p.data_home) as again:
                time.sleep(3)
                self.assertEqual(dunst.displayed(), 0)
                self.assertEqual(len(dunst.history()), told)
                self.assertEqual(again.editor_text(), "")

    def test_a_click_on_the_notice_opens_today(self):
        today = datetime.date.today()
        settings = "[General]\nnotifyAt=00:00\n"
        with Dunst() as dunst, Planner({plan_name(today): cp932_lines("朝会")}, settings=settings, hidden=True) as p:
            wait_until(lambda: dunst.displayed() == 1, "the notice on the screen")
            dunstctl("action", "0")
            p.window = wait_until(p._main_window, "the window to come with the day")
            p.wait_editor("朝会")
            self.assertEqual(p.text_of("EditDate"), f"{today.day:02d}")


class LoginStart(unittest.TestCase):
    def setUp(self):
        self.parent = tempfile.mkdtemp(prefix="planner-login-")
        # Every character an Exec line must quote or escape, in the plans folder's name.
        self.folder = os.path.join(self.parent, '予定 "仕事" $HOME `x` 100% \\ 控え')
        self.started = []

    def tearDown(self):
        for pid in self.started:
            try:
                os.kill(pid, 9)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.parent, ignore_errors=True)

    def open_settings(self, p):
        """設定… from the strip's context menu (the item above its last, 以前の版…), once the dialog shows."""
        x, y, w, h = p.rectangle("SGToDo")
        x11.xdotool("mousemove", "--window", p.window, x + w // 2, y + h - 10, "click", "3")
        wait_until(p.popups, "the context menu")
        x11.key("Up", "Up", "Return")
        return wait_until(lambda: next((top for top in p.accessible_app().children()
                                        if top.role() == "dialog" and top.label() == "設定"), None),
                          "the dialog 設定")

    def test_login_start_opens_this_folder_hidden(self):
        today = datetime.date.today()
        plans = {plan_name(today): cp932_lines("定例会")}
        with Planner(plans, folder=self.folder) as p:
            dialog = self.open_settings(p)
            box = next(n for n in dialog.walk() if n.role() == "check box" and n.label() == "ログイン時に起動")
            x, y, w, h = box.extents()
            x11.xdotool("mousemove", x + w // 2, y + h // 2, "click", "1")
            entries = wait_until(lambda: glob.glob(os.path.join(p.config, "autostart", "*.desktop")),
                                 "the autostart entry")
            self.assertEqual(len(entries), 1)
            p.click("Button5")
            self.assertEqual(p.wait_exit(), 0)
            env = p.env

            # As the desktop starts it at login: from the entry alone, in another folder.
            with Watcher() as watcher:
                # Not through pipes: the planner it starts would hold them open.
                with open(os.path.join(self.parent, "launch.log"), "w+b") as log:
                    launched = subprocess.run(["gio", "launch", entries[0]], cwd="/", env=env, stdin=subprocess.DEVNULL,
                                              stdout=log, stderr=subprocess.STDOUT, timeout=WAIT)
                    log.seek(0)
                    self.assertEqual(launched.returncode, 0, log.read().decode(errors="replace"))
                self.started = wait_until(lambda: planner_processes(self.folder), "the planner started in the folder")
                pid = self.started[0]
                # Exec read back by GLib as the planner wrote it: every character of the folder's name survives.
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    words = f.read().decode().split("\0")[:-1]
                self.assertEqual(words[1:], ["--folder", self.folder, "--hidden"])
                # Hidden in the notification area, showing this folder's plan of today.
                watcher.wait_tip(lambda tip: "定例会" in tip, "this folder's plan in the icon's tooltip")
                self.assertEqual(x11.search(TITLE_REGEX, pid=pid), [], "no window at login")
                # A start from the menu in the same folder brings its window.
                again = subprocess.run([planner.PLANNER], cwd=self.folder, env=env, stdin=subprocess.DEVNULL,
                                       capture_output=True, timeout=WAIT)
                self.assertEqual(again.returncode, 0, again.stderr)
                wait_until(lambda: x11.search(TITLE_REGEX, pid=pid), "the window of the planner started at login")
                self.assertEqual(sorted(os.listdir(self.folder)), sorted(plans))


if __name__ == "__main__":
    planner.main()
