#!/usr/bin/env python3
"""Reads the (calibrated, right) pairs calibration.py --items wrote one run at
a time, as the target is read (one user's study, its own set A or its ten
fresh sets), where calibration_pool.py pools them: per target and bin floor
(the fewest assignments a bin needs to count), the runs whose worst gap
exceeds 5 points, those in which a perfectly calibrated probability on the
same pairs exceeds 5 points in half of its draws or more (no calibration could
do better there), and those beyond the noise (worst gap above its 95th
percentile: 5 % of runs by chance).

  calibration_runs.py DIR [--floors 50,100,200,500] [--by-cell]
"""

import argparse
import collections

from calibration import worst_gap
from calibration_pool import null_band, read_items


def main():
    a = argparse.ArgumentParser()
    a.add_argument("folder")
    a.add_argument("--floors", default="50,100,200,500")
    a.add_argument("--by-cell", action="store_true")
    args = a.parse_args()
    floors = [int(f) for f in args.floors.split(",")]
    counts = collections.defaultdict(lambda: [0, 0, 0, 0])
    for (cell, on), runs in read_items(args.folder).items():
        for pairs in runs:
            for floor in floors:
                worst = worst_gap(pairs, floor)[1]
                median, band = null_band(pairs, 400, floor)
                c = counts[(on, floor, cell if args.by_cell else "all")]
                c[0] += 1
                c[1] += worst > 0.05
                c[2] += median > 0.05
                c[3] += worst > band
    print("on | bin floor | cell | runs | above 0.05 | perfectly calibrated above 0.05 | beyond the noise")
    for (on, floor, cell), c in sorted(counts.items()):
        print("%s | %d | %s | %d | %d | %d | %d" % ((on, floor, cell) + tuple(c)))


if __name__ == "__main__":
    main()
