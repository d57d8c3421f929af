#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package and checks it as a distribution would: lintian finds no error and no
# warning, the AppStream metadata and the desktop entry validate and name the image type the
# package registers, the changelog, the package and the metadata name the same version, and the
# package installs into a clean minimal Debian root, works there and leaves none of its files
# behind when purged. That last check is skipped, with a line that says so, where the root
# cannot be built (no network, no mmdebstrap).
set -euo pipefail
cd "$(dirname "$0")/.."

# A fresh package each time: the build tree is reused, the packages are not.
rm -f build/package/*.deb build/package/*.ddeb
CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) cmake --workflow --preset package
deb=$(echo build/package/brelmox-updater_*.deb)
ddeb=$(echo build/package/brelmox-updater-dbgsym_*.ddeb)
sample=build/package/res/sample-kv874c.dfu

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

as_root=()
[[ $(id -u) -eq 0 ]] && as_root=(--allow-root)
lintian "${as_root[@]}" --fail-on error,warning --display-info "$deb" "$ddeb"
echo "lintian: no error, no warning"

dpkg-deb -x "$deb" "$scratch/tree"
appstreamcli validate --no-net --strict "$scratch"/tree/usr/share/metainfo/*.metainfo.xml
appstreamcli validate-tree --no-net --strict "$scratch/tree"
desktop-file-validate "$scratch"/tree/usr/share/applications/*.desktop
echo "desktop-file-validate: valid"

# The image type the package registers in the shared MIME database is the one its desktop entry
# opens and its AppStream metadata provides, so a software centre offers it for such files.
registered=$(grep -ho '<mime-type type="[^"]*"' "$scratch"/tree/usr/share/mime/packages/*.xml |
  cut -d'"' -f2 | sort)
opened=$(sed -n 's/^MimeType=//p' "$scratch"/tree/usr/share/applications/*.desktop |
  tr ';' '\n' | sed '/^$/d' | sort)
provided=$(grep -ho '<mediatype>[^<]*' "$scratch"/tree/usr/share/metainfo/*.metainfo.xml |
  cut -d'>' -f2 | sort)
if [[ -z $registered || $opened != "$registered" || $provided != "$registered" ]]; then
  echo "FAILED: the MIME types registered ($registered), opened by the desktop entry ($opened)" \
    "and provided in the AppStream metadata ($provided) differ" >&2
  exit 1
fi
echo "MIME type: $registered registered, opened and provided"

version=$(dpkg-deb -f "$deb" Version)
changelog_version=$(dpkg-parsechangelog -l cmake/debian/changelog -S Version)
release_version=$(grep -m1 -o '<release version="[^"]*"' res/brelmox-updater.metainfo.xml.in |
  cut -d'"' -f2)
if [[ $changelog_version != "$version" || $release_version != "$version" ]]; then
  echo "FAILED: the package is $version, the changelog's newest entry $changelog_version and" \
    "the AppStream metadata's newest release $release_version: give the new version an entry" \
    "in cmake/debian/changelog and a <release> in res/brelmox-updater.metainfo.xml.in" >&2
  exit 1
fi

# The clean system: a minimal root of this machine's Debian release from the sources its apt
# uses, thrown away at the end (/dev/null as the target).
if ! command -v mmdebstrap >/dev/null; then
  echo "SKIPPED: clean-system install test: mmdebstrap is not installed"
  exit 0
fi
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [[ -f $file ]] && grep -qE '^[^#]*/debian' "$file" && sources+=("$file")
done
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
built="$scratch/root-built"
if mmdebstrap --variant=apt --quiet --customize-hook="touch '$built'" \
  --customize-hook="bash scripts/package-install-check.sh \"\$1\" '$deb' '$sample'" \
  "$suite" /dev/null "${sources[@]}"; then
  echo "clean-system install: installed, ran, purged without a trace"
elif [[ -e $built ]]; then
  echo "FAILED: clean-system install test (see above)" >&2
  exit 1
else
  echo "SKIPPED: clean-system install test: no minimal $suite root could be built (see above)"
fi
