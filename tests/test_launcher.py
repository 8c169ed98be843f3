# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""The menu's launcher: which folder the planner is started in, with and without xdg-user-dirs.

Usage: python3 test_launcher.py path/to/configured/day-planner-menu
Each case installs the launcher into a scratch tree beside a stand-in planner that records its current
directory, and runs it with a home folder of its own and a PATH holding only the tools it may use."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

LAUNCHER = None
TOOLS = ["sh", "sed", "tail", "mkdir", "dirname"]

# name, the user's user-dirs.dirs ({tmp} is the scratch folder; None: no such file), whether xdg-user-dir
# is installed, and where the plans go ({home} and {tmp} as above).
CASES = [
    ("no documents folder set", None, True, "{home}/カレンダー"),
    ("no documents folder set, no xdg-user-dirs", None, False, "{home}/カレンダー"),
    ("documents folder set", 'XDG_DOCUMENTS_DIR="$HOME/ドキュメント"', True, "{home}/ドキュメント/カレンダー"),
    ("documents folder set, no xdg-user-dirs", 'XDG_DOCUMENTS_DIR="$HOME/ドキュメント"', False,
     "{home}/ドキュメント/カレンダー"),
    ("documents folder is the home folder", 'XDG_DOCUMENTS_DIR="$HOME/"', True, "{home}/カレンダー"),
    ("documents folder is the home folder, no xdg-user-dirs", 'XDG_DOCUMENTS_DIR="$HOME/"', False,
     "{home}/カレンダー"),
    ("documents folder outside the home folder", 'XDG_DOCUMENTS_DIR="{tmp}/docs"', True, "{tmp}/docs/カレンダー"),
    ("documents folder outside the home folder, no xdg-user-dirs", 'XDG_DOCUMENTS_DIR="{tmp}/docs"', False,
     "{tmp}/docs/カレンダー"),
    ("spaces in the name, no xdg-user-dirs", '# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR="$HOME/My Docs"',
     False, "{home}/My Docs/カレンダー"),
    # Without xdg-user-dirs the settings are read as text: a command in them is not run.
    ("a command in the settings, no xdg-user-dirs", 'XDG_DOCUMENTS_DIR="$(touch {tmp}/ran)"', False,
     "{home}/カレンダー"),
]


class Launcher(unittest.TestCase):
    def run_launcher(self, settings, with_xdg_user_dir):
        tmp = tempfile.mkdtemp(prefix="launcher-")
        self.addCleanup(shutil.rmtree, tmp)
        home = os.path.join(tmp, "home")
        os.mkdir(home)
        if settings is not None:
            os.makedirs(os.path.join(home, ".config"))
            with open(os.path.join(home, ".config", "user-dirs.dirs"), "w", encoding="utf-8") as f:
                f.write(settings.format(tmp=tmp) + "\n")

        libexec = os.path.join(tmp, "prefix", "libexec", "day-planner")
        os.makedirs(libexec)
        launcher = os.path.join(libexec, "day-planner-menu")
        shutil.copy(LAUNCHER, launcher)
        with open(LAUNCHER, encoding="utf-8") as f:
            relative = re.search(r'exec "\$here/([^"]+)"', f.read()).group(1)
        planner = os.path.normpath(os.path.join(libexec, relative))
        os.makedirs(os.path.dirname(planner), exist_ok=True)
        with open(planner, "w") as f:
            f.write('#!/bin/sh\npwd -P > "$RECORD"\n')
        os.chmod(planner, 0o755)

        tools = os.path.join(tmp, "tools")
        os.mkdir(tools)
        for tool in TOOLS + (["xdg-user-dir"] if with_xdg_user_dir else []):
            os.symlink(shutil.which(tool), os.path.join(tools, tool))
        record = os.path.join(tmp, "record")
        env = {"HOME": home, "PATH": tools, "RECORD": record, "LANG": "C.UTF-8"}
        done = subprocess.run([launcher], cwd="/", env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(record, encoding="utf-8") as f:
            return tmp, home, f.read().rstrip("\n")

    def test_where_the_plans_go(self):
        for name, settings, with_xdg_user_dir, expected in CASES:
            with self.subTest(name):
                if with_xdg_user_dir and not shutil.which("xdg-user-dir"):
                    self.skipTest("xdg-user-dirs is not installed")
                tmp, home, ran_in = self.run_launcher(settings, with_xdg_user_dir)
                self.assertEqual(ran_in, os.path.realpath(expected.format(home=home, tmp=tmp)))
                self.assertFalse(os.path.exists(os.path.join(tmp, "ran")))


if __name__ == "__main__":
    LAUNCHER = os.path.abspath(sys.argv.pop(1))
    unittest.main(argv=[sys.argv[0], "-v"])
