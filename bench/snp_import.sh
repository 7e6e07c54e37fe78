#!/usr/bin/env bash
# snp_import.sh TAVOLIN_BATCH [OUTDIR]: the timed runs of SNP panels read from
# VCF.gz with a sample sheet. For each size (SIZES, default "5000x30000
# 20000x1000 50000x500") it writes the panel once (bench/snp_panel.py
# --direct, then bcftools view -Oz), then times, in the same run and on every
# CPU: the import with Save Data (the store streamed to the designed file),
# the import alone, the import with Check Data and a single estimate with the
# result tables (end to end), and plink1.9 --vcf FILE --make-bed on the same
# file. Seconds and peak MiB from /usr/bin/time.
set -euo pipefail
EXE="$(readlink -f "$1")"
OUT="$(mkdir -p "${2:-/tmp/tavolin-snp-import}" && readlink -f "${2:-/tmp/tavolin-snp-import}")"
HERE="$(cd "$(dirname "$0")" && pwd)"
echo "cores: $(nproc)"
printf '%-12s %-14s %-8s %s\n' panel run seconds peakMiB
for size in ${SIZES:-5000x30000 20000x1000 50000x500}; do
  n=${size%x*}; loci=${size#*x}
  p="$OUT/p$size"
  if [ ! -f "$p.vcf.gz" ]; then
    python3 "$HERE/snp_panel.py" --direct "$n" "$loci" --out-prefix "$p"
    bcftools view --threads 4 -Oz -o "$p.vcf.gz" "$p.vcf" && rm "$p.vcf"
  fi
  d="$OUT/run$size"; rm -rf "$d"; mkdir -p "$d"
  echo "import-data $p.vcf.gz --samples $p.samples.csv" > "$d/import.tav"
  { cat "$d/import.tav"; echo "save-data saved.dat"; } > "$d/save.tav"
  { cat "$d/import.tav"; cat <<JOB; } > "$d/job.tav"
check-data
set inference SingleEstimate
set ageDifferenceMin 1
set ageDifferenceMax 5
set maxMiscall 1
set maxDropout 1
set maxCombined 2
set resultTables true
set jobName J
go
JOB
  run() {  # NAME COMMAND...
    local name=$1; shift
    (cd "$d" && /usr/bin/time -f '%e %M' -o "time-$name.txt" "$@" > "out-$name.txt" 2> "err-$name.txt")
    read -r seconds kb < "$d/time-$name.txt"
    printf '%-12s %-14s %-8s %s\n' "$size" "$name" "$seconds" $((kb / 1024))
  }
  run import "$EXE" import.tav
  run import+save "$EXE" save.tav
  run end-to-end "$EXE" job.tav
  run plink1.9 plink1.9 --vcf "$p.vcf.gz" --double-id --make-bed --out "$d/plink"
done
