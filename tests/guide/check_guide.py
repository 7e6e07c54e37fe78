#!/usr/bin/env python3
"""The user guide covers what the program offers: every setting, command and
flag of `tavolin-batch --help` has a row (a table's first cell) or a heading in
docs/guide.md, and so does every file that the example jobs write. The files
are found by running them: the bundled demo, then one job with every box ticked
(so a new statistic or table shows up), a chain, the sibling search, a study and
save-results, and listing what appeared. A settings row must also give the
caption and the default that --help gives, and every link to an anchor must
find its heading.

    check_guide.py TAVOLIN_BATCH SOURCE_DIR WORK_DIR
"""
import os
import re
import shutil
import subprocess
import sys


def guide_entries(guide):
    """The backticked names that head a table row or stand in a heading."""
    entries = set()
    for line in guide.splitlines():
        if line.startswith("#"):
            entries.update(re.findall(r"`([^`]+)`", line))
        elif line.startswith("|"):
            first = line.strip("|").split("|")[0]
            for name in re.findall(r"`([^`]+)`", first):
                entries.add(name)
                entries.add(name.split()[0])  # `study K [PATH]` names the command study
    return entries


def broken_links(guide):
    """Links to #anchors of the guide that no heading makes (as Markdown viewers
    and the program's guide window make them: lower case, blanks to hyphens,
    other punctuation dropped)."""
    def slug(heading):
        return re.sub(r"[^a-z0-9_\-]", "", heading.strip().lower().replace(" ", "-"))
    anchors = {slug(re.sub(r"^#+\s*", "", line).replace("`", ""))
               for line in guide.splitlines() if line.startswith("#")}
    return [f"link #{a}" for a in re.findall(r"\]\(#([^)]+)\)", guide) if a not in anchors]


def help_names(help_text):
    keys, commands, flags = [], [], []
    section = None
    for line in help_text.splitlines():
        if re.match(r"^\S.*:$", line) or line.startswith("keys ("):
            section = line.split()[0].rstrip(":")
            continue
        if section == "flags":
            m = re.match(r"^  (--[a-z-]+)", line)
            if m:
                flags.append(m.group(1))
        elif section == "commands":
            m = re.match(r"^  ([a-z][a-z-]*)\b", line)
            if m:
                commands.append(m.group(1))
        elif section == "keys":
            m = re.match(r"^  (\w+)  \(Form", line)
            if m:
                keys.append(m.group(1))
    return keys, commands, flags


def help_rows(help_text):
    """Each setting's caption and default as --help prints them."""
    rows, lines = {}, help_text.splitlines()
    for i, line in enumerate(lines):
        m = re.match(r"^  (\w+)  \(Form\d\.\w+(?:, read-only)?\): (.*)$", line)
        if m and i + 1 < len(lines):
            default = m.group(2)
            default = default.split(" [")[0] if " [" in default else default
            default = default[1:-1] if default.startswith('"') else default
            caption = re.match(r'^\s*"(.*?)":', lines[i + 1])
            rows[m.group(1)] = (caption.group(1) if caption else "", default)
    return rows


def contradictions(guide, help_text):
    """Settings rows of the guide whose caption or default differ from --help."""
    wrong = []
    rows = help_rows(help_text)
    for line in guide.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")] if line.startswith("| `") else []
        if len(cells) != 6 or cells[0].strip("`") not in rows:
            continue
        key = cells[0].strip("`")
        caption, default = rows[key]
        shown = "" if cells[5] == "empty" else cells[5].strip("`")
        if cells[1] != caption or shown != default:
            wrong.append(f"setting {key}: the guide says {cells[1]!r}, default {shown!r}; "
                         f"--help says {caption!r}, default {default!r}")
    return wrong


def boxes(help_text):
    """The settings that take true or false, from their help lines."""
    names = []
    for line in help_text.splitlines():
        m = re.match(r"^  (\w+)  \(Form\d\.\w+\): (true|false)$", line)
        if m:
            names.append(m.group(1))
    return names


def run(batch, script, cwd):
    subprocess.run([batch, "--keep-going", "-"], input=script, text=True, cwd=cwd,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)


def written_files(batch, source, work, help_text):
    """The names of the files the example jobs write, job names as JOBNAME."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "demo-output"))
    shutil.copytree(os.path.join(source, "examples"), os.path.join(work, "examples"))
    inputs = set(os.listdir(os.path.join(work, "examples")))
    demo = open(os.path.join(source, "examples", "demo.tav")).read()
    layout = """open-data ../examples/population.dat
set useId true
set idColumn 1
set usePedigree true
set pedigreeColumn 2
set useAge true
set ageColumn 4
set useSex true
set sexColumn 5
set useGroup true
set groupColumn 6
open-frequencies ../examples/frequencies.txt
set frequencyFormat LabelsBelow
simulate
set maxDropout 1
set maxMiscall 1
set maxCombined 1
"""
    every_box = "".join(f"set {key} true\n" for key in boxes(help_text) if key != "useOutputFlag")
    extra = layout + every_box + """set useOutputFlag false
set jobName EVERY
go
set model MDL
set prior BlockCode
set jobName CHAIN
set chains 2
set totalTransitions 20
set burnInTransitions 2
set totalInSample 10
go
set model Likelihood
set prior Uniform
set inference SingleEstimate
set jobName STUDY
study 2 study-out
siblings sibling-groups.txt
save-results saved-results
"""
    out = os.path.join(work, "demo-output")
    run(batch, demo, out)
    run(batch, extra, out)
    scripts = demo + extra
    jobs = set(re.findall(r"^set jobName (\S+)", scripts, re.M)) | {"JOBNAME"}
    # Names the user chose (save-memo, save-data, export-data, siblings PATH) are the user's.
    chosen = {os.path.splitext(os.path.basename(p))[0]
              for p in re.findall(r"^(?:save-memo|save-data|export-data|siblings) (\S+)", scripts, re.M)}
    names = set()
    for folder, _, files in os.walk(work):
        if os.path.samefile(folder, os.path.join(work, "examples")):
            files = [f for f in files if f not in inputs]
        for name in files:
            if os.path.splitext(name)[0] in chosen:
                continue
            for job in jobs:
                if name.startswith(job + "_") or name.startswith(job + "."):
                    name = "JOBNAME" + name[len(job):]
                    break
            names.add(name)
    return sorted(names)


def print_problems(heading, problems):
    """The heading, then each problem on a line of its own; nothing when none."""
    if problems:
        print(heading)
        for problem in problems:
            print("  " + problem)


def offered(batch, source, work):
    """What the program offers: the --help text, its settings, commands and
    flags, and the files the example jobs write."""
    help_text = subprocess.run([batch, "--help"], capture_output=True, text=True, check=True).stdout
    keys, commands, flags = help_names(help_text)
    return help_text, keys, commands, flags, written_files(batch, source, work, help_text)


def main():
    batch, source, work = sys.argv[1:4]
    guide = open(os.path.join(source, "docs", "guide.md"), encoding="utf-8").read()
    entries = guide_entries(guide)
    help_text, keys, commands, flags, files = offered(batch, source, work)
    if len(keys) < 50 or len(commands) < 15 or len(flags) < 4 or len(files) < 10:
        sys.exit(f"too few names found: {len(keys)} settings, {len(commands)} commands, "
                 f"{len(flags)} flags, {len(files)} files (has the --help layout changed?)")
    missing = [f"setting {k}" for k in keys if k not in entries]
    missing += [f"command {c}" for c in commands if c not in entries]
    missing += [f"flag {f}" for f in flags if f not in entries]
    missing += [f"file {f}" for f in files if f not in entries]
    print_problems("docs/guide.md has no table row or heading for:", missing)
    wrong = contradictions(guide, help_text) + broken_links(guide)
    print_problems("docs/guide.md contradicts tavolin-batch --help or links to no heading:", wrong)
    if missing or wrong:
        sys.exit(1)
    print(f"the guide covers {len(keys)} settings, {len(commands)} commands, {len(flags)} flags, "
          f"{len(files)} files: {' '.join(files)}")


if __name__ == "__main__":
    main()
