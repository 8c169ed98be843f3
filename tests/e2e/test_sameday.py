# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""過去の同じ日 in the real planner: opened with Ctrl+H on today, its rows read back through accessibility, and
a day opened from it with Return; then the same with the settings file turning the era years off."""

import datetime
import unittest

import planner
import x11
from planner import Planner, cp932_lines, era_year, plan_name, wait_until

TITLE = "過去の同じ日"
WEEKDAYS = "月火水木金土日"


def other_years(today, *offsets):
    """Today's month and day in the years offsets away; from a 29 February, in leap years only."""
    step = 4 if (today.month, today.day) == (2, 29) else 1
    return [today.replace(year=today.year + offset * step) for offset in offsets]


class SameDay(unittest.TestCase):
    def open_same_day(self, p):
        x11.focus(p.window)
        x11.key("ctrl+h")
        wid = wait_until(lambda: x11.search(f"^{TITLE}$", pid=p.process.pid), "the 過去の同じ日 window")[0]
        top = wait_until(lambda: next((t for t in p.accessible_app().children() if t.label() == TITLE), None),
                         "the 過去の同じ日 window in the accessibility tree")
        return wid, top

    def rows(self, top):
        try:
            return [node.label() for node in top.walk() if node.role() == "list item"]
        except Exception:  # the tree changed while it was read: read again
            return None

    def days(self):
        """Three other years of today, none of them a holiday, and what each plan's first line is."""
        today = datetime.date.today()
        days = []
        offset = 1
        while len(days) < 3:
            for day in other_years(today, offset, -offset):
                if not planner_holiday(day):
                    days.append(day)
            offset += 1
        return today, sorted(days[:3], reverse=True)

    def test_ctrl_h_lists_other_years_and_return_opens_one(self):
        today, days = self.days()
        plans = {plan_name(day): cp932_lines(f"{day.year}年の予定", "二行目") for day in days}
        plans[plan_name(today)] = cp932_lines("今日")
        with Planner(plans) as p:
            wid, top = self.open_same_day(p)
            expected = [f"{d:%Y/%m/%d}({WEEKDAYS[d.weekday()]}) {era_year(d)}\u3000{d.year}年の予定" for d in days]
            wait_until(lambda: self.rows(top) == expected, f"the rows {expected!r}",
                       detail=lambda: f"they are {self.rows(top)!r}")
            # Beside the main window, not over it.
            form, window = x11.window_info(p.window), x11.window_info(wid)
            self.assertGreaterEqual(window.x, form.x + form.width)

            # The newest is current; Down and Return open the second in the main window.
            x11.key("Down", "Return")
            chosen = days[1]
            p.wait_editor(f"{chosen.year}年の予定\n二行目")
            self.assertEqual((p.text_of("EditYear"), p.month_text(), p.text_of("EditDate")),
                             (str(chosen.year), f"{chosen.month:02}", f"{chosen.day:02}"))
            # Looking wrote nothing, and no setting went into the plans folder.
            self.assertEqual(p.files(), sorted(plans))
            # Escape closes the window; nothing else was shown.
            x11.focus(wid)
            x11.key("Escape")
            wait_until(lambda: not x11.search(f"^{TITLE}$", pid=p.process.pid), "the 過去の同じ日 window to close")
            p.expect_no_dialog()

    def test_era_turned_off_in_the_settings_file(self):
        today, days = self.days()
        plans = {plan_name(day): cp932_lines(f"{day.year}年の予定") for day in days}
        with Planner(plans, settings="[General]\nera=false\nweekStart=monday\n") as p:
            # The calendar's weeks start on Monday.
            calendar = p.control("MonthCalendar1")
            headers = [n.label() for n in calendar.walk(lambda n: n.role() == "table") if n.role() == "column header"]
            self.assertEqual(headers[:7], list(WEEKDAYS), headers)
            _, top = self.open_same_day(p)
            expected = [f"{d:%Y/%m/%d}({WEEKDAYS[d.weekday()]})\u3000{d.year}年の予定" for d in days]
            wait_until(lambda: self.rows(top) == expected, f"the rows {expected!r}",
                       detail=lambda: f"they are {self.rows(top)!r}")


def planner_holiday(day):
    """Whether a day may be a national holiday: any day the rows would name (New Year, the equinoxes and the
    Monday holidays included) is left out by a wide margin rather than worked out again here."""
    if day.month in (1, 5) and day.day <= 6:
        return True
    return day.weekday() == 0 or (day.month, day.day) in {
        (2, 11), (2, 23), (2, 24), (3, 20), (3, 21), (4, 29), (4, 30), (7, 22), (7, 23), (7, 24), (8, 8),
        (8, 9), (8, 10), (8, 11), (8, 12), (9, 21), (9, 22), (9, 23), (9, 24), (10, 22), (11, 3), (11, 4),
        (11, 23), (11, 24), (12, 23), (12, 24)}


if __name__ == "__main__":
    planner.main()
