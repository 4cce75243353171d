#!/usr/bin/env python3
"""Generate room/font.cpp, the built-in 8 x 15 font, from an X11 bitmap font.

The glyphs come from the public-domain misc-fixed 8x13 font of the Debian
package xfonts-base (PCF files, gzip-compressed). Each 8 x 13 character cell
is placed in the 8 x 15 cell with its baseline on row 11, so capitals stand in
rows 3 to 11, descenders reach below row 11 and accents on capitals start in
row 2. The single quotation marks of Windows-1252 (codes 145 and 146) are
taken from the ISO 10646 variant of the same font (U+2018, U+2019).

Usage: python3 tools/make_font.py [--fonts DIR] [OUTPUT]
OUTPUT defaults to room/font.cpp beside this script's folder. Only the Python
standard library is used; the output depends on nothing but the font files.
"""

import argparse
import gzip
import os
import struct
import sys

CELL_WIDTH = 8
CELL_HEIGHT = 15
BASELINE_ROW = 11  # the lowest row of a capital letter

DEFAULT_FONT_DIR = "/usr/share/fonts/X11/misc"
LATIN1_FONT = "8x13-ISO8859-1.pcf.gz"
UNICODE_FONT = "8x13.pcf.gz"
LICENCE = "public domain (\"Public domain font.  Share and enjoy.\")"

# Windows-1252 codes outside Latin-1 that the font covers, with their code points.
EXTRA_CODES = {145: 0x2018, 146: 0x2019}
BLANK_CODES = (0, 9, 10, 13, 32, 160)
PLACEHOLDER = [0x7E if 3 <= r <= 11 else 0 for r in range(CELL_HEIGHT)]

# PCF table types and format bits.
PCF_PROPERTIES = 1 << 0
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BYTE_MSB = 1 << 2
PCF_BIT_MSB = 1 << 3
PCF_COMPRESSED_METRICS = 0x100


class FontError(Exception):
    pass


def covered_codes():
    """Byte values that show a character of the font (not blank, not placeholder)."""
    return list(range(33, 127)) + sorted(EXTRA_CODES) + list(range(161, 256))


class Reader:
    """Reads the values of one PCF table in the byte order its format names."""

    def __init__(self, data, offset, size):
        # The size of the last table may be rounded up past the end of the file.
        if offset < 0 or size < 4 or offset + 4 > len(data):
            raise FontError("table outside the file")
        self.data = data
        self.start = offset
        self.end = min(offset + size, len(data))
        (self.format,) = struct.unpack_from("<i", data, offset)
        self.order = ">" if self.format & PCF_BYTE_MSB else "<"

    def unpack(self, pos, fmt):
        fmt = self.order + fmt
        at = self.start + pos
        if at + struct.calcsize(fmt) > self.end:
            raise FontError("table is truncated")
        return struct.unpack_from(fmt, self.data, at)


def read_tables(path):
    with gzip.open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x01fcp":
        raise FontError("%s is not a PCF font" % path)
    (count,) = struct.unpack_from("<i", data, 4)
    tables = {}
    for i in range(count):
        kind, _fmt, size, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
        tables[kind] = Reader(data, offset, size)
    for kind in (PCF_METRICS, PCF_BITMAPS, PCF_BDF_ENCODINGS):
        if kind not in tables:
            raise FontError("%s lacks table %d" % (path, kind))
    return tables


def read_properties(table):
    if table is None:
        return {}
    (count,) = table.unpack(4, "i")
    entries = [table.unpack(8 + 9 * i, "ibi") for i in range(count)]
    pos = 8 + 9 * count
    if count & 3:
        pos += 4 - (count & 3)
    (string_size,) = table.unpack(pos, "i")
    strings = table.data[table.start + pos + 4:table.start + pos + 4 + string_size]

    def text(off):
        end = strings.find(b"\0", off)
        return strings[off:end if end >= 0 else len(strings)].decode("latin-1")

    return {text(name): (text(value) if is_string else value) for name, is_string, value in entries}


def read_metrics(table):
    """(left bearing, right bearing, width, ascent, descent) per glyph."""
    metrics = []
    if table.format & PCF_COMPRESSED_METRICS:
        (count,) = table.unpack(4, "h")
        for i in range(count):
            raw = table.unpack(6 + 5 * i, "5B")
            metrics.append(tuple(v - 0x80 for v in raw))
    else:
        (count,) = table.unpack(4, "i")
        for i in range(count):
            metrics.append(table.unpack(8 + 12 * i, "5h"))
    return metrics


def read_bitmaps(table, metrics):
    """Each glyph as a list of rows, each row a list of 0/1 dots, left to right."""
    fmt = table.format
    pad = 1 << (fmt & 3)
    unit = 1 << ((fmt >> 4) & 3)
    (count,) = table.unpack(4, "i")
    if count != len(metrics):
        raise FontError("bitmap and metrics counts differ")
    offsets = table.unpack(8, "%di" % count)
    base = 8 + 4 * count + 16
    glyphs = []
    for index, (lsb, rsb, _width, ascent, descent) in enumerate(metrics):
        width = rsb - lsb
        height = ascent + descent
        stride = ((width + 7) // 8 + pad - 1) // pad * pad
        rows = []
        for r in range(height):
            at = table.start + base + offsets[index] + r * stride
            if at + stride > table.end:
                raise FontError("glyph %d outside the bitmap table" % index)
            row = bytearray(table.data[at:at + stride])
            if not fmt & PCF_BYTE_MSB and unit > 1:
                for u in range(0, stride, unit):
                    row[u:u + unit] = row[u:u + unit][::-1]
            if not fmt & PCF_BIT_MSB:
                row = bytearray(int("{:08b}".format(b)[::-1], 2) for b in row)
            rows.append([(row[x >> 3] >> (7 - (x & 7))) & 1 for x in range(width)])
        glyphs.append(rows)
    return glyphs


def read_encoding(table):
    """Map from character code to glyph index."""
    min2, max2, min1, max1, _default = table.unpack(4, "5h")
    per_row = max2 - min2 + 1
    count = per_row * (max1 - min1 + 1)
    indices = table.unpack(14, "%dH" % count)
    codes = {}
    for b1 in range(min1, max1 + 1):
        for b2 in range(min2, max2 + 1):
            glyph = indices[(b1 - min1) * per_row + (b2 - min2)]
            if glyph != 0xFFFF:
                codes[(b1 << 8) | b2] = glyph
    return codes


class PcfFont:
    def __init__(self, path):
        tables = read_tables(path)
        self.path = path
        self.properties = read_properties(tables.get(PCF_PROPERTIES))
        self.metrics = read_metrics(tables[PCF_METRICS])
        self.bitmaps = read_bitmaps(tables[PCF_BITMAPS], self.metrics)
        self.codes = read_encoding(tables[PCF_BDF_ENCODINGS])

    def cell(self, code):
        """The glyph of a character code as 15 row bytes of the 8 x 15 cell."""
        if code not in self.codes:
            raise FontError("%s has no glyph for U+%04X" % (os.path.basename(self.path), code))
        index = self.codes[code]
        lsb, _rsb, _width, ascent, _descent = self.metrics[index]
        rows = [0] * CELL_HEIGHT
        for j, dots in enumerate(self.bitmaps[index]):
            cell_row = BASELINE_ROW + 1 - ascent + j
            for i, dot in enumerate(dots):
                if not dot:
                    continue
                cell_col = lsb + i
                if not (0 <= cell_row < CELL_HEIGHT and 0 <= cell_col < CELL_WIDTH):
                    raise FontError("U+%04X does not fit the 8 x 15 cell" % code)
                rows[cell_row] |= 0x80 >> cell_col
        return rows


def build_table(latin1, unicode_font):
    glyphs = [list(PLACEHOLDER) for _ in range(256)]
    for code in BLANK_CODES:
        glyphs[code] = [0] * CELL_HEIGHT
    for code in covered_codes():
        if code in EXTRA_CODES:
            glyphs[code] = unicode_font.cell(EXTRA_CODES[code])
        else:
            glyphs[code] = latin1.cell(code)
        if not any(glyphs[code]):
            raise FontError("code %d has an empty glyph" % code)
    return glyphs


def describe(code):
    if code in BLANK_CODES:
        return "blank"
    if code not in covered_codes():
        return "placeholder"
    if code < 127:
        return "'%s'" % chr(code)
    return "U+%04X" % EXTRA_CODES.get(code, code)


def render(glyphs, latin1, unicode_font):
    def name(font):
        return "%s, %s" % (os.path.basename(font.path), font.properties.get("FONT", "?"))

    out = []
    out.append("// The built-in 8 x 15 font, 256 glyphs in Windows-1252 order.")
    out.append("// Generated by tools/make_font.py; do not edit, run the tool again instead.")
    out.append("// Source: the misc-fixed font of the Debian package xfonts-base,")
    out.append("//   codes 33-126 and 161-255: %s" % name(latin1))
    out.append("//   codes 145 and 146 (U+2018, U+2019): %s" % name(unicode_font))
    out.append("// Licence of the source font: %s." % LICENCE)
    out.append("// Glyphs sit with their baseline on row 11; codes 0, 9, 10, 13, 32 and 160")
    out.append("// are blank, the other control codes show a solid placeholder block.")
    out.append('#include "room/font.h"')
    out.append("")
    out.append("const unsigned char FONT_GLYPHS[256][15] = {")
    for code, rows in enumerate(glyphs):
        body = ", ".join("0x%02x" % b for b in rows)
        out.append("    {%s},  // %d %s" % (body, code, describe(code)))
    out.append("};")
    return "\n".join(out) + "\n"


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Generate the built-in 8 x 15 font table.")
    parser.add_argument("--fonts", default=DEFAULT_FONT_DIR, help="folder of the PCF fonts")
    parser.add_argument("output", nargs="?", default=os.path.join(here, "..", "room", "font.cpp"))
    args = parser.parse_args(argv)
    try:
        latin1 = PcfFont(os.path.join(args.fonts, LATIN1_FONT))
        unicode_font = PcfFont(os.path.join(args.fonts, UNICODE_FONT))
        text = render(build_table(latin1, unicode_font), latin1, unicode_font)
    except (OSError, FontError, struct.error) as e:
        print("make_font: %s" % e, file=sys.stderr)
        return 1
    with open(args.output, "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
