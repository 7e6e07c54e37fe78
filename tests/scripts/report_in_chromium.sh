#!/usr/bin/env bash
# The job report opens in headless Chromium: a job on the bundled example, then
# save-report, then Chromium's DOM of the file must hold the pedigree table and
# the inline plots. Skipped (77) where Chromium is not installed.
#   report_in_chromium.sh TAVOLIN_BATCH SOURCE_DIR WORK_DIR
set -euo pipefail
batch=$1 source=$2 work=$3
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "chromium is not installed"; exit 77; }
rm -rf "$work" && mkdir -p "$work/profile" && cd "$work"
"$batch" - >/dev/null 2>stderr.txt <<SCRIPT
open-data $source/examples/population.dat
set useId true
set idColumn 1
set usePedigree true
set pedigreeColumn 2
set useAge true
set ageColumn 4
set useSex true
set sexColumn 5
open-frequencies $source/examples/frequencies.txt
set frequencyFormat LabelsBelow
simulate
set inference SingleEstimate
go
save-report
SCRIPT
[ -s JOBNAME_report.html ] || { cat stderr.txt; echo "no report written"; exit 1; }
sandbox=()
[ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)
timeout 60 "$browser" --headless "${sandbox[@]}" --disable-gpu --disable-background-networking \
  --disable-component-update --disable-sync --no-first-run --user-data-dir="$work/profile" \
  --dump-dom "file://$work/JOBNAME_report.html" >dom.html 2>chromium.txt || { cat chromium.txt; exit 1; }
for expected in '<h2>Pedigree table</h2>' '<th>individual</th>' '<svg' '<polyline' 'Chain diagnostics'; do
  grep -qF "$expected" dom.html || { echo "the rendered report lacks $expected"; exit 1; }
done
echo "report rendered"
