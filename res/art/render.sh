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
# Each picture also at twice its size (NAME@2x.png), which a screen of more than one device
# pixel per pixel is drawn from, so that it stays sharp there.
for picture in maker_logo flash_unit; do
  for zoom in 1 2; do
    name=$picture
    ((zoom == 1)) || name=$picture@${zoom}x
    rsvg-convert --zoom "$zoom" "$picture.svg" -o "$out/$name.tmp.png"
    convert "$out/$name.tmp.png" -background white -alpha remove -alpha off \
      -define png:color-type=2 -define png:exclude-chunks=date,time "$out/$name.png"
    rm "$out/$name.tmp.png"
  done
done
