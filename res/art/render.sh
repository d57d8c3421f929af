#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the SVG sources in this folder to the PNG files the program compiles in (res/*.png)
# and to the icons the desktop shows (res/icons/).
# The icon and the cursor keep their alpha; the two pictures are flattened onto white with no
# alpha, because the About box treats pure white as transparent. Needs rsvg-convert
# (librsvg2-bin) and ImageMagick. The rendered files are committed, so a build never runs this.
set -euo pipefail
cd "$(dirname "$0")"
out=..
rsvg-convert -w 32 -h 32 app_icon.svg -o "$out/app_icon.png"
# The desktop icon theme's other sizes (app_icon.png serves as the 32-pixel one).
mkdir -p "$out/icons"
for size in 16 24 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" app_icon.svg -o "$out/icons/brelmox-updater-$size.png"
done
rsvg-convert -w 32 -h 32 hand_cursor.svg -o "$out/hand_cursor.png"
for picture in maker_logo flash_unit; do
  rsvg-convert "$picture.svg" -o "$out/$picture.tmp.png"
  convert "$out/$picture.tmp.png" -background white -alpha remove -alpha off \
    -define png:color-type=2 "$out/$picture.png"
  rm "$out/$picture.tmp.png"
done
