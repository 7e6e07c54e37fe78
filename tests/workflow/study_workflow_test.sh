#!/usr/bin/env bash
# One small study three ways: in one tavolin-batch process, through the
# Snakemake workflow on the local cores, and through the workflow submitted with
# sbatch to a single-node Slurm cluster started for the test. The three merged
# study folders must be identical, the cluster must have run at least four jobs,
# and no daemon of the test may outlive it.
#
#   tests/workflow/study_workflow_test.sh TAVOLIN_BATCH [--no-slurm]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
batch="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
slurm=yes
[ "${2:-}" = "--no-slurm" ] && slurm=no
replicates=8
parts=4

report="$PWD/study_workflow_report.txt"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
exec > >(tee "$report")
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$root/tests/workflow/slurm_workflow.sh"

run_workflow() {  # OUT, then extra snakemake options
  local out="$1"
  shift
  snakemake -s "$root/workflow/Snakefile" --directory "$work" --quiet \
    --config tavolin_batch="$batch" setup_script="$root/examples/study.tav" \
    replicates=$replicates parts=$parts out="$out" "$@" >"$out.log" 2>&1 ||
    { tail -n 40 "$out.log" >&2; for f in "$out"/logs/*.log slurm-*.out; do [ -f "$f" ] && { echo "== $f" >&2; tail -n 20 "$f" >&2; }; done; fail "workflow $out"; }
}

# 0. Planning: a missing set-up script is refused before any job; the default
# one is found beside the workflow's folder as the package installs it
# (doc/workflow beside doc/examples), from any folder.
mkdir -p plan/doc
cp -r "$root/workflow" "$root/examples" plan/doc/
if snakemake -s plan/doc/workflow/Snakefile --directory plan -n --config setup_script=no-such.tav >plan.log 2>&1; then
  fail "a missing set-up script was not refused when the workflow was planned"
fi
grep -q "config 'setup_script': no file 'no-such.tav'" plan.log || { cat plan.log >&2; fail "no message naming the missing set-up script"; }
snakemake -s plan/doc/workflow/Snakefile --directory plan -n --config tavolin_batch="$batch" >plan.log 2>&1 ||
  { cat plan.log >&2; fail "the installed workflow did not find its examples"; }
echo "planning: a missing set-up script refused; the installed workflow finds its examples"

# 1. One process.
{ printf 'cd "%s"\n' "$root/examples"; cat "$root/examples/study.tav"; printf 'study %d "%s"\n' $replicates "$work/single"; } |
  "$batch" - >single.log 2>&1 || { cat single.log >&2; fail "tavolin-batch study"; }
[ -s single/summary.csv ] || fail "the study wrote no summary.csv"

# 2. The workflow on the local cores.
run_workflow local --cores 4
diff -r single local/merged || fail "local workflow differs from the one-process study"
echo "local workflow: identical to the one-process study ($parts ranges)"

# 3. The workflow on a local Slurm cluster, every range an sbatch job.
if [ "$slurm" = yes ]; then
  cluster="$work/cluster"
  slurm_workflow "$cluster" "$work" slurm.log "$root/workflow/Snakefile" \
    --config tavolin_batch="$batch" setup_script="$root/examples/study.tav" \
    replicates=$replicates parts=$parts out=slurm partition=local
  diff -r single slurm/merged || fail "Slurm workflow differs from the one-process study"
  jobs="$(grep -c 'Name=tavolin-part JobState=COMPLETED' "$cluster/log/jobcomp.log" || true)"
  [ "$jobs" -ge "$parts" ] || fail "Slurm accounted $jobs completed range jobs, expected $parts"
  echo "Slurm workflow: $jobs range jobs submitted with sbatch and completed; merged study identical"
  grep 'Name=tavolin-part' "$cluster/log/jobcomp.log" | cut -d' ' -f1-5
  no_daemon_left "$cluster"
fi
