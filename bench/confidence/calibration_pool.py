#!/usr/bin/env python3
"""Pools the (calibrated, right) pairs calibration.py --items wrote, over the
user's sets (--user-seed) and study seeds of one cell: per cell and per
target (fresh: the fresh sets; own: each user's set A, calibrated by its own
study), the bins, the worst gap over bins of 50 or more and the band of a
perfectly calibrated probability on the same pairs.

  calibration_pool.py DIR
"""

import collections
import os
import re
import sys

from calibration import null_band, worst_gap


def main():
    folder = sys.argv[1]
    cells = collections.defaultdict(list)
    for name in sorted(os.listdir(folder)):
        m = re.match(r"(.*?)(_u\d+)?(_s\d+)?_(fresh|own)\.csv$", name)
        if not m:
            continue
        with open(os.path.join(folder, name)) as f:
            pairs = [(float(c), g == "1") for c, g in (line.strip().split(",") for line in f if line.strip())]
        cells[(m.group(1), m.group(4))].append(pairs)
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
