#!/usr/bin/env python3
"""Plant genotyping errors on one locus of a two-allele data table.

usage: plant_locus_errors.py IN OUT LOCUS RATE SEED

IN is a blank-separated table (ID, dam, sire, age, sex, then two allele
columns a locus, 0 for missing), as simulated populations are written. Each
typed genotype of LOCUS (1-based) has each of its two alleles turned into the
other allele of the locus with probability RATE, independently (the miscall
model of the simulations, at one locus), from a seeded Python random stream.
"""
import random
import sys


def main():
    src, dst, locus, rate, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5])
    rows = [line.split() for line in open(src) if line.strip()]
    column = 5 + 2 * (locus - 1)
    labels = sorted({r[c] for r in rows for c in (column, column + 1)} - {"0"})
    if len(labels) != 2:
        sys.exit("locus %d has %d alleles, not two" % (locus, len(labels)))
    rng = random.Random(seed)
    for r in rows:
        if r[column] == "0":
            continue
        for c in (column, column + 1):
            if rng.random() < rate:
                r[c] = labels[1] if r[c] == labels[0] else labels[0]
    with open(dst, "w") as out:
        out.write("".join(" ".join(r) + "\n" for r in rows))


if __name__ == "__main__":
    main()
