#!/usr/bin/env python3
"""Exactly right parent sets with the unsampled-parent prior, two builds side
by side (the previous build and this one), on simulated sets with a share of
parents unsampled.

The U values: off, 0.2, 0.46, the set's own share of parent slots without a
sampled parent (first-cohort founders included), 0.8.

  unsampled_prior.py OLD_BATCH NEW_BATCH [--folder DIR] [--sizes 500,1000,2000]
"""

import argparse
import os

import common

JOB = ["set seed 11", "set maxDropout 1", "set maxMiscall 1", "set maxCombined 1", "set ageDifferenceMin 1",
       "set ageDifferenceMax 4", "set resultTables true", "estimate-frequencies"]


def exactly_right(batch, folder, prefix, loci, prior, u, inference):
    lines = common.layout_lines(prefix + ".txt", loci) + JOB + [
        "set prior " + prior, "set unsampledParents " + u, "set inference " + inference, "go"]
    common.run(batch, folder, lines)
    rows = common.read_table(os.path.join(folder, "JOBNAME_pedigree.csv"))
    pred = common.pairs_file(rows, os.path.join(folder, "pred.txt"))
    return common.score(prefix + ".truth.txt", pred)["frac_exact_parent_set"]


def main():
    a = argparse.ArgumentParser()
    a.add_argument("old")
    a.add_argument("new")
    a.add_argument("--folder", default="/tmp/unsampled_prior_bench")
    a.add_argument("--sizes", default="500,1000,2000")
    a.add_argument("--fraction", type=float, default=0.55)
    a.add_argument("--seeds", default="101")
    args = a.parse_args()
    print("n prior U inference | previous build | this build")
    for n in map(int, args.sizes.split(",")):
        for seed in map(int, args.seeds.split(",")):
            prefix = common.simulate(args.folder, n, 10, args.fraction, seed)
            truth = common.read_truth(prefix + ".truth.txt")
            share = "%.2f" % (1 - sum(len(p) for p in truth.values()) / (2.0 * len(truth)))
            for prior in ("Uniform", "EdgeCode"):
                for u in ("\"\"", "0.2", "0.46", share, "0.8"):
                    for inference in ("SingleEstimate", "SampleFromPosterior"):
                        got = []
                        for name, batch in (("old", args.old), ("new", args.new)):
                            folder = os.path.join(args.folder, "%s_%d_%d_%s_%s_%s" % (name, n, seed, prior, u.strip('"') or "off", inference))
                            got.append(exactly_right(os.path.abspath(batch), folder, prefix, 10, prior, u, inference))
                        print("%d %s %s %s | %.3f | %.3f" % (n, prior, u.strip('"') or "off", inference, got[0], got[1]),
                              flush=True)


if __name__ == "__main__":
    main()
