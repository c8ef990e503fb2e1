#!/usr/bin/env python3
"""TEMPORAX.COM's processor test must run on an 8086: no DOSBox or QEMU
emulates one, so the code from _start to CpuChecked, and the message path
from StartMessage to StartMessageEnd, are decoded by objdump as 8086 code and
each instruction is checked against the 8086's own: no operand or address
size prefix (66h, 67h), no FS or GS override, no 0Fh opcode, nothing but
the mnemonics an 8086 knows."""

import re
import subprocess
import sys

EIGHTY_EIGHTY_SIX = {
    "cld", "pushf", "popf", "push", "pop", "and", "or", "cmp", "test", "je", "jne", "jb", "jae", "jmp", "mov",
    "sub", "int", "xor",
}


def symbols(elf):
    out = subprocess.run(["nm", elf], capture_output=True, text=True, check=True).stdout
    return {parts[2]: int(parts[0], 16) for parts in (l.split() for l in out.splitlines()) if len(parts) == 3}


def instructions(elf, start, stop):
    out = subprocess.run(["objdump", "-d", "-M", "i8086", f"--start-address={start:#x}", f"--stop-address={stop:#x}",
                          elf], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        m = re.match(r"\s*([0-9a-f]+):\t([0-9a-f ]+)\t(.*)", line)
        if m:
            yield int(m.group(1), 16), m.group(2).split(), m.group(3).strip()


def main():
    elf = sys.argv[1]
    sym = symbols(elf)
    problems = []
    count = 0
    for start, stop in ((sym["_start"], sym["CpuChecked"]), (sym["StartMessage"], sym["StartMessageEnd"])):
        for at, code, text in instructions(elf, start, stop):
            count += 1
            mnemonic = text.split()[0] if text else ""
            if code[0] in ("66", "67", "64", "65", "0f") or mnemonic not in EIGHTY_EIGHTY_SIX:
                problems.append(f"{at:#06x}: {' '.join(code)}  {text}")
    if count < 20:
        problems.append(f"only {count} instructions decoded: the labels moved?")
    for p in problems:
        print("not 8086: " + p)
    print(f"{count} start-up instructions checked: " + ("8086 only" if not problems else f"{len(problems)} not"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
