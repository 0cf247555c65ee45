"""Glyph rendering shared by the bitmap-font maker and the character-map maker.

Fonts are found through fontconfig and drawn with FreeType (through Pillow's FreeType binding).
A style gives each glyph a vertical colour gradient, an outline and a drop shadow.
"""
import subprocess

from PIL import Image, ImageChops, ImageDraw, ImageFont


def find_font(pattern):
    """Returns (file, face index) of the installed font that fontconfig picks for the pattern."""
    out = subprocess.run(['fc-match', '-f', '%{file}\n%{index}', pattern], capture_output=True, text=True,
                         check=True).stdout.split('\n')
    return out[0], int(out[1] or 0)


def load_font(pattern, size, require_family=None):
    path, index = find_font(pattern)
    font = ImageFont.truetype(path, size, index=index)
    if require_family and require_family.lower() not in font.getname()[0].lower():
        raise RuntimeError('font pattern %r found %s (%s), not %s: is its package installed?'
                           % (pattern, path, font.getname()[0], require_family))
    return font


def _hex(color):
    c = color.lstrip('#')
    if len(c) == 6:
        c += 'ff'
    return tuple(int(c[i:i + 2], 16) for i in (0, 2, 4, 6))


class Style:
    def __init__(self, spec):
        fill = spec.get('fill', ['#ffffff'])
        self.fill = [_hex(c) for c in (fill if isinstance(fill, list) else [fill])]
        outline = spec.get('outline') or {}
        self.outline_width = int(outline.get('width', 0))
        self.outline_color = _hex(outline.get('color', '#000000'))
        shadow = spec.get('shadow') or {}
        self.shadow = (int(shadow.get('dx', 0)), int(shadow.get('dy', 0)), _hex(shadow.get('color', '#00000000')))

    @property
    def margin(self):
        """Extra pixels a glyph may need around its outline for the shadow."""
        return self.outline_width + max(abs(self.shadow[0]), abs(self.shadow[1])) + 1


def _gradient(colors, w, h):
    if len(colors) == 1 or h <= 1:
        return Image.new('RGBA', (w, h), colors[0])
    grad = Image.new('RGBA', (1, h))
    for y in range(h):
        t = y / (h - 1) * (len(colors) - 1)
        i = min(int(t), len(colors) - 2)
        f = t - i
        a, b = colors[i], colors[i + 1]
        grad.putpixel((0, y), tuple(int(round(a[k] + (b[k] - a[k]) * f)) for k in range(4)))
    return grad.resize((w, h))


def _colored(mask, color):
    layer = Image.new('RGBA', mask.size, color[:3] + (0,))
    alpha = mask.point(lambda v: v * color[3] // 255)
    layer.putalpha(alpha)
    return layer


def render(font, ch, style, line_top, line_bottom):
    """Draws one character.

    Returns (image, left, top): the picture and where its top-left corner lies relative to the pen
    position on the baseline (x to the right, y downwards). The gradient spans line_top..line_bottom
    (baseline-relative, downwards positive) so that every glyph of a font shares one gradient.
    """
    sw = style.outline_width
    m = style.margin
    l, t, r, b = font.getbbox(ch, anchor='ls', stroke_width=sw)
    if r <= l or b <= t:
        return None, 0, 0
    w, h = r - l + 2 * m, b - t + 2 * m
    ox, oy = m - l, m - t  # the baseline origin inside the picture
    fill_mask = Image.new('L', (w, h), 0)
    ImageDraw.Draw(fill_mask).text((ox, oy), ch, font=font, fill=255, anchor='ls')
    out = Image.new('RGBA', (w, h), (0, 0, 0, 0))
    shape = fill_mask
    if sw > 0:
        shape = Image.new('L', (w, h), 0)
        ImageDraw.Draw(shape).text((ox, oy), ch, font=font, fill=255, anchor='ls', stroke_width=sw, stroke_fill=255)
    dx, dy, scol = style.shadow
    if scol[3] and (dx or dy):
        moved = Image.new('L', (w, h), 0)
        moved.paste(shape, (dx, dy))
        out.alpha_composite(_colored(moved, scol))
    if sw > 0:
        out.alpha_composite(_colored(shape, style.outline_color))
    span = max(2, line_bottom - line_top)
    grad_full = _gradient(style.fill, 1, span)
    column = Image.new('RGBA', (1, h))
    for y in range(h):
        column.putpixel((0, y), grad_full.getpixel((0, min(max(y - oy - line_top, 0), span - 1))))
    grad = column.resize((w, h), Image.NEAREST)
    grad.putalpha(ImageChops.multiply(grad.getchannel('A'), fill_mask))
    out.alpha_composite(grad)
    # The font's box may include its whole ascent; keep only the inked part.
    ink = out.getchannel('A').point(lambda v: 255 if v > 2 else 0).getbbox()
    if ink is None:
        return None, 0, 0
    return out.crop(ink), l - m + ink[0], t - m + ink[1]
