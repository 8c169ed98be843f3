# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""The month calendar and the notification-area icon as others see them: each calendar day said in full to a
screen reader (AT-SPI), and today's plan in the icon's tooltip as a panel receives it (StatusNotifierItem over
D-Bus, from a watcher of our own on the test's private session bus)."""

import datetime
import json
import os
import queue
import re
import subprocess
import sys
import threading
import unittest

import planner
import x11
from planner import Planner, cp932_lines, era_year, plan_name, wait_until

WEEKDAYS = ["月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日", "日曜日"]  # Python counts Monday 0
HERE = os.path.dirname(os.path.abspath(__file__))


def long_day(date):
    """As a screen reader hears it, with the era year (on by default)."""
    return f"{era_year(date)}{date.month}月{date.day}日 {WEEKDAYS[date.weekday()]}"


def spoken_pattern(date, planned):
    """What a day says: its date and weekday, a holiday's name when it is one, then whether it has a plan."""
    return re.compile(re.escape(long_day(date)) + r"( \S+)?" + (" 予定あり" if planned else "") + "$")


def calendar_days(p):
    """The accessible names of the calendar's day cells."""
    calendar = p.control("MonthCalendar1")
    return [node.label() for node in calendar.walk(lambda n: n.role() == "table") if node.role() == "cell"]


def says(p, date, planned):
    pattern = spoken_pattern(date, planned)
    return any(pattern.match(label) for label in calendar_days(p))


class CalendarDays(unittest.TestCase):
    def test_days_say_date_weekday_holiday_and_plan(self):
        today = datetime.date.today()
        before = today - datetime.timedelta(days=1)  # on the page too, in this month or the one before
        new_year = datetime.date(2030, 1, 1)
        plans = {plan_name(today): cp932_lines("会議"), plan_name(new_year): cp932_lines("初詣"),
                 plan_name(datetime.date(2030, 1, 2)): b""}
        with Planner(plans=plans) as p:
            days = calendar_days(p)
            self.assertEqual(len(days), 42, days)
            self.assertTrue(says(p, today, planned=True) or says(p, datetime.date.today(), planned=True), days)
            self.assertTrue(says(p, before, planned=False), days)
            # A plan written elsewhere is said within the strip's re-check time.
            p.write(plan_name(before), cp932_lines("x"))
            wait_until(lambda: says(p, before, planned=True), "the day before today to say it has a plan",
                       detail=lambda: repr(calendar_days(p)))
            # Ctrl+PageDown opens the next day with a plan: the calendar shows its page, with the holiday.
            x11.focus(p.window)
            x11.key("ctrl+Next")
            p.wait_editor("初詣")
            wait_until(lambda: "令和12年1月1日 火曜日 元日 予定あり" in calendar_days(p), "New Year's Day said in full",
                       detail=lambda: repr(calendar_days(p)))
            self.assertIn("令和12年1月2日 水曜日", calendar_days(p), "an empty file is no plan")
            p.expect_no_dialog()


def python_with_dbus():
    """A Python that has Debian's python3-dbus and python3-gi: this one, or the system's."""
    for candidate in (sys.executable, "/usr/bin/python3"):
        if candidate and subprocess.run([candidate, "-c", "import dbus, gi"], capture_output=True).returncode == 0:
            return candidate
    raise AssertionError("no Python with python3-dbus and python3-gi; scripts/install-deps installs them")


class Watcher:
    """sni_watcher.py on the session bus, with its tooltip lines read as they come."""

    def __enter__(self):
        self.process = subprocess.Popen([python_with_dbus(), os.path.join(HERE, "sni_watcher.py")],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, encoding="utf-8")
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        first = self.lines.get(timeout=planner.WAIT)
        if first != "ready":
            raise AssertionError(f"the watcher said {first!r}: {self.process.stderr.read()}")
        self.tip = None
        return self

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def __exit__(self, *error):
        planner.end_process(self.process)
        return False

    def wait_tip(self, predicate, what):
        """The first tooltip, the latest one included, for which predicate holds."""
        def latest():
            while not self.lines.empty():
                self.tip = json.loads(self.lines.get())
            return self.tip is not None and predicate(self.tip["title"] + "\n" + self.tip["description"])
        wait_until(latest, what, detail=lambda: f"the last tooltip: {self.tip!r}")
        return self.tip


class TrayToolTip(unittest.TestCase):
    def test_tooltip_shows_today_and_follows_its_plan(self):
        today = datetime.date.today()
        with Watcher() as watcher, Planner(plans={plan_name(today): cp932_lines("会議 10時", "", "昼食")}) as p:
            def shows(*lines):
                def check(text):
                    day = datetime.date.today()  # a run across midnight shows the new day
                    head = re.escape("カレンダー\n" + long_day(day)) + r"( \S+)?\n"
                    return re.match(head + re.escape("\n".join(lines)) + r"\s*$", text) is not None
                return check
            watcher.wait_tip(shows("会議 10時", "昼食"), "today's plan in the tooltip")
            p.write(plan_name(today), cp932_lines("散歩"))
            watcher.wait_tip(shows("散歩"), "the plan changed elsewhere in the tooltip")
            os.remove(p.path(plan_name(today)))
            watcher.wait_tip(shows("今日の予定はありません"), "no plan in the tooltip")


if __name__ == "__main__":
    planner.main()
