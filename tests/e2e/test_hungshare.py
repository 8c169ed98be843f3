# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""The real planner with its plans folder on a network share whose server went away (a FUSE view whose
look-ups wait while told to, tests/hanging_fs.py): 終了 ends it at once, whatever waits on the share, and the
folder is free for the next start."""

import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import planner
import x11
from planner import Planner, TITLE_REGEX, cp932_lines, wait_until

HANGING_FS = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "hanging_fs.py")
# How long the share hangs before it gives up by itself; a quit that waited for it ends only then.
HANG_SECONDS = 20
# Far above the second a quit may take, far below the hang: a quit that waits for the share fails.
QUIT_LIMIT = 8


class HangingShare:
    """source/ seen through share/, a FUSE view whose look-ups wait while hang() is in force."""

    def __enter__(self):
        self.scratch = tempfile.mkdtemp(prefix="planner-share-")
        self.source = os.path.join(self.scratch, "source")
        self.share = os.path.join(self.scratch, "share")
        os.mkdir(self.source)
        os.mkdir(self.share)
        env = dict(os.environ, HANGING_FS_SOURCE=self.source, HANGING_FS_SECONDS=str(HANG_SECONDS))
        # Run by its own first line: Debian's python3-fuse belongs to the system's Python.
        self.fs = subprocess.Popen([HANGING_FS, self.share, "-f", "-s", "-o",
                                    "attr_timeout=0,entry_timeout=0"], env=env)
        with open(os.path.join(self.source, ".mounted"), "wb"):
            pass
        wait_until(lambda: os.path.exists(os.path.join(self.share, ".mounted")), "the share to be mounted")
        return self

    def __exit__(self, *error):
        self.release()
        subprocess.run(["fusermount3", "-u", self.share], check=False)
        planner.end_process(self.fs)
        shutil.rmtree(self.scratch, ignore_errors=True)
        return False

    def hang(self):
        with open(os.path.join(self.scratch, "hang"), "wb"):
            pass

    def release(self):
        if os.path.exists(os.path.join(self.scratch, "hang")):
            os.remove(os.path.join(self.scratch, "hang"))

    def waited(self):
        return os.path.exists(os.path.join(self.scratch, "hanging"))

    def hung(self):
        return os.path.exists(os.path.join(self.scratch, "hang"))


@unittest.skipUnless(os.path.exists("/dev/fuse"), "no /dev/fuse for the share")
class QuitOnAHungShare(unittest.TestCase):
    def test_quit_during_a_search_ends_the_planner_and_frees_the_folder(self):
        with HangingShare() as share:
            for day in range(1, 29):
                with open(os.path.join(share.source, "200302%02d.txt" % day), "wb") as f:
                    f.write(cp932_lines("10時 歯医者"))
            with Planner(folder=share.share) as p:
                quit_x, quit_y, quit_w, quit_h = p.rectangle("Button5")  # asked before anything hangs
                x11.focus(p.window)
                x11.key("ctrl+f")
                search = wait_until(lambda: x11.search("^予定の検索$", pid=p.process.pid), "the search window")[0]
                x11.focus(search)
                share.hang()
                x11.type_text("歯医者")
                x11.key("Return")
                wait_until(share.waited, "the search to wait on the share")

                start = time.monotonic()
                x11.click(p.window, quit_x + quit_w // 2, quit_y + quit_h // 2)
                wait_until(lambda: ended(p.process.pid), "the planner's main thread to end after 終了",
                           timeout=QUIT_LIMIT)
                print(f"the planner's main thread ended {time.monotonic() - start:.2f} s after 終了", file=sys.stderr)
                self.assertTrue(share.hung(), "the share gave up waiting: the quit waited for it")
                # A thread that waits in the share's file system may hold the process (and so its connection
                # to the bus) until the share answers; the folder's name was let go before.
                self.assertEqual(planner_names(), [])
                self.assertEqual(x11.search(TITLE_REGEX, pid=p.process.pid), [])
                share.release()
                self.assertEqual(p.wait_exit(), 0)


@unittest.skipUnless(os.path.exists("/dev/fuse"), "no /dev/fuse for the share")
class QuitDuringAnExport(unittest.TestCase):
    def test_quit_while_the_automatic_export_waits_on_the_share_ends_the_planner(self):
        # The plans are local; the file they are kept exported to is on the share, which hangs as 保存 exports.
        with HangingShare() as share, tempfile.TemporaryDirectory(prefix="planner-local-") as local:
            plans = os.path.join(local, "plans")
            data = os.path.join(local, "data")
            os.mkdir(plans)
            os.mkdir(data)
            settings = f"[folder-1]\npath={os.path.realpath(plans)}\nexportIcs={share.share}/plans.ics\n"
            with Planner(folder=plans, settings=settings, data=data) as p:
                quit_x, quit_y, quit_w, quit_h = p.rectangle("Button5")
                p.enter_date(datetime.date(2003, 4, 4))
                p.type_plan(["会議"])
                share.hang()
                p.click("ButtonRefresh")
                wait_until(share.waited, "the export to wait on the share", detail=p.describe_dialogs)
                self.assertEqual(os.listdir(plans), ["20030404.txt"])

                start = time.monotonic()
                x11.click(p.window, quit_x + quit_w // 2, quit_y + quit_h // 2)
                wait_until(lambda: ended(p.process.pid), "the planner's main thread to end after 終了",
                           timeout=QUIT_LIMIT)
                print(f"the planner's main thread ended {time.monotonic() - start:.2f} s after 終了", file=sys.stderr)
                self.assertTrue(share.hung(), "the share gave up waiting: the quit waited for the export")
                # The export left undone is noted for the next start in the folder.
                self.assertEqual(len(os.listdir(os.path.join(data, "day-planner", "pending-exports"))), 1)
                share.release()
                self.assertEqual(p.wait_exit(), 0)


def ended(pid):
    """Whether the process's main thread has ended (the process is gone, or a zombie waiting for a thread)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except FileNotFoundError:
        return True


def planner_names():
    """The planners' names on the session bus."""
    reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"],
                           capture_output=True, text=True, check=True).stdout
    return [word.strip('"') for word in reply.split() if word.startswith('"io.github.dayplanner.')]

if __name__ == "__main__":
    planner.main()
