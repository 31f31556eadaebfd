#!/usr/bin/env python3
"""Writes the sample form file: a print job captured to a file, as the form registration sends it.

A PJL header that ends with the language switch, 2000 bytes of page data, then the end of the job
(UEL and "@PJL EOJ"). The data hold no ESC, so the only UEL after the header is the final one.
"""
import sys

UEL = b"\x1b%-12345X"
DATA_BYTES = 2000


def form_bytes() -> bytes:
    header = UEL + b'@PJL\r\n@PJL JOB NAME="invoice"\r\n@PJL ENTER LANGUAGE=PCLXL\r\n'
    data = bytes(0x20 + (i * 7) % 0x5f for i in range(DATA_BYTES))
    return header + data + UEL + b"@PJL EOJ\r\n"


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: make_form.py OUTPUT", file=sys.stderr)
        return 2
    with open(sys.argv[1], "wb") as out:
        out.write(form_bytes())
    return 0


if __name__ == "__main__":
    sys.exit(main())
