#!/bin/sh
# SPDX-License-Identifier: MIT
# The package's postinst and postrm: once the udev rule has been installed or removed, the
# running udev daemon reads its rules again and applies them to the devices already plugged in
# (which gives or takes away the user's access). Where no udev daemon runs (a container, a
# chroot, an image being built) there is nothing to reload, and nothing is said.
set -e
case "$1" in
  configure | remove | abort-install | abort-upgrade | abort-remove | abort-deconfigure)
    if [ -S /run/udev/control ] && command -v udevadm >/dev/null 2>&1 &&
      udevadm control --ping --timeout=5 >/dev/null 2>&1; then
      udevadm control --reload || true
      udevadm trigger --subsystem-match=hidraw --action=change || true
    fi
    ;;
esac
exit 0
