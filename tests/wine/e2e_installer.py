# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""The Windows installer under a Wine prefix of its own, as a user meets it: installed silently into a folder
of the user's choice, installed again over it, the Start menu's shortcut read back and started as Windows
starts it, a plan saved through the window, then the silent uninstall that the list of installed apps runs,
which takes the program's login entry with it.

Run inside an X server:  xvfb-run -a python3 e2e_installer.py WINE SETUP.EXE VERSION [unittest options]
(scripts/windows pack does). The prefix's home folder is a scratch folder too: Wine links the user's
Documents to it, so the plans folder the shortcut makes stays in the scratch folder.
"""

import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import e2e_plan
from e2e_plan import end_process

WINE = SETUP = VERSION = None  # set by main()
NAME = "カレンダー"
UNINSTALL_KEY = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall"
RUN_KEY = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run"
# A folder of the user's choosing, named in Japanese as many are, for the first install.
CHOSEN_FOLDER = r"C:\ツール\カレンダー"


def shell_link(data):
    """The target, arguments, working folder and icon of a Windows shortcut (.lnk), as the Shell Link binary
    format holds them: a header, the target as a list of items (the drive, then each folder's and the file's
    name, whose long form in UTF-16 ends the item), the link information (skipped: Wine writes its path in
    the ANSI code page alone) and the strings, in the order the format gives them."""
    size, flags = struct.unpack_from("<I16xI", data, 0)
    if size != 0x4C or not flags & 1:
        raise ValueError("not a shell link with a list of items")
    has = lambda bit: flags & (1 << bit)  # noqa: E731
    at = size + 2
    end = at + struct.unpack_from("<H", data, size)[0]
    drive, names = None, []
    while at < end:
        item_size = struct.unpack_from("<H", data, at)[0]
        if item_size == 0:
            break
        item = data[at:at + item_size]
        kind = item[2] & 0x70
        if kind == 0x20:  # a drive: C:\
            drive = item[3:item.index(b"\0", 3)].decode("ascii")
        elif kind == 0x30:  # a folder or a file: its long name is the UTF-16 string before the item's last word
            stop = start = item_size - 4
            while item[start - 2:start] != b"\0\0":
                start -= 2
            names.append(item[start:stop].decode("utf-16-le"))
        at += item_size
    at = end
    if has(1):  # HasLinkInfo
        at += struct.unpack_from("<I", data, at)[0]
    strings = {}
    unicode = has(7)
    for bit, name in ((2, "name"), (3, "relative path"), (4, "working folder"), (5, "arguments"), (6, "icon")):
        if has(bit):
            count = struct.unpack_from("<H", data, at)[0]
            width = 2 if unicode else 1
            text = data[at + 2:at + 2 + count * width]
            strings[name] = (text.decode("utf-16-le") if unicode else text.decode("cp1252")).rstrip("\0")
            at += 2 + count * width
    return {"target": drive + "\\".join(names), **strings}


def windows_words(command_line):
    """The words of a command line's arguments as a Windows program takes them (CommandLineToArgvW): white
    space between words, double quotes around spaces, backslashes literal but before a double quote."""
    words, word, quoted, at = [], None, False, 0
    while at < len(command_line):
        c = command_line[at]
        if c == "\\":
            run = len(command_line[at:]) - len(command_line[at:].lstrip("\\"))
            at += run
            if command_line[at:at + 1] == '"':
                word = (word or "") + "\\" * (run // 2)
                if run % 2:
                    word += '"'
                    at += 1
            else:
                word = (word or "") + "\\" * run
            continue
        if c == '"':
            quoted = not quoted
            word = word or ""
        elif c in " \t" and not quoted:
            if word is not None:
                words.append(word)
            word = None
        else:
            word = (word or "") + c
        at += 1
    if word is not None:
        words.append(word)
    return words


def version_string(program, key):
    """A value of the program's version information: the UTF-16 key, its end and padding, then the value."""
    marker = key.encode("utf-16-le") + b"\0\0"
    at = program.find(marker)
    if at < 0:
        return None
    at += len(marker)
    while program[at:at + 2] == b"\0\0":
        at += 2
    end = at
    while program[end:end + 2] != b"\0\0":
        end += 2
    return program[at:end].decode("utf-16-le")


class Installer(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="planner-installer-")
        self.addCleanup(shutil.rmtree, self.scratch)
        self.home = os.path.join(self.scratch, "home")
        os.mkdir(self.home)
        overrides = os.environ.get("WINEDLLOVERRIDES", "")
        self.env = dict(os.environ, HOME=self.home, WINEPREFIX=os.path.join(self.scratch, "prefix"),
                        # No menu entries on the Linux desktop for the prefix's Start menu.
                        WINEDLLOVERRIDES=";".join(filter(None, [overrides, "winemenubuilder.exe=d"])))
        self.addCleanup(self.wine_ends, kill=True)
        self.wine("wineboot", "--init")
        self.wine_ends()
        users = os.path.join(self.env["WINEPREFIX"], "drive_c", "users")
        self.user = next(name for name in os.listdir(users) if name != "Public")
        self.profile = "C:\\users\\" + self.user

    # --- Wine and the prefix -------------------------------------------------------------------------------
    def wine(self, *arguments, check=True):
        result = subprocess.run([WINE, *arguments], env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=300)
        if check:
            self.assertEqual(result.returncode, 0, arguments)
        return result.returncode

    def wine_ends(self, kill=False):
        """Waits for every program of the prefix to end (an uninstaller goes on in a copy of itself), or ends
        them."""
        server = os.path.join(os.path.dirname(WINE), "wineserver")
        subprocess.run([server, "-k" if kill else "-w"], env=self.env, timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def unix(self, path):
        """Where a path of the prefix's drive C: lies."""
        self.assertRegex(path, r"^C:\\")
        return os.path.join(self.env["WINEPREFIX"], "drive_c", *path[3:].split("\\"))

    def registry(self, key):
        """A key and the keys under it, as Wine's regedit exports them: {key's last name: {value: data}}."""
        export = os.path.join(self.scratch, "export.reg")
        if os.path.exists(export):
            os.remove(export)
        self.wine("regedit", "/E", "Z:" + export.replace("/", "\\"), key, check=False)
        if not os.path.exists(export):
            return {}
        with open(export, encoding="utf-16") as f:
            text = f.read()
        entries = {}
        for section in re.split(r"^\[", text, flags=re.M)[1:]:
            key, _, body = section.partition("]\n")
            values = {}
            for name, data in re.findall(r'^"((?:[^"\\]|\\.)*)"=(.*)$', body, flags=re.M):
                if data.startswith("dword:"):
                    values[name] = int(data[6:], 16)
                else:
                    values[name] = re.sub(r"\\(.)", r"\1", data[1:-1])
            entries[key.rpartition("\\")[2]] = values
        return entries

    def uninstall_entries(self):
        """The user's list of installed apps: {key: {value: data}}."""
        entries = self.registry(UNINSTALL_KEY)
        entries.pop(UNINSTALL_KEY.rpartition("\\")[2], None)
        return entries

    def run_values(self):
        """What starts at login: {value: command}."""
        return self.registry(RUN_KEY).get(RUN_KEY.rpartition("\\")[2], {})

    def add_run_values(self, values):
        """Values put into the Run key through a .reg file (UTF-16, so that Japanese paths need no locale)."""
        path = os.path.join(self.scratch, "run.reg")
        quoted = lambda text: '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'
        lines = ["Windows Registry Editor Version 5.00", "", f"[{RUN_KEY}]"]
        lines += [f"{quoted(name)}={quoted(command)}" for name, command in values.items()]
        with open(path, "w", encoding="utf-16", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")
        self.wine("regedit", "/S", "Z:" + path.replace("/", "\\"))

    def user_files(self):
        """Every file and folder of the user's profile and of the Documents folder it links to (Wine's home
        folder), with their contents' hashes; not the temporary files."""
        found = {}
        profile = self.unix(self.profile)
        for root in (profile, os.path.join(profile, "Documents")):
            for folder, folders, files in os.walk(root):
                relative = os.path.relpath(folder, profile)
                folders[:] = [name for name in folders if os.path.join(relative, name) != os.path.join(".", "Temp")]
                found[relative + os.sep] = None
                for name in files:
                    with open(os.path.join(folder, name), "rb") as f:
                        found[os.path.join(relative, name)] = hashlib.sha256(f.read()).hexdigest()
        return found

    # --- The steps ------------------------------------------------------------------------------------------
    def install(self, *arguments):
        self.assertEqual(self.wine(SETUP, "/S", *arguments, check=False), 0, "the installer's exit status")
        self.wine_ends()

    def start_from_the_shortcut(self, link):
        """The program started as Explorer starts the shortcut: its target with its arguments, in its working
        folder, or in the drive's root when that folder is missing (Windows' shell starts it all the same).
        Not by Wine's own shell: Wine 8 finds the target by the path it wrote in the ANSI code page, which
        holds no Japanese outside a Japanese locale."""
        folder = self.unix(link["working folder"])
        if not os.path.isdir(folder):
            folder = self.unix(link["working folder"][:3])
        process = subprocess.Popen([WINE, link["target"], *windows_words(link["arguments"])], cwd=folder,
                                   env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(end_process, process)
        return e2e_plan.planner_window()

    def test_installed_twice_started_from_the_start_menu_and_uninstalled_leaving_the_plans(self):
        # Installed into a folder of the user's choice, then again without one, as an upgrade: the same
        # folder, its files replaced, one entry in the list of installed apps.
        self.install("/D=" + CHOSEN_FOLDER)
        folder = self.unix(CHOSEN_FOLDER)
        program = os.path.join(folder, "day-planner.exe")
        with open(program, "rb") as f:
            installed = f.read()
        with open(program, "wb") as f:
            f.write(b"an older program")
        self.install()
        self.assertEqual(sorted(os.listdir(folder)), ["LICENSE.txt", "day-planner.exe", "uninstall.exe"])
        with open(program, "rb") as f:
            self.assertEqual(f.read(), installed, "the program replaced")
        self.assertFalse(os.path.exists(self.unix(self.profile + r"\AppData\Local\Programs\day-planner")))

        entries = self.uninstall_entries()
        self.assertEqual([values.get("DisplayName") for values in entries.values()], [NAME])
        entry = entries["day-planner"]
        installed_size = sum(os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder))
        self.assertLessEqual(abs(entry.pop("EstimatedSize") - installed_size // 1024), 3, "the size in KiB")
        self.assertEqual(entry, {
            "DisplayName": NAME,
            "DisplayVersion": VERSION,
            "DisplayIcon": CHOSEN_FOLDER + r"\day-planner.exe,0",
            "Publisher": "the カレンダー authors",
            "URLInfoAbout": "https://github.com/dayplanner/day-planner",
            "InstallLocation": CHOSEN_FOLDER,
            "UninstallString": f'"{CHOSEN_FOLDER}\\uninstall.exe"',
            "QuietUninstallString": f'"{CHOSEN_FOLDER}\\uninstall.exe" /S',
            "NoModify": 1,
            "NoRepair": 1,
        })

        # What Explorer and Task Manager show of the program: its icon (the menu's own PNG images) and its
        # version information.
        icons = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "icons")
        for size in (16, 256):
            with open(os.path.join(icons, f"{size}x{size}.png"), "rb") as f:
                self.assertIn(f.read(), installed, f"the {size}x{size} icon")
        for key, value in (("ProductName", NAME), ("FileDescription", NAME), ("ProductVersion", VERSION),
                           ("FileVersion", VERSION), ("CompanyName", "the カレンダー authors"),
                           ("OriginalFilename", "day-planner.exe")):
            self.assertEqual(version_string(installed, key), value, key)

        # The Start menu's shortcut: the program, in the plans folder Documents\カレンダー, which it makes.
        shortcut = self.unix(self.profile + r"\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\カレンダー.lnk")
        with open(shortcut, "rb") as f:
            link = shell_link(f.read())
        plans = self.profile + r"\Documents\カレンダー"
        self.assertEqual((link["target"], link["arguments"], link["working folder"], link["icon"]),
                         (CHOSEN_FOLDER + r"\day-planner.exe", f'--folder "{plans}" --make-folder', plans,
                          CHOSEN_FOLDER + r"\day-planner.exe"))

        # Started from it after the plans folder was removed, the program makes the folder again.
        os.rmdir(self.unix(plans))
        self.start_from_the_shortcut(link)
        self.assertTrue(os.path.isdir(self.unix(plans)))
        self.assertEqual(os.listdir(self.unix(plans)), [])
        # While it runs (as it does all day when started at login), its file cannot be replaced: a silent
        # install fails and leaves the installed program whole.
        self.assertEqual(self.wine(SETUP, "/S", check=False), 2, "the installer's exit status")
        self.wine_ends(kill=True)
        with open(program, "rb") as f:
            self.assertEqual(f.read(), installed, "the program left")

        # A plan there, picked, a line added and saved: the file holds the CP932 plan byte for byte.
        plan = e2e_plan.write_plan(self.unix(plans), e2e_plan.tomorrow())
        wid = self.start_from_the_shortcut(link)
        e2e_plan.add_a_line_to_tomorrows_plan(self, wid, plan)
        self.wine_ends(kill=True)
        with open(plan, "rb") as f:
            saved = f.read()

        # ログイン時に起動 ticked for the plans folder, as the program writes it (its path unquoted, as it holds
        # no space), beside a login entry of another copy of the program and one of another program.
        login = {"day-planner-0123456789abcdef": f"{CHOSEN_FOLDER}\\day-planner.exe --folder {plans} --hidden"}
        others = {
            "day-planner-fedcba9876543210":
                r'"C:\Program Files\day-planner\day-planner.exe" --folder "C:\予定 2" --hidden',
            "another program": CHOSEN_FOLDER + r"\day-planner.exe.old",
        }
        self.add_run_values({**login, **others})
        self.assertEqual(self.run_values(), {**login, **others})

        # The uninstaller, as the list of installed apps runs it silently: the program, its folder, the
        # shortcut, the entry and the login entry go; the plans, the program's data and settings and the plans
        # folder stay, and so do the other login entries.
        before = self.user_files()
        self.assertTrue(any(path.startswith(os.path.join("AppData", "Roaming", "day-planner", ""))
                            for path in before), "the program's data, kept beside the plans")
        self.wine(*windows_words(entry["QuietUninstallString"]))
        self.wine_ends()
        self.assertFalse(os.path.exists(folder))
        self.assertFalse(os.path.exists(shortcut))
        self.assertEqual(self.uninstall_entries(), {})
        self.assertEqual(self.run_values(), others)
        self.maxDiff = None
        self.assertEqual(self.user_files(), {path: digest for path, digest in before.items() if path != os.path.join(
            "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs", "カレンダー.lnk")})
        with open(plan, "rb") as f:
            self.assertEqual(f.read(), saved)


def main():
    global WINE, SETUP, VERSION
    WINE, SETUP, VERSION = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])


if __name__ == "__main__":
    main()
