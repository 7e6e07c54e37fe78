#!/usr/bin/env python3
"""Exactly right parent sets with missing genotypes, the designed scoring of a
locus where a candidate parent is untyped (the mean of its fitting loci)
beside the rule that draws the untyped parent from the allele frequencies
(marginalMissingParents), on simgen.py sets with --missing R (both alleles of
a genotype missing), 1 % + 1 % errors, the missing code on, Edge Code.

Beside each figure: how many untyped loci the wrongly assigned parents have,
as a multiple of the average individual's (1.0: untyped candidates are not
preferred).

  missing_genotypes.py BATCH [--folder DIR] [--sizes 500,2000] [--loci 10,20] [--missing 0,0.02,0.05]
                       [--seeds 1,2,3] [--variants likelihood,mdl,unsampled] [--jobs 6]

likelihood: the posterior sampler under Edge Code; mdl: the MDL chain under
Block Code; unsampled: likelihood with the unsampled-parent prior 0.2. Each
job runs on one thread, --jobs of them at a time.
"""

import argparse
import concurrent.futures
import os
import statistics

import common

JOB = ["set seed 11", "set threads 1", "set maxDropout 1", "set maxMiscall 1", "set maxCombined 1",
       "set ageDifferenceMin 1", "set ageDifferenceMax 4", "set resultTables true", "set prior EdgeCode",
       "set useMissingAlleleCode true", "set missingAlleleCode 0", "estimate-frequencies"]
VARIANTS = {
    "likelihood": [],
    "mdl": ["set model MDL", "set prior BlockCode", "set totalTransitions 1000", "set burnInTransitions 100",
            "set totalInSample 100"],
    "unsampled": ["set unsampledParents 0.2"],
}
RULES = {"designed": [], "marginal": ["set marginalMissingParents true"]}


def untyped_loci(prefix, loci):
    counts = {}
    with open(prefix + ".txt") as f:
        for line in f:
            t = line.split()
            g = t[5:5 + 2 * loci]
            counts[t[0]] = sum(1 for l in range(loci) if g[2 * l] == "0" or g[2 * l + 1] == "0")
    return counts


def one(batch, folder, prefix, loci, lines):
    """Exactly right, and the untyped loci of the wrongly assigned parents over
    the average (None without missing genotypes)."""
    common.run(batch, folder, common.layout_lines(prefix + ".txt", loci) + JOB + lines + ["go"])
    rows = common.read_table(os.path.join(folder, "JOBNAME_pedigree.csv"))
    truth = common.read_truth(prefix + ".truth.txt")
    untyped = untyped_loci(prefix, loci)
    right, wrong = 0, []
    for r in rows:
        assigned = {p for p in (r["parent1"], r["parent2"]) if p}
        true = truth.get(r["individual"], set())
        right += assigned == true
        wrong += [untyped[p] for p in assigned - true]
    mean = statistics.mean(untyped.values())
    ratio = statistics.mean(wrong) / mean if wrong and mean > 0 else None
    return right / len(rows), ratio


def main():
    a = argparse.ArgumentParser()
    a.add_argument("batch")
    a.add_argument("--folder", default="/tmp/missing_genotypes_bench")
    a.add_argument("--sizes", default="500,2000")
    a.add_argument("--loci", default="10,20")
    a.add_argument("--missing", default="0,0.02,0.05")
    a.add_argument("--seeds", default="1,2,3")
    a.add_argument("--fraction", type=float, default=0.8)
    a.add_argument("--variants", default="likelihood")
    a.add_argument("--jobs", type=int, default=6)
    args = a.parse_args()
    batch = os.path.abspath(args.batch)
    cells = [(n, loci, m, variant) for n in map(int, args.sizes.split(",")) for loci in map(int, args.loci.split(","))
             for m in map(float, args.missing.split(",")) for variant in args.variants.split(",")]
    seeds = list(map(int, args.seeds.split(",")))
    prefixes = {}
    for n, loci, m, _ in cells:
        for seed in seeds:
            key = (n, loci, m, seed)
            if key not in prefixes:
                prefixes[key] = common.simulate(os.path.join(args.folder, "m%g" % m), n, loci, args.fraction, seed,
                                                ["--missing", str(m)])
    futures = {}
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for n, loci, m, variant in cells:
            for seed in seeds:
                for rule, lines in RULES.items():
                    folder = os.path.join(args.folder, "run_%d_%d_%g_%d_%s_%s" % (n, loci, m, seed, variant, rule))
                    futures[(n, loci, m, variant, seed, rule)] = pool.submit(
                        one, batch, folder, prefixes[(n, loci, m, seed)], loci, VARIANTS[variant] + lines)
    print("n loci missing variant | designed: exactly right by seed, mean, untyped ratio | marginal: same | gain")
    for n, loci, m, variant in cells:
        shown, means = [], []
        for rule in RULES:
            got = [futures[(n, loci, m, variant, seed, rule)].result() for seed in seeds]
            ratios = [r for _, r in got if r is not None]
            mean = statistics.mean(x for x, _ in got)
            means.append(mean)
            shown.append("%s  %.3f  %s" % (" ".join("%.3f" % x for x, _ in got), mean,
                                            "%.2f" % statistics.mean(ratios) if ratios else "-"))
        print("%d %d %g%% %s | %s | %s | %+.3f" % (n, loci, 100 * m, variant, shown[0], shown[1], means[1] - means[0]),
              flush=True)


if __name__ == "__main__":
    main()
