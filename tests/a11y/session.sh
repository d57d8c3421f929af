# SPDX-License-Identifier: MIT
# Sourced by the accessibility tests' runners: the packages every one needs, checked (SKIPPED,
# exit 77, when one is missing; scripts/deps.sh installs them), and start_display, which starts
# a private X display and sets DISPLAY and `work`, a folder that goes when the runner ends.

python=/usr/bin/python3 # the system's Python, which has the distribution's bindings

skip() {
  echo "SKIPPED: $* (scripts/deps.sh installs it)" >&2
  exit 77
}
command -v dbus-run-session >/dev/null || skip "no dbus-run-session"
command -v Xvfb >/dev/null || skip "no Xvfb"
[[ -x /usr/libexec/at-spi-bus-launcher && -x /usr/libexec/at-spi2-registryd ]] ||
  skip "no AT-SPI bus launcher or registry (at-spi2-core)"
"$python" -c 'import pyatspi' 2>/dev/null || skip "no pyatspi (python3-pyatspi)"

# The server picks a free display itself and names it once it is ready, so tests that start
# side by side never race for one.
start_display() {
  work=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
  until [[ -s "$work/display" ]]; do
    if ! kill -0 "$xvfb" 2>/dev/null; then
      cat "$work/xvfb.log" >&2
      echo "Xvfb did not start" >&2
      exit 1
    fi
    sleep 0.1
  done
  export DISPLAY=":$(head -n1 "$work/display")"
}
