# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""The search window in the real planner: opened with Ctrl+F, a query typed into it, a day found and opened in
the main window; read back through accessibility and the X server."""

import datetime
import subprocess
import unittest

import atspi
import planner
import x11
from planner import Planner, cp932_lines, plan_name, wait_until

SEARCH_TITLE = "予定の検索"

PLANS = {
    plan_name(datetime.date(2003, 5, 1)): cp932_lines("朝会", "10時 歯医者へ"),
    plan_name(datetime.date(2003, 5, 2)): cp932_lines("アイス"),
    plan_name(datetime.date(2003, 5, 3)): cp932_lines("ＡＢＣ社と会議", "ﾐｰﾃｨﾝｸﾞ"),
    plan_name(datetime.date(2003, 5, 5)): "歯医者 (UTF-8)".encode("utf-8"),
}


class SearchWindow(unittest.TestCase):
    def open_search(self, p):
        x11.focus(p.window)
        x11.key("ctrl+f")
        wid = wait_until(lambda: x11.search(f"^{SEARCH_TITLE}$", pid=p.process.pid), "the search window")[0]
        top = wait_until(lambda: next((t for t in p.accessible_app().children() if t.label() == SEARCH_TITLE), None),
                         "the search window in the accessibility tree")
        return wid, top

    def nodes(self, top, role):
        """The window's accessibles of a role, or None when the tree changed while it was read (the list's
        rows are made anew for every search): the callers wait and read again."""
        try:
            return [node for node in top.walk() if node.role() == role]
        except atspi.CallError:
            return None

    def labelled_rows(self, top):
        """(accessible, label) of each row, or None while the rows change."""
        try:
            return [(node, node.label()) for node in self.nodes(top, "list item") or []]
        except atspi.CallError:
            return None

    def rows(self, top):
        rows = self.labelled_rows(top)
        return None if rows is None else [label for _, label in rows]

    def count(self, top):
        labels = [node.label() for node in self.nodes(top, "label") or []]
        return labels[0] if labels else None

    def wait_rows(self, top, rows):
        wait_until(lambda: self.rows(top) == rows, f"the rows {rows!r}", detail=lambda: f"they are {self.rows(top)!r}")

    def test_type_a_query_and_open_a_day(self):
        with Planner(PLANS) as p:
            wid, top = self.open_search(p)
            # Beside the main window, not over it.
            form, search = x11.window_info(p.window), x11.window_info(wid)
            self.assertGreaterEqual(search.x, form.x + form.width)

            x11.type_text("歯医者")
            self.wait_rows(top, ["2003/05/01(木) 平成15年\u300010時 歯医者へ",
                                 "2003/05/05(月) 平成15年 こどもの日\u3000歯医者 (UTF-8)"])
            self.assertEqual(self.count(top), "2日見つかりました")

            # Width and case fold; "A" is not the second byte of ア.
            x11.key("ctrl+a")
            x11.type_text("a")
            self.wait_rows(top, ["2003/05/03(土) 平成15年 憲法記念日\u3000ＡＢＣ社と会議"])

            # Down to the days found, Return on one: the main window shows it, and nothing is written.
            x11.key("ctrl+a")
            x11.type_text("歯医者")
            self.wait_rows(top, ["2003/05/01(木) 平成15年\u300010時 歯医者へ",
                                 "2003/05/05(月) 平成15年 こどもの日\u3000歯医者 (UTF-8)"])
            x11.key("Down", "Down", "Return")
            p.wait_editor("歯医者 (UTF-8)")
            self.assertEqual((p.text_of("EditYear"), p.month_text(), p.text_of("EditDate")), ("2003", "05", "05"))
            self.assertEqual(p.files(), sorted(PLANS))
            for name, content in PLANS.items():
                self.assertEqual(p.read(name), content)

    def test_ctrl_f_brings_the_window_back_and_a_changed_plan_is_found(self):
        with Planner(PLANS) as p:
            wid, top = self.open_search(p)
            x11.type_text("会議")
            self.wait_rows(top, ["2003/05/03(土) 平成15年 憲法記念日\u3000ＡＢＣ社と会議"])
            x11.request_close(wid)
            wait_until(lambda: not x11.search(f"^{SEARCH_TITLE}$", pid=p.process.pid), "the search window to close")

            p.write(plan_name(datetime.date(2003, 5, 6)), cp932_lines("会議室の予約"))
            wid, top = self.open_search(p)
            x11.key("Return")
            self.wait_rows(top, ["2003/05/03(土) 平成15年 憲法記念日\u3000ＡＢＣ社と会議",
                                 "2003/05/06(火) 平成15年\u3000会議室の予約"])

            # A double click on a day opens it too.
            row = wait_until(lambda: [n for n, label in self.labelled_rows(top) or [] if "05/06" in label],
                             "the row of 2003/05/06")[0]
            x, y, w, h = planner.rectangle_in(wid, row)
            x11.xdotool("mousemove", "--window", wid, x + w // 2, y + h // 2, "click", "--repeat", "2", "1")
            p.wait_editor("会議室の予約")
            self.assertEqual((p.text_of("EditYear"), p.month_text(), p.text_of("EditDate")), ("2003", "05", "06"))


if __name__ == "__main__":
    planner.main()
