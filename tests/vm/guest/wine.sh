# SPDX-License-Identifier: MIT
# Starts Wine in a guest that runs chrooted into the host's root (brelmox.hostroot). Sourced by
# the Windows cases.
#
# The guest's clock jumps to its next timer whenever the guest waits for the host, as it does
# for every read over 9p. In the middle of an update such a read would look like seconds of
# silence to the updater's watchdog, so everything an update needs is read into the guest's
# memory before the update starts.

# wine_start <prefix>: overlays the prefix prepared on the host with a scratch layer in /tmp,
# starts a udev daemon (without one Wine never learns that a device went or came back) and one
# wineserver for the whole case, so that each Windows program starts in seconds rather than in
# a minute.
wine_start() {
  # Wine's own services give up on each other after 30 s of the guest's time, which reads over
  # 9p could use up: what a start of Wine loads is read before.
  wine_warm "$1/.startup.log" /usr/bin/wineserver /usr/lib/wine/* \
    /usr/lib/x86_64-linux-gnu/wine/x86_64-unix/*.so
  mkdir -p /tmp/wine/upper /tmp/wine/work /tmp/wine/prefix
  # The registry files are written while Wine runs: copied up here, not later over 9p.
  cp "$1"/*.reg /tmp/wine/upper/ || return 1
  mount -t overlay overlay -o "lowerdir=$1,upperdir=/tmp/wine/upper,workdir=/tmp/wine/work" \
    /tmp/wine/prefix || return 1
  export WINEPREFIX=/tmp/wine/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  /lib/systemd/systemd-udevd --daemon || return 1
  udevadm trigger --action=add
  udevadm settle --timeout=30
  wineserver -p
}

# step <text>: marks where the case is, with the guest's clock, in the guest's console.
step() { echo "BRELMOX-VM-STEP: $* (guest time $(cut -d' ' -f1 /proc/uptime) s)"; }

# wine_first_run <log> <output> <program> <argument>...: the case's first Windows program, run
# as wine_census runs it with its output in <output>; returns its exit code.
# Wine's service manager gives each service 30 s of the guest's clock, which races ahead while
# the guest reads over 9p: a first start can run out of it (error 1053) and leave Wine's HID bus
# unstarted. A first start can also find the fixed address of Wine's shared page taken
# ("failed to map the shared user data"), before any Windows program runs. Either way Wine
# then starts once more, now mostly from memory.
wine_first_run() {
  first_log=$1
  first_out=$2
  shift 2
  wine_census "$first_log" "$@" >"$first_out"
  first_rc=$?
  if [ "$first_rc" != 0 ] &&
    grep -qE 'failed to start: 1053|failed to map the shared user data' "$first_log"; then
    grep -v ':trace:loaddll:' "$first_log"
    echo "Wine did not start; starting it once more"
    wineserver -k
    wineserver -w
    wineserver -p
    wine_census "$first_log" "$@" >"$first_out"
    first_rc=$?
  fi
  return "$first_rc"
}

# wine_census <log> <program> <argument>...: runs a Windows program once with Wine's log of the
# libraries it loads in <log>; its output goes to stdout.
wine_census() {
  log=$1
  shift
  WINEDEBUG=+loaddll timeout 600 wine "$@" 2>"$log"
}

# wine_warm <census log> <Linux program>...: reads into memory every file that a running
# process maps, the Windows libraries of the census and the shared libraries of the given
# programs.
wine_warm() {
  census=$1
  shift
  dlls=$(sed -n 's/.*system32\\\\\([^"]*\)".*builtin.*/\1/p' "$census" | sed 's|\\\\|/|g' | sort -u)
  dir=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
  {
    cat /proc/[0-9]*/maps 2>/dev/null | awk '$6 ~ /^\// { print $6 }'
    for dll in $dlls; do echo "$dir/$dll"; done
    echo "$@" | tr ' ' '\n'
    ldd "$@" 2>/dev/null | grep -o '/[^ ]*'
  } | sort -u | while read -r file; do
    [ -f "$file" ] && cat "$file" >/dev/null
  done
  echo "warmed: $(echo "$dlls" | wc -w) Windows libraries"
}
