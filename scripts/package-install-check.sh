#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Usage: package-install-check.sh ROOT DEB SAMPLE
# Run by test-package.sh on a fresh minimal Debian root: installs the package DEB there with
# apt-get, which brings its dependencies; runs the tool on the SAMPLE image and a simulated
# update; checks that the desktop knows the image files' type, by name and by content, and
# offers the dialog for it; checks that the maintainer scripts say nothing where no udev daemon
# runs; purges the package and checks that none of its files is left and the type is gone.
set -euo pipefail
root=$1 deb=$2 sample=$3
in_root() { chroot "$root" "$@"; }

cp "$deb" "$sample" "$root/tmp/"
deb_name=$(basename "$deb")
sample_name=$(basename "$sample")
# udev (only recommended) is asked for by name: its udevadm without a running daemon is the
# case the maintainer scripts must stay quiet in. The desktop's MIME and application databases
# (rebuilt by their packages' triggers when a package adds to them) and xdg-mime with the
# lookup it uses outside a desktop session come along for the file type checks.
in_root env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "/tmp/$deb_name" udev shared-mime-info \
  desktop-file-utils xdg-utils libfile-mimeinfo-perl >"$root/tmp/install.log" ||
  { cat "$root/tmp/install.log"; exit 1; }

in_root brelmox --version
in_root brelmox-updater --version
in_root brelmox info "/tmp/$sample_name"
in_root brelmox update --simulate --yes "/tmp/$sample_name"

# The image files' type, by the name's extension and by content under a name without one, and
# the dialog as its handler.
mime_type=application/x-brelmox-firmware
cp "$sample" "$root/tmp/firmware-image"
for file in "/tmp/$sample_name" /tmp/firmware-image; do
  said=$(in_root xdg-mime query filetype "$file")
  if [[ $said != "$mime_type" ]]; then
    echo "FAILED: xdg-mime query filetype $file says \"$said\", not $mime_type" >&2
    exit 1
  fi
done
handler=$(in_root xdg-mime query default "$mime_type")
if [[ $handler != brelmox-updater.desktop ]] &&
  ! grep -qx "$mime_type=.*brelmox-updater.desktop;.*" "$root/usr/share/applications/mimeinfo.cache"; then
  echo "FAILED: the desktop offers no brelmox-updater.desktop for $mime_type" >&2
  exit 1
fi

for script in postinst:configure postrm:remove; do
  said=$(in_root "/var/lib/dpkg/info/brelmox-updater.${script%:*}" "${script#*:}" 2>&1)
  if [[ -n $said ]]; then
    echo "FAILED: the ${script%:*} said something where no udev daemon runs: $said" >&2
    exit 1
  fi
done

dpkg-deb -c "$deb" | awk '{ print substr($1, 1, 1), $6 }' | sed 's| \./| /|' >"$root/tmp/contents"
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q brelmox-updater >/dev/null
left=0
while read -r kind path; do
  [[ $path == / || ! -e $root$path && ! -L $root$path ]] && continue
  # A folder may stay when it holds other packages' files or another package owns it too.
  if [[ $kind == d ]]; then
    [[ -n $(ls -A "$root$path") ]] && continue
    in_root dpkg-query -S "${path%/}" >/dev/null 2>&1 && continue
  fi
  echo "left behind after purge: $path" >&2
  left=1
done <"$root/tmp/contents"
said=$(in_root xdg-mime query filetype "/tmp/$sample_name")
if [[ $said == "$mime_type" ]]; then
  echo "left behind after purge: the type $mime_type in the MIME database" >&2
  left=1
fi
((left == 0))
