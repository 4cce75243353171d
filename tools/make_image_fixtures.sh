#!/usr/bin/env bash
# Makes the picture files the image reader tests use, with ImageMagick's convert
# and libjpeg-turbo's cjpeg, into the directory given as first argument
# (default: build/fixtures under the repository).
#
# BMP files (rose: is ImageMagick's built-in 70 x 46 photo; 70 pixels make rows
# that need padding in both depths):
#   rgb24.bmp            BMP3, 24-bit, bottom-up
#   rgb24_topdown.bmp    the same picture stored top-down (see topdown below)
#   pal8.bmp             BMP3, 8-bit palette, bottom-up
#   pal8_topdown.bmp     the same picture stored top-down
#   v4.bmp, v5.bmp       ImageMagick's default output: 108- and 124-byte headers
#   rgba32.bmp           BMP3, 32-bit
#   pal4.bmp             BMP3, 4-bit palette
#   rle8.bmp             BMP3, 8-bit RLE
#   truncated_pixels.bmp rgb24.bmp cut in the middle of the pixel rows
#   truncated_header.bmp rgb24.bmp cut inside the info header
# JPEG files:
#   rgb5x3.jpg           5 x 3, rows pure red, pure green, pure blue (no subsampling)
#   baseline.jpg, progressive.jpg, grey.jpg   rose: through cjpeg
#   cmyk.jpg             rose: written by convert in the CMYK colour space
#   truncated_header.jpg baseline.jpg cut inside its tables
#   truncated_scan.jpg   baseline.jpg cut in the middle of the scan data
# garbage.bin            512 fixed pseudo-random bytes; empty.bin: no bytes
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../build/fixtures}"
mkdir -p "$out"
cd "$out"

# ImageMagick writes bottom-up only. topdown IN OUT rewrites a 40-byte-header BMP
# as top-down: it negates the height field (offset 22) and reverses the order of
# the padded pixel rows behind the pixel data offset (offset 10).
topdown() {
  python3 - "$1" "$2" <<'EOF'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
offset, = struct.unpack_from("<I", data, 10)
width, height = struct.unpack_from("<ii", data, 18)
bits, = struct.unpack_from("<H", data, 28)
row = (width * bits // 8 + 3) // 4 * 4
rows = [data[offset + i * row:offset + (i + 1) * row] for i in range(height)]
struct.pack_into("<i", data, 22, -height)
data[offset:offset + row * height] = b"".join(reversed(rows))
open(sys.argv[2], "wb").write(data)
EOF
}

convert rose: -compress none BMP3:rgb24.bmp
topdown rgb24.bmp rgb24_topdown.bmp
convert rose: -colors 100 -type Palette -compress none BMP3:pal8.bmp
topdown pal8.bmp pal8_topdown.bmp
convert rose: -intent Undefined v4.bmp
convert rose: v5.bmp
convert rose: -alpha set -define bmp3:alpha=true BMP3:rgba32.bmp
convert rose: -colors 8 -type Palette -compress none BMP3:pal4.bmp
convert rose: -colors 100 -type Palette -compress RLE BMP3:rle8.bmp
head -c 5000 rgb24.bmp >truncated_pixels.bmp
head -c 30 rgb24.bmp >truncated_header.bmp

printf 'P6\n5 3\n255\n' >rgb5x3.ppm
for colour in '\377\000\000' '\000\377\000' '\000\000\377'; do
  for _ in 1 2 3 4 5; do printf "$colour"; done
done >>rgb5x3.ppm
cjpeg -quality 100 -sample 1x1 -outfile rgb5x3.jpg rgb5x3.ppm
convert rose: rose.ppm
cjpeg -quality 90 -outfile baseline.jpg rose.ppm
cjpeg -quality 90 -progressive -outfile progressive.jpg rose.ppm
cjpeg -quality 90 -grayscale -outfile grey.jpg rose.ppm
convert rose: -colorspace CMYK cmyk.jpg
head -c 200 baseline.jpg >truncated_header.jpg
head -c "$(($(wc -c <baseline.jpg) / 2))" baseline.jpg >truncated_scan.jpg

python3 -c 'import random, sys; r = random.Random(2323); sys.stdout.buffer.write(bytes(r.randrange(256) for _ in range(512)))' >garbage.bin
: >empty.bin
