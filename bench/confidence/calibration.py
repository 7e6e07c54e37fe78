#!/usr/bin/env python3
"""Calibration on fresh data: a user's set A (no pedigree columns) gets a job,
Suggest and a study (designed, or mimicking the sampling); the study's
calibration is then applied to the job on fresh sets B of the same kind that
no study saw. Per bin of calibrated probability (width 0.1) with 50 or more
assignments: mean calibrated probability against the fraction right, and the
worst gap; beside it the worst gap a perfectly calibrated probability would show
on the same assignments (outcomes drawn with the calibrated probability: median
and 95th percentile over 1,000 draws), which tells a miscalibration from the
noise of small bins.

  calibration.py BATCH [--folder DIR] [--sizes 500,1000] [--loci 10] [--replicates 20] [--fresh 10]
                 [--studies designed,mimic] [--sampled-fraction F|filled] [--simulated-miscall 0.0199]
                 [--missing 0.02] [--marginal] [--user-seed 1000] [--study-seed S] [--items DIR]

simgen.py miscalls each allele with --miscall, the study one allele of a
genotype with its rate: 0.0199 (the default) matches 1 % per allele. The
mimicking study takes its fraction from estimate-sampled-fraction unless
--sampled-fraction names one (filled: Suggest's filled share).

--missing is simgen.py's per-locus missing rate; --marginal scores untyped
parents from the allele frequencies (marginalMissingParents) in the user's
job, its study and the fresh jobs; without it every run keeps the designed
rule, which Suggest would otherwise change when genotypes are missing.

--user-seed S draws the user's set A with seed S + n (1000 by default): the
calibration a study gives varies with A as much as with the method, so judge
a change over several.

--study-seed S sets the seed before the study alone (the user's job and the
fresh jobs keep 11): the study's own draws move the worst gaps about as much
as a change to the study does, so judge a change to the replicates over
several study seeds too.

--studies truth fits the same isotonic calibration on set A's true outcomes
in place of a study's replicates: the best a calibration learnt from A could
give on the fresh sets. --items DIR writes each cell's (calibrated, right)
pairs on the fresh sets and on A itself (whose truth no study saw) for
calibration_pool.py.

Ten fresh sets by default: with three, bins hold 50 to 100 assignments and a
perfectly calibrated probability misses the 5-point mark in most runs.
"""

import argparse
import bisect
import csv
import os
import random

import common

JOB = ["set seed 11", "set maxDropout 1", "set maxMiscall 1", "set maxCombined 1", "set ageDifferenceMin 1",
       "set ageDifferenceMax 4", "set resultTables true", "set prior EdgeCode", "set useMissingAlleleCode true",
       "set missingAlleleCode 0", "estimate-frequencies"]
METHODS = {
    "single estimate": ["set inference SingleEstimate"],
    "independent sampler": ["set inference SampleFromPosterior", "set posteriorSampleSize 200"],
    "MDL chain": ["set model MDL", "set prior BlockCode", "set totalTransitions 400", "set burnInTransitions 100",
                  "set totalInSample 100"],
}


def layout(data, loci):
    return [l for l in common.layout_lines(data, loci) if "Pedigree" not in l and "pedigree" not in l]


def points(folder):
    xs, ys = [], []
    with open(os.path.join(folder, "calibration.csv"), newline="") as f:
        for r in csv.DictReader(f):
            if r["calibrated_probability"]:
                xs.append(float(r["mean_reported"]))
                ys.append(float(r["calibrated_probability"]))
    return xs, ys


def calibrated(xs, ys, x):
    if x <= xs[0]:
        return ys[0]
    if x >= xs[-1]:
        return ys[-1]
    k = bisect.bisect_right(xs, x)
    t = (x - xs[k - 1]) / (xs[k] - xs[k - 1]) if xs[k] > xs[k - 1] else 0
    return ys[k - 1] + t * (ys[k] - ys[k - 1])


EDGES = [0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 99, 100]


def bin_of(p):
    """The study's bins of a reported frequency: [0, 5), .. [95, 99), [99, 100), exactly 1."""
    if p >= 1:
        return len(EDGES)
    return max(b for b, e in enumerate(EDGES) if 100 * p >= e - 1e-9)


def truth_points(rows, truth):
    """The study's isotonic calibration fitted on the rows' true outcomes in
    place of replicates': what a calibration learnt from set A could give at best."""
    bins = {}
    for r in rows:
        p = float(r["pair_frequency"])
        b = bins.setdefault(bin_of(p), [0, 0.0, 0])
        b[0] += 1
        b[1] += p
        b[2] += right(r, truth)
    xs, blocks = [], []
    for k in sorted(bins):
        count, total, good = bins[k]
        xs.append(total / count)
        blocks.append([good, count, 1])
        while len(blocks) >= 2 and blocks[-2][0] * blocks[-1][1] > blocks[-1][0] * blocks[-2][1]:
            hi = blocks.pop()
            blocks[-1] = [blocks[-1][0] + hi[0], blocks[-1][1] + hi[1], blocks[-1][2] + hi[2]]
    ys = [good / count for good, count, size in blocks for _ in range(size)]
    return xs, ys


def right(row, truth):
    assigned = {p for p in (row["parent1"], row["parent2"]) if p}
    return assigned == truth.get(row["individual"], set())


def worst_gap(items, floor=50):
    """Bins of width 0.1 of (calibrated, right) items: the shown cells and the
    worst gap over bins of floor (50) or more."""
    bins = {}
    for c, good in items:
        b = bins.setdefault(min(int(c * 10), 9), [0, 0.0, 0])
        b[0] += 1
        b[1] += c
        b[2] += good
    shown, worst = [], 0.0
    for b in sorted(bins):
        count, total, good = bins[b]
        shown.append("%.2f/%.2f/%d" % (total / count, good / count, count))
        if count >= floor:
            worst = max(worst, abs(total / count - good / count))
    return shown, worst


def null_band(items, draws=1000):
    """Median and 95th percentile of the worst gap when each outcome is drawn
    with its calibrated probability."""
    rng = random.Random(5)
    gaps = sorted(worst_gap([(c, rng.random() < c) for c, _ in items])[1] for _ in range(draws))
    return gaps[draws // 2], gaps[draws * 95 // 100]


def main():
    a = argparse.ArgumentParser()
    a.add_argument("batch")
    a.add_argument("--folder", default="/tmp/calibration_bench")
    a.add_argument("--sizes", default="500,1000")
    a.add_argument("--loci", type=int, default=10)
    a.add_argument("--fraction", type=float, default=0.6)
    a.add_argument("--replicates", type=int, default=20)
    a.add_argument("--fresh", type=int, default=10)
    a.add_argument("--methods", default="single estimate,independent sampler,MDL chain")
    a.add_argument("--sampled-fraction", default="",
                   help="the mimicking study's in place of estimate-sampled-fraction's; filled: Suggest's filled share")
    a.add_argument("--studies", default="designed,mimic")
    a.add_argument("--simulated-miscall", default="0.0199",
                   help="the study's miscall rate per genotype (simgen.py's --miscall is per allele)")
    a.add_argument("--missing", default="0.02", help="simgen.py's per-locus missing rate")
    a.add_argument("--user-seed", type=int, default=1000, help="set A's seed, plus n")
    a.add_argument("--marginal", action="store_true", help="untyped parents from the allele frequencies")
    a.add_argument("--study-seed", type=int, help="the study's seed (the jobs keep 11)")
    a.add_argument("--items", help="a folder for each cell's (calibrated, right) pairs, on the fresh sets and on A")
    args = a.parse_args()
    batch = os.path.abspath(args.batch)
    # Suggest ticks the rule when genotypes are missing: each run states it.
    rule = "set marginalMissingParents " + ("true" if args.marginal else "false")
    job = JOB + [rule]
    missing = ["--missing", args.missing]
    print("n loci method study K miscall | bins (mean calibrated / fraction right / assignments) | worst gap"
          " | perfectly calibrated: median, 95 %")
    for n in map(int, args.sizes.split(",")):
        sets = os.path.join(args.folder, "m" + args.missing) if args.missing != "0.02" else args.folder
        user = common.simulate(sets, n, args.loci, args.fraction, args.user_seed + n, missing)
        fresh = [common.simulate(sets, n, args.loci, args.fraction, 2000 + n + k, missing) for k in range(args.fresh)]
        for method in args.methods.split(","):
            lines = METHODS[method]
            for kind in args.studies.split(","):
                mimic = kind == "mimic"
                tag = "%d_%d_%s_%s_k%d%s_m%s" % (n, args.loci, method.replace(" ", "_"), kind, args.replicates,
                                               "_f" + args.sampled_fraction if mimic else "", args.simulated_miscall)
                tag += ("_x" + args.missing if args.missing != "0.02" else "") + ("_marginal" if args.marginal else "")
                tag += "_u%d" % args.user_seed if args.user_seed != 1000 else ""
                tag += "_s%d" % args.study_seed if args.study_seed is not None else ""
                study = os.path.join(args.folder, "study_" + tag)
                # Suggest before the job sets the tolerance the fresh jobs use too;
                # after it, also the sampled fraction.
                script = layout(user + ".txt", args.loci) + job + lines + ["suggest-tolerance", rule, "go",
                                                                           "suggest-tolerance", rule]
                if kind == "truth":
                    # Set A's own outcomes in place of a study's replicates.
                    run = os.path.join(args.folder, "run_" + tag)
                    common.run(batch, run, script)
                    xs, ys = truth_points(common.read_table(os.path.join(run, "JOBNAME_pedigree.csv")),
                                          common.read_truth(user + ".truth.txt"))
                elif not mimic:
                    script.append("set sampledFraction \"\"")
                elif args.sampled_fraction == "filled":
                    pass  # Suggest's filled share of the assigned pedigree
                elif args.sampled_fraction:
                    script.append("set sampledFraction " + args.sampled_fraction)
                else:
                    script.append("estimate-sampled-fraction")
                script += ["set simulateErrors true", "set simulatedMiscallRate " + args.simulated_miscall,
                           "set simulatedMissingRate 0.0"]
                if args.study_seed is not None:
                    script.append("set seed %d" % args.study_seed)
                script.append("study %d %s" % (args.replicates, study))
                if kind != "truth":
                    common.run(batch, os.path.join(args.folder, "run_" + tag), script)
                    xs, ys = points(study)
                items = []
                for k, prefix in enumerate(fresh):
                    folder = os.path.join(args.folder, "fresh_%s_%d" % (tag, k))
                    common.run(batch, folder, layout(prefix + ".txt", args.loci) + job + lines +
                               ["suggest-tolerance", rule, "go"])
                    truth = common.read_truth(prefix + ".truth.txt")
                    for r in common.read_table(os.path.join(folder, "JOBNAME_pedigree.csv")):
                        items.append((calibrated(xs, ys, float(r["pair_frequency"])), right(r, truth)))
                own = []  # set A itself, whose truth the study never saw
                if kind != "truth":
                    user_truth = common.read_truth(user + ".truth.txt")
                    for r in common.read_table(os.path.join(args.folder, "run_" + tag, "JOBNAME_pedigree.csv")):
                        own.append((calibrated(xs, ys, float(r["pair_frequency"])), right(r, user_truth)))
                if args.items:
                    os.makedirs(args.items, exist_ok=True)
                    for name, got in (("fresh", items), ("own", own)):
                        with open(os.path.join(args.items, "%s_%s.csv" % (tag, name)), "w") as f:
                            f.writelines("%.6f,%d\n" % (c, good) for c, good in got)
                shown, worst = worst_gap(items)
                print("%d %d %s %s %d %s | %s | %.3f | %.3f, %.3f" %
                      ((n, args.loci, method, ("mimic " + args.sampled_fraction) if mimic else kind,
                        args.replicates, args.simulated_miscall, " ".join(shown),
                        worst) + null_band(items)), flush=True)


if __name__ == "__main__":
    main()
