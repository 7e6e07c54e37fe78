#!/usr/bin/env python3
"""Pools the (calibrated, right) pairs calibration.py --items wrote, over the
user's sets (--user-seed) and study seeds of one cell: per cell and per
target (fresh: the fresh sets; own: each user's set A, calibrated by its own
study), the bins, the worst gap over bins of 50 or more and the band of a
perfectly calibrated probability on the same pairs.

  calibration_pool.py DIR
"""

import collections
import math
import os
import random
import re
import sys

from calibration import worst_gap


def null_band(items, draws=1000, floor=50):
    """The band of calibration.null_band, with each bin's count right drawn
    from the normal approximation of its sum of outcomes (mean the sum of the
    calibrated probabilities, variance the sum of c (1 - c)): pooled cells hold
    a hundred thousand pairs or more, too many for a draw per pair."""
    bins = {}
    for c, _ in items:
        b = bins.setdefault(min(int(c * 10), 9), [0, 0.0, 0.0])
        b[0] += 1
        b[1] += c
        b[2] += c * (1 - c)
    counted = [b for b in bins.values() if b[0] >= floor]
    if not counted:
        return 0.0, 0.0
    rng = random.Random(5)
    gaps = sorted(max(abs(rng.gauss(0, math.sqrt(var))) / count for count, _, var in counted) for _ in range(draws))
    return gaps[draws // 2], gaps[draws * 95 // 100]


def read_items(folder):
    """The pairs of each run in folder by (cell, target): the cell is the
    file's tag without its user and study seeds, the target fresh or own."""
    cells = collections.defaultdict(list)
    for name in sorted(os.listdir(folder)):
        m = re.match(r"(.*?)(_u\d+)?(_s\d+)?_(fresh|own)\.csv$", name)
        if not m:
            continue
        with open(os.path.join(folder, name)) as f:
            pairs = [(float(c), g == "1") for c, g in (line.strip().split(",") for line in f if line.strip())]
        cells[(m.group(1), m.group(4))].append(pairs)
    return cells


def main():
    cells = read_items(sys.argv[1])
    print("cell | on | sets | bins (mean calibrated / fraction right / assignments) | worst gap"
          " | perfectly calibrated: median, 95 %")
    for (cell, on), runs in sorted(cells.items()):
        items = [p for run in runs for p in run]
        if not items:
            continue
        shown, worst = worst_gap(items)
        print("%s | %s | %d | %s | %.3f | %.3f, %.3f" % ((cell, on, len(runs), " ".join(shown), worst) +
                                                         null_band(items)), flush=True)


if __name__ == "__main__":
    main()
