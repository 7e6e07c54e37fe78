#!/usr/bin/env python3
"""The "Where is" map of docs/architecture.md finds what it names: every file
and folder a row names exists, every `Function` in `file` is defined or declared
in that file, and every command of `tavolin-batch --help` and every file the
example jobs write (as the guide check finds them) has a row of its own.

    check_map.py TAVOLIN_BATCH SOURCE_DIR WORK_DIR
"""
import glob
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_guide import offered, print_problems  # noqa: E402

PATH = re.compile(r"^[\w.*<>-]+(/[\w.*<>-]*)+$|^[\w-]+\.(cpp|h|md|png|txt|sh|py)$")
NAMED = re.compile(r"((?:`[\w:~]+`(?:, | and ))*`[\w:~]+`) in `([^`]+)`")


def map_rows(text):
    """(behaviour, place) of each row of the tables under "## Where is"."""
    section = text.split("\n## Where is", 1)[1].split("\n## ", 1)[0]
    rows = []
    for line in section.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if line.startswith("|") and len(cells) == 2 and cells[0] not in ("behaviour", "---"):
            rows.append((cells[0], cells[1]))
    return rows


def resolve(source, path):
    """The files a named path stands for, under src/ first, then the tree."""
    for root in (os.path.join(source, "src"), source):
        found = glob.glob(os.path.join(root, path))
        if found:
            return found
    return []


def defines(text, name):
    """True when the file defines or declares name (a function, type or macro)."""
    n = re.escape(name.split("::")[-1])
    return re.search(rf"\b{n}\s*\(|\b(class|struct|enum|enum class|#define)\s+{n}\b", text) is not None


def faults(source, rows):
    found = []
    for behaviour, place in rows:
        for token in re.findall(r"`([^`]+)`", place):
            if PATH.match(token) and not resolve(source, token):
                found.append(f"{behaviour}: no file {token}")
        for names, path in NAMED.findall(place):
            files = resolve(source, path)
            text = "".join(open(f, encoding="utf-8").read() for f in files if os.path.isfile(f))
            for name in re.findall(r"`([^`]+)`", names):
                if files and not defines(text, name):
                    found.append(f"{behaviour}: {name} is not in {path}")
    return found


def main():
    batch, source, work = sys.argv[1:4]
    text = open(os.path.join(source, "docs", "architecture.md"), encoding="utf-8").read()
    rows = map_rows(text)
    _, _, commands, _, files = offered(batch, source, work)
    files.append("JOBNAME.lock")
    if len(rows) < 40 or len(commands) < 15 or len(files) < 10:
        sys.exit(f"too few rows or names: {len(rows)} rows, {len(commands)} commands, {len(files)} files")
    named = {name for behaviour, _ in rows for name in re.findall(r"`([^`]+)`", behaviour)}
    problems = faults(source, rows)
    problems += [f"{kind} {name} has no row" for kind, names in (("command", commands), ("file", files))
                 for name in names if name not in named]
    print_problems("docs/architecture.md, \"Where is\":", problems)
    if problems:
        sys.exit(1)
    print(f"the map's {len(rows)} rows name existing places; {len(commands)} commands and "
          f"{len(files)} files have rows")


if __name__ == "__main__":
    main()
