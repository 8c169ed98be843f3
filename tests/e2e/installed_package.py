# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""The Debian package as a new user meets it: lintian, apt install, the planner started from the menu entry's
Exec line with a fresh home folder, a second start from the menu, quitting, and apt purge.

Changes the system (installs and removes the package), so CI runs it as root; it is not part of ctest.
Run inside an X server and a D-Bus session:
    xvfb-run -a dbus-run-session -- python3 tests/e2e/installed_package.py path/to/day-planner_*.deb
"""

import glob
import os
import shlex
import subprocess
import sys
import tempfile

import atspi
import x11
from planner import TITLE_REGEX, WAIT, click_control, find_control, wait_until

PACKAGE = "day-planner"
PLANS = "カレンダー"


def run(*args, **kwargs):
    print("$", " ".join(args), flush=True)
    return subprocess.run(args, check=True, timeout=600, **kwargs)


def installed():
    status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE], capture_output=True, text=True)
    return status.stdout == "install ok installed"


def menu_entry():
    """The installed desktop entry's path and its keys."""
    entries = glob.glob("/usr/share/applications/*.desktop")
    ours = [e for e in entries if e in package_files()]
    assert len(ours) == 1, f"the package installs one desktop entry, not {ours}"
    keys = {}
    with open(ours[0], encoding="utf-8") as f:
        for line in f:
            if "=" in line and not line.startswith("#"):
                key, value = line.rstrip("\n").split("=", 1)
                keys.setdefault(key, value)
    return ours[0], keys


_files = None


def package_files():
    global _files
    if _files is None:
        listing = subprocess.run(["dpkg-query", "-L", PACKAGE], check=True, capture_output=True, text=True).stdout
        _files = [path for path in listing.splitlines() if path and not os.path.isdir(path)]
    return _files


def check_names(entry, keys):
    """One application id names the menu entry, the icon, the metainfo and the window's desktop file."""
    app_id = os.path.basename(entry)[: -len(".desktop")]
    assert keys["Icon"] == app_id, f"Icon={keys['Icon']}, expected {app_id}"
    for size in ("16x16", "32x32", "48x48", "64x64", "128x128", "256x256"):
        icon = f"/usr/share/icons/hicolor/{size}/apps/{app_id}.png"
        assert os.path.isfile(icon) and not os.path.islink(icon), f"{icon} is not a real file"
    assert os.path.isfile(f"/usr/share/icons/hicolor/scalable/apps/{app_id}.svg")
    assert os.path.isfile(f"/usr/share/metainfo/{app_id}.metainfo.xml")


def check_licence(app_id):
    """A distribution may take the package only when its copyright file names the licence in the form its
    tools read, and software centres show the licence the metainfo names."""
    with open(f"/usr/share/doc/{PACKAGE}/copyright", encoding="utf-8") as f:
        copyright_text = f.read()
    fields = copyright_text.split("\n\n")
    assert fields[0].startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"), \
        "the copyright file is not in the machine-readable format"
    files = [p for p in fields if p.startswith("Files: *\n")]
    assert files and "\nLicense: GPL-3+" in files[0], "the copyright file does not put every file under GPL-3+"
    assert "/usr/share/common-licenses/GPL-3" in copyright_text
    assert os.path.isfile("/usr/share/common-licenses/GPL-3")
    with open(f"/usr/share/metainfo/{app_id}.metainfo.xml", encoding="utf-8") as f:
        metainfo = f.read()
    assert "<project_license>GPL-3.0-or-later</project_license>" in metainfo, "the metainfo names no GPL-3.0-or-later"


def start_from_menu(exec_line, env):
    # The entry takes no file or URL, so its Exec line has no field codes to fill in.
    assert "%" not in exec_line, f"unexpected field code in Exec={exec_line}"
    return subprocess.Popen(shlex.split(exec_line), cwd="/", env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def planner_window(process):
    if process.poll() is not None:
        raise AssertionError(f"the planner ended with {process.returncode}: {process.stdout.read()!r}")
    windows = x11.search(TITLE_REGEX)
    return windows[0] if len(windows) == 1 else None


def first_use(exec_line, wm_class_of_entry, documents):
    """A new user starts カレンダー from the menu, starts it again, and quits. documents: the documents folder
    set in the user's settings, relative to the home folder, or None for none."""
    home = tempfile.mkdtemp(prefix="planner-home-")
    runtime = tempfile.mkdtemp(prefix="planner-runtime-")
    if documents is not None:
        os.makedirs(os.path.join(home, ".config"))
        with open(os.path.join(home, ".config", "user-dirs.dirs"), "w", encoding="utf-8") as f:
            f.write(f'XDG_DOCUMENTS_DIR="$HOME/{documents}"\n')
    expected = os.path.join(home, documents, PLANS) if documents else os.path.join(home, PLANS)
    env = {"HOME": home, "XDG_RUNTIME_DIR": runtime, "PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8",
           "DISPLAY": os.environ["DISPLAY"], "DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"],
           # as with a screen reader running: the test finds 終了 as one would
           "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
    if "XAUTHORITY" in os.environ:  # the X server's key, which xvfb-run keeps outside the home folder
        env["XAUTHORITY"] = os.environ["XAUTHORITY"]
    print(f"--- a new user, documents folder {documents!r}: plans expected in {expected}", flush=True)

    first = start_from_menu(exec_line, env)
    try:
        window = wait_until(lambda: planner_window(first), "the planner's window")
        assert os.path.realpath(f"/proc/{first.pid}/cwd") == expected, \
            f"the planner runs in {os.path.realpath(f'/proc/{first.pid}/cwd')}, expected {expected}"
        assert os.path.isdir(expected)
        # On X11 a desktop matches the window to its menu entry by the window's class.
        wm_class = x11.window_property(window, "WM_CLASS")
        assert f'"{wm_class_of_entry}"' in wm_class, f"{wm_class.strip()}, expected {wm_class_of_entry!r}"

        second = start_from_menu(exec_line, env)
        assert second.wait(timeout=WAIT) == 0, f"the second start ended with {second.returncode}"
        assert x11.search(TITLE_REGEX) == [window], "the second start left one window, the first one's"

        bus = atspi.Bus()
        app = wait_until(lambda: bus.application_of(first.pid), "the planner on the accessibility bus")
        click_control(window, find_control(app, "Button5"))  # 終了
        assert first.wait(timeout=WAIT) == 0
    finally:
        if first.poll() is None:
            first.kill()
            first.wait()
    assert os.listdir(expected) == [], f"the plans folder holds {os.listdir(expected)}"
    assert os.listdir(runtime) == [], f"the runtime folder keeps {os.listdir(runtime)}"
    subprocess.run(["rm", "-rf", home, runtime], check=True)


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} path/to/{PACKAGE}_*.deb")
    deb = os.path.abspath(sys.argv[1])
    if installed():
        sys.exit(f"{PACKAGE} is installed already; remove it first (apt-get purge {PACKAGE})")

    run("lintian", "--fail-on", "error,warning", "--display-info", deb)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    run("apt-get", "install", "-y", "-q", deb, env=env)
    try:
        entry, keys = menu_entry()
        check_names(entry, keys)
        check_licence(os.path.basename(entry)[: -len(".desktop")])
        run("man", "-w", PACKAGE)
        for documents in (None, "ドキュメント"):
            first_use(keys["Exec"], keys["StartupWMClass"], documents)
    finally:
        files = package_files() if installed() else []
        run("apt-get", "purge", "-y", "-q", PACKAGE, env=env)
    assert not installed()
    left = [path for path in files if os.path.lexists(path)]
    assert not left, f"left behind after removal: {left}"
    assert not os.path.exists(f"/usr/libexec/{PACKAGE}") and not os.path.exists(f"/usr/share/doc/{PACKAGE}")
    print(f"the package installed, ran from its menu entry and was removed; none of its {len(files)} files is left")


if __name__ == "__main__":
    main()
