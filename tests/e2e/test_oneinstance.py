# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""The real planner started a second time in the folder it already shows: no second window, the second start
ends, and the first one goes on working."""

import os
import subprocess
import unittest

import planner
import x11
from planner import Planner, TITLE_REGEX, WAIT, wait_until


def env_of(p):
    return dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=os.path.join(p.scratch, "runtime"))


# A running planner answers at once; a second start that waits for one that does not answer gives up only after
# 30 s and ends all the same, so a slow hand-over is the sign of a first planner that stopped answering.
HAND_OVER = 10  # seconds


def start_again(p):
    """Starts the planner once more in p's folder, with p's runtime folder; returns it once it has ended."""
    try:
        return subprocess.run([planner.PLANNER], cwd=p.dir, env=env_of(p), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=HAND_OVER)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"the second start did not end within {HAND_OVER} s: "
                             "the first planner did not hand over") from None


class SecondStart(unittest.TestCase):
    def test_second_start_ends_and_leaves_one_window(self):
        with Planner() as p:
            for _ in range(2):
                # Another program's window in front of the form, which the hand-over must bring forward.
                with subprocess.Popen(["xmessage", "-geometry", "600x400+0+0", "in front"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) as cover:
                    try:
                        front = wait_until(lambda: x11.search("^xmessage$"), "the covering window")[0]
                        wait_until(lambda: x11.stacking().index(front) < x11.stacking().index(p.window),
                                   "the covering window to be in front of the form")
                        second = start_again(p)
                        self.assertEqual(second.returncode, 0)
                        self.assertNotIn(b"does not answer", second.stderr)
                        wait_until(lambda: x11.stacking().index(p.window) < x11.stacking().index(front),
                                   "the first planner's window to come to the front", timeout=HAND_OVER)
                    finally:
                        planner.end_process(cover)
                self.assertEqual(x11.search(TITLE_REGEX), [p.window], "one window, the first planner's")
            self.assertTrue(x11.window_info(p.window).viewable)
            self.assertEqual(p.files(), [], "nothing is written into the plans folder")
            # The first planner still answers its buttons: Quit ends it.
            p.click("Button5")
            self.assertEqual(p.wait_exit(), 0)
            wait_until(lambda: not os.listdir(os.path.join(p.scratch, "runtime")),
                       "the runtime folder to be empty once the planner quit")

    def test_starts_at_the_same_moment_make_one_window(self):
        with Planner() as p:
            p.process.kill()  # only its scratch folders are wanted
            p.process.wait(timeout=WAIT)
            starts = [subprocess.Popen([planner.PLANNER], cwd=p.dir, env=env_of(p), stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for _ in range(3)]
            try:
                ended = lambda: [s for s in starts if s.poll() is not None]
                wait_until(lambda: len(ended()) == 2, "all but one of the starts to end",
                           detail=lambda: f"{len(ended())} ended")
                self.assertEqual([s.returncode for s in ended()], [0, 0])
                running = [s for s in starts if s.poll() is None]
                wait_until(lambda: x11.search(TITLE_REGEX), "the window")
                self.assertEqual(x11.search(TITLE_REGEX), x11.search(TITLE_REGEX, pid=running[0].pid))
                self.assertEqual(len(x11.search(TITLE_REGEX)), 1)
            finally:
                for s in starts:
                    s.kill()
                    s.wait()

    def test_start_after_a_killed_planner(self):
        with Planner() as p:
            p.process.kill()
            p.process.wait(timeout=WAIT)
            # Whatever it held (a bus name, or a socket file in the runtime folder) it had no chance to give up.
            with subprocess.Popen([planner.PLANNER], cwd=p.dir, env=env_of(p), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) as next_start:
                try:
                    wait_until(lambda: x11.search(TITLE_REGEX, pid=next_start.pid), "the next start's window")
                finally:
                    next_start.kill()


if __name__ == "__main__":
    planner.main()
