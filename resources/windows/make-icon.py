# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""Writes a Windows icon file holding the PNG images given, unchanged, one entry each (Windows Vista and later
read PNG entries of any size). The images are the menu's icons of resources/icons, so the program shows the
same picture on both systems and an icon redrawn there needs nothing done here.

Usage: python3 make-icon.py OUT.ico IMAGE.png...
"""

import struct
import sys


def png_size(data, name):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"make-icon: {name} is not a PNG image")
    width, height = struct.unpack(">II", data[16:24])
    if width != height or not 1 <= width <= 256:
        sys.exit(f"make-icon: {name} is {width}x{height}; an icon's images are square, at most 256 pixels")
    return width


def icon(images):
    """The icon file: its header, one directory entry per image (0 stands for 256), then the images."""
    header = struct.pack("<HHH", 0, 1, len(images))
    entries, offset = b"", len(header) + 16 * len(images)
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return header + entries + b"".join(data for _, data in images)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__.split("\n\n")[1])
    images = []
    for name in sys.argv[2:]:
        with open(name, "rb") as f:
            data = f.read()
        images.append((png_size(data, name), data))
    images.sort(key=lambda image: image[0])
    with open(sys.argv[1], "wb") as f:
        f.write(icon(images))


if __name__ == "__main__":
    main()
