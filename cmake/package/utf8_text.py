#!/usr/bin/env python3
"""Turns a DOS text (code page 437, CR LF) into UTF-8, so that a Linux pager
or a Windows editor shows its two code page 437 commands as the not sign and
the pound sign rather than as stray bytes.

    utf8_text.py IN OUT [--lf] [--bom]

--lf ends its lines with LF alone, as Linux texts do; --bom begins it with
the UTF-8 byte order mark, which Windows editors take as the sign of UTF-8.
"""

import os
import sys


def main():
    source, out, *flags = sys.argv[1:]
    with open(source, "rb") as f:
        text = f.read().decode("cp437")
    if "--lf" in flags:
        text = text.replace("\r\n", "\n")
    data = text.encode("utf-8")
    if "--bom" in flags:
        data = b"\xef\xbb\xbf" + data
    temp = out + ".part"
    with open(temp, "wb") as f:
        f.write(data)
    os.replace(temp, out)


if __name__ == "__main__":
    sys.exit(main())
