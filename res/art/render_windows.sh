#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Turns the rendered pictures (res/*.png, made by render.sh) into the files the Windows
# resource script compiles in (res/win/): the icon, the hand cursor and the two bitmaps of the
# About box. Needs icoutils and ImageMagick. The results are committed, so a build never runs
# this.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p win
# One 32 x 32 image with 32-bit colour and alpha.
icotool -c --icon -b 32 -o win/app_icon.ico app_icon.png
# One 32 x 32 colour cursor with 24-bit colour; its shape comes from the alpha channel as the
# cursor's mask. The hot spot is the tip of the index finger.
icotool -c --cursor -b 24 -X 10 -Y 1 -o win/hand_cursor.cur hand_cursor.png
# Uncompressed 24-bit bitmaps on white, which the About box draws with white as transparent.
for picture in maker_logo flash_unit; do
  convert "$picture.png" -alpha off -type TrueColor "BMP3:win/$picture.bmp"
done
