#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The CPU time the dialog uses while it waits: runs the release build under Xvfb for SECONDS
# (default 60) after a few seconds to settle, and reads its user and system time from /proc.
#   scripts/idle_cost.sh [SECONDS] [ARGS...]   e.g. scripts/idle_cost.sh 60 --simulate
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
program=$PWD/build/release/ui/qt/brelmox-updater
[[ -x $program ]] || { cmake --preset release >/dev/null && cmake --build --preset release --target brelmox-updater; }

# Clock ticks of user and system time of a process (fields 14 and 15 of its stat line, counted
# after the command name, which may hold spaces).
ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

xvfb-run -a "$program" "$@" 2>/dev/null &
runner=$!
pid=""
for _ in $(seq 100); do
  pid=$(pgrep -n -P "$runner" -f brelmox-updater || true)
  [[ -n $pid ]] && break
  sleep 0.1
done
[[ -n $pid ]] || { echo "idle_cost: the dialog did not start" >&2; exit 1; }
sleep 5
before=$(ticks "$pid")
sleep "$seconds"
after=$(ticks "$pid")
kill "$pid"
wait "$runner" 2>/dev/null || true
hz=$(getconf CLK_TCK)
used=$((after - before))
awk -v t="$used" -v hz="$hz" -v s="$seconds" -v a="$*" \
  'BEGIN { printf "idle cost%s: %d clock ticks in %d s, %.2f%% of a core\n", (a == "" ? "" : " (" a ")"), t, s, 100 * t / hz / s }'
