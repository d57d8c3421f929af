#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs every test, in ten sections: windows (the cross build, its tests under Wine,
# the optimised programs and the installer), wasm (the core under Node, the page in headless
# Chromium), debug (every test with the soak's short form, the layering check and the
# real-kernel tests), asan (ASan+UBSan), tsan, threadsafety (the lock rules checked by clang),
# plain release (no preset, warnings as errors), package (the Debian package's checks), release
# (the release's cheap checks) and fuzz (every target briefly).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=$(nproc)

# The Windows build, every portable test and the Windows layer's own run under Wine, then the
# installer from the optimised build. It comes first: the debug build's real-kernel tests run
# its brelmox.exe under Wine in the guest.
echo "=== windows ==="
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
  started=$SECONDS
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "$jobs"
  # A Wine process now and then fails to start on a busy machine before the test's own code
  # runs; such a test is run again, at most twice. A test that fails in its own code fails
  # every time, so it still fails the run.
  ctest --preset windows -j "$jobs" --repeat until-pass:3
  # The installer and the zip are made from the optimised programs, the only two built there.
  cmake --preset windows-release >/dev/null
  cmake --build --preset windows-release -j "$jobs"
  ctest --preset windows-release --repeat until-pass:3
  echo "windows: $((SECONDS - started)) s"
else
  echo "SKIPPED: the Windows build and its tests (the MinGW-w64 cross compiler or Wine is missing; scripts/deps.sh installs them)"
fi

# The core in WebAssembly: the portable tests under Node (those that need threads are listed as
# disabled), and the page in headless Chromium (SKIPPED without Chromium or puppeteer-core).
echo "=== wasm ==="
if command -v emcc >/dev/null && command -v node >/dev/null; then
  started=$SECONDS
  cmake --preset wasm >/dev/null
  cmake --build --preset wasm -j "$jobs" --target protocol_tests image_tests transfer_tests \
    web_core_tests brelmox_core brelmox_core_test_key
  if command -v npm >/dev/null; then
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
  fi
  ctest --preset wasm -j "$jobs"
  echo "wasm: $((SECONDS - started)) s"
else
  echo "SKIPPED: the WebAssembly build and its tests (emcc or node is missing; scripts/deps.sh installs them)"
fi

for preset in debug asan tsan; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# The lock rules, checked by clang's thread-safety analysis: building the libraries that hold
# the annotated mutexes is the check.
echo "=== threadsafety ==="
cmake --preset threadsafety >/dev/null
cmake --build --preset threadsafety -j "$jobs" --target brelmox_hid brelmox_hid_system \
  brelmox_sim_device brelmox_session brelmox_ui_logic

# The release built the plain way, as a distribution or a newcomer builds it (no preset: CMake's
# defaults but for the build type), with warnings as errors for this check: GCC warns of some
# things at -O3 only. Everything a plain Release build builds is built: the programs, the
# libraries, the tests and the benchmarks.
echo "=== plain release ==="
started=$SECONDS
cmake -S . -B build/plain-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELMOX_WERROR=ON >/dev/null
cmake --build build/plain-release -j "$jobs"
echo "plain release: $((SECONDS - started)) s"

# The Debian package: lintian, AppStream, the desktop entry, an install into a clean root.
echo "=== package ==="
bash scripts/test-package.sh

# The release's cheap checks: the SPDX checker, the bill of materials of the package just built,
# and Authenticode signing of the Windows build's program with a throwaway certificate. The
# two-clone reproducibility check is scripts/release-check.sh, run on its own.
echo "=== release ==="
bash tests/release/release_test.sh

# A short fuzzing run of every target from its seed corpus (clang, ASan+UBSan); new inputs go to
# build/fuzz-found/, so the corpus in the tree stays as it is.
echo "=== fuzz ==="
bash scripts/fuzz.sh 8
