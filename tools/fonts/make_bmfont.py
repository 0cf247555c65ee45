#!/usr/bin/python3
"""Makes a bitmap font (.fnt text file plus one PNG page) from installed fonts.

The description names the output ("file", without extension, relative to the bundle), the pixel size
(content scale 2: a 18-point label needs 36 pixels), the fonts in order of preference with the code
points each one serves, the characters to cover (printable ASCII and/or text files whose characters
are all taken) and the style. Kerning pairs of the first font among the covered ASCII letters are
written too.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'detail'))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'art'))
import command_line  # noqa: E402
import descriptions  # noqa: E402

PAGE_SPACING = 2


def charset(spec, spec_dir):
    chars = set()
    if spec.get('ascii', True):
        chars.update(chr(c) for c in range(32, 127))
    chars.update(spec.get('chars', ''))
    for name in spec.get('charset_files', []):
        with open(os.path.join(spec_dir, name), encoding='utf-8') as f:
            chars.update(ch for ch in f.read() if ch not in '\r\n\t')
    return sorted(chars)


def pick_font(fonts, ch):
    code = ord(ch)
    for font, ranges in fonts:
        if not ranges or any(lo <= code <= hi for lo, hi in ranges):
            return font
    return fonts[-1][0]


def main(argv=None):
    parser = command_line.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('spec', metavar='FONT.json', help='the description of the font')
    parser.add_argument('bundle', metavar='BUNDLE_DIR', help='the Published-iOS folder, where its "file" goes')
    args = parser.parse_args(argv)
    spec_path, bundle = args.spec, args.bundle
    spec = descriptions.read(spec_path, 'fonts')
    # Pillow, and the glyph drawing and sheet packer that draw with it, once the options and the
    # description are read.
    with command_line.system_modules():
        import glyphs
        import sheet_packer
        from PIL import Image
    size = int(spec['size'])
    style = glyphs.Style(spec.get('style', {}))
    fonts = [(glyphs.load_font(f['pattern'], size, f.get('family')), f.get('ranges')) for f in spec['fonts']]
    primary = fonts[0][0]
    ascent, descent = primary.getmetrics()
    sw = style.outline_width
    line_height = ascent + descent + 2 * sw + int(spec.get('line_gap', 0))
    base = ascent + sw  # baseline, from the top of a line

    records = []  # (char, image or None, xoffset, yoffset, xadvance)
    for ch in charset(spec, os.path.dirname(spec_path)):
        font = pick_font(fonts, ch)
        image, left, top = glyphs.render(font, ch, style, -ascent, descent)
        advance = int(round(font.getlength(ch))) + sw + int(spec.get('tracking', 0))
        records.append((ch, image, left, base + top, advance))

    drawn = [r for r in records if r[1] is not None]
    width, height, spots = sheet_packer.layout([r[1].size for r in drawn])
    page = Image.new('RGBA', (width, height), (0, 0, 0, 0))
    where = {}
    for r, (x, y) in zip(drawn, spots):
        page.paste(r[1], (x, y))
        where[r[0]] = (x, y) + r[1].size

    kerning = []
    latin = [r[0] for r in records if r[0].isalnum() and ord(r[0]) < 128 and pick_font(fonts, r[0]) is primary]
    for a in latin:
        la = primary.getlength(a)
        for b in latin:
            amount = int(round(primary.getlength(a + b) - la - primary.getlength(b)))
            if amount:
                kerning.append((ord(a), ord(b), amount))

    out_base = os.path.join(bundle, spec['file'])
    os.makedirs(os.path.dirname(out_base), exist_ok=True)
    page_name = os.path.basename(spec['file']) + '.png'
    page.save(out_base + '.png')
    lines = [
        'info face="%s" size=%d bold=1 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 '
        'padding=0,0,0,0 spacing=%d,%d outline=%d' % (primary.getname()[0], size, PAGE_SPACING, PAGE_SPACING, sw),
        'common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0' % (line_height, base, width, height),
        'page id=0 file="%s"' % page_name,
        'chars count=%d' % len(records),
    ]
    for ch, _, xoff, yoff, adv in records:
        x, y, w, h = where.get(ch, (0, 0, 0, 0))
        xo, yo = (xoff, yoff) if ch in where else (0, 0)
        lines.append('char id=%-5d x=%-5d y=%-5d width=%-4d height=%-4d xoffset=%-4d yoffset=%-4d xadvance=%-4d '
                     'page=0  chnl=15' % (ord(ch), x, y, w, h, xo, yo, adv))
    lines.append('kernings count=%d' % len(kerning))
    for a, b, amount in kerning:
        lines.append('kerning first=%d  second=%d  amount=%d' % (a, b, amount))
    with open(out_base + '.fnt', 'w', encoding='utf-8', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')
    print('font: %s.fnt, %d characters, %d kerning pairs, page %d x %d' % (spec['file'], len(records), len(kerning),
                                                                          width, height))
    return 0


if __name__ == '__main__':
    sys.exit(main())
