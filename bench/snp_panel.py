#!/usr/bin/env python3
"""Writes a simulated SNP panel as VCF and a sample sheet.

Reads a data table of two-allele loci in Tavolin's layout (ID, parent 1,
parent 2, age, sex, two columns a locus; 0 missing), such as
shared/bench/simgen.py --alleles 2 writes, or simulates one directly with
--direct (a fast founder/offspring panel for timing, not for accuracy), and
writes PREFIX.vcf (uncompressed; compress with bcftools view -Oz) and
PREFIX.samples.csv (id, sex, birthyear: no parents, those are to be found).
Samples are named S<id>; allele labels are A and G.
"""
import argparse
import random
import sys


def read_table(path):
    rows = []
    with open(path) as f:
        for line in f:
            words = line.split()
            if words:
                rows.append(words)
    return rows


def genotype(a, b, first):
    if a == "0" or b == "0":
        return "./."
    return ("0" if a == first else "1") + "/" + ("0" if b == first else "1")


def write_from_table(rows, prefix, year):
    loci = (len(rows[0]) - 5) // 2
    # The first allele label seen at a locus is the reference.
    firsts = []
    for l in range(loci):
        first = next((r[5 + 2 * l] for r in rows if r[5 + 2 * l] != "0"), "1")
        firsts.append(first)
    with open(prefix + ".vcf", "w") as out:
        write_header(out, ["S" + r[0] for r in rows])
        for l in range(loci):
            cells = [genotype(r[5 + 2 * l], r[6 + 2 * l], firsts[l]) for r in rows]
            out.write("1\t%d\tsnp%d\tA\tG\t.\tPASS\t.\tGT\t%s\n" % (1000 * (l + 1), l + 1, "\t".join(cells)))
    with open(prefix + ".samples.csv", "w") as out:
        out.write("id,sex,birthyear\n")
        for r in rows:
            age = int(r[3])
            out.write("S%s,%s,%s\n" % (r[0], r[4], "" if age < 0 else str(year - age)))


def write_header(out, names):
    out.write("##fileformat=VCFv4.2\n##contig=<ID=1>\n")
    out.write('##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n')
    out.write("#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t" + "\t".join(names) + "\n")


def write_direct(n, loci, prefix, seed, missing, year):
    """Founders (a third) and offspring of random founder pairs; timing only."""
    rng = random.Random(seed)
    founders = max(2, n // 3)
    freqs = [rng.uniform(0.1, 0.9) for _ in range(loci)]
    parents = [None] * founders + [(rng.randrange(0, founders, 2), rng.randrange(1, founders, 2)) for _ in range(n - founders)]
    codes = []
    for i in range(n):
        if parents[i] is None:
            row = [(rng.random() < p) + (rng.random() < p) for p in freqs]
        else:
            d, s = codes[parents[i][0]], codes[parents[i][1]]
            row = [(rng.random() < d[l] / 2) + (rng.random() < s[l] / 2) for l in range(loci)]
        codes.append(row)
    text = {0: "0/0", 1: "0/1", 2: "1/1"}
    with open(prefix + ".vcf", "w") as out:
        write_header(out, ["S%d" % (i + 1) for i in range(n)])
        for l in range(loci):
            cells = ["./." if missing and rng.random() < missing else text[codes[i][l]] for i in range(n)]
            out.write("1\t%d\tsnp%d\tA\tG\t.\tPASS\t.\tGT\t%s\n" % (1000 * (l + 1), l + 1, "\t".join(cells)))
    with open(prefix + ".samples.csv", "w") as out:
        out.write("id,sex,birthyear\n")
        for i in range(n):
            sex = "m" if parents[i] is None and i % 2 else "f" if parents[i] is None else rng.choice("mf")
            out.write("S%d,%s,%d\n" % (i + 1, sex, year - (3 if parents[i] is None else 0)))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--table", help="data table of two-allele loci (simgen.py output)")
    p.add_argument("--direct", nargs=2, type=int, metavar=("N", "LOCI"), help="simulate N samples x LOCI SNPs")
    p.add_argument("--missing", type=float, default=0.005, help="missing rate of --direct")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--year", type=int, default=2024, help="year of sampling: birth year = year - age")
    p.add_argument("--out-prefix", required=True)
    a = p.parse_args()
    if a.table:
        write_from_table(read_table(a.table), a.out_prefix, a.year)
    elif a.direct:
        write_direct(a.direct[0], a.direct[1], a.out_prefix, a.seed, a.missing, a.year)
    else:
        sys.exit("give --table or --direct")


if __name__ == "__main__":
    main()
