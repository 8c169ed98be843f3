#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
# A folder whose look-ups hang, as on a network share whose server went away: a read-only view of the folder
# named in HANGING_FS_SOURCE, in which every look-up of a file waits while the file HANGING_FS_SOURCE/../hang
# exists; after HANGING_FS_SECONDS of waiting the file system removes that file itself and recovers, so that a
# test that froze with it ends, and fails. Nothing is
# cached by the kernel, so that each look-up reaches this program.
# Usage: hanging_fs.py MOUNTPOINT -f -s -o attr_timeout=0,entry_timeout=0
import errno
import os
import time

import fuse

fuse.fuse_python_api = (0, 2)

SOURCE = os.environ["HANGING_FS_SOURCE"]
HANG = os.path.join(os.path.dirname(os.path.abspath(SOURCE)), "hang")
HANGING = os.path.join(os.path.dirname(os.path.abspath(SOURCE)), "hanging")
# While this file exists, listing a folder fails, as on a share whose server went away mid-way.
FAIL_LISTING = os.path.join(os.path.dirname(os.path.abspath(SOURCE)), "fail-listing")
LIMIT = float(os.environ.get("HANGING_FS_SECONDS", "10"))


def wait_while_hung():
    if not os.path.exists(HANG):
        return
    with open(HANGING, "w"):
        pass  # tells the test that a look-up is waiting
    end = time.monotonic() + LIMIT
    while os.path.exists(HANG):
        if time.monotonic() > end:
            os.remove(HANG)
            break
        time.sleep(0.02)


class HangingFs(fuse.Fuse):
    def real(self, path):
        return os.path.join(SOURCE, path.lstrip("/"))

    def getattr(self, path):
        if path != "/":
            wait_while_hung()
        try:
            return os.lstat(self.real(path))
        except OSError as e:
            return -e.errno

    def readdir(self, path, offset):
        if os.path.exists(FAIL_LISTING):
            return -errno.EIO
        return [fuse.Direntry(name) for name in [".", ".."] + os.listdir(self.real(path))]

    def open(self, path, flags):
        wait_while_hung()
        if flags & (os.O_WRONLY | os.O_RDWR):
            return -errno.EROFS
        if not os.path.exists(self.real(path)):
            return -errno.ENOENT
        return None

    def read(self, path, size, offset):
        with open(self.real(path), "rb") as f:
            f.seek(offset)
            return f.read(size)


if __name__ == "__main__":
    fs = HangingFs(version="%prog " + fuse.__version__, usage=fuse.Fuse.fusage, dash_s_do="setsingle")
    fs.parse(errex=1)
    fs.main()
