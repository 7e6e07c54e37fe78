#!/usr/bin/env python3
"""Parent-offspring pairs found without ages beside the same sets with ages,
for the single estimate, the independent sampler and the MDL chain, with the
cycles left in each result (previous build and this one).

A true pair {offspring, parent} counts as found when the assigned pedigree
links the two either way round.

  without_ages.py OLD_BATCH NEW_BATCH [--folder DIR] [--sizes 500,1000]
"""

import argparse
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


def pairs_found(rows, truth):
    assigned = set()
    for r in rows:
        for p in (r["parent1"], r["parent2"]):
            if p:
                assigned.add(frozenset((r["individual"], p)))
    true = {frozenset((c, p)) for c, ps in truth.items() for p in ps}
    return len(true & assigned) / max(1, len(true))


def main():
    a = argparse.ArgumentParser()
    a.add_argument("old")
    a.add_argument("new")
    a.add_argument("--folder", default="/tmp/without_ages_bench")
    a.add_argument("--sizes", default="500,1000")
    a.add_argument("--fraction", type=float, default=0.7)
    args = a.parse_args()
    print("n method | build | pairs found with ages | without ages | cycles without ages")
    for n in map(int, args.sizes.split(",")):
        prefix = common.simulate(args.folder, n, 10, args.fraction, 300 + n)
        truth = common.read_truth(prefix + ".truth.txt")
        noages = strip_ages(prefix)
        for method, lines in METHODS.items():
            for name, batch in (("previous", args.old), ("this", args.new)):
                got = []
                for ages, data in ((True, prefix + ".txt"), (False, noages)):
                    folder = os.path.join(args.folder, "%s_%d_%s_%s" % (name, n, method.replace(" ", "_"), ages))
                    common.run(os.path.abspath(batch), folder,
                               common.layout_lines(data, 10) + BASE + lines + ["go"])
                    rows = common.read_table(os.path.join(folder, "JOBNAME_pedigree.csv"))
                    got.append((pairs_found(rows, truth), sum(r["own_ancestor"] == "true" for r in rows)))
                print("%d %s | %s | %.3f | %.3f | %d" % (n, method, name, got[0][0], got[1][0], got[1][1]), flush=True)


if __name__ == "__main__":
    main()
