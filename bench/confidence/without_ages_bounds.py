#!/usr/bin/env python3
"""What limits the parent-offspring pairs found without ages: the single
estimate's choice rerun over the job's own candidate lists (a list file) with
one piece of knowledge added at a time, each as pairs found / links that join
no true pair (either way round, as without_ages.py counts them).

  job            the job's pedigree table, with ages and without
  best entry     each individual's best entry of the lists without ages,
                 cycles broken as the job breaks them (checks the rerun)
  + direction    entries holding a true descendant left out: every link
                 points the right way, nothing else known
  + birth order  entries holding a parent not born earlier left out
  + window       entries outside the job's age window (1..4 years) left out,
                 with the weights of the lists without ages (the prior spreads
                 each parent over every individual of its sex)
  refilled       best entry, then every free parent slot takes the best entry
                 that keeps the parents held and adds one not yet linked with
                 the individual either way, gaining 3 bits or more
  penalty x0.7   best entry with the prior's choice term of every entry
                 scaled by 0.7

  without_ages_bounds.py BATCH [--folder DIR] [--sets 500:10:0.7:800,...]
"""

import argparse
import collections
import math
import os
import struct

import common
import without_ages as wa


def read_list_file(path):
    """Per individual 1..n: (pair, logLik, adjustedLogLik) of its entries,
    in the order the job sorts them under a structural prior."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"TAVLIST\0":
        raise SystemExit("%s: not a list file" % path)
    n, first, last = struct.unpack_from("<3i", data, 16)
    at = struct.unpack_from("<I", data, 12)[0]
    lists = [[] for _ in range(n + 1)]
    for i in range(first, last + 1):
        m = struct.unpack_from("<q", data, at)[0]
        at += 16
        if m <= 0:
            continue
        k = m + 1
        pairs = struct.unpack_from("<%di" % (2 * k), data, at)
        at += 8 * k
        loglik = struct.unpack_from("<%dd" % k, data, at)
        adjusted = struct.unpack_from("<%dd" % k, data, at + 8 * k)
        at += 4 * 8 * k + k + 4 * 4 * k
        entries = [((pairs[2 * e], pairs[2 * e + 1]), loglik[e], adjusted[e]) for e in range(1, k)]
        lists[i] = sorted(entries, key=lambda e: -e[2])
    return n, lists


def unordered(p):
    u, v = p
    return (v, u) if u == 0 or (v != 0 and v < u) else (u, v)


def offspring_of(ped):
    off = collections.defaultdict(list)
    for c in range(1, len(ped)):
        for p in ped[c]:
            if p:
                off[p].append(c)
    return off


def descendants(off, root):
    seen, queue = {root}, [root]
    while queue:
        for c in off[queue.pop()]:
            if c not in seen:
                seen.add(c)
                queue.append(c)
    return seen


def cycle_members(ped):
    """Records on a cycle of parent links, grouped by strongly connected component."""
    n = len(ped) - 1
    index, low, on, stack, groups, counter = {}, {}, set(), [], [], 0
    for root in range(1, n + 1):
        if root in index:
            continue
        work = [(root, 0)]
        while work:
            v, s = work[-1]
            if s == 0 and v not in index:
                index[v] = low[v] = counter
                counter += 1
                stack.append(v)
                on.add(v)
            parents = [p for p in ped[v] if p]
            if s < len(parents):
                work[-1] = (v, s + 1)
                w = parents[s]
                if w not in index:
                    work.append((w, 0))
                elif w in on:
                    low[v] = min(low[v], index[w])
                continue
            if low[v] == index[v]:
                group = []
                while True:
                    w = stack.pop()
                    on.discard(w)
                    group.append(w)
                    if w == v:
                        break
                if len(group) > 1 or v in ped[v]:
                    groups.append(sorted(group))
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
    return sorted(groups)


def break_cycles(ped, lists):
    """As the job does: per component, the member whose best option without a
    descendant as parent loses least weight takes it, until no cycle is left."""
    ped = list(ped)
    while True:
        groups = cycle_members(ped)
        if not groups:
            return ped
        for group in groups:
            off = offspring_of(ped)
            best = None
            for x in group:
                seen = descendants(off, x)
                now = unordered(ped[x])
                current = next((e[2] for e in lists[x] if unordered(e[0]) == now), None)
                option = None
                for e in lists[x]:
                    if unordered(e[0]) == now or any(q and q in seen for q in e[0]):
                        continue
                    if option is None or e[2] > option[2]:
                        option = e
                loss = current - (option[2] if option else -math.inf) if current is not None else math.inf
                if best is None or loss < best[0]:
                    best = (loss, x, option[0] if option else (0, 0))
            ped[best[1]] = best[2]


def best_entries(lists, allowed=lambda i, q: True):
    ped = [None]
    for i in range(1, len(lists)):
        ped.append(next((e[0] for e in lists[i] if all(q == 0 or allowed(i, q) for q in e[0])), (0, 0)))
    return ped


def refill(ped, lists, gain=3.0):
    ped = list(ped)
    for i in range(1, len(ped)):
        seen = descendants(offspring_of(ped), i)
        now = {q for q in ped[i] if q}
        current = next((e for e in lists[i] if unordered(e[0]) == unordered(ped[i])), None)
        if current is None:
            continue
        options = [e for e in lists[i] if now < {q for q in e[0] if q} and e[1] - current[1] >= gain and
                   not any(q not in now and (q in seen or i in ped[q]) for q in e[0] if q)]
        if options:
            ped[i] = max(options, key=lambda e: e[1])[0]
    return ped


def score(links, true):
    return "%.3f / %d" % (len(links & true) / max(1, len(true)), len(links - true))


def pedigree_links(ped, ids):
    return {frozenset((ids[c], ids[p])) for c in range(1, len(ped)) for p in ped[c] if p}


def table_links(rows):
    return {frozenset((r["individual"], p)) for r in rows for p in (r["parent1"], r["parent2"]) if p}


def measure(batch, folder, n, loci, fraction, seed):
    prefix = common.simulate(folder, n, loci, fraction, seed)
    truth = common.read_truth(prefix + ".truth.txt")
    true = {frozenset((c, p)) for c, ps in truth.items() for p in ps}
    ids = [None] + [line.split()[0] for line in open(prefix + ".txt")]
    full = wa.read_full(prefix)
    birth = {}
    with open(prefix + ".full.txt") as f:
        next(f)
        for line in f:
            t = line.split()
            birth[t[0]] = int(t[1])
    cells = []
    lists = None
    for ages, data in ((True, prefix + ".txt"), (False, wa.strip_ages(prefix))):
        run = os.path.join(folder, "bounds_%d_%d_%g_%d_%s" % (n, loci, fraction, seed, ages))
        common.run(os.path.abspath(batch), run, common.layout_lines(data, loci) + wa.BASE +
                   ["set threads 1", "set inference SingleEstimate", "build-lists lists.bin", "go"])
        cells.append(score(table_links(common.read_table(os.path.join(run, "JOBNAME_pedigree.csv"))), true))
        if not ages:
            lists = read_list_file(os.path.join(run, "lists.bin"))[1]
    kids = collections.defaultdict(list)
    for child, parents in full.items():
        for p in parents:
            kids[p].append(child)
    below = {i: descendants(kids, ids[i]) for i in range(1, len(ids))}
    best = break_cycles(best_entries(lists), lists)
    scaled = [[(e[0], e[1], e[1] - 0.7 * (e[1] - e[2])) for e in sorted(
        lst, key=lambda e: -(e[1] - 0.7 * (e[1] - e[2])))] for lst in lists]
    variants = [
        best,
        break_cycles(best_entries(lists, lambda i, q: ids[q] not in below[i]), lists),
        break_cycles(best_entries(lists, lambda i, q: birth[ids[q]] < birth[ids[i]]), lists),
        best_entries(lists, lambda i, q: 1 <= birth[ids[i]] - birth[ids[q]] <= 4),
        refill(best, lists),
        break_cycles(best_entries(scaled), scaled),
    ]
    cells += [score(pedigree_links(p, ids), true) for p in variants]
    return cells


def main():
    a = argparse.ArgumentParser()
    a.add_argument("batch")
    a.add_argument("--folder", default="/tmp/without_ages_bounds")
    a.add_argument("--sets", default="500:10:0.7:800,1000:10:0.7:802,500:20:0.7:801,1000:20:0.7:803")
    args = a.parse_args()
    print("n loci unsampled seed | job with ages | job without | best entry | + direction | + birth order"
          " | + window | refilled | penalty x0.7   (pairs found / links joining no true pair)")
    for entry in args.sets.split(","):
        n, loci, fraction, seed = entry.split(":")
        cells = measure(args.batch, args.folder, int(n), int(loci), float(fraction), int(seed))
        print("%s %s %.0f%% %s | %s" % (n, loci, 100 * (1 - float(fraction)), seed, " | ".join(cells)), flush=True)


if __name__ == "__main__":
    main()
