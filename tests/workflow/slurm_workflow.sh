# Sourced by the workflow tests (they define root and fail): a Snakemake
# workflow run with sbatch on a single-node Slurm cluster started for the
# test, and the check that no daemon of that cluster outlives it.

# slurm_workflow CLUSTER WORK LOG SNAKEFILE [SNAKEMAKE ARGS...]
slurm_workflow() {
  local cluster=$1 work=$2 log=$3 snakefile=$4
  shift 4
  "$root/scripts/slurm-local" run "$cluster" -- bash -c '
    set -e
    cd "$1"
    shift
    "$@"' _ "$work" snakemake -s "$snakefile" --directory "$work" --quiet \
    --profile "$root/workflow/profiles/slurm" --latency-wait 10 "$@" >"$log" 2>&1 ||
    { tail -n 40 "$log" >&2; tail -n 20 "$cluster"/log/*.log >&2 || true; fail "slurm workflow"; }
}

# no_daemon_left CLUSTER
no_daemon_left() {
  local name pid
  for name in slurmctld slurmd munged; do
    for pid in $(pgrep -x "$name" || true); do
      grep -q "$1" "/proc/$pid/cmdline" 2>/dev/null && fail "$name ($pid) still runs after the test"
    done
  done
  echo "no daemon of the test left running"
}
