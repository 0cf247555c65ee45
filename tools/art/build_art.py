#!/usr/bin/python3
"""Builds the game's pictures: renders the SVG art at content scale 2, packs the sprite sheets with
their frame lists and copies the single images into the bundle.

ART_DIR holds manifest.json and the SVG sources; BUNDLE_DIR is the Published-iOS folder. Renders
are cached in WORK_DIR: an SVG is rendered again only when its flattened text changed.
"""
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'detail'))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import command_line  # noqa: E402
from svg_flatten import Flattener  # noqa: E402

SCALE = 2  # pixels per point


def load_manifest(art_dir):
    with open(os.path.join(art_dir, 'manifest.json'), encoding='utf-8') as f:
        return json.load(f)


def render_all(art_dir, work_dir, sources, jobs):
    """Renders every SVG source once; returns {source: png path}."""
    flattener = Flattener()
    todo = []
    result = {}
    for src in sorted(set(sources)):
        flat = flattener.flatten(os.path.join(art_dir, src))
        flat_path = os.path.join(work_dir, 'svg', src)
        png_path = os.path.join(work_dir, 'png', os.path.splitext(src)[0] + '.png')
        result[src] = png_path
        old = None
        if os.path.exists(flat_path):
            with open(flat_path, encoding='utf-8') as f:
                old = f.read()
        if old == flat and os.path.exists(png_path):
            continue
        os.makedirs(os.path.dirname(flat_path), exist_ok=True)
        os.makedirs(os.path.dirname(png_path), exist_ok=True)
        todo.append((flat, flat_path, png_path))

    def run(item):
        flat, flat_path, png_path = item
        # The flattened file is written last so that a failed render is retried next time.
        tmp_svg = flat_path + '.tmp.svg'
        with open(tmp_svg, 'w', encoding='utf-8') as f:
            f.write(flat)
        proc = subprocess.run(['rsvg-convert', '-z', str(SCALE), '-f', 'png', '-o', png_path, tmp_svg],
                              capture_output=True, text=True)
        if proc.returncode != 0:
            raise RuntimeError('rsvg-convert failed on %s: %s' % (flat_path, proc.stderr.strip()))
        os.replace(tmp_svg, flat_path)
        return png_path

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        list(pool.map(run, todo))
    print('art: rendered %d of %d pictures' % (len(todo), len(result)))
    return result


def main(argv=None):
    parser = command_line.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('art_dir', metavar='ART_DIR', help='manifest.json and the SVG sources')
    parser.add_argument('bundle_dir', metavar='BUNDLE_DIR', help='the Published-iOS folder')
    parser.add_argument('work_dir', metavar='WORK_DIR',
                        help='the renders, kept: an SVG is rendered again only when its flattened text changed')
    args = parser.parse_args(argv)
    # Pillow, and the sheet packer that draws with it, once the options are read.
    with command_line.system_modules():
        from PIL import Image
        import sheet_packer
    art_dir, bundle_dir, work_dir = args.art_dir, args.bundle_dir, args.work_dir
    manifest = load_manifest(art_dir)
    sources = [src for sheet in manifest['sheets'] for src in sheet['frames'].values()]
    sources += list(manifest['images'].values())
    jobs = max(1, min(8, os.cpu_count() or 1))
    pngs = render_all(art_dir, work_dir, sources, jobs)

    for sheet in manifest['sheets']:
        name = sheet['name']
        frames = [(frame, Image.open(pngs[src]).convert('RGBA')) for frame, src in sheet['frames'].items()]
        texture = os.path.basename(name) + '.png'
        image, plist = sheet_packer.pack(frames, texture)
        out_base = os.path.join(bundle_dir, name)
        os.makedirs(os.path.dirname(out_base), exist_ok=True)
        image.save(out_base + '.png', optimize=False, compress_level=6)
        sheet_packer.write_plist(plist, out_base + '.plist')

    for target, src in manifest['images'].items():
        out = os.path.join(bundle_dir, target)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        shutil.copyfile(pngs[src], out)

    print('art: %d sheets, %d images' % (len(manifest['sheets']), len(manifest['images'])))
    return 0


if __name__ == '__main__':
    sys.exit(main())
