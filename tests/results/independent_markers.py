#!/usr/bin/env python3
"""Marker statistics computed independently and compared with the program's.

usage: independent_markers.py TAVOLIN_BATCH FIXTURE.csv WORKDIR

Imports FIXTURE (a CSV with an id column and two allele columns a locus, NA
missing) with tavolin-batch, writes its marker-statistics CSV, and checks
each figure against this script's own computation, which takes the
definitions rather than the closed forms: exclusion and identity
probabilities by enumerating the genotypes of parents, offspring and
alleged parents under Hardy-Weinberg proportions, the Hardy-Weinberg p-value
by enumerating every genotype table with the observed allele counts (the
program's Monte Carlo value must fall within sampling error of it).
Standard library only.
"""
import csv
import itertools
import math
import os
import subprocess
import sys
from fractions import Fraction


def read_fixture(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    header, body = rows[0], rows[1:]
    loci = []
    for c in range(5, len(header), 2):
        name = header[c][:-2]
        genotypes = []
        for r in body:
            a, b = r[c], r[c + 1]
            if a in ("NA", "") or b in ("NA", ""):
                continue
            genotypes.append(tuple(sorted((a, b), key=int)))
        loci.append((name, genotypes))
    return loci


def genotype_freqs(p):
    """Hardy-Weinberg genotype frequencies as {(i, j): f}, i <= j."""
    k = len(p)
    return {(i, j): (p[i] * p[j] * (1 if i == j else 2)) for i in range(k) for j in range(i, k)}


def transmit(g, p):
    """The alleles a parent of genotype g gives (a dict allele -> probability)."""
    out = {}
    for a in g:
        out[a] = out.get(a, 0) + 0.5
    return out


def offspring(g1, g2):
    out = {}
    for a, pa in transmit(g1, None).items():
        for b, pb in transmit(g2, None).items():
            key = tuple(sorted((a, b)))
            out[key] = out.get(key, 0) + pa * pb
    return out


def could_give(parent, o):
    return o[0] in parent or o[1] in parent


def pair_could_give(a, b, o):
    return (o[0] in a and o[1] in b) or (o[1] in a and o[0] in b)


def exclusions(p):
    g = genotype_freqs(p)
    k = len(p)
    first = second = pair = 0.0
    for m, fm in g.items():
        for f, ff in g.items():
            for o, fo in offspring(m, f).items():
                w = fm * ff * fo
                for a, fa in g.items():
                    if not could_give(a, o):
                        first += w * fa
                    if not pair_could_give(m, a, o):
                        second += w * fa
                    for b, fb in g.items():
                        if not pair_could_give(a, b, o):
                            pair += w * fa * fb
    return first, second, pair


def identities(p):
    g = genotype_freqs(p)
    unrelated = sum(f * f for f in g.values())
    sibs = 0.0
    for m, fm in g.items():
        for f, ff in g.items():
            kids = offspring(m, f)
            sibs += fm * ff * sum(x * x for x in kids.values())
    return unrelated, sibs


def tables(counts, n):
    """Every genotype table (dict (i, j) -> count) with these allele counts."""
    k = len(counts)
    cells = [(i, j) for i in range(k) for j in range(i, k)]

    def rec(idx, left, table):
        if idx == len(cells):
            if all(x == 0 for x in left):
                yield dict(table)
            return
        i, j = cells[idx]
        # Cells of allele i not yet placed come only from later cells (i, j'), j' >= j.
        top = left[i] // 2 if i == j else min(left[i], left[j])
        for c in range(top + 1):
            left[i] -= c
            left[j] -= c
            # Once the last cell of allele i is placed, its count must be used up.
            if j == k - 1 and left[i] != 0:
                left[i] += c
                left[j] += c
                continue
            table[(i, j)] = c
            yield from rec(idx + 1, left, table)
            left[i] += c
            left[j] += c
        table.pop((i, j), None)

    yield from rec(0, list(counts), {})


def table_probability(table, counts, n):
    het = sum(c for (i, j), c in table.items() if i != j)
    num = math.factorial(n) * math.prod(math.factorial(c) for c in counts) * 2 ** het
    den = math.factorial(2 * n) * math.prod(math.factorial(c) for c in table.values())
    return Fraction(num, den)


def hwe_exact(genotypes, alleles):
    index = {a: i for i, a in enumerate(alleles)}
    counts = [0] * len(alleles)
    observed = {}
    for a, b in genotypes:
        i, j = sorted((index[a], index[b]))
        counts[i] += 1
        counts[j] += 1
        observed[(i, j)] = observed.get((i, j), 0) + 1
    n = len(genotypes)
    p_obs = table_probability(observed, counts, n)
    total = Fraction(0)
    tail = Fraction(0)
    for t in tables(counts, n):
        pt = table_probability(t, counts, n)
        total += pt
        if pt <= p_obs:
            tail += pt
    assert total == 1, "the enumeration misses tables"
    return float(tail)


def statistics(genotypes):
    n = len(genotypes)
    alleles = sorted({a for g in genotypes for a in g}, key=int)
    p = [sum(g.count(a) for g in genotypes) / (2 * n) for a in alleles]
    ho = sum(1 for a, b in genotypes if a != b) / n
    he = 2 * n / (2 * n - 1) * (1 - sum(x * x for x in p))
    pic = 1 - sum(x * x for x in p) - sum(2 * p[i] ** 2 * p[j] ** 2 for i, j in itertools.combinations(range(len(p)), 2))
    e1, e2, e3 = exclusions(p)
    iu, isib = identities(p)
    return {
        "alleles": len(alleles),
        "typed": n,
        "observed heterozygosity": ho,
        "expected heterozygosity": he,
        "PIC": pic,
        "exclusion first parent": e1,
        "exclusion second parent": e2,
        "exclusion parent pair": e3,
        "identity unrelated": iu,
        "identity sibs": isib,
        "HWE p": hwe_exact(genotypes, alleles) if len(alleles) > 1 else 1.0,
        "null allele frequency": (he - ho) / (1 + he),
    }


def main():
    batch, fixture, work = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
    os.makedirs(work, exist_ok=True)
    out = os.path.join(work, "markers.csv")
    subprocess.run([batch, "-c", "import-data %s; marker-statistics %s" % (fixture, out)], check=True,
                   stdout=subprocess.DEVNULL)
    with open(out, newline="") as f:
        program = {row["locus"]: row for row in csv.DictReader(f)}
    failures = []
    combined = {"exclusion first parent": 1.0, "exclusion second parent": 1.0, "exclusion parent pair": 1.0,
                "identity unrelated": 1.0, "identity sibs": 1.0}
    for name, genotypes in read_fixture(fixture):
        mine = statistics(genotypes)
        theirs = program[name]
        for key, value in mine.items():
            # The program's Monte Carlo test of 10,000 draws: within 4 standard errors.
            monte_carlo = key == "HWE p" and theirs["HWE method"] == "Monte Carlo"
            tolerance = 4 * math.sqrt(max(value * (1 - value), 1e-4) / 10000) if monte_carlo else 1e-5
            got = float(theirs[key])
            if abs(got - value) > tolerance * max(1.0, abs(value)):
                failures.append("%s %s: program %s, independent %.8g" % (name, key, theirs[key], value))
        for key in combined:
            combined[key] *= (1 - mine[key]) if key.startswith("exclusion") else mine[key]
    row = program["combined non-exclusion"]
    for key, value in combined.items():
        if abs(float(row[key]) - value) > 1e-5 * value:
            failures.append("combined %s: program %s, independent %.8g" % (key, row[key], value))
    for f in failures:
        print(f)
    print("%d loci compared, %d differences" % (len(program) - 2, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
