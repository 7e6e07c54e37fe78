"""Shared by the confidence benchmarks: simulated sets, a job run through
tavolin-batch, its pedigree table as pairs, and scoring with score.py."""

import csv
import json
import os
import subprocess
import sys

SHARED = os.environ.get("TAVOLIN_BENCH_SHARED", "/work/shared/bench")


def simulate(folder, n, loci, fraction, seed, extra=()):
    """A simgen.py population in folder; returns the path prefix."""
    os.makedirs(folder, exist_ok=True)
    prefix = os.path.join(folder, "sim_n%d_l%d_f%g_s%d" % (n, loci, fraction, seed))
    if not os.path.exists(prefix + ".txt"):
        subprocess.run([sys.executable, os.path.join(SHARED, "simgen.py"), "--n", str(n), "--loci", str(loci),
                        "--sample-fraction", str(fraction), "--dropout", "0.01", "--miscall", "0.01",
                        "--seed", str(seed), "--out-prefix", prefix] + list(extra),
                       check=True, stdout=subprocess.DEVNULL)
    return prefix


def layout_lines(data, loci, ages=True):
    lines = ["open-data " + data, "set useId true", "set idColumn 1", "set usePedigree true",
             "set pedigreeColumn 2", "set useSex true", "set sexColumn 5", "set useGenotypes true",
             "set firstGenotypeColumn 6", "set lastGenotypeColumn %d" % (5 + 2 * loci)]
    if ages:
        lines += ["set useAge true", "set ageColumn 4"]
    return lines + ["relabel-data"]


def run(batch, folder, lines):
    """Runs the script lines in folder; returns stderr."""
    os.makedirs(folder, exist_ok=True)
    script = os.path.join(folder, "script.tav")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    p = subprocess.run([batch, "script.tav"], cwd=folder, capture_output=True, text=True)
    if p.returncode:
        raise SystemExit("%s failed in %s:\n%s" % (batch, folder, p.stderr))
    return p.stderr


def read_table(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def pairs_file(rows, path):
    """The assigned pedigree of a pedigree table as score.py pairs."""
    with open(path, "w") as f:
        for r in rows:
            parents = [p for p in (r["parent1"], r["parent2"]) if p]
            for p in parents or ["0"]:
                f.write("%s %s\n" % (r["individual"], p))
    return path


def score(truth, pred):
    p = subprocess.run([sys.executable, os.path.join(SHARED, "score.py"), "score", "--truth", truth, "--pred", pred,
                        "--json"], capture_output=True, text=True, check=True)
    return json.loads(p.stdout)


def read_truth(path):
    parents = {}
    with open(path) as f:
        for line in f:
            t = line.split()
            if len(t) >= 2:
                s = parents.setdefault(t[0], set())
                if t[1] != "0":
                    s.add(t[1])
    return parents
