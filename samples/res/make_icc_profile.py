#!/usr/bin/env python3
"""Writes the sample printer's monitor profile: an ICC header (RGB display, XYZ connection space)
followed by an empty tag table, which is all the colour-profile page checks."""
import struct
import sys


def profile() -> bytes:
    size = 132
    header = bytearray(128)
    struct.pack_into(">I", header, 0, size)
    struct.pack_into(">I", header, 8, 0x04300000)  # version 4.3
    header[12:16] = b"mntr"
    header[16:20] = b"RGB "
    header[20:24] = b"XYZ "
    struct.pack_into(">6H", header, 24, 2026, 1, 1, 0, 0, 0)
    header[36:40] = b"acsp"
    # The D50 illuminant as s15Fixed16 numbers.
    struct.pack_into(">3i", header, 68, 0x0000F6D6, 0x00010000, 0x0000D32D)
    return bytes(header) + struct.pack(">I", 0)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(profile())
