# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""The exports from the real planner's window: a context menu, the dialog it opens, and the file written; and
the command line's export run beside a planner showing the same folder. Controls are found by their
accessible names."""

import datetime
import os
import subprocess
import tempfile
import unittest

import planner
import x11
from planner import Planner, cp932_lines, plan_name, wait_until

PLANS = {
    plan_name(datetime.date(2003, 4, 29)): cp932_lines("みどりの日", "散歩"),
    plan_name(datetime.date(2003, 5, 1)): cp932_lines("メーデー"),
    plan_name(datetime.date(2003, 5, 5)): "こどもの日 (UTF-8)".encode("utf-8"),
}

# The strip's and the calendar's context menus, in order.
MENU = ["予定の検索", "予定を書き出す…", "PDF に書き出す…", "印刷…"]


class ExportFromTheWindow(unittest.TestCase):
    def setUp(self):
        self.out = tempfile.mkdtemp(prefix="planner-export-")

    def tearDown(self):
        subprocess.run(["rm", "-rf", self.out], check=False)

    def choose_from_menu(self, p, control, item, title):
        """Opens the control's context menu with a right click, chooses the item with the keyboard and returns
        the dialog it opens, by its title."""
        x, y, w, h = p.rectangle(control)
        before = set(x11.search(".*", pid=p.process.pid))
        # Low in the control: the strip's header has no menu of its own.
        x11.xdotool("mousemove", "--window", p.window, x + w // 2, y + h - 10, "click", "3")
        wait_until(lambda: set(x11.search(".*", pid=p.process.pid)) - before, "the context menu")
        x11.key(*["Down"] * (MENU.index(item) + 1), "Return")
        return wait_until(lambda: next((top for top in p.accessible_app().children()
                                        if top.role() == "dialog" and top.label() == title), None),
                          f"the dialog {title!r}")

    def export_to(self, dialog, path):
        """Types the path into the dialog's 書き出し先 and presses 書き出す."""
        def node(role, label):
            return next(n for n in dialog.walk() if n.role() == role and n.label() == label)
        x, y, w, h = node("text", "書き出し先").extents()
        x11.xdotool("mousemove", x + w // 2, y + h // 2, "click", "1")
        x11.key("ctrl+a")
        x11.type_text(path)
        wait_until(lambda: node("text", "書き出し先").text() == path, "the path to be typed")
        x, y, w, h = node("push button", "書き出す").extents()
        x11.xdotool("mousemove", x + w // 2, y + h // 2, "click", "1")

    def test_calendar_menu_exports_every_day_as_the_command_line_does(self):
        with Planner(PLANS) as p:
            dialog = self.choose_from_menu(p, "MonthCalendar1", "予定を書き出す…", "予定を書き出す")
            ics = os.path.join(self.out, "plans.ics")
            self.export_to(dialog, ics)
            p.expect_dialog("3日分の予定を書き出しました")
            with open(ics, "rb") as f:
                written = f.read()
            self.assertEqual(written.count(b"BEGIN:VEVENT"), 3)

            # The command line beside the running planner of the same folder: it exports, and hands nothing to
            # the planner (which would bring its window back and write no file).
            other = os.path.join(self.out, "command.ics")
            done = subprocess.run([planner.PLANNER, "--export-ics", other], cwd=p.dir, capture_output=True,
                                  timeout=60)
            self.assertEqual(done.returncode, 0, done.stderr.decode())
            with open(other, "rb") as f:
                self.assertEqual(f.read(), written)
            self.assertIsNone(p.process.poll())
            p.expect_no_dialog()
            self.assertEqual(p.files(), sorted(PLANS))

    def test_strip_menu_writes_the_shown_month_as_pdf(self):
        today = datetime.date.today()
        with Planner(PLANS) as p:
            dialog = self.choose_from_menu(p, "SGToDo", "PDF に書き出す…", "PDF に書き出す")
            pdf = os.path.join(self.out, "month.pdf")
            self.export_to(dialog, pdf)
            p.expect_dialog(f"{today.year}年{today.month}月を書き出しました")
            text = subprocess.run(["pdftotext", pdf, "-"], check=True, capture_output=True, timeout=60).stdout
            self.assertIn(f"{today.year}年{today.month}月", text.decode())
            self.assertEqual(p.files(), sorted(PLANS))

    def test_print_opens_the_print_dialog_from_its_module(self):
        # Printing lives in a module the program loads when 印刷… is first chosen: the dialog shows that the
        # program found and loaded it. Escape cancels: nothing is printed and nothing is said.
        with Planner(PLANS) as p:
            dialog = self.choose_from_menu(p, "MonthCalendar1", "印刷…", "Print")
            self.assertEqual(dialog.role(), "dialog")
            wid = wait_until(lambda: next((wid for wid, caption in p.mapped_windows() if caption == "Print"), None),
                             "the print dialog's window")
            x11.focus(wid)
            x11.key("Escape")
            wait_until(lambda: not p.mapped_windows(), "the print dialog to close")
            self.assertEqual(p.files(), sorted(PLANS))


if __name__ == "__main__":
    planner.main()
