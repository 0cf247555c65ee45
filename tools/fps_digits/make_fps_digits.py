#!/usr/bin/env python3
"""Writes the statistics digit image as a C++ source: a 256 x 32 RGBA PNG whose cells of 12 x 32
pixels hold, from the left edge, the glyphs '.', '/' and '0' to '9', drawn as white seven-segment
figures with a dark outline so they read on any background.
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "detail"))
import command_line  # noqa: E402

W, H, CELL = 256, 32, 12
# Segments: a top, b upper right, c lower right, d bottom, e lower left, f upper left, g middle.
DIGITS = {
    "0": "abcdef", "1": "bc", "2": "abged", "3": "abgcd", "4": "fgbc",
    "5": "afgcd", "6": "afgedc", "7": "abc", "8": "abcdefg", "9": "abcdfg",
}
# Glyph box inside a cell: x 2..9, y 6..25 (y downwards), strokes 2 pixels thick.
X0, X1, Y0, YM, Y1, T = 2, 9, 6, 15, 25, 2


def segment_rects(seg):
    return {
        "a": (X0, Y0, X1, Y0 + T - 1), "d": (X0, Y1 - T + 1, X1, Y1), "g": (X0, YM, X1, YM + T - 1),
        "f": (X0, Y0, X0 + T - 1, YM + 1), "b": (X1 - T + 1, Y0, X1, YM + 1),
        "e": (X0, YM, X0 + T - 1, Y1), "c": (X1 - T + 1, YM, X1, Y1),
    }[seg]


def glyph_rects(ch):
    if ch == ".":
        return [(5, Y1 - 2, 7, Y1)]
    if ch == "/":
        return [(X0 + (Y1 - y) * (X1 - X0) // (Y1 - Y0), y, X0 + (Y1 - y) * (X1 - X0) // (Y1 - Y0) + 1, y)
                for y in range(Y0, Y1 + 1)]
    return [segment_rects(s) for s in DIGITS[ch]]


def main():
    parser = command_line.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("output", metavar="OUTPUT.cpp", help="the C++ source to write (engine/core/ccFPSImages.cpp)")
    args = parser.parse_args()

    ink = [[False] * W for _ in range(H)]
    for i, ch in enumerate("./0123456789"):
        for (x0, y0, x1, y1) in glyph_rects(ch):
            for y in range(y0, y1 + 1):
                for x in range(x0, x1 + 1):
                    ink[y][i * CELL + x] = True
    rows = []
    for y in range(H):
        row = bytearray([0])
        for x in range(W):
            if ink[y][x]:
                row += bytes([255, 255, 255, 255])
            elif any(0 <= y + dy < H and 0 <= x + dx < W and ink[y + dy][x + dx]
                     for dy in (-1, 0, 1) for dx in (-1, 0, 1)):
                row += bytes([0, 0, 0, 160])
            else:
                row += bytes([0, 0, 0, 0])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")

    lines = []
    for i in range(0, len(png), 16):
        lines.append("    " + ", ".join("0x%02x" % b for b in png[i:i + 16]) + ",")
    with open(args.output, "w") as out:
        out.write("// The statistics digit image: a 256 x 32 RGBA PNG with the glyphs '.', '/' and '0' to '9' in\n"
                  "// cells of 12 x 32 pixels from the left edge. Written by tools/fps_digits/make_fps_digits.py.\n"
                  "#include \"detail/ccFPSImages.h\"\n\nnamespace engine::detail {\n\n"
                  "const unsigned char kFPSImagesPNG[] = {\n" + "\n".join(lines) + "\n};\n\n"
                  "const unsigned int kFPSImagesPNGLength = sizeof(kFPSImagesPNG);\n\n}  // namespace engine::detail\n")


if __name__ == "__main__":
    main()
