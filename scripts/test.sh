#!/usr/bin/env bash
# Builds and runs every test: the debug build, the ASan+UBSan build and the TSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=$(nproc)
for preset in debug asan tsan; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# A short fuzzing run of each parser from its seed corpus (clang, ASan+UBSan). New inputs go to a
# scratch folder, so the corpus in the tree stays as it is.
echo "=== fuzz ==="
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target fuzz_image fuzz_reply
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in image reply; do
  mkdir -p "$scratch/$target"
  seeds=()
  [[ -d "fuzz/$target/corpus" ]] && seeds=("fuzz/$target/corpus")
  "build/fuzz/fuzz/$target/fuzz_$target" -max_total_time=30 -print_final_stats=1 \
    "$scratch/$target" "${seeds[@]}" 2>&1 | tail -n 3
done
echo "fuzz: no crash"
