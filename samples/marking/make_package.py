#!/usr/bin/env python3
"""Writes three-outputs.pkg: the render data package the Unidrv document events send for a job
with security marking on, as `qvhost print --package` hands it to the renderer. Blocks 0x2005 (the
marking library's settings) and 0x2006 (the marking block) carry sample bytes; 0x2007 holds the
two values {1, 3}: marking wanted, three outputs expected."""
import pathlib
import struct

START_ID, START_SIZE, VERSION, END_ID = 0xFFFFFFFE, 12, 0x00010000, 0xFFFFFFFF


def package(blocks):
    body = b""
    for block_id, data in blocks:
        padded = data + b"\0" * (-len(data) % 4)
        body += struct.pack("<II", block_id, len(data)) + padded
    head = struct.pack("<IIIII", START_ID, START_SIZE, VERSION, len(blocks), len(body))
    return head + body + struct.pack("<II", END_ID, 0)


blocks = [
    (0x2005, b"QVKRW-SETTINGS\0\0"),
    (0x2006, b"SIGMARK:STANDARD\0\0\0\0"),
    (0x2007, struct.pack("<II", 1, 3)),
]
pathlib.Path(__file__).with_name("three-outputs.pkg").write_bytes(package(blocks))
