#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds what the test guest boots: an uncompressed kernel taken from the installed Debian
# kernel package, and an initramfs holding busybox, the USB gadget and HID modules, the guest
# scripts and the programs under test with the shared libraries they load.
#
#   make_initramfs.sh <out-dir> <program>...
#
# The result is cached in <out-dir>: nothing is rebuilt while no input is newer than it.
# Exits 77 when the packages the guest needs are not installed.
set -euo pipefail

out=$1
shift
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"

skip() {
  echo "SKIPPED: $*"
  exit 77
}

kpkg=$(dpkg-query -W -f='${Depends}' linux-image-amd64 2>/dev/null | sed -n 's/^\(linux-image-[^ ,]*\).*/\1/p') ||
  true
[[ -n $kpkg ]] || skip "the package linux-image-amd64 is not installed"
kver=${kpkg#linux-image-}
vmlinuz=/boot/vmlinuz-$kver
[[ -r $vmlinuz ]] || skip "$vmlinuz is missing or unreadable"
dpkg-query -W -f='${Status}' busybox-static 2>/dev/null | grep -q 'ok installed' ||
  skip "busybox-static is not installed"
command -v cpio >/dev/null || skip "cpio is not installed"
command -v modprobe >/dev/null || skip "kmod is not installed"
command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86 is not installed"

exec 9>"$out/.lock"
flock 9

# The compressed kernel starts at the first compression magic inside the bzImage; microvm boots
# the uncompressed ELF directly, which saves the guest its own decompression under emulation.
vmlinux=$out/vmlinux
if [[ ! -s $vmlinux || $vmlinuz -nt $vmlinux ]]; then
  extracted=""
  for fmt in 'xz:\xfd\x37\x7a\x58\x5a\x00:xz -dc' 'zstd:\x28\xb5\x2f\xfd:zstd -dc' \
    'gzip:\x1f\x8b\x08:gzip -dc'; do
    IFS=: read -r _ magic tool <<<"$fmt"
    for off in $(LC_ALL=C grep -obUaP "$magic" "$vmlinuz" | cut -d: -f1); do
      # The payload is followed by more of the bzImage, which the decompressor complains about.
      tail -c +$((off + 1)) "$vmlinuz" | $tool >"$vmlinux.tmp" 2>/dev/null || true
      if [[ $(head -c 4 "$vmlinux.tmp" | od -An -tx1 | tr -d ' ') == 7f454c46 ]]; then
        extracted=yes
        break 2
      fi
    done
  done
  [[ -n $extracted ]] || { echo "no ELF kernel found inside $vmlinuz" >&2; exit 1; }
  mv "$vmlinux.tmp" "$vmlinux"
fi

initramfs=$out/initramfs.gz
inputs=("$here/guest" "$0" "$vmlinuz" "$@")
if [[ -s $initramfs ]] && [[ -z $(find "${inputs[@]}" -newer "$initramfs" -print -quit) ]]; then
  exit 0
fi

root=$out/root
rm -rf "$root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,etc,lib/modules}

cp /bin/busybox "$root/bin/busybox"
cp -r "$here/guest/." "$root/etc/brelmox/"
mv "$root/etc/brelmox/init" "$root/init"
# A throwaway key pair, made anew with each initramfs, with which the update case signs its list
# of firmware (no key is kept in the tree; the guest has no openssl).
openssl ecparam -name prime256v1 -genkey -noout -out "$root/etc/brelmox/catalog-key.pem"
openssl ec -in "$root/etc/brelmox/catalog-key.pem" -pubout -out "$root/etc/brelmox/catalog-key.pub.pem" 2>/dev/null
chmod +x "$root/init" "$root"/etc/brelmox/*.sh "$root"/etc/brelmox/cases/*.sh

# Modules in load order, each after what it depends on: <list> holds their file names.
pack_modules() {
  local list=$1
  shift
  : >"$list"
  for m in "$@"; do
    modprobe -S "$kver" --show-depends "$m" | awk '$1 == "insmod" { print $2 }'
  done | awk '!seen[$0]++' | while read -r ko; do
    name=$(basename "$ko")
    case $name in
    *.xz) xz -dc "$ko" >"$root/lib/modules/${name%.xz}" && name=${name%.xz} ;;
    *.zst) zstd -qdc "$ko" >"$root/lib/modules/${name%.zst}" && name=${name%.zst} ;;
    *) cp "$ko" "$root/lib/modules/$name" ;;
    esac
    echo "$name" >>"$list"
  done
}
pack_modules "$root/lib/modules/order" dummy_hcd usb_f_hid usbhid hid-generic
# Loaded only by a guest that boots with the host's root (see guest/init).
pack_modules "$root/lib/modules/order.hostroot" virtio_mmio 9pnet_virtio 9p overlay

# The programs under test and every shared library they load, at the same paths.
for prog in "$@"; do
  [[ -x $prog ]] || { echo "missing program: $prog" >&2; exit 1; }
  cp "$prog" "$root/bin/"
  ldd "$prog" | grep -o '/[^ ]*' | while read -r lib; do
    mkdir -p "$root$(dirname "$lib")"
    cp -L "$lib" "$root$lib"
  done
done

(cd "$root" && find . | LC_ALL=C sort | cpio -o -H newc --quiet) | gzip -1 >"$initramfs.tmp"
mv "$initramfs.tmp" "$initramfs"
