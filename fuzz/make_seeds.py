#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: a few ordinary runs, encoded the
way LLVM's FuzzedDataProvider reads them (strings from the front, each ended
by a backslash and another byte; integers from the back, most significant
byte first), so that the fuzzer starts from inputs that reach deep."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))


class Input:
    def __init__(self):
        self.front = bytearray()
        self.back = []  # in the order of consumption

    def string(self, s):
        s = s.encode("latin-1") if isinstance(s, str) else s
        self.front += s.replace(b"\\", b"\\\\") + b"\\;"

    def raw(self, s):
        self.front += s.encode("latin-1") if isinstance(s, str) else s

    def int(self, value, lo, hi, width):
        rng = hi - lo
        v = value - lo
        nbytes = 0
        while nbytes < width and (rng >> (8 * nbytes)) > 0:
            nbytes += 1
        for k in reversed(range(nbytes)):
            self.back.append((v >> (8 * k)) & 0xFF)

    def bool(self, b):
        self.back.append(1 if b else 0)

    def data(self):
        return bytes(self.front) + bytes(reversed(self.back))


def stream(params, top=b"PATH=C:\\DOS\0PROMPT=$P$G\0\0", own=b"COMSPEC=C:\\COMMAND.COM\0\0",
           files=None, owns=None, stdin=b"", odd=0, when=(2006, 4, 29, 12, 34, 56), run_error=0, many=False):
    i = Input()
    y, mo, d, h, mi, s = when
    i.int(y, 1980, 2099, 2)
    i.int(mo, 1, 12, 1)
    i.int(d, 1, 28, 1)
    for v, hi in ((h, 23), (mi, 59), (s, 59), (0, 99)):
        i.int(v, 0, hi, 1)
    i.int(0x12345678, 0, 2**32 - 1, 4)
    for b in (0x20, 0x06, 0x04, 0x29, 0x12, 0x34, 0x56):
        i.int(b, 0, 255, 1)
    i.int(5, 2, 7, 1)
    i.int(0, 0, 255, 1)
    i.int(16, 1, 64, 2)
    i.int(8, 1, 16, 2)
    i.string(top)
    i.string(own)
    i.int(odd, 0, 255, 1)
    owns = owns or {}
    i.int(len(owns), 0, 3, 4)
    for k, v in owns.items():
        i.string(k)
        i.string(v)
    files = files or {}
    for name in ("A", "B.CMD", "C", "D/E", "L" * 79):
        i.bool(name in files)
        if name in files:
            i.string(files[name])
            i.int(0x34A5_6000, 0, 2**32 - 1, 4)
            i.bool(False)
    i.bool(run_error != 0)
    if run_error:
        i.int(run_error, 1, 300, 2)
    i.int(len(params), 0, 10, 4)
    for p in params:
        i.string(p)
    if params:
        i.bool(many)
    i.raw(stdin)
    return i.data()


def getdt(text, base=0, flags=0, seps=("T", "-", ":")):
    i = Input()
    i.int(base, 0, 2, 4)
    i.int(flags, 0, 0xFFFF, 2)
    for s in seps:
        i.int(len(s), 0, 1, 4)
        i.raw(s)
    i.int(2006, 1, 9999, 2)
    i.int(4, 1, 12, 1)
    i.int(29, 1, 28, 1)
    i.int(45296, 0, 86399, 4)
    i.raw(text)
    return i.data()


SEEDS = {
    "command_stream": [
        stream(["D1", "F1", "PYESTERDAY"]),
        stream(["X1", "VYESTERDAY", "EOTHER", "G0", "VOWN"]),
        stream(["@A"], files={"A": "D1 P\r\nF4 Q \r\n  W2  N1 ~1 Y1 _1 Z3 P\x1a ignored"}),
        stream(["@"], stdin=b"T2006-04-29T01:02:03 $ F16 P\r\n# F256 &ESTEDT A1 U-5 P\r\n"),
        stream(["CPATH", "'text", "*3", "**", "RPROMPT", "!COMSPEC"], owns={"PROMPT": "SET X\x9c"}),
        stream(["OB.CMD", "O*C", "^", "] D400 [ -", "\xaa", ":7", "B3", "L4", "P"],
               files={"B.CMD": "", "C": "x"}),
        stream(["VX"], top=b"NOTERMINATOR", odd=1),
        stream(["@D/E", "@A"], files={"A": "@A\r\n"}),
        # More than 255 words; names longer than a word; a zero byte in a
        # command file; a COMSPEC that cannot start.
        stream(["=", "X1", ";"], many=True),
        stream(["@" + "L" * 99, "O*" + "L" * 99], files={"L" * 79: "VX\r\n"}),
        stream(["@A"], files={"A": "F1 VAB\0CD '\0x VQ\0\r\n"}),
        stream(["!COMSPEC"], run_error=2),
    ],
    "getdt": [
        getdt("2006-04-29T12:34:56"),
        getdt("2006-W17-6T12:34:56", flags=0x0004),
        getdt("2006-119", flags=0x0080),
        getdt("7D6-4-1D", base=1, flags=0x0001),
        getdt("1 2 3 4 5 6 7"),
        getdt("12:34:56", flags=0x0002, seps=("", "", "")),
        getdt("Sat, 29 Apr 2006 12:34:56 GMT", flags=0x0100),
        getdt("+4567890123", base=2, flags=0x1000),
    ],
}


def main():
    for target, seeds in SEEDS.items():
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for n, data in enumerate(seeds, 1):
            with open(os.path.join(folder, f"seed{n:02d}"), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
