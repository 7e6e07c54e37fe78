#!/usr/bin/env bash
# snp_accuracy.sh BATCH [OUTDIR]: the single estimate on simulated SNP panels
# (simgen.py --alleles 2: 10 yearly cohorts, 80 % sampled, parents 1 to 4
# years older) with the suggested error tolerance, scored against the true
# pedigree with score.py. Prints one line per panel size, error rate and
# tolerance: the share of individuals given exactly the right parents (mean,
# lowest and highest over the seeds) and the tolerance used.
#
# Environment (defaults in brackets):
#   N [1000]             sampled individuals
#   LOCI ["200 500 1000"]
#   ERRORS ["0.005 0.01"] the dropout and the miscall rate (both set to it)
#   SEEDS ["1 2 3"]
#   SCALES [1]           factors applied to the suggested maxima (rounded),
#                        e.g. "0.5 1 2" to compare the rule with its neighbours
#   AGES ["1 4"]         the permissible parent-offspring age difference (GE LE)
#   BENCH [/work/shared/bench]  where simgen.py and score.py are
set -euo pipefail
B="$(readlink -f "$1")"
OUT="$(mkdir -p "${2:-/tmp/tavolin-snp-accuracy}" && readlink -f "${2:-/tmp/tavolin-snp-accuracy}")"
N=${N:-1000}; LOCI=${LOCI:-"200 500 1000"}; ERRORS=${ERRORS:-"0.005 0.01"}; SEEDS=${SEEDS:-"1 2 3"}; SCALES=${SCALES:-1}
BENCH=${BENCH:-/work/shared/bench}; read -r AGEMIN AGEMAX <<< "${AGES:-1 4}"
printf '%-6s %-6s %-6s %-5s %-14s %-8s %-8s %-8s\n' N SNPs error scale tolerance exact min max
for loci in $LOCI; do
  for e in $ERRORS; do
    for scale in $SCALES; do
      results=(); tolerance=
      for seed in $SEEDS; do
        d="$OUT/n$N-l$loci-e$e-s$seed"; mkdir -p "$d"
        [ -f "$d/pop.txt" ] || python3 "$BENCH/simgen.py" --n "$N" --loci "$loci" --alleles 2 --dropout "$e" \
          --miscall "$e" --seed "$seed" --out-prefix "$d/pop" > /dev/null
        w="$d/x$scale"; rm -rf "$w"; mkdir -p "$w"
        # The suggested maxima, then scaled.
        line=$(cd "$w" && printf 'set useGenotypes true\nset firstGenotypeColumn 6\nset lastGenotypeColumn %d\nopen-data %s\nset dropoutRate %s\nset miscallRate %s\nsuggest-tolerance\n' \
          $((5 + 2 * loci)) "$d/pop.txt" "$e" "$e" > s.tav && "$B" s.tav 2>&1 | grep 'Suggested error tolerance')
        read -r md mm mc <<< "$(sed -E 's/.*max dropout ([0-9]+), max miscall ([0-9]+), max combined ([0-9]+).*/\1 \2 \3/' <<< "$line")"
        sc() { python3 -c "import sys; print(int(round(float(sys.argv[1]) * float(sys.argv[2]))))" "$1" "$scale"; }
        md=$(sc "$md"); mm=$(sc "$mm"); mc=$(sc "$mc"); tolerance="$md/$mm/$mc"
        cat > "$w/job.tav" <<JOB
open-data $d/pop.txt
set useId true
set idColumn 1
set useAge true
set ageColumn 4
set useSex true
set sexColumn 5
set useGenotypes true
set firstGenotypeColumn 6
set lastGenotypeColumn $((5 + 2 * loci))
set ageDifferenceMin $AGEMIN
set ageDifferenceMax $AGEMAX
set dropoutRate $e
set miscallRate $e
set maxDropout $md
set maxMiscall $mm
set maxCombined $mc
set inference SingleEstimate
set jobName acc
go
JOB
        (cd "$w" && "$B" job.tav > out.txt 2> err.txt)
        awk -F, 'NR > 1 { if ($3 == "" && $4 == "") print $1, 0; if ($3 != "") print $1, $3; if ($4 != "") print $1, $4 }' \
          "$w/acc_pedigree.csv" > "$w/pred.txt"
        results+=("$(python3 "$BENCH/score.py" score --truth "$d/pop.truth.txt" --pred "$w/pred.txt" --json |
          python3 -c 'import json, sys; print(json.load(sys.stdin)["frac_exact_parent_set"])')")
      done
      python3 - "$N" "$loci" "$e" "$scale" "$tolerance" "${results[@]}" <<'PY'
import sys
n, loci, e, scale, tol, *r = sys.argv[1:]
v = [float(x) for x in r]
print("%-6s %-6s %-6s %-5s %-14s %-8.4f %-8.4f %-8.4f" % (n, loci, e, scale, tol, sum(v) / len(v), min(v), max(v)))
PY
    done
  done
done
