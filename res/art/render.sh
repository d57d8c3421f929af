#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the SVG sources in this folder to the PNG files the program compiles in (res/*.png),
# to the icons the desktop shows (res/icons/) and to the page's app icons (res/web/).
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
# The page's app icons (res/web/): the icon at the two sizes an installed web app needs, and a
# maskable one, the same drawing inside the middle 60% of a square of colour: the safe zone that
# every mask shape a system cuts keeps whole.
mkdir -p "$out/web"
for size in 192 512; do
  rsvg-convert -w "$size" -h "$size" app_icon.svg -o "$out/web/app_icon-$size.png"
done
{
  echo '<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 32 32">'
  echo '<rect width="32" height="32" fill="#dfe7f0"/><g transform="translate(6.4 6.4) scale(0.6)">'
  sed -e '/<svg/d' -e '/<\/svg>/d' -e '/<!--/d' app_icon.svg
  echo '</g></svg>'
} | rsvg-convert -w 512 -h 512 -o "$out/web/app_icon-maskable-512.png"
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
