#!/usr/bin/env python3
"""Parent-offspring pairs found without ages beside the same sets with ages,
for the single estimate, the independent sampler and the MDL chain, with the
cycles left in each result (previous build and this one).

A true pair {offspring, parent} counts as found when the assigned pedigree
links the two either way round. The links assigned without ages that join no
true pair are split by what the two truly are (simgen.py's full pedigree,
unsampled individuals included): full siblings, half siblings, grandparent and
grandchild, aunt or uncle and niece or nephew, or less related.

Exactly right (score.py) is given with ages and without. --exclude-relatives
runs the new build with excludeRelatives on (candidates that another close
relationship explains better left out); pass the same build twice to see the
option beside the designed lists.

  without_ages.py OLD_BATCH NEW_BATCH [--folder DIR] [--sizes 500,1000]
                  [--loci 10] [--fraction 0.7] [--methods all|single,sampler,mdl]
                  [--exclude-relatives]
"""

import argparse
import collections
import os

import common

BASE = ["set seed 11", "set maxDropout 1", "set maxMiscall 1", "set maxCombined 1", "set ageDifferenceMin 1",
        "set ageDifferenceMax 4", "set resultTables true", "set prior EdgeCode", "estimate-frequencies"]
METHODS = {
    "single estimate": ["set inference SingleEstimate"],
    "independent sampler": ["set inference SampleFromPosterior", "set posteriorSampleSize 200"],
    "MDL chain": ["set model MDL", "set prior BlockCode", "set totalTransitions 2000", "set burnInTransitions 500",
                  "set totalInSample 200"],
}


def strip_ages(prefix):
    out = prefix + ".noages.txt"
    with open(prefix + ".txt") as f, open(out, "w") as g:
        for line in f:
            t = line.split()
            if t:
                t[3] = "-1"
                g.write(" ".join(t) + "\n")
    return out


SHORT = {"single": "single estimate", "sampler": "independent sampler", "mdl": "MDL chain"}


def exactly_right(prefix, rows, folder):
    return common.score(prefix + ".truth.txt", common.pairs_file(rows, os.path.join(folder, "pred.txt")))[
        "frac_exact_parent_set"]


def pairs_found(rows, truth):
    assigned = set()
    for r in rows:
        for p in (r["parent1"], r["parent2"]):
            if p:
                assigned.add(frozenset((r["individual"], p)))
    true = {frozenset((c, p)) for c, ps in truth.items() for p in ps}
    return len(true & assigned) / max(1, len(true))


def read_full(prefix):
    """Each simulated individual's parents, unsampled ones included."""
    parents = {}
    with open(prefix + ".full.txt") as f:
        next(f)
        for line in f:
            t = line.split()
            parents[t[0]] = {p for p in t[3:5] if p != "0"}
    return parents


def relation(full, a, b):
    pa, pb = full.get(a, set()), full.get(b, set())
    if len(pa) == 2 and pa == pb:
        return "full sib"
    if pa & pb:
        return "half sib"
    if any(b in full.get(p, set()) for p in pa) or any(a in full.get(p, set()) for p in pb):
        return "grandparent"
    if any(pa & full.get(p, set()) for p in pb) or any(pb & full.get(p, set()) for p in pa):
        return "avuncular"
    return "other"


def wrong_links(rows, full):
    kinds = collections.Counter()
    for r in rows:
        for p in (r["parent1"], r["parent2"]):
            a = r["individual"]
            if p and p not in full.get(a, set()) and a not in full.get(p, set()):
                kinds[relation(full, a, p)] += 1
    return " ".join("%s %d" % (k, kinds[k]) for k in ("full sib", "half sib", "grandparent", "avuncular", "other"))


def main():
    a = argparse.ArgumentParser()
    a.add_argument("old")
    a.add_argument("new")
    a.add_argument("--folder", default="/tmp/without_ages_bench")
    a.add_argument("--sizes", default="500,1000")
    a.add_argument("--fraction", type=float, default=0.7)
    a.add_argument("--loci", type=int, default=10)
    a.add_argument("--methods", default="all")
    a.add_argument("--exclude-relatives", action="store_true")
    args = a.parse_args()
    methods = list(METHODS) if args.methods == "all" else [SHORT[m] for m in args.methods.split(",")]
    rule = ["set excludeRelatives true"] if args.exclude_relatives else []
    print("n loci sampled method | build | pairs found with ages | without ages | exactly right with ages"
          " | without ages | cycles without ages | wrong links without ages by true relation")
    for n in map(int, args.sizes.split(",")):
        prefix = common.simulate(args.folder, n, args.loci, args.fraction, 300 + n)
        truth = common.read_truth(prefix + ".truth.txt")
        full = read_full(prefix)
        noages = strip_ages(prefix)
        for method in methods:
            for name, batch, extra in (("previous", args.old, []), ("this", args.new, rule)):
                got = []
                for ages, data in ((True, prefix + ".txt"), (False, noages)):
                    folder = os.path.join(args.folder, "%s_%d_l%d_f%g_%s_%s" % (
                        name, n, args.loci, args.fraction, method.replace(" ", "_"), ages))
                    common.run(os.path.abspath(batch), folder,
                               common.layout_lines(data, args.loci) + BASE + METHODS[method] + extra + ["go"])
                    rows = common.read_table(os.path.join(folder, "JOBNAME_pedigree.csv"))
                    got.append((pairs_found(rows, truth), sum(r["own_ancestor"] == "true" for r in rows),
                                wrong_links(rows, full), exactly_right(prefix, rows, folder)))
                print("%d %d %g %s | %s | %.3f | %.3f | %.3f | %.3f | %d | %s" % (
                    n, args.loci, args.fraction, method, name + (" +excludeRelatives" if extra else ""), got[0][0],
                    got[1][0], got[0][3], got[1][3], got[1][1], got[1][2]), flush=True)


if __name__ == "__main__":
    main()
