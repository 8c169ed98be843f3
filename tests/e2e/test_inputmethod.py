# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
# e2e-session: own
# (ctest starts this module bare: it makes its X server and D-Bus session itself, see run_session)
"""Typing plans through a real Japanese input method: fcitx5 with Mozc, switched on with its trigger key in the
real planner's editor, as a user of a Japanese Linux desktop types. What the input method commits must be
stored in the plan file as CP932.

Mozc refuses to run as root, and CI runs as root: the whole desktop session (X server, D-Bus session, fcitx5,
Mozc and the planner) then runs as the unprivileged user nobody, with a scratch HOME that holds only the
fcitx5 profile, so that no learnt conversion history changes Mozc's first candidate. Run as:

    python3 test_inputmethod.py /path/to/day-planner [unittest options]

The script starts the session itself (xvfb-run, dbus-run-session) and runs again inside it.
"""

import datetime
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

import planner
import x11
from planner import Planner, plan_name, wait_until

INSIDE = "PLANNER_INPUT_METHOD_SESSION"  # set inside the session: the scratch directory
SESSION_TIMEOUT = 600  # seconds for the whole session; it fails rather than hangs
UNPRIVILEGED = ("nobody", "nogroup")
TRIGGER_KEY = "ctrl+space"

# fcitx5's profile: the US keyboard while the input method is off, Mozc when it is switched on.
PROFILE = """\
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=mozc

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=mozc
Layout=

[GroupOrder]
0=Default
"""

# The trigger key is fcitx5's default; written here so that a change of that default cannot break the test.
CONFIG = """\
[Hotkey/TriggerKeys]
0=Control+space
"""


# --- inside the session: fcitx5 and the planner ---------------------------------------------------------------

def owns_bus_name():
    """Whether fcitx5 holds its name on the session bus. Asked of the bus itself: asking fcitx5 would have
    the bus start another fcitx5 through its service file, one this test neither sees nor ends."""
    done = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                           "--object-path", "/org/freedesktop/DBus", "--method",
                           "org.freedesktop.DBus.NameHasOwner", "org.fcitx.Fcitx5"],
                          capture_output=True, text=True, timeout=planner.WAIT)
    return done.returncode == 0 and done.stdout.strip() == "(true,)"


def remote(*args):
    """fcitx5-remote's answer, or None when it has none."""
    try:
        done = subprocess.run(["fcitx5-remote", *args], capture_output=True, text=True, timeout=planner.WAIT)
    except subprocess.TimeoutExpired:
        return None
    return done.stdout.strip() if done.returncode == 0 else None


def children_of(pid):
    """The ids of the processes whose parent is pid."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name in parentheses may hold spaces; the parent's id is the second field after it.
        if int(stat.rsplit(")", 1)[1].split()[1]) == pid:
            found.append(int(entry))
    return found


class InputMethod:
    """fcitx5 running on the session bus, with the log kept for failures. Use as a context manager."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.process = None

    def __enter__(self):
        self.log = open(os.path.join(self.scratch, "fcitx5.log"), "w+b")
        # No Wayland in an X server of our own; leaving the module on only adds an error to the log.
        self.process = subprocess.Popen(["fcitx5", "--disable=wayland,waylandim"], stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        try:
            wait_until(self._answers, "fcitx5 to answer on the session bus", detail=self.output)
        except BaseException:
            self.__exit__(*sys.exc_info())
            raise
        return self

    def _answers(self):
        if self.process.poll() is not None:
            raise AssertionError(f"fcitx5 exited with code {self.process.returncode}; {self.output()}")
        return owns_bus_name() and remote() is not None

    def output(self):
        self.log.flush()
        self.log.seek(0)
        text = self.log.read().decode(errors="replace")
        self.log.seek(0, os.SEEK_END)
        return f"fcitx5's output: {text[-3000:]!r}"

    def __exit__(self, kind, error, trace):
        # Mozc's server is fcitx5's child and would outlive it: end both, by id.
        if self.process.poll() is None:
            helpers = children_of(self.process.pid)
            planner.end_process(self.process)
            for pid in helpers:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        if kind is not None:
            sys.stderr.write(self.output() + "\n")
        self.log.close()
        return False

    def state(self):
        """(status, input method) of the focused input context: status 1 off, 2 on; 0 with none focused."""
        return remote(), remote("-n")


class TypingWithMozc(unittest.TestCase):
    def setUp(self):
        self.im = self.enterContext(InputMethod(os.environ[INSIDE]))

    def switch_on(self, p):
        """Puts the focus into the editor and switches the input method on with its trigger key."""
        p.click("RichEdit1")
        # The input context exists once fcitx5 reports the focused one as off; a trigger key pressed before
        # would reach the editor alone and be lost.
        wait_until(lambda: self.im.state()[0] == "1", "the editor's input context to be focused in fcitx5",
                   detail=lambda: f"fcitx5 reports {self.im.state()!r}; {self.im.output()}")
        x11.key(TRIGGER_KEY)
        wait_until(lambda: self.im.state() == ("2", "mozc"), "Mozc to be switched on by the trigger key",
                   detail=lambda: f"fcitx5 reports {self.im.state()!r}; {self.im.output()}")

    def test_converted_and_full_width_text_is_stored_as_cp932(self):
        day = datetime.date(2031, 7, 14)
        name = plan_name(day)
        with Planner() as p:
            p.enter_date(day)  # typed with the input method still off
            self.switch_on(p)

            # かいぎ, converted with Space, committed with Return: Mozc's first candidate is 会議.
            x11.type_text("kaigi")
            x11.key("space")
            x11.key("Return")
            p.wait_editor("会議", "Mozc to commit 会議 for kaigi, its first candidate")

            # A new line, then a time span typed in Mozc's full-width mode, committed as typed. Mozc types
            # the wave dash U+301C for "~", which CP932 holds as its full-width tilde.
            x11.key("Return")
            x11.type_text("10:00~12:00")
            x11.key("Return")
            p.wait_editor("会議\n１０：００\u301c１２：００", "Mozc to commit the full-width time span")

            p.click("ButtonRefresh")
            p.wait_file(name, b"\x89\xef\x8b\x63\r\n"
                              b"\x82\x50\x82\x4f\x81\x46\x82\x4f\x82\x4f\x81\x60\x82\x50\x82\x51\x81\x46\x82\x4f\x82\x4f")
            p.wait_editor("", "Save to empty the editor")
            p.expect_no_dialog()

            # Read back, the tilde is CP932's own full-width tilde.
            p.click("ButtonView")
            p.wait_editor("会議\n１０：００\uff5e１２：００", "View to show the plan again")


# --- outside: the session as an unprivileged user --------------------------------------------------------------

def session_command(program, script):
    """The command that runs the script again inside a new X server and D-Bus session."""
    python = sys.executable
    command = ["xvfb-run", "-a", "-s", "-screen 0 1024x768x24 -noreset", "dbus-run-session", "--"]
    if os.geteuid() == 0:
        user, group = UNPRIVILEGED
        command = ["setpriv", f"--reuid={user}", f"--regid={group}", "--clear-groups", *command]
        # The Python running this may live in root's home, out of that user's reach; the system's is not.
        python = "/usr/bin/python3"
    return [*command, python, script, program, *sys.argv[2:]]


def prepare_home(scratch):
    home = os.path.join(scratch, "home")
    config = os.path.join(home, ".config", "fcitx5")
    os.makedirs(config)
    with open(os.path.join(config, "profile"), "w") as f:
        f.write(PROFILE)
    with open(os.path.join(config, "config"), "w") as f:
        f.write(CONFIG)
    runtime = os.path.join(scratch, "runtime")
    os.mkdir(runtime, 0o700)
    if os.geteuid() == 0:
        user, group = UNPRIVILEGED
        for root, dirs, files in os.walk(scratch):
            for entry in [root] + [os.path.join(root, n) for n in dirs + files]:
                shutil.chown(entry, user, group)
    os.chmod(scratch, 0o700)
    return home, runtime


def copy_for_session(scratch, program):
    """The planner and these test modules, copied where the session's user can read them: a checkout in
    root's home is out of its reach. The planner is one file, linked to system libraries only."""
    tests = os.path.join(scratch, "e2e")
    os.mkdir(tests)
    here = os.path.dirname(os.path.abspath(__file__))
    for module in ("test_inputmethod.py", "planner.py", "x11.py", "atspi.py"):
        shutil.copy(os.path.join(here, module), tests)
    copy = shutil.copy(program, scratch)
    return copy, os.path.join(tests, "test_inputmethod.py")


def run_session(program):
    missing = [tool for tool in ("fcitx5", "fcitx5-remote", "xvfb-run", "dbus-run-session", "xdotool")
               if shutil.which(tool) is None]
    if missing or not os.path.exists("/usr/lib/mozc/mozc_server"):
        sys.exit(f"missing {missing or 'mozc_server'}: run scripts/install-deps")
    scratch = tempfile.mkdtemp(prefix="planner-im-")
    try:
        program, script = copy_for_session(scratch, program)
        home, runtime = prepare_home(scratch)
        # A clean environment: root's session bus, display and home must not leak in; the sanitizers'
        # settings of a sanitizer build must.
        kept = ("PATH", "PYTHONDONTWRITEBYTECODE", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")
        env = {key: os.environ[key] for key in kept if key in os.environ}
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime, TMPDIR=scratch, LANG="C.UTF-8", QT_QPA_PLATFORM="xcb",
                   QT_IM_MODULE="fcitx", XMODIFIERS="@im=fcitx", **{INSIDE: scratch})
        # The session is a process group of its own, which is ended whole at the end, whichever way this
        # ends: fcitx5 and Mozc's server would outlive a session that was cut short.
        session = subprocess.Popen(session_command(program, script), env=env, cwd=scratch, stdin=subprocess.DEVNULL,
                                   start_new_session=True)
        signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
        try:
            return session.wait(timeout=SESSION_TIMEOUT)
        except subprocess.TimeoutExpired:
            sys.exit(f"the input-method session did not end within {SESSION_TIMEOUT} s")
        finally:
            try:
                os.killpg(session.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            session.wait()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(f"usage: {sys.argv[0]} /path/to/day-planner [unittest options]")
    if INSIDE in os.environ:
        planner.main()
    else:
        sys.exit(run_session(os.path.abspath(sys.argv[1])))
