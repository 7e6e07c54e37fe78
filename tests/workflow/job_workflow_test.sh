#!/usr/bin/env bash
# One job three ways: a single `go` in one tavolin-batch process, the split
# screen of workflow/Snakefile.job on the local cores, and the same submitted
# with sbatch to a single-node Slurm cluster started for the test, each in 8
# offspring ranges. The result files must be identical, the cluster must have
# run the 8 range jobs and the job, and no daemon of the test may outlive it.
#
#   tests/workflow/job_workflow_test.sh TAVOLIN_BATCH [--no-slurm]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
batch="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
slurm=yes
[ "${2:-}" = "--no-slurm" ] && slurm=no
parts=8
setup="$root/examples/split-job.tav"

report="$PWD/job_workflow_report.txt"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
exec > >(tee "$report")
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$root/tests/workflow/slurm_workflow.sh"
same_results() {  # DIR: its result files are those of the one process
  for f in single/SPLIT_*; do cmp "$f" "$1/$(basename "$f")" || fail "$1: $(basename "$f") differs from one process"; done
}

# 1. One process.
mkdir single
{ printf 'cd "%s"\n' "$root/examples"; cat "$setup"; printf '\ncd "%s"\ngo\n' "$work/single"; } |
  "$batch" - >single.log 2>&1 || { cat single.log >&2; fail "tavolin-batch go"; }
[ "$(ls single/SPLIT_* | wc -l)" -ge 5 ] || fail "the job wrote no result tables"

# 2. The workflow on the local cores; the cost model is printed first.
snakemake -s "$root/workflow/Snakefile.job" --directory "$work" --cores 4 \
  --config tavolin_batch="$batch" setup_script="$setup" parts=$parts out=local >local.log 2>&1 ||
  { tail -n 40 local.log >&2; cat local/logs/*.log >&2 || true; fail "local workflow"; }
grep -q "^  range $parts: offspring .* pair-words, runtime .* min, mem .* MB" local.log || fail "no cost model printed"
same_results local/job
echo "local workflow: $parts ranges, result files identical to one process"

# 3. The workflow on a local Slurm cluster, every range an sbatch job.
if [ "$slurm" = yes ]; then
  cluster="$work/cluster"
  slurm_workflow "$cluster" "$work" slurm.log "$root/workflow/Snakefile.job" \
    --config tavolin_batch="$batch" setup_script="$setup" parts=$parts out=slurm
  same_results slurm/job
  jobs="$(grep -c 'Name=tavolin-lists JobState=COMPLETED' "$cluster/log/jobcomp.log" || true)"
  [ "$jobs" -ge "$parts" ] || fail "Slurm accounted $jobs completed range jobs, expected $parts"
  grep -q 'Name=tavolin-job JobState=COMPLETED' "$cluster/log/jobcomp.log" || fail "the merged job did not run under Slurm"
  echo "Slurm workflow: $jobs range jobs and the job submitted with sbatch and completed; result files identical"
  no_daemon_left "$cluster"
fi
