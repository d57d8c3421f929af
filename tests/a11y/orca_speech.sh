#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs orca_speech.py: the dialog PROGRAM used by keys alone while the Orca screen reader listens,
# on a private X display and a private session bus. Orca speaks through speech-dispatcher and
# espeak-ng into libao's null driver, so no sound card is needed; what it says is read from its
# debug log. Reports SKIPPED (exit 77) when a package it needs is missing; scripts/deps.sh
# installs them.
set -euo pipefail
program=$1
image=$2
here=$(dirname "$0")
source "$here/session.sh"
command -v orca >/dev/null || skip "no orca"
command -v speech-dispatcher >/dev/null || skip "no speech-dispatcher"
[[ -x /usr/lib/speech-dispatcher-modules/sd_espeak-ng ]] ||
  skip "no espeak-ng module for speech-dispatcher (speech-dispatcher-espeak-ng)"
command -v xdotool >/dev/null || skip "no xdotool"
start_display

# A home of its own: Orca's settings, speech-dispatcher's configuration and socket, libao's
# driver choice, none of them the user's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local"
export XDG_RUNTIME_DIR="$work/run" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<'EOF'
AudioOutputMethod "libao"
DefaultModule espeak-ng
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
EOF
echo "default_driver=null" >"$HOME/.libao"
# Orca writes its debug log in blocks; its customisations, loaded once the log is open, make it
# write each line as it comes, so that the test reads what was said when it was said.
mkdir -p "$XDG_DATA_HOME/orca"
cat >"$XDG_DATA_HOME/orca/orca-customizations.py" <<'EOF'
from orca import debug
if debug.debugFile:
    debug.debugFile.reconfigure(line_buffering=True)
EOF

TMPDIR="$work" dbus-run-session -- "$python" "$here/orca_speech.py" "$program" "$image" "$work"
