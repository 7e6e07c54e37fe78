#!/usr/bin/env bash
# split_screen.sh AFTER [BEFORE] [OUTDIR]: a simulated herd on a SNP chip
# (bench/herd_panel.cpp: N individuals x LOCI SNPs, PLINK .bed and a sample
# sheet), the single estimate with result tables timed in one process on every
# CPU, then the same job with its screen split into K offspring ranges run side
# by side on this node (build-lists, each range ALL/K threads), merged and run
# (merge-lists, go --lists); the files of both must be identical. Also: the
# import alone, the screen of one process (build-lists 1..N minus the import)
# as pair-words per second, and the BEFORE build on the same job where it can
# read the data. Sizes: N [50000], LOCI [2000], K [8].
set -euo pipefail
AFTER="$(readlink -f "$1")"
BEFORE="${2:+$(readlink -f "$2")}"
OUT="$(mkdir -p "${3:-/tmp/tavolin-split}" && readlink -f "${3:-/tmp/tavolin-split}")"
N=${N:-50000}; LOCI=${LOCI:-2000}; K=${K:-8}
ALL=$(nproc)
PER=$(( (ALL + K - 1) / K ))
here="$(cd "$(dirname "$0")" && pwd)"
gen="$OUT/herd_panel"
[ -x "$gen" ] || c++ -O2 -std=c++20 -o "$gen" "$here/herd_panel.cpp"
data="$OUT/h${N}x$LOCI"
[ -f "$data.bed" ] || "$gen" "$N" "$LOCI" "$data" 1
setup() {
  cat <<JOB
import-data $data.bed --samples $data.samples.csv
set ageDifferenceMin 1
set ageDifferenceMax 3
set useSexData true
set dropoutRate 0.005
set miscallRate 0.005
suggest-tolerance
set inference SingleEstimate
set resultTables true
set jobName H
JOB
}
timed() {  # DIR EXE THREADS SCRIPT-LINES...: runs setup + lines in DIR; prints "seconds peakMiB"
  local dir="$1" exe="$2" threads="$3"; shift 3
  mkdir -p "$dir"
  { setup; printf '%s\n' "$@"; } > "$dir/job.tav"
  (cd "$dir" && /usr/bin/time -f '%e %M' -o time.txt "$exe" --threads "$threads" job.tav > out.txt 2> err.txt) ||
    { tail -3 "$dir/err.txt" >&2; echo "failed"; return 0; }
  read -r s kb < "$dir/time.txt"
  echo "$s $((kb / 1024))"
}
now() { date +%s.%N; }
rm -rf "$OUT/run"; mkdir -p "$OUT/run"
echo "herd of $N x $LOCI SNPs, $ALL CPUs, split into $K ranges of $PER threads each"
read -r t_import m_import < <(timed "$OUT/run/import" "$AFTER" "$ALL" "show recordCount")
echo "import alone:            $t_import s, peak $m_import MiB"
read -r t_one m_one < <(timed "$OUT/run/one" "$AFTER" "$ALL" go)
echo "one process (go):        $t_one s, peak $m_one MiB"
read -r t_lists m_lists < <(timed "$OUT/run/lists" "$AFTER" "$ALL" "build-lists all.lst")
echo "build-lists 1..N:        $t_lists s, peak $m_lists MiB"
# The ranges side by side, then the merge and the job on the merged lists.
start=$(now)
pids=()
for p in $(seq 1 "$K"); do
  first=$(( (p - 1) * N / K + 1 )); last=$(( p * N / K ))
  timed "$OUT/run/part$p" "$AFTER" "$PER" "build-lists ../p$p.lst --offspring $first..$last" > "$OUT/run/part$p.t" &
  pids+=($!)
done
wait "${pids[@]}"
t_ranges=$(echo "$(now) - $start" | bc)
m_range=$(cat "$OUT"/run/part*.t | awk '$2 > m { m = $2 } END { print m }')
parts=$(for p in $(seq 1 "$K"); do printf '../p%d.lst ' "$p"; done)
read -r t_merge m_merge < <(timed "$OUT/run/merge" "$AFTER" "$ALL" "merge-lists ../merged.lst $parts")
read -r t_job m_job < <(timed "$OUT/run/split" "$AFTER" "$ALL" "merge-lists ../merged2.lst $parts" "go --lists ../merged2.lst")
t_split=$(echo "$t_ranges + $t_job" | bc)
echo "ranges side by side:     $t_ranges s (peak per range $m_range MiB)"
echo "merge-lists (+import):   $t_merge s; merge + go --lists: $t_job s, peak $m_job MiB"
echo "split total:             $t_split s = $(echo "scale=2; $t_split / $t_one" | bc) x one process;" \
     "merge share $(echo "scale=3; ($t_merge - $t_import) / $t_split" | bc) (merge-lists minus the import)"
same=yes
for f in "$OUT"/run/one/H_*; do cmp -s "$f" "$OUT/run/split/$(basename "$f")" || same=no; done
echo "result files identical to one process: $same"
# Pairs inside the window (1..3 years older) times 64-SNP words, over the screen's time.
pairs=$(awk -F, 'NR > 1 { y[$3]++ } END { for (a in y) for (d = 1; d <= 3; d++) p += y[a] * y[a - d]; printf "%.0f", p }' "$data.samples.csv")
words=$(( (LOCI + 63) / 64 ))
echo "screen: $pairs pairs x $words words in $(echo "$t_lists - $t_import" | bc) s:" \
     "$(echo "$pairs * $words / ($t_lists - $t_import)" | bc) pair-words/s on $ALL CPUs"
lst=$(stat -c %s "$OUT/run/lists/all.lst")
echo "list file of all offspring: $lst bytes ($(echo "scale=1; $lst / $N" | bc) bytes an offspring)"
if [ -n "$BEFORE" ]; then
  read -r t_before m_before < <(timed "$OUT/run/before" "$BEFORE" "$ALL" go)
  echo "BEFORE build (go):       $t_before s, peak $m_before MiB $( [ "$t_before" = failed ] && tail -1 "$OUT/run/before/err.txt")"
fi
