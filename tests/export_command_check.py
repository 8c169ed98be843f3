#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""The command line's exports, end to end. The iCalendar file is read by others: Debian's python3-icalendar
parses it and khal, a real calendar client, imports it into a calendar and lists a day. The month's PDF is
read back by poppler-utils. Runs the program without a display, as a script or a cron job would. Runs with
Debian's own Python, where python3-icalendar is installed.

Usage: export_command_check.py /path/to/day-planner [unittest options]"""

import datetime
import hashlib
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

import icalendar

PLANNER = None

# name -> (bytes of the file, the text the planner shows, or None for a file that gives no event)
LONG = " ".join(["打ち合わせ（本社 3F 会議室）、資料; 見積書, 請求書 \\ 控え"] * 4)
PLANS = {
    "20030404.txt": (("10時 会議\r\n" + LONG + "\r\n").encode("cp932"), "10時 会議\n" + LONG),
    "20030429.txt": ("みどりの日\r\n散歩 😀\r\n".encode("utf-8"), "みどりの日\n散歩 😀"),
    "20030501.txt": ("\r\n  メーデー\r\n".encode("cp932"), "\n  メーデー"),
    "20030502.txt": (b"", None),
    "20030503.txt": (" \r\n\r\n".encode("cp932"), None),
    "20030501.sync-conflict-20030501-120000-ABCDEFG.txt": ("別の版".encode("cp932"), None),
}


CONFIG = None  # the user's configuration folder of every run: one of the tests' own, empty unless a test writes


def run(folder, *args, env=None, program=None, **options):
    environment = dict(os.environ)
    environment.pop("DISPLAY", None)
    environment.pop("WAYLAND_DISPLAY", None)
    # A window would need the X server, which is not there: the export must not try.
    environment["QT_QPA_PLATFORM"] = "xcb"
    environment["XDG_CONFIG_HOME"] = CONFIG
    environment.update(env or {})
    return subprocess.run([program or PLANNER, *args], cwd=folder, env=environment, capture_output=True, timeout=60,
                          **options)


def uid_tag(name):
    """What follows the day in the UIDs of the calendar called name."""
    return "-" + hashlib.sha256(name.encode("utf-8")).hexdigest()[:16] + "@dayplanner.github.io"


def set_calendar_name(folder, name):
    """The calendar name of the plans folder, as 設定… stores it."""
    os.makedirs(os.path.join(CONFIG, "day-planner"), exist_ok=True)
    with open(os.path.join(CONFIG, "day-planner", "day-planner.conf"), "w", encoding="utf-8") as f:
        f.write(f"[folder-test]\npath={os.path.realpath(folder)}\ncalendarName={name}\n")


def khal_calendar(test, home):
    """A khal configuration of one calendar in home; returns khal as a function of its arguments."""
    os.makedirs(os.path.join(home, "calendar"))
    config = os.path.join(home, "config")
    with open(config, "w") as f:
        f.write(textwrap.dedent(f"""\
            [calendars]
            [[plans]]
            path = {home}/calendar
            type = calendar
            [locale]
            timeformat = %H:%M
            dateformat = %Y-%m-%d
            longdateformat = %Y-%m-%d
            datetimeformat = %Y-%m-%d %H:%M
            longdatetimeformat = %Y-%m-%d %H:%M
            [sqlite]
            path = {home}/khal.db
            """))
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home, XDG_DATA_HOME=home, LANG="C.UTF-8")

    def khal(*args):
        done = subprocess.run(["khal", "-c", config, *args], env=environment, capture_output=True, timeout=60)
        test.assertEqual(done.returncode, 0, done.stderr.decode())
        return done.stdout.decode()

    return khal


class ExportIcs(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="planner-ics-")
        global CONFIG
        CONFIG = os.path.join(self.scratch, "config")
        self.plans = os.path.join(self.scratch, "plans")
        os.mkdir(self.plans)
        for name, (data, _) in PLANS.items():
            with open(os.path.join(self.plans, name), "wb") as f:
                f.write(data)

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def export(self, *args):
        out = os.path.join(self.scratch, "plans.ics")
        done = run(self.plans, "--export-ics", out, *args)
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        self.assertEqual(os.listdir(self.plans).count("plans.ics"), 0)
        with open(out, "rb") as f:
            return f.read()

    def test_the_parser_reads_each_day_as_the_planner_shows_it(self):
        data = self.export()
        lines = data.split(b"\r\n")
        self.assertEqual(lines[-1], b"", "the file ends with CR LF")
        for line in lines:
            self.assertNotIn(b"\n", line, "every line ends with CR LF")
            self.assertLessEqual(len(line), 75, line)
            line.decode("utf-8")  # a fold inside a character would not decode
        calendar = icalendar.Calendar.from_ical(data)
        self.assertEqual(str(calendar["X-WR-CALNAME"]), "plans")  # the folder's name
        events = {str(e["UID"]): e for e in calendar.walk("VEVENT")}
        expected = {name[:8]: text for name, (_, text) in PLANS.items() if text is not None and len(name) == 12}
        self.assertEqual(sorted(events), sorted(day + uid_tag("plans") for day in expected))
        for day, text in expected.items():
            event = events[day + uid_tag("plans")]
            date = datetime.date(int(day[:4]), int(day[4:6]), int(day[6:]))
            # The plan file's time, which sync tools carry; SEQUENCE its seconds since 2000.
            modified = datetime.datetime.fromtimestamp(int(os.stat(os.path.join(self.plans, day + ".txt")).st_mtime),
                                                       datetime.timezone.utc)
            self.assertEqual(event["LAST-MODIFIED"].dt, modified)
            self.assertEqual(event["DTSTAMP"].dt, modified)
            self.assertEqual(int(event["SEQUENCE"]),
                             int((modified - datetime.datetime(2000, 1, 1, tzinfo=datetime.timezone.utc)).total_seconds()))
            self.assertEqual(event["DTSTART"].dt, date)
            self.assertEqual(event["DTEND"].dt, date + datetime.timedelta(days=1))
            self.assertEqual(str(event["DESCRIPTION"]), text)
            self.assertEqual(str(event["SUMMARY"]), next(line for line in text.split("\n") if line.strip()).strip())

    def test_the_same_plans_give_the_same_bytes_in_another_folder(self):
        first = self.export()
        # A copy that keeps the files' times, under the same name, as a sync tool makes on another machine.
        other = os.path.join(self.scratch, "elsewhere", "plans")
        shutil.copytree(self.plans, other)
        out = os.path.join(self.scratch, "other.ics")
        done = run(other, "--export-ics", out, env={"TZ": "Pacific/Kiritimati", "LANG": "C"})
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        with open(out, "rb") as f:
            self.assertEqual(f.read(), first)

    def test_a_changed_plan_is_a_newer_version(self):
        before = {str(e["UID"]): e for e in icalendar.Calendar.from_ical(self.export()).walk("VEVENT")}
        path = os.path.join(self.plans, "20030404.txt")
        os.utime(path, (os.stat(path).st_atime, os.stat(path).st_mtime + 90))
        after = {str(e["UID"]): e for e in icalendar.Calendar.from_ical(self.export()).walk("VEVENT")}
        self.assertEqual(sorted(after), sorted(before))
        for uid in after:
            grown = int(after[uid]["SEQUENCE"]) - int(before[uid]["SEQUENCE"])
            self.assertEqual(grown, 90 if uid.startswith("20030404-") else 0, uid)

    def test_the_calendar_name_of_the_settings_names_the_calendar(self):
        set_calendar_name(self.plans, "仕事")
        calendar = icalendar.Calendar.from_ical(self.export())
        self.assertEqual(str(calendar["X-WR-CALNAME"]), "仕事")
        self.assertTrue(all(str(e["UID"]).endswith(uid_tag("仕事")) for e in calendar.walk("VEVENT")))

    def test_a_range_limits_the_days(self):
        calendar = icalendar.Calendar.from_ical(self.export("--from", "2003-04-05", "--to", "2003-04-30"))
        self.assertEqual([e["DTSTART"].dt for e in calendar.walk("VEVENT")], [datetime.date(2003, 4, 29)])

    def test_khal_imports_it_and_lists_a_day(self):
        data = self.export()
        ics = os.path.join(self.scratch, "plans.ics")
        home = os.path.join(self.scratch, "khal")
        khal = khal_calendar(self, home)
        khal("import", "--batch", "-a", "plans", ics)
        self.assertEqual(len(os.listdir(os.path.join(home, "calendar"))), 3)
        listed = khal("list", "--format", "{start-date} {title} | {description}", "2003-04-04", "1d")
        self.assertIn("2003-04-04 10時 会議 | 10時 会議\n" + LONG, listed)
        self.assertNotIn("メーデー", listed)
        listed = khal("list", "--format", "{start-date} {title}", "2003-04-29", "1d")
        self.assertIn("2003-04-29 みどりの日", listed)
        # Imported again, the days are the same events, not new ones beside them.
        khal("import", "--batch", "-a", "plans", ics)
        self.assertEqual(len(os.listdir(os.path.join(home, "calendar"))), 3)
        self.assertTrue(data)

    def test_two_folders_imported_into_one_calendar_keep_both_days(self):
        # Two plans folders with a plan on one day: each export is its own calendar, and neither day hides the
        # other's in the calendar both are imported into.
        folders = {"仕事": "会議", "家": "パーティー"}
        khal = khal_calendar(self, os.path.join(self.scratch, "khal"))
        for name, plan in folders.items():
            folder = os.path.join(self.scratch, name)
            os.mkdir(folder)
            with open(os.path.join(folder, "20261224.txt"), "wb") as f:
                f.write(plan.encode("cp932"))
            ics = os.path.join(self.scratch, name + ".ics")
            done = run(folder, "--export-ics", ics)
            self.assertEqual(done.returncode, 0, done.stderr.decode())
            khal("import", "--batch", "-a", "plans", ics)
        listed = khal("list", "--format", "{start-date} {title}", "2026-12-24", "1d")
        self.assertIn("2026-12-24 会議", listed)
        self.assertIn("2026-12-24 パーティー", listed)


class Refusals(unittest.TestCase):
    def setUp(self):
        self.plans = tempfile.mkdtemp(prefix="planner-ics-")
        global CONFIG
        CONFIG = tempfile.mkdtemp(prefix="planner-config-")
        with open(os.path.join(self.plans, "20030404.txt"), "wb") as f:
            f.write("会議".encode("cp932"))

    def tearDown(self):
        shutil.rmtree(self.plans, ignore_errors=True)
        shutil.rmtree(CONFIG, ignore_errors=True)

    def test_help_and_version_need_no_display(self):
        for args, expected in [(["--help"], "--export-ics FILE"), (["-h"], "--export-pdf YYYY-MM"),
                               (["--version"], "day-planner 1.0")]:
            with self.subTest(args=args):
                done = run(self.plans, *args)
                self.assertEqual(done.returncode, 0, done.stderr.decode())
                self.assertIn(expected, done.stdout.decode())
                self.assertEqual(done.stderr, b"")

    def test_wrong_words_end_with_the_usage_before_any_window(self):
        for args in [["--bogus"], ["-x"], ["plans"], ["--help", "--bogus"], ["--from", "2003-01-01"]]:
            with self.subTest(args=args):
                done = run(self.plans, *args)
                self.assertEqual(done.returncode, 2, done.stderr.decode())
                self.assertIn("使い方: day-planner", done.stderr.decode())
                self.assertEqual(done.stdout, b"")
                self.assertEqual(sorted(os.listdir(self.plans)), ["20030404.txt"])

    def test_a_folder_that_cannot_be_listed_writes_nothing_and_is_named(self):
        # Read as empty, it would give a calendar of no events: every day gone from a subscribed phone.
        out = tempfile.mkdtemp(prefix="planner-out-")
        self.addCleanup(shutil.rmtree, out, ignore_errors=True)
        os.chmod(out, 0o777)
        ics = os.path.join(out, "plans.ics")
        with open(ics, "wb") as f:
            f.write(b"old")
        os.chmod(ics, 0o666)
        removed = os.path.join(self.plans, "removed")
        locked = os.path.join(self.plans, "locked")
        os.mkdir(locked, 0o300)
        nobody = pwd.getpwnam("nobody")
        # The build folder may lie where nobody may go (a clone in a 0700 temporary folder): nobody runs a copy.
        programs = tempfile.mkdtemp(prefix="planner-program-")
        self.addCleanup(shutil.rmtree, programs, ignore_errors=True)
        os.chmod(programs, 0o755)
        program = shutil.copy(PLANNER, programs)

        def as_nobody():
            if os.geteuid() == 0:
                os.setgroups([])
                os.setgid(nobody.pw_gid)
                os.setuid(nobody.pw_uid)

        def remove_before_start():
            os.mkdir(removed)
            os.chdir(removed)
            os.rmdir(removed)

        cases = [("removed under the process", self.plans, remove_before_start, removed + " (deleted)"),
                 ("not to be listed by the user", locked, as_nobody, locked)]
        for why, folder, before, named in cases:
            for args in [["--export-ics", ics], ["--export-pdf", "2003-04", ics]]:
                with self.subTest(why=why, args=args):
                    done = run(folder, *args, preexec_fn=before, program=program)
                    self.assertEqual(done.returncode, 1, done.stderr.decode())
                    self.assertIn(named, done.stderr.decode())
                    with open(ics, "rb") as f:
                        self.assertEqual(f.read(), b"old")
                    self.assertEqual(os.listdir(out), ["plans.ics"])

    def test_bad_arguments_and_unwritable_files_fail_with_a_message(self):
        os.mkdir(os.path.join(self.plans, "folder"))
        cases = [
            (["--export-ics", "a.ics", "--from", "2003-02-30"], 2, "2003-02-30"),
            (["--export-ics", "a.ics", "--to", "2003/04/04"], 2, "2003/04/04"),
            (["--export-ics", "a.ics", "--from", "2003-05-01", "--to", "2003-04-01"], 2, "--from"),
            (["--export-ics"], 2, "--export-ics"),
            (["--export-ics", "a.ics", "--since", "2003-01-01"], 2, "--since"),
            (["--export-ics", "missing/a.ics"], 1, "missing/a.ics"),
            (["--export-ics", "folder"], 1, "folder"),
        ]
        for args, status, named in cases:
            with self.subTest(args=args):
                done = run(self.plans, *args)
                self.assertEqual(done.returncode, status, done.stderr.decode())
                self.assertIn(named, done.stderr.decode())
                self.assertEqual(sorted(os.listdir(self.plans)), ["20030404.txt", "folder"])

    def test_links_are_followed_as_plans_follow_them(self):
        # The user's own link leads to the file replaced, and stays; a dangling one is no way to make a file.
        os.mkdir(os.path.join(self.plans, "synced"))
        with open(os.path.join(self.plans, "synced", "plans.ics"), "wb") as f:
            f.write(b"old")
        os.symlink("synced/plans.ics", os.path.join(self.plans, "link.ics"))
        os.symlink("elsewhere/made.ics", os.path.join(self.plans, "dangling.ics"))
        done = run(self.plans, "--export-ics", "link.ics")
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        self.assertTrue(os.path.islink(os.path.join(self.plans, "link.ics")))
        with open(os.path.join(self.plans, "synced", "plans.ics"), "rb") as f:
            self.assertIn(b"SUMMARY:", f.read())
        done = run(self.plans, "--export-ics", "dangling.ics")
        self.assertEqual(done.returncode, 1, done.stderr.decode())
        self.assertIn("dangling.ics", done.stderr.decode())
        self.assertFalse(os.path.exists(os.path.join(self.plans, "elsewhere")))

    def test_an_unreadable_plan_is_named_and_nothing_is_written(self):
        # Over the planner's size limit, a plan that nobody, not even root, can read as one.
        with open(os.path.join(self.plans, "20030405.txt"), "wb") as f:
            f.truncate(64 * 1024 * 1024 + 1)
        done = run(self.plans, "--export-ics", "a.ics")
        self.assertEqual(done.returncode, 1)
        self.assertIn("20030405.txt", done.stderr.decode())
        self.assertFalse(os.path.exists(os.path.join(self.plans, "a.ics")))


class ExportPdf(unittest.TestCase):
    def setUp(self):
        self.plans = tempfile.mkdtemp(prefix="planner-pdf-")
        global CONFIG
        CONFIG = os.path.join(self.plans, ".config")
        with open(os.path.join(self.plans, "20090505.txt"), "wb") as f:
            f.write("柏餅を買う\r\n午後は公園".encode("cp932"))

    def tearDown(self):
        shutil.rmtree(self.plans, ignore_errors=True)

    def test_a_month_becomes_a_page_of_text(self):
        done = run(self.plans, "--export-pdf", "2009-05", "may.pdf")
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        text = subprocess.run(["pdftotext", "-layout", os.path.join(self.plans, "may.pdf"), "-"], check=True,
                              capture_output=True, timeout=60).stdout.decode()
        for word in ["2009年5月", "こどもの日", "柏餅を買う", "午後は公園", "31"]:
            self.assertIn(word, text)

    def test_bad_months_and_unwritable_files_fail_with_a_message(self):
        cases = [
            (["--export-pdf", "2009-13", "a.pdf"], 2, "2009-13"),
            (["--export-pdf", "2009-5", "a.pdf"], 2, "2009-5"),
            (["--export-pdf", "2009-05"], 2, "--export-pdf"),
            (["--export-pdf", "2009-05", "missing/a.pdf"], 1, "missing/a.pdf"),
        ]
        for args, status, named in cases:
            with self.subTest(args=args):
                done = run(self.plans, *args)
                self.assertEqual(done.returncode, status, done.stderr.decode())
                self.assertIn(named, done.stderr.decode())
                self.assertEqual([name for name in os.listdir(self.plans) if name != ".config"], ["20090505.txt"])


if __name__ == "__main__":
    PLANNER = sys.argv.pop(1)
    unittest.main()
