# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""The deb-src entries that scripts/windows adds for apt-get source: made from apt's own entries for the
Debian archive, in the form each was written in, and read back by apt beside the entries they copy (apt
refuses the whole list when a deb-src entry's Signed-By differs from its deb entry's).

Usage: python3 test_deb_src_entries.py path/to/scripts/deb-src-entries
"""

import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None
KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"
MIRROR = "http://mirror.example.jp/debian/"

# name, the files apt reads (name: text), apt's index targets (kind, "file:entry", origin, uri, suite) and
# the deb-src files expected (name: text, without the header line).
CASES = [
    ("a deb822 stanza through a mirror keeps its suites, components and key, not its architectures",
     {"debian.sources": f"# the archive\nTypes: deb\nURIs: {MIRROR}\nSuites: bookworm bookworm-updates\n"
                        f"# a comment inside\nComponents: main contrib\nArchitectures: amd64 i386\n"
                        f"Signed-By: {KEYRING}\n"},
     [("deb", "debian.sources:1", "Debian", MIRROR, "bookworm"),
      ("deb", "debian.sources:1", "Debian", MIRROR, "bookworm-updates")],
     {"sources": f"Types: deb-src\nURIs: {MIRROR}\nSuites: bookworm bookworm-updates\nComponents: main contrib\n"
                 f"Signed-By: {KEYRING}\n"}),
    ("the stanzas counted as apt counts them: a disabled one counts, a paragraph of comments does not",
     {"debian.sources": f"Types: deb\nURIs: http://a/debian\nSuites: bookworm\nComponents: main\nEnabled: no\n\n"
                        f"# only a comment\n\n"
                        f"Types: deb\nURIs: {MIRROR}\nSuites: bookworm-security\nComponents: main\n"
                        f"Signed-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n -----END PGP PUBLIC KEY BLOCK-----\n"},
     [("deb", "debian.sources:2", "Debian", MIRROR, "bookworm-security")],
     {"sources": f"Types: deb-src\nURIs: {MIRROR}\nSuites: bookworm-security\nComponents: main\n"
                 f"Signed-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n -----END PGP PUBLIC KEY BLOCK-----\n"}),
    ("one-line entries keep their options but the binary ones, and lose their comments",
     {"sources.list": f"# deb-src {MIRROR} bookworm main\n\n"
                      f"deb [ arch=amd64 signed-by={KEYRING} ] {MIRROR} bookworm main non-free  # the mirror\n"
                      f"deb [arch+=i386] {MIRROR} bookworm-updates main\n"},
     [("deb", "sources.list:3", "Debian", MIRROR, "bookworm"),
      ("deb", "sources.list:4", "Debian", MIRROR, "bookworm-updates")],
     {"list": f"deb-src [signed-by={KEYRING}] {MIRROR} bookworm main non-free\n"
              f"deb-src {MIRROR} bookworm-updates main\n"}),
    ("both forms at once, each in its own file",
     {"sources.list": f"deb {MIRROR} bookworm main\n",
      "debian.sources": f"Types: deb\nURIs: {MIRROR}\nSuites: bookworm-updates\nComponents: main\n"},
     [("deb", "sources.list:1", "Debian", MIRROR, "bookworm"),
      ("deb", "debian.sources:1", "Debian", MIRROR, "bookworm-updates")],
     {"list": f"deb-src {MIRROR} bookworm main\n",
      "sources": f"Types: deb-src\nURIs: {MIRROR}\nSuites: bookworm-updates\nComponents: main\n"}),
    ("another archive is not copied, nor suites that have deb-src entries already",
     {"sources.list": f"deb http://apt.example.com/node nodistro main\ndeb {MIRROR} bookworm main\n"
                      f"deb-src {MIRROR} bookworm main\ndeb {MIRROR} bookworm-updates main\n"},
     [("deb", "sources.list:1", "NodeSource", "http://apt.example.com/node/", "nodistro"),
      ("deb", "sources.list:2", "Debian", MIRROR, "bookworm"),
      ("deb-src", "sources.list:3", "Debian", MIRROR, "bookworm"),
      ("deb", "sources.list:4", "Debian", MIRROR, "bookworm-updates")],
     {"list": f"deb-src {MIRROR} bookworm-updates main\n"}),
    ("the entries written before are made again, not taken as already there",
     {"sources.list": f"deb {MIRROR} bookworm main\n",
      "own.list": f"deb-src {MIRROR} bookworm main\n"},
     [("deb", "sources.list:1", "Debian", MIRROR, "bookworm"),
      ("deb-src", "own.list:1", "Debian", MIRROR, "bookworm")],
     {"list": f"deb-src {MIRROR} bookworm main\n"}),
]


class DebSrcEntries(unittest.TestCase):
    def run_script(self, folder, targets):
        """The script as scripts/windows runs it, on index targets naming the files in folder."""
        out = os.path.join(folder, "out")
        os.makedirs(out, exist_ok=True)
        table = "".join("\t".join((kind, os.path.join(folder, where), origin, uri, suite)) + "\n"
                        for kind, where, origin, uri, suite in targets)
        result = subprocess.run([sys.executable, SCRIPT, os.path.join(folder, "own"), out], input=table, text=True,
                                capture_output=True, timeout=60)
        return result, {name.rsplit(".", 1)[1]: pathlib.Path(out, name).read_text(encoding="utf-8")
                        for name in os.listdir(out)}

    def test_entries_are_copied_as_configured_and_apt_reads_them(self):
        for name, files, targets, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                for file, text in files.items():
                    with open(os.path.join(folder, file), "w", encoding="utf-8") as f:
                        f.write(text)
                result, written = self.run_script(folder, targets)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual({kind: text.split("\n", 1)[1] for kind, text in written.items()}, expected)
                # apt reads the machine's entries and the new ones together without a complaint.
                parts = os.path.join(folder, "parts")
                os.mkdir(parts)
                for file in files:
                    if file.endswith(".sources") or file == "own.list":
                        continue
                    os.link(os.path.join(folder, file), os.path.join(parts, file.replace("sources.list", "a.list")))
                for file in files:
                    if file.endswith(".sources"):
                        os.link(os.path.join(folder, file), os.path.join(parts, file))
                for kind in written:
                    os.link(os.path.join(folder, "out", f"own.{kind}"), os.path.join(parts, f"own.{kind}"))
                apt = subprocess.run(["apt-get", "indextargets", "-o", "Dir::Etc::sourcelist=/dev/null", "-o",
                                      f"Dir::Etc::sourceparts={parts}"], capture_output=True, text=True, timeout=60)
                self.assertEqual((apt.returncode, apt.stderr), (0, ""))

    def test_no_debian_archive_fails_and_writes_nothing(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "sources.list"), "w", encoding="utf-8") as f:
                f.write("deb http://apt.example.com/node nodistro main\n")
            result, written = self.run_script(
                folder, [("deb", "sources.list:1", "NodeSource", "http://apt.example.com/node/", "nodistro")])
            self.assertNotEqual(result.returncode, 0)
            self.assertIn("no Debian archive", result.stderr)
            self.assertEqual(written, {})


def main():
    global SCRIPT
    SCRIPT = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])


if __name__ == "__main__":
    main()
