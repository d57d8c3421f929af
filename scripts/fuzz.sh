#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every libFuzzer target from its seed corpus, one after another, and prints its figures.
#   [FUZZ_TARGETS="a b"] scripts/fuzz.sh [SECONDS [RUNS]]   each target (default: all) for at most SECONDS (default 10) and RUNS
#                                      executions (default no limit)
# New inputs go to build/fuzz-found/<target> (kept between runs), so the corpus in the tree stays
# as it is; `-merge=1 fuzz/<target>/corpus build/fuzz-found/<target>` adds what they cover.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
runs=${2:--1}
targets=(${FUZZ_TARGETS:-image reply model device udev cli})

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"
# Absolute paths: a target may change its working folder while it runs, and a crash is written
# from inside the run.
for target in "${targets[@]}"; do
  found="$PWD/build/fuzz-found/$target"
  mkdir -p "$found"
  echo "--- fuzz_$target"
  log="$found.log"
  if ! "build/fuzz/fuzz/$target/fuzz_$target" -max_total_time="$seconds" -runs="$runs" \
    -print_final_stats=1 -artifact_prefix="$found-" "$found" \
    "$PWD/fuzz/$target/corpus" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz_$target failed; the input is build/fuzz-found/$target-crash-* (or -timeout-, -oom-)"
    exit 1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::number_of_executed_units' "$log"
done
echo "fuzz: no crash"
