# Starts Wine in a guest that runs chrooted into the host's root (brelmox.hostroot). Sourced by
# the Windows cases.

# wine_start <prefix>: overlays the prefix prepared on the host with a scratch layer in /tmp,
# starts a udev daemon (without one Wine never learns that a device went or came back) and one
# wineserver for the whole case, so that each Windows program starts in about two seconds rather
# than twenty.
wine_start() {
  mkdir -p /tmp/wine/upper /tmp/wine/work /tmp/wine/prefix
  mount -t overlay overlay -o "lowerdir=$1,upperdir=/tmp/wine/upper,workdir=/tmp/wine/work" \
    /tmp/wine/prefix || return 1
  export WINEPREFIX=/tmp/wine/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  /lib/systemd/systemd-udevd --daemon || return 1
  udevadm trigger --action=add
  udevadm settle --timeout=30
  wineserver -p
}

