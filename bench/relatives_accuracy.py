#!/usr/bin/env python3
"""Recall and precision of a relatives table (JOBNAME_relatives.csv) against a
simulated population's whole pedigree (simgen's PREFIX.full.txt: id,
birth_year, sex, dam_id, sire_id, sampled).

usage: relatives_accuracy.py FULL.txt RELATIVES.csv [--unsampled-parents]

The true relationship of two sampled individuals comes from the whole
pedigree, unsampled individuals included: PO, FS, HS, GP, FA, HA, or UR for
anything more distant. A table row counts as naming relationship R when R is
one of the codes of its most_likely cell ("HS/GP/FA" names all three). With
--unsampled-parents, recall of FS and HS counts only pairs whose shared
parents are all unsampled (the pairs only the likelihoods can find).
Recall: true pairs of R named R / true pairs of R among the sampled.
Precision: pairs named R that are truly R / pairs named R. The classes
HS, GP and FA share one likelihood; the line "2nd" scores them as one class.
"""
import csv
import itertools
import sys
from collections import defaultdict

CODES = ["PO", "FS", "HS", "GP", "FA", "HA"]
SECOND = {"HS", "GP", "FA"}


def read_full(path):
    parents, sampled = {}, set()
    with open(path) as f:
        next(f)
        for line in f:
            w = line.split()
            if not w:
                continue
            parents[w[0]] = tuple(p for p in (w[3], w[4]) if p != "0")
            if w[5] == "1":
                sampled.add(w[0])
    return parents, sampled


def truth(parents, a, b):
    pa, pb = set(parents.get(a, ())), set(parents.get(b, ()))
    if a in pb or b in pa:
        return "PO"
    shared = len(pa & pb)
    if shared == 2:
        return "FS"
    if shared == 1:
        return "HS"
    for x, y in ((a, b), (b, a)):
        for p in parents.get(y, ()):
            if x in parents.get(p, ()):
                return "GP"
    best = 0
    for x, y in ((a, b), (b, a)):
        for p in parents.get(y, ()):
            if p != x:
                best = max(best, len(set(parents.get(x, ())) & set(parents.get(p, ()))))
    return {2: "FA", 1: "HA"}.get(best, "UR")


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    unsampled_only = "--unsampled-parents" in sys.argv
    parents, sampled = read_full(args[0])
    true_pairs = defaultdict(set)
    eligible = defaultdict(set)
    ids = sorted(sampled)
    # Close relatives only: walk the pedigree instead of all pairs.
    children = defaultdict(set)
    for c, ps in parents.items():
        for p in ps:
            children[p].add(c)
    for a in ids:
        near = set()
        for p in parents.get(a, ()):
            near |= children[p] | {p}
            for g in parents.get(p, ()):
                near |= children[g] | {g}
                for s in children[g]:
                    near |= children[s]
        for c in children[a]:
            near |= children[c] | {c}
            for s in parents.get(c, ()):
                near |= children[s]
        for b in near:
            if b != a and b in sampled and a < b:
                r = truth(parents, a, b)
                if r != "UR":
                    true_pairs[r].add((a, b))
                    shared = set(parents.get(a, ())) & set(parents.get(b, ()))
                    if r in ("FS", "HS") and all(p not in sampled for p in shared):
                        eligible[r].add((a, b))
    named = defaultdict(set)
    with open(args[1], newline="") as f:
        for row in csv.DictReader(f):
            pair = tuple(sorted((row["individual1"], row["individual2"])))
            for code in row["most_likely"].split("/"):
                named[code].add(pair)
    print("relationship,true_pairs,named,recall,precision")
    rows = [(r, {r}) for r in CODES] + [("2nd", SECOND)]
    for label, group in rows:
        t = set().union(*(true_pairs[r] for r in group))
        if unsampled_only and label in ("FS", "HS"):
            t = eligible[label]
        n = set().union(*(named[r] for r in group))
        truly = set().union(*(true_pairs[r] for r in group))
        recall = len(t & n) / len(t) if t else float("nan")
        precision = len(n & truly) / len(n) if n else float("nan")
        print(f"{label},{len(t)},{len(n)},{recall:.3f},{precision:.3f}")


if __name__ == "__main__":
    main()
