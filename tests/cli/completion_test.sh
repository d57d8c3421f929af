#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion as a user meets it: what Tab offers after `brelmox`, after an option, for
# --simulate= and for --device, with the tool itself answering over two simulated devices.
#   completion_test.sh BRELMOX COMPLETION_FILE
set -uo pipefail
tool=$1 completion=$2
helpers=/usr/share/bash-completion/bash_completion
if [[ ! -r $helpers ]]; then
  echo "SKIPPED: the bash-completion package is not installed (scripts/deps.sh installs it)"
  exit 77
fi
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
# The tool as the completion calls it, on a simulated bus with two flash units.
printf '#!/bin/sh\nexec "%s" "$@" --simulate=KV874C,KV874C\n' "$tool" >"$bin/brelmox"
chmod +x "$bin/brelmox"
PATH=$bin:$PATH
# shellcheck disable=SC1090
source "$helpers"
# shellcheck disable=SC1090
source "$completion"

failed=0
# Completes the words (the last one is the word under the cursor) and checks what is offered.
expect() {
  local want=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _brelmox
  local got="${COMPREPLY[*]}"
  if [[ " $got " != *" $want "* ]]; then
    echo "FAILED: [$*] offers [$got], not [$want]"
    failed=1
  fi
}
expect update brelmox up
expect --all brelmox update --a
expect station brelmox st
expect catalog brelmox cat
expect --trust-key brelmox catalog --tr
expect --latest brelmox update --la
expect "" brelmox station --latest ""
expect make brelmox catalog ma
expect --record brelmox station --rec
expect --count brelmox station --co
expect --places brelmox station --pl
expect --scan brelmox station --sc
expect record brelmox rec
expect --csv brelmox record --c
expect --simulate=KV874C brelmox station --simulate=KV8
expect sim://hid/1 brelmox update --device ""
expect 1-1.2 brelmox update --device 1-1
expect --simulate=trigger brelmox list --simulate=tr
expect --simulate=KV874C brelmox list --simulate=KV8
expect wide brelmox pack --format w
((failed == 0)) && echo "completion: every case offered what it should"
exit "$failed"
