#!/usr/bin/python3
"""Makes a character map: one row of equal cells, one character per cell in code order, for the
fixed-width number labels.

The description gives the output file (relative to the bundle), the cell size in points (drawn at content
scale 2), the characters from the first cell on, the font and the style. Every character is drawn on
one shared baseline and centred in its cell; the whole set is scaled down together when the widest
or tallest character would not fit.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'detail'))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import command_line  # noqa: E402
import descriptions  # noqa: E402

SCALE = 2
INSET = 1  # transparent pixels kept inside each cell's border


def draw(spec, size):
    style = glyphs.Style(spec.get('style', {}))
    font = glyphs.load_font(spec['font']['pattern'], size, spec['font'].get('family'))
    ascent, descent = font.getmetrics()
    return [glyphs.render(font, ch, style, -ascent, descent) for ch in spec['chars']]


def main(argv=None):
    parser = command_line.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('spec', metavar='MAP.json', help='the description of the map')
    parser.add_argument('bundle', metavar='BUNDLE_DIR', help='the Published-iOS folder, where its "file" goes')
    args = parser.parse_args(argv)
    spec_path, bundle = args.spec, args.bundle
    spec = descriptions.read(spec_path, 'cell')
    # Pillow, and the glyph drawing beside this file (draw() takes it from here), once the options
    # and the description are read.
    global glyphs
    with command_line.system_modules():
        import glyphs
        from PIL import Image
    cw, ch = spec['cell'][0] * SCALE, spec['cell'][1] * SCALE
    size = int(spec['size'])
    while True:
        rendered = draw(spec, size)
        top = min(t for im, _, t in rendered if im)
        bottom = max(t + im.height for im, _, t in rendered if im)
        widest = max(im.width for im, _, _ in rendered if im)
        if (bottom - top <= ch - 2 * INSET and widest <= cw - 2 * INSET) or size <= 6:
            break
        size -= 1
    sheet = Image.new('RGBA', (cw * len(spec['chars']), ch), (0, 0, 0, 0))
    y0 = (ch - (bottom - top)) // 2 - top
    for i, (im, _, t) in enumerate(rendered):
        if im:
            sheet.alpha_composite(im, (i * cw + (cw - im.width) // 2, y0 + t))
    out = os.path.join(bundle, spec['file'])
    os.makedirs(os.path.dirname(out), exist_ok=True)
    sheet.save(out)
    print('character map: %s, %d cells of %d x %d px, font size %d' % (spec['file'], len(spec['chars']), cw, ch,
                                                                        size))
    return 0


if __name__ == '__main__':
    sys.exit(main())
