#!/usr/bin/env python3
"""Exactly right with the error rates estimated from the data (estimate-errors
--apply after a first job, then suggest-tolerance) beside the true rates with
their suggested tolerance, on simulated sets with unsampled parents.

  error_rates.py BATCH [--folder DIR] [--sizes 500,1000,2000]
"""

import argparse
import os

import common

BASE = ["set seed 11", "set ageDifferenceMin 1", "set ageDifferenceMax 4", "set resultTables true",
        "set prior EdgeCode", "set inference SingleEstimate", "estimate-frequencies"]


def exactly_right(batch, folder, prefix, loci, lines):
    common.run(batch, folder, common.layout_lines(prefix + ".txt", loci) + BASE + lines)
    rows = common.read_table(os.path.join(folder, "JOBNAME_pedigree.csv"))
    return common.score(prefix + ".truth.txt", common.pairs_file(rows, os.path.join(folder, "pred.txt")))[
        "frac_exact_parent_set"]


def main():
    a = argparse.ArgumentParser()
    a.add_argument("batch")
    a.add_argument("--folder", default="/tmp/error_rates_bench")
    a.add_argument("--sizes", default="500,1000,2000")
    a.add_argument("--fraction", type=float, default=0.6)
    args = a.parse_args()
    batch = os.path.abspath(args.batch)
    print("n loci | true rates 0.01/0.01 | estimated rates | exactly right true | estimated")
    for n in map(int, args.sizes.split(",")):
        for loci in (10, 20):
            prefix = common.simulate(args.folder, n, loci, args.fraction, 4000 + n + loci)
            true = exactly_right(batch, os.path.join(args.folder, "true_%d_%d" % (n, loci)), prefix, loci,
                                 ["set dropoutRate 0.01", "set miscallRate 0.01", "suggest-tolerance", "go"])
            folder = os.path.join(args.folder, "est_%d_%d" % (n, loci))
            est = exactly_right(batch, folder, prefix, loci,
                                ["set maxDropout 1", "set maxMiscall 1", "set maxCombined 2", "go",
                                 "estimate-errors rates.csv --apply", "suggest-tolerance", "show dropoutRate",
                                 "show miscallRate", "go"])
            with open(os.path.join(folder, "rates.csv")) as f:
                rates = f.read().strip().splitlines()[-1].split(",")[-2:]
            print("%d %d | 0.01/0.01 | %.4f/%.4f | %.3f | %.3f" % (n, loci, float(rates[0]), float(rates[1]), true,
                                                                  est), flush=True)


if __name__ == "__main__":
    main()
