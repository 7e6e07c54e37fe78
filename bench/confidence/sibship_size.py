#!/usr/bin/env python3
"""The mean number of sampled full sibs per record (m, which sets the share of
a mimicking study's unsampled records that join a sampled family) as the
reference gives it, beside the truth of simgen.py's full pedigree.

  sibship_size.py BATCH [--folder DIR] [--sizes 500,1000] [--loci 10,20] [--seeds 1000,5000,7000]
                  [--methods "single estimate,independent sampler,MDL chain"] [--jobs 6]

Each set (seed S + n, as calibration.py's user set) gets calibration.py's job,
Suggest and estimate-sampled-fraction. Estimates, from the assigned pedigree:
- reference: records of one age beside the same known parents (what the study
  counts), each record counting its sibs, over records with a known parent;
- /p and /p2: the same divided by p or p squared, p = min(1, f x 2n / links) the
  share of the assigned links the estimated sampled fraction f keeps;
- one/p: records of one age beside the same known parent in one slot, over
  both slots, divided by p.
The truth: sampled records with the same dam and sire, over sampled records
with parents. The table gives each estimate / truth, mean and spread over the
sets of a method and locus count.
"""

import argparse
import collections
import os
import re
from concurrent.futures import ThreadPoolExecutor

import calibration
import common

ESTIMATES = ["reference", "/p", "/p2", "one/p"]


def true_m(prefix):
    families, members = collections.Counter(), []
    with open(prefix + ".full.txt") as f:
        next(f)
        for line in f:
            _, _, _, dam, sire, sampled = line.split()
            if sampled == "1" and dam != "0":
                families[(dam, sire)] += 1
                members.append((dam, sire))
    return sum(families[k] - 1 for k in members) / len(members)


def sibs_per_member(groups):
    members = sum(groups.values())
    return sum(v * (v - 1) for v in groups.values()) / members if members else 0.0


def estimates(rows, ages, n, fraction):
    both, single = collections.Counter(), collections.Counter()
    links = 0
    for r in rows:
        a = ages[r["individual"]]
        p1, p2 = r["parent1"] or "0", r["parent2"] or "0"
        links += (p1 != "0") + (p2 != "0")
        if p1 != "0" or p2 != "0":
            both[(a, p1, p2)] += 1
        for slot, p in ((1, p1), (2, p2)):
            if p != "0":
                single[(a, slot, p)] += 1
    m = sibs_per_member(both)
    p = min(1.0, fraction * 2.0 * n / links) if links else 1.0
    return {"reference": m, "/p": m / p, "/p2": m / p ** 2, "one/p": sibs_per_member(single) / p}


def one_set(batch, folder, n, loci, seed, method):
    prefix = common.simulate(folder, n, loci, 0.6, seed + n, ["--missing", "0.02"])
    ages = {}
    with open(prefix + ".txt") as f:
        for line in f:
            t = line.split()
            ages[t[0]] = int(t[3])
    rule = "set marginalMissingParents false"
    run = os.path.join(folder, "m_%d_%d_%d_%s" % (n, loci, seed, method.replace(" ", "_")))
    err = common.run(batch, run, calibration.layout(prefix + ".txt", loci) + calibration.JOB + [rule] +
                     calibration.METHODS[method] + ["suggest-tolerance", rule, "go", "suggest-tolerance", rule,
                                                    "estimate-sampled-fraction"])
    fraction = float(re.search(r"Estimated sampled fraction of parents: ([0-9.]+)", err).group(1))
    rows = common.read_table(os.path.join(run, "JOBNAME_pedigree.csv"))
    return estimates(rows, ages, n, fraction), true_m(prefix)


def main():
    a = argparse.ArgumentParser()
    a.add_argument("batch")
    a.add_argument("--folder", default="/tmp/sibship_size_bench")
    a.add_argument("--sizes", default="500,1000")
    a.add_argument("--loci", default="10,20")
    a.add_argument("--seeds", default="1000,5000,7000")
    a.add_argument("--methods", default="single estimate,independent sampler,MDL chain")
    a.add_argument("--jobs", type=int, default=6)
    args = a.parse_args()
    batch = os.path.abspath(args.batch)
    sizes, loci = list(map(int, args.sizes.split(","))), list(map(int, args.loci.split(",")))
    seeds = list(map(int, args.seeds.split(",")))
    for n in sizes:  # simulated once, before the parallel runs read them
        for l in loci:
            for s in seeds:
                common.simulate(args.folder, n, l, 0.6, s + n, ["--missing", "0.02"])
    keys = [(m, l, n, s) for m in args.methods.split(",") for l in loci for n in sizes for s in seeds]
    with ThreadPoolExecutor(args.jobs) as ex:
        results = list(ex.map(lambda k: one_set(batch, args.folder, k[2], k[1], k[3], k[0]), keys))
    ratios = collections.defaultdict(lambda: collections.defaultdict(list))
    truths = collections.defaultdict(list)
    for (method, l, _, _), (e, truth) in zip(keys, results):
        truths[(method, l)].append(truth)
        for name in ESTIMATES:
            ratios[(method, l)][name].append(e[name] / truth)
    print("method loci | true m | estimate / true m, mean ± sd: " + ", ".join(ESTIMATES))
    for (method, l), by in ratios.items():
        t = truths[(method, l)]
        cells = []
        for name in ESTIMATES:
            v = by[name]
            mean = sum(v) / len(v)
            cells.append("%.2f ± %.2f" % (mean, (sum((x - mean) ** 2 for x in v) / len(v)) ** 0.5))
        print("%s %d | %.2f | %s" % (method, l, sum(t) / len(t), " | ".join(cells)), flush=True)


if __name__ == "__main__":
    main()
