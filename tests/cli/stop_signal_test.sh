#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program stopped as a service manager or a closed terminal stops it: SIGTERM and SIGHUP in
# the middle of `update`, `update --all` and `station` end every unit "interrupted", record it,
# print the summary and exit 130; a second signal ends the program at once; a reader of the
# output that goes away (`| head`) leaves no trace of an error and the device written whole.
#   stop_signal_test.sh BRELMOX
set -uo pipefail
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# An image that the simulated device takes some seconds to receive.
head -c 300000 /dev/zero >"$dir/payload.bin"
"$tool" pack --model KV874C --version V1 "$dir/payload.bin" "$dir/image.dfu" >/dev/null || exit 1

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
# Waits until `file` shows `text` `count` times; gives up after a bounded number of looks.
wait_for() {
  local file=$1 text=$2 count=${3:-1}
  for _ in $(seq 400); do
    (($(grep -c -F -- "$text" "$file") >= count)) && return 0
    sleep 0.05
  done
  return 1
}

# name, units, then the command's arguments.
check_stop() {
  local signal=$1 name=$2 units=$3
  shift 3
  rm -f "$dir/record.jsonl"
  "$tool" "$@" >"$dir/out" 2>"$dir/err" &
  local pid=$!
  wait_for "$dir/out" "Updating...." "$units" || fail "$name: never began updating"
  kill -"$signal" "$pid"
  wait "$pid"
  local code=$?
  [[ $code == 130 ]] || fail "$name, SIG$signal: exit code $code, not 130"
  grep -q "update stopped; the link" "$dir/err" || fail "$name, SIG$signal: no stop message"
  if ((units > 1)); then
    grep -q "0 of $units devices updated" "$dir/out" || fail "$name, SIG$signal: no summary"
    (($(grep -c "sim://hid/[0-9]  interrupted" "$dir/out") == units)) ||
      fail "$name, SIG$signal: not every unit in the summary is interrupted"
  fi
  if [[ $name == station ]]; then
    (($(grep -c '"outcome":"interrupted"' "$dir/record.jsonl") == units)) ||
      fail "$name, SIG$signal: the record does not hold one interrupted line per unit"
  fi
}
image=$dir/image.dfu
for signal in TERM HUP; do
  check_stop "$signal" update 1 update --yes --simulate "$image"
  check_stop "$signal" "update --all" 2 update --yes --all --simulate=KV874C,KV874C "$image"
  check_stop "$signal" station 2 station --yes --record "$dir/record.jsonl" \
    --simulate=KV874C,KV874C@0.3 "$image"
done

# A second stop signal does not wait for the run to end.
"$tool" update --yes --simulate "$image" >"$dir/out" 2>&1 &
pid=$!
wait_for "$dir/out" "Updating...." || fail "second signal: never began updating"
kill -HUP "$pid"
kill -TERM "$pid"
wait "$pid" 2>/dev/null
code=$?
# Killed by whichever of the two came second: 129 (SIGHUP) or 143 (SIGTERM).
[[ $code == 129 || $code == 143 ]] || fail "a second stop signal: exit code $code"

# The reader goes away after the first line: the update goes on to its end, quietly.
"$tool" update --yes --simulate "$image" 2>"$dir/err" | head -n 1 >/dev/null
codes=("${PIPESTATUS[@]}")
[[ ${codes[0]} == 0 ]] || fail "| head: exit code ${codes[0]}, not 0"
[[ ! -s $dir/err ]] || fail "| head: printed $(cat "$dir/err")"

exit "$failed"
