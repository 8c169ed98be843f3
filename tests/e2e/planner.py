# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""One run of the real planner in the X server of $DISPLAY, with the helpers the end-to-end tests share.

Each session gets a scratch directory of its own, which becomes the planner's current directory and so holds
its plan files. The program is killed whenever a session ends with it still running, so a failed check never
leaves it behind. Every wait has a generous time-out that only guards against hanging: no check depends on
how fast anything happens.

Run a test module as:  python3 test_x.py /path/to/day-planner [unittest options]
inside an X server and a D-Bus session, e.g.  xvfb-run -a dbus-run-session -- python3 test_x.py ...
"""

import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import atspi
import x11

TITLE = "カレンダー"
TITLE_REGEX = "^カレンダー$"
WAIT = 60  # seconds; generous, as the machine may be busy with a parallel build

# The controls by designer name, as the tests find them in the accessibility tree: by role and accessible name,
# as a screen reader does. The month choice is the form's one combo box: on Linux its name is the chosen
# month's text (None: any name).
CONTROLS = {
    "MonthCalendar1": ("table", "日付"),
    "EditYear": ("text", "年"),
    "ComboMonth": ("combo box", None),
    "EditDate": ("text", "日"),
    "ButtonView": ("push button", "表示"),
    "ButtonDel": ("push button", "削除"),
    "RichEdit1": ("text", "予定"),
    "ButtonRefresh": ("push button", "保存"),
    "Button5": ("push button", "終了"),
    "SGToDo": ("table", "週の予定"),
}
STRIP_HEADER_HEIGHT = 25
STRIP_COLUMN_WIDTH = 50

PLANNER = None  # the program under test; set by main()


def wait_until(predicate, what, timeout=WAIT, interval=0.05, detail=lambda: ""):
    """Polls predicate until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            extra = detail()
            raise AssertionError(f"gave up after {timeout} s waiting for {what}" + (f"; {extra}" if extra else ""))
        time.sleep(interval)
        interval = min(interval * 1.5, 0.5)


def end_process(process):
    """Asks a helper process to stop, and kills it when it does not within the time-out."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=WAIT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=WAIT)


def era_year(date):
    """The era year of a date from 1948 on, as a Japanese form writes it: 令和8年, and 元年 for the first."""
    for first, era in ((datetime.date(2019, 5, 1), "令和"), (datetime.date(1989, 1, 8), "平成"),
                       (datetime.date(1926, 12, 25), "昭和")):
        if date >= first:
            year = date.year - first.year + 1
            return f"{era}{'元' if year == 1 else year}年"
    raise ValueError(f"no era year for {date}")


def plan_name(date):
    return f"{date.year}{date.month:02d}{date.day:02d}.txt"


def cp932_lines(*lines):
    """A plan file's bytes: the lines in CP932 with CR LF between them."""
    return "\r\n".join(lines).encode("cp932")


class Dialog:
    def __init__(self, wid, caption, text, accessible):
        self.wid = wid
        self.caption = caption
        self.text = text
        self.accessible = accessible

    def __repr__(self):
        return f"Dialog({self.caption!r}: {self.text!r})"


def find_control(app, name):
    """The accessible of the control with this designer name in the planner app's form (see CONTROLS)."""
    forms = [top for top in app.children() if top.label() == TITLE and top.extents()[2:] == (518, 297)]
    if len(forms) != 1:
        raise AssertionError(f"{len(forms)} forms in the accessibility tree")
    role, label = CONTROLS[name]
    found = [node for node in forms[0].children() if node.role() == role and (label is None or node.label() == label)]
    if len(found) != 1:
        raise AssertionError(f"{len(found)} accessibles named {label!r} with the role {role!r} for {name}")
    return found[0]


def rectangle_in(window, control):
    """(x, y, width, height) of an accessible control within the window's client area."""
    x, y, w, h = control.extents()
    info = x11.window_info(window)
    return x - info.x, y - info.y, w, h


def click_control(window, control):
    x, y, w, h = rectangle_in(window, control)
    x11.click(window, x + w // 2, y + h // 2)


class Planner:
    """The planner running in a scratch directory. Use as a context manager."""

    def __init__(self, plans=None, folder=None, args=(), settings=None, data=None, program=None, env=None,
                 hidden=False):
        self.plans = plans or {}  # file name -> bytes, written before the program starts
        self.settings = settings  # the settings file's text, written before the program starts; None: none
        self.folder = folder  # the plans folder to run in; None: a new one in the scratch directory
        # The user's data folder (XDG_DATA_HOME), where drafts are kept; None: a new one in the scratch directory.
        self.data = data
        self.args = list(args)  # for the program, e.g. Qt's -geometry
        self.program = program  # the file to start, e.g. a link to the planner; None: the planner itself
        self.extra_env = env or {}  # set last, over the session's own variables
        # Started with --hidden, as at login: no window is waited for (self.window stays None).
        self.hidden = hidden
        self.process = None
        self.log = None
        self.window = None
        self.app = None
        self._controls = {}

    # --- life cycle ----------------------------------------------------------------------------------------

    def __enter__(self):
        self.scratch = tempfile.mkdtemp(prefix="planner-e2e-")
        self.dir = self.folder or os.path.join(self.scratch, "plans")
        runtime = os.path.join(self.scratch, "runtime")
        os.makedirs(self.dir, exist_ok=self.folder is not None)
        os.mkdir(runtime, 0o700)
        for name, content in self.plans.items():
            self.write(name, content)
        # A configuration folder of the session's own: the user's settings never change what a test sees.
        self.config = os.path.join(self.scratch, "config")
        if self.settings is not None:
            os.makedirs(os.path.join(self.config, "day-planner"))
            with open(self.settings_path(), "w", encoding="utf-8") as f:
                f.write(self.settings)
        self.env = dict(os.environ)
        self.data_home = self.data or os.path.join(self.scratch, "data")
        os.makedirs(self.data_home, exist_ok=True)
        self.env.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=self.config, XDG_DATA_HOME=self.data_home)
        self.env.update(self.extra_env)
        try:
            self.log = open(os.path.join(self.scratch, "planner.log"), "w+b")
            args = [*self.args, "--hidden"] if self.hidden else self.args
            self.process = subprocess.Popen([self.program or PLANNER, *args], cwd=self.dir, env=self.env,
                                            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
            if not self.hidden:
                self.window = wait_until(self._main_window, f"the window named {TITLE!r} to be mapped",
                                         detail=self._exit_detail)
        except BaseException:
            self.__exit__(*sys.exc_info())
            raise
        return self

    def __exit__(self, kind, error, trace):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=WAIT)
        if self.log is not None:
            self.log.seek(0)
            output = self.log.read().decode(errors="replace")
            self.log.close()
            if kind is not None and output.strip():
                sys.stderr.write(f"--- the planner's output ---\n{output}\n---\n")
        shutil.rmtree(self.scratch, ignore_errors=True)
        return False

    def _main_window(self):
        if self.process.poll() is not None:
            raise AssertionError(f"the planner exited with code {self.process.returncode} before showing its window; "
                                 + self._exit_detail())
        windows = x11.search(TITLE_REGEX, pid=self.process.pid)
        return windows[0] if len(windows) == 1 else None

    def _exit_detail(self):
        self.log.flush()
        self.log.seek(0)
        out = self.log.read().decode(errors="replace")
        self.log.seek(0, os.SEEK_END)
        return f"its output: {out.strip()!r}" if out.strip() else ""

    def wait_exit(self):
        """The exit code, once the process has ended."""
        try:
            return self.process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the planner did not exit within {WAIT} s") from None

    # --- plan files ----------------------------------------------------------------------------------------

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, content):
        with open(self.path(name), "wb") as f:
            f.write(content)

    def read(self, name):
        """The file's bytes, or None when it does not exist."""
        try:
            with open(self.path(name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def files(self):
        return sorted(os.listdir(self.dir))

    def settings_path(self):
        return os.path.join(self.config, "day-planner", "day-planner.conf")

    # --- accessibility ---------------------------------------------------------------------------------------

    def accessible_app(self):
        if self.app is None:
            bus = atspi.Bus()
            self.app = wait_until(lambda: bus.application_of(self.process.pid),
                                  "the planner to register with the accessibility bus")
        return self.app

    def _top_levels(self):
        return self.accessible_app().children()

    def control(self, name):
        """The accessible of a control, found among the form's children by its role and accessible name."""
        if name not in self._controls:
            self._controls[name] = find_control(self.accessible_app(), name)
        return self._controls[name]

    def rectangle(self, name):
        """(x, y, width, height) of a control within the window's client area."""
        return rectangle_in(self.window, self.control(name))

    def text_of(self, name):
        return self.control(name).text()

    def strip_cells(self):
        """The strip's texts from left to right: (the 8 header labels, "ToDo" first; the 8 cells below them)."""
        strip = self.control("SGToDo")
        headers, cells = [], []
        for child in strip.children():
            role = child.role()
            if role == "column header":
                headers.append((child.extents()[0], child.label()))
            elif role == "cell":
                cells.append((child.extents()[0], child.label()))
        headers = [label for _, label in sorted(headers)]
        cells = [label for _, label in sorted(cells)]
        return headers, cells

    # --- dialogs --------------------------------------------------------------------------------------------

    def windows_of_type(self, kind):
        """The planner's visible windows whose _NET_WM_WINDOW_TYPE is kind (DIALOG, COMBO, ...)."""
        found = []
        for wid in x11.search(".*", pid=self.process.pid):
            try:
                if f"_NET_WM_WINDOW_TYPE_{kind}" in x11.window_property(wid, "_NET_WM_WINDOW_TYPE"):
                    found.append(wid)
            except subprocess.CalledProcessError:
                continue  # closed while we looked
        return found

    def dialogs(self):
        """The message boxes showing now, each with its caption and text."""
        windows = []
        for wid in self.windows_of_type("DIALOG"):
            try:
                windows.append((wid, x11.window_info(wid), x11.window_name(wid)))
            except subprocess.CalledProcessError:
                continue
        if not windows:
            return []
        tops = {top.extents(): top for top in self._top_levels()}
        dialogs = []
        for wid, info, caption in windows:
            top = tops.get((info.x, info.y, info.width, info.height))
            if top is None:
                return []  # not in the accessibility tree yet
            texts = [node.label() for node in top.walk() if node.role() == "label" and node.label()]
            dialogs.append(Dialog(wid, caption, "\n".join(texts), top))
        return dialogs

    def describe_dialogs(self):
        try:
            return f"dialogs showing: {self.dialogs()!r}"
        except Exception as error:  # only adds detail to a failure already being reported
            return f"(could not list the dialogs: {error})"

    def wait_dialog(self, what="a dialog"):
        """The message box, once exactly one shows."""
        def single():
            shown = self.dialogs()
            return shown[0] if len(shown) == 1 else None
        return wait_until(single, what, detail=self._exit_detail)

    def expect_dialog(self, text, caption=TITLE):
        """Waits for the one message box, checks its caption, text and button, and dismisses it with Return."""
        dialog = self.wait_dialog(f"a dialog saying {text!r}")
        assert (dialog.caption, dialog.text) == (caption, text), \
            f"dialog {dialog.caption!r}: {dialog.text!r}, expected {caption!r}: {text!r}"
        buttons = [node.label() for node in dialog.accessible.walk() if node.role() == "push button"]
        assert buttons == ["OK"], f"dialog buttons {buttons!r}, expected OK alone"
        x11.focus(dialog.wid)
        x11.key("Return")
        wait_until(lambda: dialog.wid not in x11.search(".*", pid=self.process.pid),
                   f"the dialog {text!r} to close after Return")

    def mapped_windows(self):
        """The planner's windows on screen other than its form, as (id, caption): read from the X server, so that
        a message box counts from the moment it is mapped, before it reaches the accessibility tree. Popups (the
        month list, tool tips) are left out: they are no message."""
        found = []
        for wid in x11.search(".*", pid=self.process.pid):
            if wid == self.window:
                continue
            try:
                info = x11.window_info(wid)
                if info.viewable and not info.override_redirect:
                    found.append((wid, x11.window_name(wid)))
            except subprocess.CalledProcessError:
                continue  # closed while we looked
        return found

    def popups(self):
        """The planner's popup windows on screen: a context menu, the month list, a tool tip."""
        found = []
        for wid in x11.search(".*", pid=self.process.pid):
            try:
                info = x11.window_info(wid)
                if wid != self.window and info.viewable and info.override_redirect:
                    found.append(wid)
            except subprocess.CalledProcessError:
                continue  # closed while we looked
        return found

    def expect_no_dialog(self):
        mapped = self.mapped_windows()
        assert not mapped, f"unexpected windows on screen {mapped!r}; {self.describe_dialogs()}"

    def wait_file(self, name, content):
        """Waits until the file holds exactly content (None: until it is gone)."""
        wait_until(lambda: self.read(name) == content,
                   f"{name} to hold {content!r}" if content is not None else f"{name} to be removed",
                   detail=lambda: f"it holds {self.read(name)!r}; {self.describe_dialogs()}")

    def wait_editor(self, text, what=None):
        wait_until(lambda: self.editor_text() == text, what or f"the editor to hold {text!r}",
                   detail=lambda: f"it holds {self.editor_text()!r}; {self.describe_dialogs()}")

    # --- input ----------------------------------------------------------------------------------------------

    def click(self, name):
        click_control(self.window, self.control(name))

    def click_strip(self, column):
        """Clicks the strip's cell under its header column (0 is "ToDo", 1 to 7 the days from today)."""
        x, y, _, _ = self.rectangle("SGToDo")
        x11.click(self.window, x + column * STRIP_COLUMN_WIDTH + STRIP_COLUMN_WIDTH // 2,
                  y + STRIP_HEADER_HEIGHT + 12)

    def replace_text(self, name, text):
        """Clicks into a line edit, selects what it holds and types text over it."""
        self.click(name)
        x11.key("ctrl+a")
        x11.type_text(text)
        wait_until(lambda: self.text_of(name) == text, f"{name} to hold {text!r}",
                   detail=lambda: f"it holds {self.text_of(name)!r}")

    def choose_month(self, month):
        """Opens the month list with a click, moves to the month with the arrow keys and takes it with Return.

        Arrow keys rather than typing the digits: the list's search by typing restarts after a pause, so on a
        busy machine "04" could become a search for "4"."""
        self.click("ComboMonth")
        wait_until(self._month_list, "the month list to open")
        x11.key("Home", *["Down"] * (month - 1), "Return")
        wait_until(lambda: self.month_text() == f"{month:02d}", f"month {month:02d} to be chosen",
                   detail=lambda: f"the combo shows {self.month_text()!r}")

    def _month_list(self):
        """The popup list of the combo, once it shows: a popup window that starts where the combo does."""
        form = x11.window_info(self.window)
        combo_x = self.rectangle("ComboMonth")[0]
        for wid in x11.search(".*", pid=self.process.pid):
            try:
                info = x11.window_info(wid)
            except subprocess.CalledProcessError:
                continue
            if wid != self.window and info.override_redirect and info.x == form.x + combo_x:
                return wid
        return None

    def month_text(self):
        """The chosen month's text; with none chosen, the combo is known by its label's text instead."""
        return self.control("ComboMonth").label()

    def enter_date(self, date):
        self.replace_text("EditYear", str(date.year))
        self.choose_month(date.month)
        self.replace_text("EditDate", f"{date.day:02d}")

    def type_plan(self, lines):
        """Clicks into the editor and types the lines, pressing Return between them."""
        self.click("RichEdit1")
        x11.bind_characters("".join(lines))
        for i, line in enumerate(lines):
            if i:
                x11.key("Return")
            if line:
                x11.type_text(line)
        self.wait_editor("\n".join(lines))

    def editor_text(self):
        return self.text_of("RichEdit1")


def main():
    global PLANNER
    if len(sys.argv) < 2:
        sys.exit(f"usage: {sys.argv[0]} /path/to/day-planner [unittest options]")
    PLANNER = os.path.abspath(sys.argv[1])
    if "DISPLAY" not in os.environ or "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        sys.exit("run inside an X server and a D-Bus session: xvfb-run -a dbus-run-session -- python3 ...")
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[2:]])

