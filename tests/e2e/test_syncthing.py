# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""Two machines sharing one plans folder, played on one: two real Syncthing instances that sync two folders
over loopback, and a planner running in each folder. What one side saves or deletes shows in the other
window without a click; an edit that arrives while a day is open is not overwritten silently; a conflict
copy that Syncthing leaves is pointed out; a UTF-8 plan from the other side reads as its text.

Each Syncthing gets a home of its own, listens on 127.0.0.1 only and has every way of reaching the internet
switched off (discovery, relays, NAT traversal, crash and usage reports, upgrades). When run as root, as in CI,
Syncthing runs as the unprivileged user nobody, which owns the synced folders; the planners run as the
caller. Run inside an X server and a D-Bus session, like the other end-to-end tests:

    xvfb-run -a dbus-run-session -- python3 test_syncthing.py /path/to/day-planner [unittest options]
"""

import contextlib
import datetime
import fnmatch
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request
import xml.etree.ElementTree as ElementTree

import planner
import x11
from planner import Planner, plan_name, wait_until

API_KEY = "planner-e2e-syncthing-key"
FOLDER_ID = "plans"
UNPRIVILEGED = ("nobody", "nogroup")
SYNC_WAIT = 60  # seconds for a change to reach the other side; about 1 s is usual
# Seconds for a plan that has arrived to get or lose its mark: about 2 s is the planner's promise, and well
# under its one-minute re-check of the folder, which would otherwise hide a watcher that saw nothing.
MARK_WAIT = 10


def changed_elsewhere(day):
    """The start of the question about a plan changed elsewhere: it names the day."""
    return f"{day.year}年{day.month}月{day.day}日の予定はほかの場所で変更されています。"


CONFLICT_COPIES = "この日の予定には、同期ツールが残した別の版があります:\n"

# Options that keep Syncthing on loopback and quiet: no discovery, relays, NAT traversal (with STUN),
# reports, browser or upgrades.
OPTIONS = {
    "globalAnnounceEnabled": "false",
    "localAnnounceEnabled": "false",
    "relaysEnabled": "false",
    "natEnabled": "false",
    "crashReportingEnabled": "false",
    "urAccepted": "-1",
    "autoUpgradeIntervalH": "0",
    "startBrowser": "false",
    # A link that ends is dialled again at once, but a dial that fails is tried again only after this
    # interval: 60 s by default, as long as SYNC_WAIT. Syncthing raises anything below 5 to 5.
    "reconnectionIntervalS": "5",
}


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def as_unprivileged():
    """The command prefix that drops root's rights; nothing when not root."""
    if os.geteuid() != 0:
        return []
    user, group = UNPRIVILEGED
    return ["setpriv", f"--reuid={user}", f"--regid={group}", "--clear-groups"]


def give_away(path):
    """Makes path and everything below it the unprivileged user's, when running as root."""
    if os.geteuid() != 0:
        return
    user, group = UNPRIVILEGED
    for root, dirs, files in os.walk(path):
        for entry in [root] + [os.path.join(root, n) for n in dirs + files]:
            shutil.chown(entry, user, group)


def cp932_lines(*lines):
    return "\r\n".join(lines).encode("cp932")


class Syncthing:
    """One Syncthing instance with its own home and one synced folder. Use as a context manager."""

    def __init__(self, scratch, name):
        self.name = name
        self.home = os.path.join(scratch, name, "home")
        self.folder = os.path.join(scratch, name, "plans")
        self.gui_port = free_port()
        self.sync_port = free_port()
        self.process = None
        self.id = None

    # --- life cycle ------------------------------------------------------------------------------------------

    def __enter__(self):
        os.makedirs(self.folder)
        os.makedirs(self.home)
        subprocess.run(["syncthing", "generate", f"--home={self.home}", "--no-default-folder",
                        "--skip-port-probing"], check=True, capture_output=True, timeout=planner.WAIT)
        self._configure()
        give_away(os.path.dirname(self.home))
        env = {"PATH": os.environ["PATH"], "HOME": self.home, "STNOUPGRADE": "1", "LANG": "C.UTF-8"}
        self.log = open(os.path.join(os.path.dirname(self.home), "syncthing.log"), "w+b")
        self.process = subprocess.Popen([*as_unprivileged(), "syncthing", "serve", f"--home={self.home}",
                                         "--no-browser", "--no-restart", "--no-upgrade"],
                                        env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        try:
            wait_until(self._answers, f"Syncthing {self.name} to answer on its REST API", detail=self.output)
            self.id = self.rest("GET", "/rest/system/status")["myID"]
        except BaseException:
            self.__exit__(*sys.exc_info())
            raise
        return self

    def _configure(self):
        path = os.path.join(self.home, "config.xml")
        tree = ElementTree.parse(path)
        gui = tree.find("gui")
        gui.find("address").text = f"127.0.0.1:{self.gui_port}"
        gui.find("apikey").text = API_KEY
        options = tree.find("options")
        options.find("listenAddress").text = f"tcp://127.0.0.1:{self.sync_port}"
        for key, value in OPTIONS.items():
            options.find(key).text = value
        tree.write(path, encoding="unicode")

    def _answers(self):
        if self.process.poll() is not None:
            raise AssertionError(f"Syncthing {self.name} exited with code {self.process.returncode}; {self.output()}")
        try:
            return self.rest("GET", "/rest/system/ping") == {"ping": "pong"}
        except (OSError, urllib.error.URLError):
            return False

    def __exit__(self, kind, error, trace):
        if self.process is not None:
            planner.end_process(self.process)
        if kind is not None:
            sys.stderr.write(self.output() + "\n")
        self.log.close()
        return False

    def output(self):
        self.log.flush()
        self.log.seek(0)
        text = self.log.read().decode(errors="replace")
        self.log.seek(0, os.SEEK_END)
        return f"Syncthing {self.name}'s output: {text[-3000:]!r}"

    # --- REST API ----------------------------------------------------------------------------------------------

    def rest(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(f"http://127.0.0.1:{self.gui_port}{path}", data=data, method=method,
                                         headers={"X-API-Key": API_KEY, "Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=planner.WAIT) as answer:
            text = answer.read()
        return json.loads(text) if text.strip() else None

    def add_device(self, other, dials):
        """Knows other. Only the side that dials is told where the other listens. Syncthing greets on new
        connections one at a time: when both dial at once, each side may greet on the connection it dialled
        and wait there for an answer while the other waits on the other one, until both give up after 20 s
        ("Failed to exchange Hello messages ... i/o timeout"); on a busy machine they can meet so again."""
        addresses = [f"tcp://127.0.0.1:{other.sync_port}"] if dials else ["dynamic"]  # no discovery: no address
        self.rest("POST", "/rest/config/devices", {"deviceID": other.id, "name": other.name, "addresses": addresses})

    def share(self, *others):
        devices = [{"deviceID": device.id} for device in (self, *others)]
        self.rest("POST", "/rest/config/folders", {
            "id": FOLDER_ID, "label": FOLDER_ID, "path": self.folder, "devices": devices,
            "fsWatcherEnabled": True, "fsWatcherDelayS": 1, "rescanIntervalS": 10})

    def connected(self, other):
        connection = self.rest("GET", "/rest/system/connections")["connections"].get(other.id, {})
        return connection.get("connected", False)

    def folder_state(self):
        """The folder's state: "idle", "scanning", "syncing" and the like; "" while it is paused."""
        return self.rest("GET", f"/rest/db/status?folder={FOLDER_ID}")["state"]

    def completion(self, device):
        """What this side knows of device's copy of the folder (of its own, when device is this side):
        needItems, what that copy still lacks, and sequence, the newest change of it that has reached here."""
        return self.rest("GET", f"/rest/db/completion?folder={FOLDER_ID}&device={device.id}")

    def scan(self):
        """Scans the folder now, and returns once the scan has finished (after the first one of a folder that
        has just been resumed), so that a change made in it is known."""
        self.rest("POST", f"/rest/db/scan?folder={FOLDER_ID}")

    def pause_folder(self, paused):
        """Pauses or resumes the shared folder on this side only; the link to the other side stays up, so that
        coming together again waits on no dial."""
        self.rest("PATCH", f"/rest/config/folders/{FOLDER_ID}", {"paused": paused})
        wait_until(lambda: (self.folder_state() == "") == paused,
                   f"Syncthing {self.name}'s folder to be {'paused' if paused else 'running'}", detail=self.output)

    # --- the synced folder -----------------------------------------------------------------------------------

    def path(self, name):
        return os.path.join(self.folder, name)

    def read(self, name):
        try:
            with open(self.path(name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def write(self, name, content):
        """Writes a plan as another program on this machine would; the folder's owner may replace it."""
        with open(self.path(name), "wb") as f:
            f.write(content)
        os.chmod(self.path(name), 0o644)

    def files(self, pattern="*"):
        return sorted(fnmatch.filter(os.listdir(self.folder), pattern))


class PlannerBesideAnother(Planner):
    """A planner sharing the screen with another one: its window takes the keyboard before each click, as no
    window manager gives it on a click."""

    def click(self, name):
        x11.focus(self.window)
        super().click(name)

    def click_strip(self, column):
        x11.focus(self.window)
        super().click_strip(column)


class TwoMachines(unittest.TestCase):
    """Two Syncthing instances sharing one folder, once for all cases; each case starts its two planners and
    works on days of its own."""

    @classmethod
    def setUpClass(cls):
        missing = [tool for tool in ("syncthing", "setpriv") if shutil.which(tool) is None]
        if missing:
            raise AssertionError(f"missing {missing}: run scripts/install-deps")  # a skip would pass unseen in CI
        stack = contextlib.ExitStack()
        cls.addClassCleanup(stack.close)
        cls.scratch = tempfile.mkdtemp(prefix="planner-syncthing-")
        stack.callback(shutil.rmtree, cls.scratch, ignore_errors=True)
        os.chmod(cls.scratch, 0o755)  # for Syncthing's user
        cls.a = stack.enter_context(Syncthing(cls.scratch, "a"))
        cls.b = stack.enter_context(Syncthing(cls.scratch, "b"))
        # b knows a before a dials, or a's first dial is refused and the next waits the reconnection interval.
        cls.b.add_device(cls.a, dials=False)
        cls.a.add_device(cls.b, dials=True)
        for one, other in ((cls.a, cls.b), (cls.b, cls.a)):
            one.share(other)
        for one, other in ((cls.a, cls.b), (cls.b, cls.a)):
            wait_until(lambda: one.connected(other), f"Syncthing {one.name} to connect to {other.name}",
                       detail=lambda: one.output() + "; " + other.output())
            wait_until(lambda: one.folder_state() == "idle", f"Syncthing {one.name}'s folder to be idle",
                       detail=one.output)

    def setUp(self):
        # Apart on the screen, so that a click meant for one window never lands on the other.
        self.pa = self.start_planner(self.a, "+0+0")
        self.pb = self.start_planner(self.b, "+500+400")

    def start_planner(self, machine, position):
        p = PlannerBesideAnother(folder=machine.folder, args=["-geometry", position])
        p.__enter__()
        self.addCleanup(p.__exit__, None, None, None)
        return p

    # --- helpers -------------------------------------------------------------------------------------------

    def wait_both(self, name, content):
        """Waits until both folders hold content under name (None: until it is gone from both)."""
        wait_until(lambda: self.a.read(name) == content and self.b.read(name) == content,
                   f"both folders to hold {content!r} as {name}", timeout=SYNC_WAIT,
                   detail=lambda: f"a holds {self.a.read(name)!r}, b holds {self.b.read(name)!r}")

    @staticmethod
    def wait_mark(p, column, mark):
        wait_until(lambda: p.strip_cells()[1][column] == mark, f"the strip's column {column} to show {mark!r}",
                   timeout=MARK_WAIT, detail=lambda: f"the strip shows {p.strip_cells()!r}")

    @staticmethod
    def add_line(p, line, expected):
        """Types a line at the end of what the editor holds."""
        p.click("RichEdit1")
        x11.bind_characters(line)
        x11.key("ctrl+End")
        x11.key("Return")
        x11.type_text(line)
        p.wait_editor(expected)

    @staticmethod
    def buttons(dialog):
        return [node.label() for node in dialog.accessible.walk() if node.role() == "push button"]

    @staticmethod
    def answer(p, dialog, key):
        x11.focus(dialog.wid)
        x11.key(key)
        wait_until(lambda: dialog.wid not in x11.search(".*", pid=p.process.pid), f"the dialog to close after {key}")

    # --- cases ---------------------------------------------------------------------------------------------

    def test_a_save_or_delete_on_one_side_marks_the_other_without_a_click(self):
        column = 2
        day = datetime.date.today() + datetime.timedelta(days=column - 1)
        name = plan_name(day)
        self.wait_mark(self.pb, column, "")
        self.pa.click_strip(column)
        self.pa.expect_dialog("予定が登録されていません")
        self.pa.type_plan(["同期 sync"])
        self.pa.click("ButtonRefresh")
        self.pa.wait_editor("")
        self.wait_both(name, cp932_lines("同期 sync"))
        self.wait_mark(self.pb, column, "○")
        self.pa.expect_no_dialog()
        self.pb.expect_no_dialog()

        self.pa.click("ButtonDel")
        self.wait_both(name, None)
        self.wait_mark(self.pb, column, "")
        self.pa.expect_no_dialog()
        self.pb.expect_no_dialog()

    def test_an_edit_arriving_while_the_day_is_open_is_kept_with_ours(self):
        column = 3
        day = datetime.date.today() + datetime.timedelta(days=column - 1)
        name = plan_name(day)
        self.a.write(name, cp932_lines("朝会"))
        self.wait_both(name, cp932_lines("朝会"))

        self.pa.click_strip(column)
        self.pa.wait_editor("朝会")
        self.add_line(self.pa, "A 10時", "朝会\nA 10時")

        # Meanwhile the same day is edited and saved on the other machine, and arrives here.
        self.pb.click_strip(column)
        self.pb.wait_editor("朝会")
        self.add_line(self.pb, "B 15時", "朝会\nB 15時")
        self.pb.click("ButtonRefresh")
        self.pb.wait_editor("")
        self.wait_both(name, cp932_lines("朝会", "B 15時"))

        # Save asks; its default (Enter) keeps both: the save is off and the other version is added below.
        self.pa.click("ButtonRefresh")
        dialog = self.pa.wait_dialog("Save to ask about the plan changed elsewhere")
        self.assertEqual(dialog.caption, planner.TITLE)
        self.assertTrue(dialog.text.startswith(changed_elsewhere(day)), dialog.text)
        self.assertEqual(sorted(self.buttons(dialog)), sorted(["両方残す", "上書き保存"]))
        self.answer(self.pa, dialog, "Return")
        merged = ["朝会", "A 10時", "朝会", "B 15時"]
        self.pa.wait_editor("\n".join(merged))
        self.assertEqual(self.a.read(name), cp932_lines("朝会", "B 15時"), "nothing written yet")

        # The next Save goes through without a question, and the merged plan reaches both machines.
        self.pa.click("ButtonRefresh")
        self.pa.wait_editor("")
        self.pa.expect_no_dialog()
        self.wait_both(name, cp932_lines(*merged))

    def test_a_delete_of_a_plan_changed_elsewhere_asks_first(self):
        column = 5
        day = datetime.date.today() + datetime.timedelta(days=column - 1)
        name = plan_name(day)
        self.a.write(name, cp932_lines("旧"))
        self.wait_both(name, cp932_lines("旧"))
        self.pa.click_strip(column)
        self.pa.wait_editor("旧")
        self.b.write(name, cp932_lines("新"))
        self.wait_both(name, cp932_lines("新"))

        # The default (Escape) deletes nothing and shows the other version below ours.
        self.pa.click("ButtonDel")
        dialog = self.pa.wait_dialog("Delete to ask about the plan changed elsewhere")
        self.assertTrue(dialog.text.startswith(changed_elsewhere(day)), dialog.text)
        self.assertEqual(sorted(self.buttons(dialog)), sorted(["削除しない", "削除"]))
        self.answer(self.pa, dialog, "Escape")
        self.pa.wait_editor("旧\n新")
        self.assertEqual((self.a.read(name), self.b.read(name)), (cp932_lines("新"),) * 2)
        self.wait_mark(self.pb, column, "○")

        # Now the window has seen that version: Delete goes through, on both machines.
        self.pa.click("ButtonDel")
        self.wait_both(name, None)
        self.pa.expect_no_dialog()
        self.wait_mark(self.pb, column, "")

    def out_of_step(self):
        """Why the two machines are not in step yet, or "" once they are: linked, both folders idle, neither
        lacking anything, and each knowing the other's newest change, so that no index is on its way."""
        for one, other in ((self.a, self.b), (self.b, self.a)):
            if not one.connected(other):
                return f"{one.name} is not connected to {other.name}"
            if (state := one.folder_state()) != "idle":
                return f"{one.name}'s folder is {state or 'paused'}"
            own, known = one.completion(one), other.completion(one)
            if own["needItems"]:
                return f"{one.name}'s folder lacks {own['needItems']} items"
            if known["sequence"] != own["sequence"]:
                return f"{other.name} knows {one.name}'s changes up to {known['sequence']} of {own['sequence']}"
        return ""

    def wait_in_step(self, what):
        wait_until(lambda: not self.out_of_step(), what, timeout=SYNC_WAIT,
                   detail=lambda: f"{self.out_of_step()}; {self.a.output()}; {self.b.output()}")

    @contextlib.contextmanager
    def apart(self):
        """The two machines stop syncing for the block: each pauses the shared folder, while the link between
        them stays up. After it, each resumes and scans what was written meanwhile, and both wait until each
        knows the other's newest change."""
        # An index sent to a folder that has just paused is refused, and the refusal ends the link.
        self.wait_in_step("the two machines to be in step before they part")
        for machine in (self.a, self.b):
            machine.pause_folder(True)
        try:
            yield
        finally:
            for machine in (self.a, self.b):
                machine.pause_folder(False)
        for machine in (self.a, self.b):
            machine.scan()
        self.wait_in_step("the two machines to be in step again")

    def test_a_conflict_copy_left_while_apart_is_pointed_out(self):
        column = 4
        day = datetime.date.today() + datetime.timedelta(days=column - 1)
        name = plan_name(day)
        copies = name[:-len(".txt")] + ".sync-conflict-*.txt"
        with self.apart():
            # Both machines edit the day while apart; b's edit is the later one and wins.
            self.a.write(name, cp932_lines("A版"))
            os.utime(self.a.path(name), (1_700_000_000, 1_700_000_000))
            self.b.write(name, cp932_lines("B版"))
        wait_until(lambda: len(self.a.files(copies)) == 1 and self.a.files(copies) == self.b.files(copies),
                   "Syncthing's conflict copy in both folders", timeout=SYNC_WAIT,
                   detail=lambda: f"a holds {self.a.files()}, b holds {self.b.files()}")
        self.wait_both(name, cp932_lines("B版"))
        (copy,) = self.a.files(copies)
        self.assertEqual(self.a.read(copy), cp932_lines("A版"))

        self.pa.click_strip(column)
        dialog = self.pa.wait_dialog("a message about the conflict copy")
        self.assertEqual(dialog.caption, planner.TITLE)
        self.assertEqual(dialog.text, CONFLICT_COPIES + copy)
        self.answer(self.pa, dialog, "Return")
        self.pa.wait_editor("B版")
        self.pa.expect_no_dialog()
        self.assertEqual(self.a.files(copies), [copy], "the copy is left as it is")
        self.assertEqual(self.a.read(copy), cp932_lines("A版"))

    def test_looking_at_an_empty_day_while_apart_leaves_the_other_sides_plan_alone(self):
        # An empty file written by the look would be the newer version and win Syncthing's conflict: the
        # real plan would end up in a conflict copy and lose its mark everywhere.
        column = 6
        day = datetime.date.today() + datetime.timedelta(days=column - 1)
        name = plan_name(day)
        copies = name[:-len(".txt")] + ".sync-conflict-*.txt"
        with self.apart():
            self.pa.click_strip(column)
            self.pa.expect_dialog("予定が登録されていません")
            self.assertIsNone(self.a.read(name), "looking at a day without a plan wrote a file")
            self.b.write(name, cp932_lines("B予定"))
        self.wait_both(name, cp932_lines("B予定"))
        self.wait_mark(self.pa, column, "○")
        self.wait_mark(self.pb, column, "○")
        self.assertEqual(self.a.files(copies) + self.b.files(copies), [], "no conflict copy")
        self.pa.expect_no_dialog()
        self.pb.expect_no_dialog()

        # The window saw no file there: a Save now asks, naming the day, and keeps both.
        self.pa.type_plan(["A予定"])
        self.pa.click("ButtonRefresh")
        dialog = self.pa.wait_dialog("Save to ask about the plan that arrived")
        self.assertTrue(dialog.text.startswith(changed_elsewhere(day)), dialog.text)
        self.answer(self.pa, dialog, "Return")
        self.pa.wait_editor("A予定\nB予定")
        self.assertEqual((self.a.read(name), self.b.read(name)), (cp932_lines("B予定"),) * 2)

    def test_a_utf8_plan_from_the_other_side_reads_as_its_text_and_is_saved_as_cp932(self):
        day = datetime.date(2031, 9, 9)
        name = plan_name(day)
        self.b.write(name, "09:00 会議\n".encode("utf-8"))
        self.wait_both(name, "09:00 会議\n".encode("utf-8"))
        self.pa.enter_date(day)
        self.pa.click("ButtonView")
        self.pa.wait_editor("09:00 会議")
        self.pa.expect_no_dialog()

        # A line added and saved: the whole plan is written as CP932, never half in one and half in the other.
        self.add_line(self.pa, "10:00 資料", "09:00 会議\n10:00 資料")
        self.pa.click("ButtonRefresh")
        self.pa.wait_editor("")
        self.pa.expect_no_dialog()
        self.wait_both(name, cp932_lines("09:00 会議", "10:00 資料"))


if __name__ == "__main__":
    # A time-out's SIGTERM becomes an exit that still runs the clean-ups, which end both Syncthing instances.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    planner.main()
