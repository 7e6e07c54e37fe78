#!/usr/bin/env bash
# Runs check-layers on small trees: each case plants one include and states
# whether the check must pass. Usage: check_layers_test.sh CHECKER
set -euo pipefail
checker="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# file | include line | expected (pass/fail)
cases=(
  'data/a.cpp|#include "core/text.h"|pass'
  'state/a.cpp|#include "job/job.h"|pass'
  'batch/a.cpp|#include "state/state.h"|pass'
  'inputs/a.h|#include "local.h"|pass'
  'inputs/a.h|#include <vector>|pass'
  'core/a.h|#include "data/data.h"|fail'
  'data/a.cpp|#include "inputs/inputs.h"|fail'
  'sampling/a.cpp|#include "candidates/candidates.h"|fail'
  'candidates/a.h|  #  include "job/job_settings.h"|fail'
  'job/a.cpp|#include "state/state.h"|fail'
  'app/a.cpp|#include "batch/batch.h"|fail'
  'state/a.cpp|#include "tests/helper.h"|fail'
  'extra/a.cpp|#include "core/text.h"|fail'
  'job/a.cpp|#include "sampling/mcmc.h"|pass'
  'state/a.cpp|#include "data/frequencies.h"|pass'
  'job/a.cpp|#include "sampling/code_lengths.h"|fail'
  'state/a.h|#include "siblings/round_plan.h"|fail'
  'siblings/a.cpp|#include "siblings/round_plan.h"|pass'
)
failures=0
for c in "${cases[@]}"; do
  IFS='|' read -r file include expected <<<"$c"
  rm -rf "$tmp/src"
  mkdir -p "$tmp/src/core" "$tmp/src/$(dirname "$file")"
  printf '%s\n' "$include" >"$tmp/src/$file"
  if "$checker" "$tmp/src" 2>"$tmp/err"; then got=pass; else got=fail; fi
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $file with '$include': expected $expected, got $got" >&2
    cat "$tmp/err" >&2
    failures=$((failures + 1))
  elif [ "$got" = fail ] && ! grep -q "src/$(dirname "$file")" "$tmp/err"; then
    echo "FAIL: $file with '$include': the message does not name the file" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
