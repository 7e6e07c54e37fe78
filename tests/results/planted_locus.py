#!/usr/bin/env python3
"""A planted bad locus is flagged after a job, and only that locus.

usage: planted_locus.py TAVOLIN_BATCH FIXTURE WORKDIR

FIXTURE is tests/fixtures/planted_locus.txt: a simulated population of 240
individuals x 50 SNPs (simgen.py --n 240 --loci 50 --alleles 2 --years 5
--seed 3 --dropout 0.005 --miscall 0.005 --missing 0.01) whose locus 17 got
errors at 20 % per allele from tests/scripts/plant_locus_errors.py (seed 5).
"""
import csv
import os
import subprocess
import sys

SCRIPT = """open-data {data}
set useId true
set idColumn 1
set useAge true
set ageColumn 4
set useSex true
set sexColumn 5
set useGenotypes true
set firstGenotypeColumn 6
set lastGenotypeColumn 105
set useMissingAlleleCode true
set missingAlleleCode 0
relabel-data
set inference SingleEstimate
set ageDifferenceMin 1
set ageDifferenceMax 4
suggest-tolerance
set jobName PLANTED
go
marker-statistics
check-data
"""


def main():
    batch, fixture, work = (os.path.abspath(a) for a in sys.argv[1:4])
    os.makedirs(work, exist_ok=True)
    run = subprocess.run([batch, "-"], input=SCRIPT.format(data=fixture), cwd=work, text=True, capture_output=True,
                         check=True)
    with open(os.path.join(work, "PLANTED_markers.csv"), newline="") as f:
        rows = list(csv.DictReader(f))
    flagged = [r["locus"] for r in rows if r["flagged"] == "yes"]
    failures = []
    if flagged != ["17"]:
        failures.append("flagged loci %s, expected only 17" % flagged)
    if "Mendelian error rate far above the others" not in run.stderr or "locus 17 (" not in run.stderr:
        failures.append("check-data does not name locus 17:\n" + run.stderr)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
