#!/usr/bin/env python3
"""Fails when a source file includes a header its folder may not use.

The folders run in layers, bottom to top: the host layer (engine/host/); the engine (the rest of
engine/, audio/, plugin/, bridge/); the game (game/); the program (app/). A file may include
headers of its own layer and of the layers below it, never of a layer above. Tests, benchmarks,
tools and examples may include whatever they exercise.

Host library headers have their own folders: GL and EGL headers belong to the host layer and the
GL state layer of engine/render (files named CCGL*); SDL, image codecs, FreeType, fontconfig,
OpenAL and libsndfile to the host layer; libcurl to the host layer and the HTTP client.

Usage: check_layering.py [root]   (the source tree; default the working folder)
"""
import os
import pathlib
import re
import sys

include = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')

GL = re.compile(r'^(GLES2|GLES3|GLES|EGL|KHR)/')
HOST = re.compile(r'^(SDL[^/]*\.h|SDL2/|png\.h|jpeglib\.h|tiffio?\.h|webp/|ft2build\.h|freetype/|'
                  r'fontconfig/|AL/|sndfile\.h)')
CURL = re.compile(r'^curl/')

# (layer name, folders), bottom to top.
LAYERS = [
    ("host", ("engine/host/",)),
    ("engine", ("engine/", "audio/", "plugin/", "bridge/")),
    ("game", ("game/",)),
    ("program", ("app/",)),
]
SOURCES = {".h", ".hpp", ".cpp", ".cc", ".c"}


def layer_of(rel: str):
    """The index of the layer a file of the tree belongs to; None outside the layers."""
    for index, (_, folders) in enumerate(LAYERS):
        if rel.startswith(folders):
            return index
    return None


def host_headers_allowed(rel: str, header: str) -> bool:
    in_host = rel.startswith("engine/host/")
    if GL.match(header):
        return in_host or re.match(r"engine/render/CCGL[^/]*$", rel) is not None or rel.startswith("tests/") \
            or rel.startswith("bench/") or rel.startswith("examples/")
    if HOST.match(header):
        return in_host or rel.startswith(
            ("tests/engine/host/", "tests/engine/platform/", "tests/app/", "tests/fuzz/", "tools/"))
    if CURL.match(header):
        return in_host or rel.startswith("engine/extensions/network/") or rel.startswith("tests/")
    return True


def check(root: pathlib.Path) -> list:
    files = []
    for folder, subfolders, names in os.walk(root):
        # Build trees and the repository's own files are not sources.
        subfolders[:] = sorted(d for d in subfolders if not d.startswith(("build", ".git")))
        for name in names:
            if os.path.splitext(name)[1] in SOURCES:
                files.append((pathlib.Path(folder) / name).relative_to(root).as_posix())
    files.sort()

    file_set = set(files)
    # The engine's folders are include folders of every module and the game's headers are named
    # by their file name or a path below game/: a header is found by the end of its path.
    layered = [rel for rel in files if layer_of(rel) is not None and pathlib.PurePosixPath(rel).suffix in {".h", ".hpp"}]
    by_name = {}
    for rel in layered:
        by_name.setdefault(rel.rsplit("/", 1)[-1], []).append(rel)

    def header_layer(rel: str, header: str):
        beside = (rel.rsplit("/", 1)[0] + "/" if "/" in rel else "") + header
        if beside in file_set:
            return layer_of(beside)
        found = [h for h in by_name.get(header.rsplit("/", 1)[-1], []) if h == header or h.endswith("/" + header)]
        layers = [layer_of(h) for h in found]
        # Where a name is in several layers, the lowest is taken: only a certain upward include fails.
        return min(layers) if layers else None

    problems = []
    for rel in files:
        own = layer_of(rel)
        for number, line in enumerate((root / rel).read_text(errors="replace").splitlines(), 1):
            m = include.match(line)
            if not m:
                continue
            header = m.group(1)
            if not host_headers_allowed(rel, header):
                problems.append(f"{rel}:{number}: may not include <{header}>")
                continue
            if own is None:
                continue
            above = header_layer(rel, header)
            if above is not None and above > own:
                problems.append(f"{rel}:{number}: the {LAYERS[own][0]} layer may not include <{header}> "
                                f"of the {LAYERS[above][0]} layer above it")
    return problems


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    problems = check(root)
    for p in problems:
        print(p)
    print(f"{len(problems)} forbidden includes")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
