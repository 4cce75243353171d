#!/usr/bin/env bash
# Makes the small pictures the demo script draws onto the walls, with
# ImageMagick's convert, into data/pictures (or the directory given as first
# argument). Both fit on a wall (32 lamp rows high):
#   gradient.bmp  80 x 32, BMP3 24-bit: a grey ramp from black to white with a
#                 band of colour bars whose means differ, so it stays a pattern
#                 when the room turns it into grey
#   rose.jpg      ImageMagick's built-in rose photo scaled to 46 x 30, baseline JPEG
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../data/pictures}"
mkdir -p "$out"
cd "$out"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# Rows 0-19: the ramp, black at the left; rows 20-31: eight colour bars of 10
# columns each whose greys (the mean of red, green and blue) rise from 21 to 255.
convert -size 32x80 gradient:black-white -rotate -90 -crop 80x20+0+0 +repage "$tmp/ramp.png"
convert -size 10x12 xc:'#000040' xc:'#800000' xc:'#008040' xc:'#808000' \
  xc:'#ff0080' xc:'#00ffff' xc:'#ffff80' xc:'#ffffff' +append "$tmp/bars.png"
convert "$tmp/ramp.png" "$tmp/bars.png" -append -type TrueColor -compress none BMP3:gradient.bmp

convert rose: -resize 46x30 -strip -quality 90 -sampling-factor 1x1 rose.jpg
