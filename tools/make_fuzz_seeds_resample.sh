#!/usr/bin/env bash
# Writes seed inputs for the resampling fuzzer into <root>/resample/ (the root is
# the first argument, by default tests/fuzz/corpus, not committed): two bytes
# that pick the target size, then a small BMP made by ImageMagick's convert.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/tests/fuzz/corpus}/resample"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

convert rose: -resize 7x5! -compress none BMP3:"$work/rgb24.bmp"
convert rose: -resize 16x12! -colors 40 -type Palette -compress none BMP3:"$work/pal8.bmp"
convert -size 1x1 xc:red -compress none BMP3:"$work/one.bmp"
seed() {  # seed NAME WIDTH_BYTE HEIGHT_BYTE BMP
  { printf "\\$(printf '%03o' "$2")\\$(printf '%03o' "$3")"; cat "$4"; } >"$out/$1"
}
seed shrink "$((2 - 1))" "$((1 - 1))" "$work/rgb24.bmp"    # 7 x 5 to 4 x 2
seed enlarge 40 30 "$work/rgb24.bmp"                       # to 82 x 62
seed same "$((8 - 1))" "$((6 - 1))" "$work/pal8.bmp"        # 16 x 12 passes through
seed one 127 127 "$work/one.bmp"                           # 1 x 1 to 256 x 256
