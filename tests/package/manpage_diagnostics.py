#!/usr/bin/env python3
"""Every message that the manual page's DIAGNOSTICS lists stands whole on one
line of the page as an 80-column terminal shows it, so that a search for the
message a run printed finds it.

    manpage_diagnostics.py build/temporax.1

The page is rendered as man does for 80 columns (a line length of 78) by
each of groff and mandoc that is installed; none installed skips the test
(exit code 77), or fails it where CI=true.
"""

import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "docs"))
from check_manual import message_texts, roff_text  # noqa: E402

SKIP = 77
RENDERERS = {"groff": ["groff", "-t", "-man", "-Tutf8", "-rLL=78n"],
             "mandoc": ["mandoc", "-Tutf8", "-Owidth=78"]}


def messages(page):
    """The tags of the .TP and .TQ entries of DIAGNOSTICS, as plain text."""
    lines = open(page, encoding="utf-8").read().split("\n")
    start = lines.index(".SH DIAGNOSTICS")
    end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith(".SH "))
    out = []
    for k in range(start, end):
        if lines[k] in (".TP", ".TQ"):
            out.append(" ".join(roff_text([lines[k + 1].replace("\\ ", " ")]).split()))
    return out


def rendered_lines(command, page):
    result = subprocess.run(command + [page], capture_output=True, env=dict(os.environ, LANG="C.UTF-8"))
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed: {result.stderr.decode()}")
    # Bold and underlining are overstrikes: keep the character struck.
    text = re.sub(r".\x08", "", result.stdout.decode("utf-8"))
    return [line for line in text.split("\n")]


def main():
    page = sys.argv[1]
    found = [name for name in RENDERERS if shutil.which(name)]
    if not found:
        if os.environ.get("CI") == "true":
            print("FAIL: neither groff nor mandoc is installed, and under CI every test must run")
            return 1
        print("SKIPPED: neither groff nor mandoc is installed")
        return SKIP
    wanted = messages(page)
    problems = []
    # Each fixed text the program writes is in the tag of an entry, not in
    # a paragraph that the renderer fills.
    for path, text in message_texts():
        if not any(" ".join(text.split()) in message for message in wanted):
            problems.append(f"no DIAGNOSTICS entry is tagged with {text!r} ({path})")
    for name in found:
        lines = rendered_lines(RENDERERS[name], page)
        too_wide = [line for line in lines if len(line) > 80]
        if too_wide:
            problems.append(f"{name}: lines wider than 80 columns: {too_wide}")
        # A tag narrower than the indent shares its line with the text.
        shown = {" ".join(part.split())
                 for line in lines for part in (line, re.split(r" {2,}", line.strip())[0])}
        for message in wanted:
            if message not in shown:
                problems.append(f"{name}: the message {message!r} does not stand whole on one line")
    for p in problems:
        print("FAIL " + p)
    print(f"{len(wanted)} messages, each on one line ({', '.join(found)})" if not problems
          else f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
