#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# build_alone.sh TOOLCHAIN GENERATOR DIR NODE: configures and builds the small project beside
# this script in DIR with the toolchain file and no other setting, NODE_PATH unset as on a fresh
# machine, in the optimised build type whose link runs emscripten's optimiser under Node; then
# runs the program.
set -euo pipefail
toolchain=$1 generator=$2 dir=$3 node=$4
unset NODE_PATH
rm -rf "$dir"
cmake -S "$(dirname "$0")/project" -B "$dir" -G "$generator" --toolchain "$toolchain" \
  -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
cmake --build "$dir"
"$node" --no-experimental-fetch "$dir/toolchain_alone.js"
