#!/usr/bin/python3
"""Draws one review picture of the built bundle: every frame of every sprite sheet with its name
(cut out of its texture by its frame list), a sample line of every bitmap font laid out from its
.fnt, the character maps and every other picture.
"""
import os
import plistlib
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'detail'))
import command_line  # noqa: E402

WIDTH = 1600
CELL_PAD = 10
LABEL_H = 16
BG = (58, 46, 82, 255)
FONT_PATHS = ['/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc', '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf',
              '/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf']
FONT_SAMPLES = ['Level 12  Score 98765  +5  3/20  100%', '做任务，领金币  50金币  每日签到  ¥6']


def _font(size):
    for path in FONT_PATHS:
        if os.path.exists(path):
            return ImageFont.truetype(path, size, index=2 if path.endswith('.ttc') else 0)
    return ImageFont.load_default()


def _checker(w, h):
    out = Image.new('RGBA', (w, h), (120, 120, 128, 255))
    d = ImageDraw.Draw(out)
    for y in range(0, h, 8):
        for x in range((y // 8) % 2 * 8, w, 16):
            d.rectangle([x, y, x + 7, y + 7], fill=(150, 150, 158, 255))
    return out


def _flow(items, font):
    rows, row, x, row_h = [], [], CELL_PAD, 0
    for label, im in items:
        w = max(im.width, int(font.getlength(label)) + 4)
        if row and x + w + CELL_PAD > WIDTH:
            rows.append((row, row_h))
            row, x, row_h = [], CELL_PAD, 0
        row.append((label, im, x))
        x += w + CELL_PAD
        row_h = max(row_h, im.height + LABEL_H)
    if row:
        rows.append((row, row_h))
    return rows


def _thumb(im, limit):
    if im.width <= limit and im.height <= limit:
        return im
    f = limit / max(im.width, im.height)
    return im.resize((max(1, int(im.width * f)), max(1, int(im.height * f))), Image.LANCZOS)


def _rect(text):
    return [int(float(v)) for v in re.findall(r'-?[\d.]+', text)]


def sheet_frames(bundle, plist_path):
    with open(plist_path, 'rb') as f:
        data = plistlib.load(f)
    texture = Image.open(os.path.join(os.path.dirname(plist_path), data['metadata']['textureFileName']))
    frames = []
    for name, fr in data['frames'].items():
        x, y, w, h = _rect(fr['frame'])
        frames.append((name, texture.convert('RGBA').crop((x, y, x + w, y + h))))
    return frames, texture.size


def _fnt_field(line, name):
    m = re.search(r'\b%s=("[^"]*"|\S+)' % name, line)
    return m.group(1) if m else None


def render_fnt(path, text):
    chars, kerning, page, line_h = {}, {}, None, 0
    with open(path, encoding='utf-8') as f:
        for line in f:
            if line.startswith('common lineHeight'):
                line_h = int(_fnt_field(line, 'lineHeight'))
            elif line.startswith('page id'):
                page = Image.open(os.path.join(os.path.dirname(path), _fnt_field(line, 'file').strip('"')))
            elif line.startswith('char '):
                vals = {k: int(_fnt_field(line, k)) for k in ('id', 'x', 'y', 'width', 'height', 'xoffset',
                                                             'yoffset', 'xadvance')}
                chars[vals['id']] = vals
            elif line.startswith('kerning first'):
                kerning[(int(_fnt_field(line, 'first')), int(_fnt_field(line, 'second')))] = int(
                    _fnt_field(line, 'amount'))
    page = page.convert('RGBA')
    pen, prev, placed = 0, None, []
    for ch in text:
        c = chars.get(ord(ch))
        if c is None:
            continue
        k = kerning.get((prev, ord(ch)), 0)
        glyph = page.crop((c['x'], c['y'], c['x'] + c['width'], c['y'] + c['height']))
        placed.append((glyph, pen + k + c['xoffset'], c['yoffset']))
        pen += c['xadvance'] + k
        prev = ord(ch)
    left = min([0] + [x for _, x, _ in placed])
    top = min([0] + [y for _, _, y in placed])
    w = max([pen] + [x + g.width for g, x, _ in placed]) - left
    h = max([line_h] + [y + g.height for g, _, y in placed]) - top
    out = Image.new('RGBA', (max(1, w), max(1, h)), (0, 0, 0, 0))
    for g, x, y in placed:
        out.alpha_composite(g, (x - left, y - top))
    return out


def _frame_lookup(sheets):
    return {name: im for _, frames, _ in sheets for name, im in frames}


def mock_screens(bundle, sheets):
    """Two 320 x 480 point screens (640 x 960 px) put together from the bundle's pieces as the game
    would show them, to judge how the art reads at its real size: the board and the level map."""
    f = _frame_lookup(sheets)
    scale = 2

    def img(rel):
        return Image.open(os.path.join(bundle, rel)).convert('RGBA')

    def put(canvas, im, cx, cy):  # centre in points, y from the top
        canvas.alpha_composite(im, (int(cx * scale - im.width / 2), int(cy * scale - im.height / 2)))

    def bg(rel):
        im = img(rel)
        top = (im.height - 960) // 2
        return im.crop((0, top, 640, top + 960))

    board = bg('game_bg.png')
    put(board, f['images/top_panel.png'], 160, 24)
    for i, t in enumerate(['3_0.png', '7_2.png', '13_3.png']):
        put(board, f['images/target_slot.png'], 40 + 60 * i, 32)
        put(board, f[t], 40 + 60 * i, 30)
    put(board, f['images/progress_bg.png'].resize((220, 20)), 250, 62)
    tiles = img('share/map/tileset.png')
    light, ice, dark = (tiles.crop((x, 0, x + 80, 80)) for x in (0, 240, 320))
    layout = ['1 2 3 4 5 6 1 2', '3 e1 4 b 5 6 i2 3', '5 6 k3 1 2 s4 5 6', '2 13 14 15 16 3 4 1',
              '4 5 6 1 r 2 3 4', '6 1 2 3 4 q 6 1', '1 i3 4 5 6 1 e0 3', '3 4 5 6 1 2 3 4']
    special = {'e0': '7_0.png', 'e1': '7_1.png', 'b': '100_0.png', 'r': '101_0.png', 'q': '102_0.png',
               '13': '13_0.png', '14': '13_1.png', '15': '13_2.png', '16': '13_3.png'}
    ox, oy = 0, 100
    for r, row in enumerate(layout):
        for c, cell in enumerate(row.split()):
            tile = (light if (c + r) % 2 == 0 else dark).copy()
            tile.putalpha(tile.getchannel('A').point(lambda v: v * 200 // 255))
            board.alpha_composite(tile, (ox + c * 80, oy * 2 + r * 80))
            if cell.startswith('i'):
                board.alpha_composite(ice, (ox + c * 80, oy * 2 + r * 80))
                cell = cell[1:]
            box = cell.startswith('k')
            sleep = cell.startswith('s')
            if box or sleep:
                cell = cell[1:]
            name = special.get(cell, '%s_%d.png' % (cell, 1 if sleep else 0))
            put(board, f[name], c * 40 + 20, oy + r * 40 + 20)
            if box:
                put(board, f['k_bz.png'], c * 40 + 20, oy + r * 40 + 20)
    badge = f['images/jiaobiao.png']
    put(board, badge, 1 * 40 + 40 - 7, oy + 40 - 7)
    put(board, f['images/bottom_panel.png'], 160, 407)
    for i, b in enumerate(['images/btn_pause.png', 'images/btn_hammer.png', 'images/btn_fruit.png',
                           'images/btn_shuffle.png', 'images/btn_shop.png']):
        put(board, f[b], 32 + 64 * i, 407)

    level = bg('level_bg.png')
    nums = img('share/text_guanka.png')
    for i in range(12):
        x, y = (i % 3) * 90 + 70, 130 + (i // 3) * 70
        if i == 4:
            put(level, img('level_current_light.png'), x, y)
        face = f['level/level_1.png' if i < 5 else 'level/level_disable.png'].copy()
        if i < 5:
            digits = str(i + 1)
            w = 46 * len(digits)
            for k, d in enumerate(digits):
                cell = nums.crop((int(d) * 46, 0, int(d) * 46 + 46, 60))
                face.alpha_composite(cell, (64 - w // 2 + 46 * k, 64 - 30 - 10))
            if i < 4:
                stars = img('share/x%d.png' % (3 - i % 3))
                face.alpha_composite(stars, (64 - stars.width // 2, 128 - 34 - stars.height // 2))
        put(level, face, x, y)
    for p in range(11):
        put(level, f['level/ball_sel.png' if p == 0 else 'level/ball_unsel.png'], 90 + p * 15, 420)
    toast = img('title_bg.png')
    put(level, toast, 160, 380)
    return [('mock: board screen, 320 x 480 points', board), ('mock: level map, 320 x 480 points', level)]


def collect(bundle):
    sheets, fonts, images = [], [], []
    listed_textures = set()
    for root, _, files in os.walk(bundle):
        for name in sorted(files):
            path = os.path.join(root, name)
            rel = os.path.relpath(path, bundle)
            if name.endswith('.plist'):
                with open(path, 'rb') as f:
                    data = plistlib.load(f)
                if 'frames' in data:
                    frames, size = sheet_frames(bundle, path)
                    sheets.append((rel, frames, size))
                    listed_textures.add(os.path.join(os.path.dirname(rel), data['metadata']['textureFileName']))
            elif name.endswith('.fnt'):
                fonts.append((rel, path))
                with open(path, encoding='utf-8') as f:
                    for line in f:
                        if line.startswith('page id'):
                            listed_textures.add(os.path.join(os.path.dirname(rel), _fnt_field(line, 'file').strip('"')))
    for root, _, files in os.walk(bundle):
        for name in sorted(files):
            rel = os.path.relpath(os.path.join(root, name), bundle)
            if name.endswith('.png') and rel not in listed_textures:
                images.append((rel, Image.open(os.path.join(root, name)).convert('RGBA')))
    return sorted(sheets), sorted(fonts), sorted(images, key=lambda i: i[0])


def draw(bundle, path):
    title_font, label_font = _font(20), _font(11)
    sheets, fonts, images = collect(bundle)
    sections = [('mock screens put together from the pieces below', _flow(mock_screens(bundle, sheets), label_font))]
    for name, frames, size in sheets:
        sections.append(('%s  (%d frames, texture %d x %d px)' % (name, len(frames), size[0], size[1]),
                         _flow(frames, label_font)))
    samples = [('%s: %s' % (name, text), render_fnt(p, text)) for name, p in fonts for text in FONT_SAMPLES]
    sections.append(('bitmap fonts (sample lines laid out from the .fnt files)', _flow(samples, label_font)))
    thumbs = [(label, _thumb(im, 240)) for label, im in images]
    sections.append(('other pictures (shown at most 240 px)', _flow(thumbs, label_font)))
    height = 10
    for _, rows in sections:
        height += 34 + sum(h + CELL_PAD for _, h in rows)
    out = Image.new('RGBA', (WIDTH, height), BG)
    d = ImageDraw.Draw(out)
    y = 10
    for title, rows in sections:
        d.text((CELL_PAD, y), title, font=title_font, fill=(255, 255, 255, 255))
        y += 34
        for row, row_h in rows:
            for label, im, x in row:
                out.paste(_checker(im.width, im.height), (x, y))
                out.alpha_composite(im, (x, y))
                d.text((x, y + im.height + 2), label, font=label_font, fill=(230, 230, 230, 255))
            y += row_h + CELL_PAD
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    out.save(path)


def main(argv=None):
    parser = command_line.ArgumentParser(description=__doc__)
    parser.add_argument('bundle', metavar='BUNDLE_DIR', help='the Published-iOS folder of the bundle')
    parser.add_argument('out', metavar='OUT_PNG', help='the picture to write')
    args = parser.parse_args(argv)
    # Every drawing function of this file takes Pillow's modules from here.
    global Image, ImageDraw, ImageFont
    with command_line.system_modules():
        from PIL import Image, ImageDraw, ImageFont
    draw(args.bundle, args.out)
    print('contact sheet: %s' % args.out)
    return 0


if __name__ == '__main__':
    sys.exit(main())
