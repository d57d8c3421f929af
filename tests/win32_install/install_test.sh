#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows installer with CPack, installs it silently under Wine, finds both
# programs, the uninstaller and the Start-menu entry, runs the installed brelmox.exe --version,
# uninstalls silently and finds everything gone; then packs the zip and finds the two programs
# in it.
#   install_test.sh BUILD_DIR WINE_RUN PREFIX VERSION
set -euo pipefail
build=$1 wine_run=$2 prefix=$3 version=$4
if ! command -v makensis >/dev/null; then
  echo "SKIPPED: makensis is not installed (scripts/deps.sh installs nsis)" >&2
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G NSIS -B "$work" >"$work/cpack.log" ||
  { cat "$work/cpack.log"; exit 1; }
installer=$work/brelmox-updater-$version-win64.exe
[[ -f $installer ]] || { echo "no installer $installer"; ls "$work"; exit 1; }

# A folder of its own in the build's Wine prefix, so that programs of other tests stay apart.
folder=brelmox-install-test-$$
target=$prefix/drive_c/$folder
"$wine_run" "$prefix" "$installer" /S "/D=C:\\$folder"
for file in bin/brelmox.exe bin/brelmox-updater.exe Uninstall.exe; do
  [[ -f $target/$file ]] || { echo "not installed: $file"; exit 1; }
done
# The programs alone: nothing a Windows user cannot use (manual pages, bash completion).
files=$(cd "$target" && find . -type f | sort | tr '\n' ' ')
[[ $files == "./Uninstall.exe ./bin/brelmox-updater.exe ./bin/brelmox.exe " ]] ||
  { echo "installed files: $files"; exit 1; }
shortcut=$(find "$prefix/drive_c" -path '*Start Menu/Programs/Brelmox Updater/Brelmox Updater.lnk')
[[ -n $shortcut ]] || { echo "no Start-menu entry"; exit 1; }
echo "installed; Start-menu entry ${shortcut#"$prefix/"}"

reported=$("$wine_run" "$prefix" "$target/bin/brelmox.exe" --version | tr -d '\r')
echo "brelmox.exe --version: $reported"
[[ $reported == *"$version"* ]] || { echo "expected version $version"; exit 1; }

# The uninstaller copies itself away and runs from there; its end is seen by what it removes.
"$wine_run" "$prefix" "$target/Uninstall.exe" /S
while [[ -e $target/bin || -e $shortcut ]]; do sleep 0.2; done
echo "uninstalled"
rmdir "$target" 2>/dev/null || true

# The zip holds the two static programs and nothing else.
cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$work" >"$work/cpack-zip.log" ||
  { cat "$work/cpack-zip.log"; exit 1; }
zipped=$(python3 -c 'import sys, zipfile; print(" ".join(sorted(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/"))))' \
  "$work/brelmox-updater-$version-win64.zip")
echo "zip: $zipped"
[[ $zipped == "bin/brelmox-updater.exe bin/brelmox.exe" ]] || { echo "expected the two programs in the zip"; exit 1; }
