#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The CPU time the dialog uses while it waits: runs the release build under Xvfb for SECONDS
# (default 60) after a few seconds to settle, and reads from /proc its user and system time and
# its wake-ups (the voluntary context switches of all its threads).
#   scripts/idle_cost.sh [SECONDS] [ARGS...]   e.g. scripts/idle_cost.sh 60 --simulate
#   scripts/idle_cost.sh [SECONDS] --floor     an empty Qt dialog with the same three timers
#                                              instead: what the event loop alone costs
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
target=brelmox-updater
program=$PWD/build/release/ui/qt/brelmox-updater
label=${*:+ ($*)}
if [[ ${1:-} == --floor ]]; then
  shift
  target=idle-floor
  program=$PWD/build/release/bench/idle/idle-floor
fi
cmake --preset release >/dev/null
cmake --build --preset release --target "$target" >/dev/null

# Clock ticks of user and system time of a process (fields 14 and 15 of its stat line, counted
# after the command name, which may hold spaces), and the nanoseconds its threads ran (the first
# field of each thread's schedstat), which is finer than a 10 ms tick.
ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
runtime() { cat /proc/"$1"/task/*/schedstat | awk '{ ns += $1 } END { printf "%d", ns }'; }
# The times its threads gave up the CPU of their own accord (to wait for a timer, an event or a
# lock): each is one wake-up afterwards. Summed over the threads alive when read.
switches() { awk '/^voluntary_ctxt_switches/ { n += $2 } END { printf "%d", n }' /proc/"$1"/task/*/status; }

xvfb-run -a "$program" "$@" 2>/dev/null &
runner=$!
pid=""
for _ in $(seq 100); do
  pid=$(pgrep -n -P "$runner" -f "$target" || true)
  [[ -n $pid ]] && break
  sleep 0.1
done
[[ -n $pid ]] || { echo "idle_cost: the dialog did not start" >&2; exit 1; }
sleep 5
before=$(ticks "$pid")
ran_before=$(runtime "$pid")
woke_before=$(switches "$pid")
sleep "$seconds"
after=$(ticks "$pid")
ran_after=$(runtime "$pid")
woke_after=$(switches "$pid")
kill "$pid"
wait "$runner" 2>/dev/null || true
hz=$(getconf CLK_TCK)
used=$((after - before))
awk -v t="$used" -v hz="$hz" -v s="$seconds" -v a="$label" -v ns="$((ran_after - ran_before))" \
  -v w="$((woke_after - woke_before))" \
  'BEGIN { printf "idle cost%s: %d clock ticks in %d s, %.2f%% of a core (threads ran %.1f ms, %.2f%%), %d wake-ups, %.1f a second\n", a, t, s, 100 * t / hz / s, ns / 1e6, ns / 1e7 / s, w, w / s }'
