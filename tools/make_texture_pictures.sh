#!/usr/bin/env bash
# Makes the textures of the demo script with ImageMagick's convert, into
# data/pictures (or the directory given as first argument):
#   lamp.bmp     64 x 64, BMP3 24-bit: the look of one lamp, a round bulb that
#                is white in the middle and falls off to a dark rim, so that
#                every lamp shows as a separate light of its own grey
#   sky.jpg      512 x 384 baseline JPEG: a dusk gradient with a horizon band,
#                a background picture (scaled to 1024 x 768 when loaded)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../data/pictures}"
mkdir -p "$out"
cd "$out"

# The bulb: a radial fall-off from white to light grey over 58 x 58 texels,
# framed by 3 texels of dark grey (the gap between neighbouring lamps).
convert -size 58x58 radial-gradient:white-'#a0a0a0' -bordercolor '#303030' -border 3 \
  -type TrueColor -compress none BMP3:lamp.bmp

convert -size 512x300 gradient:'#0a1030'-'#c06030' \
  \( -size 512x84 gradient:'#302018'-'#080808' \) -append \
  -strip -quality 90 -sampling-factor 1x1 sky.jpg
