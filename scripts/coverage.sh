#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the tests with clang's source-based coverage, runs them, and prints the line and branch
# coverage of each library of the core. The full report per file:
#   llvm-cov report -instr-profile build/coverage/merged.profdata $(cat build/coverage/objects)
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset coverage >/dev/null
cmake --build --preset coverage -j "$(nproc)"
rm -rf build/coverage/profiles
ctest --preset coverage -j "$(nproc)" -LE vm >/dev/null || {
  echo "coverage: some tests failed; run ctest --preset coverage to see which" >&2
  exit 1
}
llvm-profdata merge -sparse build/coverage/profiles/*.profraw -o build/coverage/merged.profdata

# Every test program, each given as an object to llvm-cov.
find build/coverage/tests -type f -executable -name '*_tests' -printf '-object\n%p\n' \
  >build/coverage/objects
mapfile -t objects <build/coverage/objects
llvm-cov export -summary-only -instr-profile build/coverage/merged.profdata "${objects[@]}" |
  python3 -c '
import json, os, sys
root = os.getcwd() + "/"
# The core, library by library (the system layers and the simulator are shown apart).
groups = ["protocol/", "image/", "hid/platform/sim/", "hid/platform/linux/", "hid/", "ui/"]
sums = {g: [0, 0, 0, 0] for g in groups}
for f in json.load(sys.stdin)["data"][0]["files"]:
    name = os.path.normpath(f["filename"]).removeprefix(root)
    group = next((g for g in groups if name.startswith(g)), None)
    if group is None:
        continue
    s = f["summary"]
    for i, key in enumerate([("lines", "covered"), ("lines", "count"),
                             ("branches", "covered"), ("branches", "count")]):
        sums[group][i] += s[key[0]][key[1]]
print("%-22s %15s %7s %15s %7s" % ("library", "lines", "", "branches", ""))
for g, (lc, ln, bc, bn) in sums.items():
    pct = lambda c, n: f"{100 * c / n:6.1f}%" if n else "      -"
    print(f"{g:22} {lc:>7}/{ln:<7} {pct(lc, ln)} {bc:>7}/{bn:<7} {pct(bc, bn)}")
'
