#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program on terminals 80, 60 and 40 columns wide, as tmux shows them: while `update`,
# `update --all` and `station` redraw their lines no line wraps and no stale progress line
# stays behind, also across a resize; after Ctrl-C the stop question stays on the screen until
# it is answered.
#   terminal_test.sh BRELMOX
set -uo pipefail
tool=$1
if ! command -v tmux >/dev/null; then
  echo "SKIPPED: tmux is not installed (scripts/deps.sh installs it)"
  exit 77
fi
dir=$(mktemp -d)
server=brelmox-terminal-test-$$
trap 'tmux -L "$server" kill-server 2>/dev/null; rm -rf "$dir"' EXIT
head -c 200000 /dev/zero >"$dir/payload.bin"
"$tool" pack --model KV874C --version V1 "$dir/payload.bin" "$dir/image.dfu" >/dev/null || exit 1
image=$dir/image.dfu

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
session=0
width=80
screen() { tmux -L "$server" capture-pane -p -t "run$session"; }
# The screen with wrapped rows joined back into their lines, without the terminal's own echo of
# Ctrl-C.
lines() { tmux -L "$server" capture-pane -p -J -t "run$session" | sed -e 's/\^C//' -e 's/ *$//'; }
# Starts the command in a terminal `width` columns wide; "END <code>" shows once it has ended.
start() {
  width=$1
  shift
  tmux -L "$server" kill-session -t "run$session" 2>/dev/null
  session=$((session + 1))
  tmux -L "$server" new-session -d -s "run$session" -x "$width" -y 40 \
    "$* ; echo END \$?; sleep 600"
}
# Looks at the screen until `text` shows, checking on every look that no redrawn line (a
# progress bar, a device's line, the station's tally) wrapped and that at most `bars` progress
# bars are drawn. Gives up after a bounded number of looks.
watch_until() {
  local text=$1 bars=$2 what=$3
  for _ in $(seq 400); do
    local long drawn
    long=$(lines | grep -E '\[[#-]+\]|^[0-9]-[0-9.]+  |^Updated [0-9]+, failed' |
      sed 's/\xe2\x80\xa6/./g' | awk -v width="$width" 'length($0) >= width')
    [[ -z $long ]] || {
      fail "$what: a line wider than $width columns: $long"
      return 1
    }
    drawn=$(screen | grep -c -E '\[[#-]+\]')
    ((drawn <= bars)) || {
      fail "$what: $drawn progress bars on the screen, not at most $bars"
      screen
      return 1
    }
    screen | grep -q -F -- "$text" && return 0
    sleep 0.05
  done
  fail "$what: \"$text\" never showed"
  screen
  return 1
}

for width in 80 60 40; do
  start "$width" "$tool" update --yes --simulate "$image"
  watch_until "END 0" 1 "update at $width columns"
  start "$width" "$tool" update --yes --all --simulate=KV874C,KV874C:stall,KV874C "$image"
  watch_until "END 5" 3 "update --all at $width columns"
  start "$width" "$tool" station --yes --count 3 --simulate=KV874C,KV874C@0.4,KV874C@0.8 "$image"
  watch_until "END 0" 3 "station at $width columns"
done

# Narrowed in the middle of the update: the lines drawn after it fit. (tmux folds the line drawn
# before it onto two rows, which stay.)
start 80 "$tool" update --yes --simulate "$image"
watch_until "%" 1 "update before the resize"
tmux -L "$server" resize-window -t "run$session" -x 40
width=999
watch_until "END 0" 2 "update after the resize to 40 columns"
last=$(screen | grep -F "100.0%" | tail -n 1)
[[ $last == "[#"*"left" ]] || fail "update after the resize to 40 columns: [$last]"

# The stop question stays while the update redraws, and a no lets the update go on.
question="Stop the update? [y/N]"
# The lines drawn before the question stay above it; after the answer they are drawn afresh
# under it.
for units in 1 2; do
  run="update --yes --all --simulate=KV874C,KV874C"
  ((units == 1)) && run="update --yes --simulate"
  start 60 "$tool" $run "$image"
  watch_until "%" "$units" "$run before Ctrl-C"
  tmux -L "$server" send-keys -t "run$session" C-c
  watch_until "$question" "$units" "$run: the question"
  # A few redraws later it is still the last line on the screen.
  for _ in $(seq 10); do
    sleep 0.05
    last=$(screen | grep -v '^$' | tail -n 1)
    [[ $last == *"$question"* ]] || {
      fail "$run: the question was drawn over: [$last]"
      break
    }
  done
  tmux -L "$server" send-keys -t "run$session" n Enter
  watch_until "Going on with the update." $((2 * units)) "$run: the answer"
  watch_until "END 0" $((2 * units)) "$run after the answer"
done

exit "$failed"
