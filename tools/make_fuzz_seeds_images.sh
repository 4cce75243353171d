#!/usr/bin/env bash
# Writes a few tiny BMP and JPEG files as seed inputs for the picture reader
# fuzzers into <root>/bmp/ and <root>/jpeg/; the root is the first argument, by
# default tests/fuzz/corpus (not committed).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
corpus="${1:-$root/tests/fuzz/corpus}"
bmp="$corpus/bmp"
jpeg="$corpus/jpeg"
mkdir -p "$bmp" "$jpeg"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

convert rose: -resize 7x5! "$work/small.ppm"
convert "$work/small.ppm" -compress none BMP3:"$bmp/rgb24.bmp"
convert rose: -resize 16x12! -colors 40 -type Palette -compress none BMP3:"$bmp/pal8.bmp"
convert -size 3x2 xc:red -compress none BMP3:"$bmp/red3x2.bmp"
# Top-down: height field negated, the two rows of 12 bytes swapped.
python3 - "$bmp/red3x2.bmp" "$bmp/topdown3x2.bmp" <<'PY'
import struct, sys
d = bytearray(open(sys.argv[1], "rb").read())
struct.pack_into("<i", d, 22, -2)
d[54:78] = d[66:78] + d[54:66]
open(sys.argv[2], "wb").write(d)
PY
convert "$work/small.ppm" -intent Undefined "$bmp/v4.bmp"

cjpeg -quality 75 -outfile "$jpeg/baseline.jpg" "$work/small.ppm"
cjpeg -quality 75 -progressive -outfile "$jpeg/progressive.jpg" "$work/small.ppm"
cjpeg -quality 75 -grayscale -outfile "$jpeg/grey.jpg" "$work/small.ppm"
cjpeg -quality 75 -sample 1x1 -restart 1 -outfile "$jpeg/restart.jpg" "$work/small.ppm"
cjpeg -quality 75 -arithmetic -outfile "$jpeg/arithmetic.jpg" "$work/small.ppm"
convert "$work/small.ppm" -colorspace CMYK "$jpeg/cmyk.jpg"
