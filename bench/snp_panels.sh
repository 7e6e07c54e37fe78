#!/usr/bin/env bash
# snp_panels.sh BEFORE AFTER [OUTDIR]: timed single estimates of simulated SNP
# panels (simgen.py --alleles 2, 0.5 % dropout + 0.5 % miscall, the suggested
# tolerance, result tables by ID) with two builds of tavolin-batch side by
# side in the same run, on 1 thread and on every CPU; then says whether the
# two builds wrote the same files. Sizes: SIZES ["2000x500 2000x5000"].
# The 5,000 x 30,000 panel is beyond the text table; bench/snp_panel_bench
# times it held packed.
set -euo pipefail
BEFORE="$(readlink -f "$1")"; AFTER="$(readlink -f "$2")"
OUT="$(mkdir -p "${3:-/tmp/tavolin-snp-panels}" && readlink -f "${3:-/tmp/tavolin-snp-panels}")"
BENCH=${BENCH:-/work/shared/bench}
ALL=$(nproc)
printf '%-10s %-8s %-7s %-10s %-10s %s\n' panel build threads seconds peakMiB files
for size in ${SIZES:-2000x500 2000x5000}; do
  n=${size%x*}; loci=${size#*x}
  data="$OUT/p$size.txt"
  [ -f "$data" ] || python3 "$BENCH/simgen.py" --n "$n" --loci "$loci" --alleles 2 --dropout 0.005 --miscall 0.005 \
    --seed 3 --out-prefix "$OUT/p$size" > /dev/null
  for threads in 1 "$ALL"; do
    sums=()
    for build in before after; do
      exe=$BEFORE; [ $build = after ] && exe=$AFTER
      d="$OUT/$size-$build-t$threads"; rm -rf "$d"; mkdir -p "$d"
      cat > "$d/job.tav" <<JOB
open-data $data
set useId true
set idColumn 1
set usePedigree true
set pedigreeColumn 2
set useAge true
set ageColumn 4
set useSex true
set sexColumn 5
set useGenotypes true
set firstGenotypeColumn 6
set lastGenotypeColumn $((5 + 2 * loci))
set ageDifferenceMin 1
set ageDifferenceMax 4
set dropoutRate 0.005
set miscallRate 0.005
suggest-tolerance
set threads $threads
set inference SingleEstimate
set jobName J
go
JOB
      (cd "$d" && /usr/bin/time -f '%e %M' -o time.txt "$exe" job.tav > out.txt 2> err.txt)
      read -r seconds kb < "$d/time.txt"
      sum=$(cd "$d" && cat J_* | md5sum | cut -c1-12); sums+=("$sum")
      printf '%-10s %-8s %-7s %-10s %-10s %s\n' "$size" $build "$threads" "$seconds" $((kb / 1024)) "$sum"
    done
    [ "${sums[0]}" = "${sums[1]}" ] && echo "  same files" || echo "  FILES DIFFER"
  done
done
