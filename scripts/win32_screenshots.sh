#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the pictures of the Windows dialogs for the README under Wine on a virtual display:
# builds win32_screenshots in the windows preset, runs it at 96 DPI and again at 144 DPI (in
# the Wine prefix the high-DPI test keeps for itself, as the DPI is the prefix's setting), and
# turns its BMP files into docs/win32-*.png (the 144-DPI ones end in -144dpi). Needs the
# Windows build's packages, xvfb-run and ImageMagick; optipng makes the files smaller.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset windows >/dev/null
cmake --build --preset windows --target win32_screenshots
build=$PWD/build/windows
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
# take PREFIX DPI SUFFIX
take() {
  local prefix=$1 dpi=$2 suffix=$3
  # With no window manager on the virtual display, Wine draws the windows' frames itself.
  cmake/wine-run.sh "$prefix" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
    >/dev/null
  cmake/wine-run.sh "$prefix" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
    /d "$dpi" /f >/dev/null
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    cmake/wine-run.sh "$prefix" "$build/tests/win32_gui/win32_screenshots.exe" \
    "Z:${shots//\//\\}" "$suffix"
}
take "$build/wine-prefix" 96 ""
take "$build/wine-prefix-dpi" 144 -144dpi
for bmp in "$shots"/*.bmp; do
  png="docs/$(basename "${bmp%.bmp}").png"
  convert "$bmp" "$png"
  if command -v optipng >/dev/null; then optipng -quiet -o2 "$png"; fi
  echo "$png"
done
