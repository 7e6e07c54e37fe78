#!/usr/bin/env python3
"""Calibration on fresh data: a user's set A (no pedigree columns) gets a job,
Suggest and a study (designed, or mimicking the sampling); the study's
calibration is then applied to the job on fresh sets B of the same kind that
no study saw. Per bin of calibrated probability (width 0.1) with 50 or more
assignments: mean calibrated probability against the fraction right, and the
worst gap.

  calibration.py BATCH [--folder DIR] [--sizes 500,1000] [--loci 10] [--replicates 20]
"""

import argparse
import bisect
import csv
import os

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


def right(row, truth):
    assigned = {p for p in (row["parent1"], row["parent2"]) if p}
    return assigned == truth.get(row["individual"], set())


def main():
    a = argparse.ArgumentParser()
    a.add_argument("batch")
    a.add_argument("--folder", default="/tmp/calibration_bench")
    a.add_argument("--sizes", default="500,1000")
    a.add_argument("--loci", type=int, default=10)
    a.add_argument("--fraction", type=float, default=0.6)
    a.add_argument("--replicates", type=int, default=20)
    a.add_argument("--fresh", type=int, default=3)
    a.add_argument("--methods", default="single estimate,independent sampler,MDL chain")
    args = a.parse_args()
    batch = os.path.abspath(args.batch)
    print("n loci method study | bins (mean calibrated / fraction right / assignments) | worst gap")
    for n in map(int, args.sizes.split(",")):
        user = common.simulate(args.folder, n, args.loci, args.fraction, 1000 + n, ["--missing", "0.02"])
        fresh = [common.simulate(args.folder, n, args.loci, args.fraction, 2000 + n + k, ["--missing", "0.02"])
                 for k in range(args.fresh)]
        for method in args.methods.split(","):
            lines = METHODS[method]
            for mimic in (False, True):
                tag = "%d_%d_%s_%s" % (n, args.loci, method.replace(" ", "_"), "mimic" if mimic else "designed")
                study = os.path.join(args.folder, "study_" + tag)
                # Suggest before the job sets the tolerance the fresh jobs use too;
                # after it, also the sampled fraction.
                script = layout(user + ".txt", args.loci) + JOB + lines + ["suggest-tolerance", "go",
                                                                           "suggest-tolerance"]
                if not mimic:
                    script.append("set sampledFraction \"\"")
                script += ["set simulateErrors true", "set simulatedMissingRate 0.0",
                           "study %d %s" % (args.replicates, study)]
                common.run(batch, os.path.join(args.folder, "run_" + tag), script)
                xs, ys = points(study)
                bins = {}
                for k, prefix in enumerate(fresh):
                    folder = os.path.join(args.folder, "fresh_%s_%d" % (tag, k))
                    common.run(batch, folder, layout(prefix + ".txt", args.loci) + JOB + lines +
                               ["suggest-tolerance", "go"])
                    truth = common.read_truth(prefix + ".truth.txt")
                    for r in common.read_table(os.path.join(folder, "JOBNAME_pedigree.csv")):
                        c = calibrated(xs, ys, float(r["pair_frequency"]))
                        b = bins.setdefault(min(int(c * 10), 9), [0, 0.0, 0])
                        b[0] += 1
                        b[1] += c
                        b[2] += right(r, truth)
                shown, worst = [], 0.0
                for b in sorted(bins):
                    count, total, good = bins[b]
                    shown.append("%.2f/%.2f/%d" % (total / count, good / count, count))
                    if count >= 50:
                        worst = max(worst, abs(total / count - good / count))
                print("%d %d %s %s | %s | %.3f" % (n, args.loci, method, "mimic" if mimic else "designed",
                                                   " ".join(shown), worst), flush=True)


if __name__ == "__main__":
    main()
