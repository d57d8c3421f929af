#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the pictures of the Windows dialogs for the README under Wine on a virtual display:
# builds win32_screenshots in the windows preset, runs it, and turns its BMP files into
# docs/win32-*.png. Needs the Windows build's packages, xvfb-run and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset windows >/dev/null
cmake --build --preset windows --target win32_screenshots
build=$PWD/build/windows
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
# With no window manager on the virtual display, Wine draws the windows' frames itself.
cmake/wine-run.sh "$build/wine-prefix" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
  >/dev/null
xvfb-run -a -s "-screen 0 1280x1024x24" \
  cmake/wine-run.sh "$build/wine-prefix" "$build/tests/win32_gui/win32_screenshots.exe" \
  "Z:${shots//\//\\}"
for bmp in "$shots"/*.bmp; do
  convert "$bmp" "docs/$(basename "${bmp%.bmp}").png"
  echo "docs/$(basename "${bmp%.bmp}").png"
done
