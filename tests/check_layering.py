#!/usr/bin/env python3
"""Fails when a source file includes a header its folder may not use.

GL and EGL headers belong to the GL state layer of engine/render (files named CCGL*) and to
platform/linux; SDL, image codecs, FreeType, fontconfig, OpenAL, libsndfile and libcurl belong to
platform/linux (libcurl also to the HTTP client); the game never includes platform/linux headers.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
include = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')

GL = re.compile(r'^(GLES2|GLES3|GLES|EGL|KHR)/')
HOST = re.compile(r'^(SDL[^/]*\.h|SDL2/|png\.h|jpeglib\.h|tiffio?\.h|webp/|ft2build\.h|freetype/|'
                  r'fontconfig/|AL/|sndfile\.h)')
CURL = re.compile(r'^curl/')


def allowed(rel: str, header: str) -> bool:
    in_platform = rel.startswith("platform/linux/")
    if GL.match(header):
        return in_platform or re.match(r"engine/render/CCGL[^/]*$", rel) is not None or rel.startswith("tests/") \
            or rel.startswith("bench/") or rel.startswith("examples/")
    if HOST.match(header):
        return in_platform or rel.startswith("tests/platform/") or rel.startswith("tools/")
    if CURL.match(header):
        return in_platform or rel.startswith("engine/extensions/network/") or rel.startswith("tests/")
    if rel.startswith("game/") and header.startswith("platform/"):
        return False
    return True


problems = []
for path in sorted(root.rglob("*")):
    if path.suffix not in {".h", ".hpp", ".cpp", ".cc", ".c"}:
        continue
    rel = path.relative_to(root).as_posix()
    if rel.startswith(("build", ".git")) or "/build" in rel:
        continue
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        m = include.match(line)
        if m and not allowed(rel, m.group(1)):
            problems.append(f"{rel}:{number}: may not include <{m.group(1)}>")

for p in problems:
    print(p)
print(f"{len(problems)} forbidden includes")
sys.exit(1 if problems else 0)
