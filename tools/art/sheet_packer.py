"""Packs pictures into one sprite sheet and writes its frame list (format 2, never rotated).

Frames keep their full size (no trimming), so every frame's offset is zero and its source size is
its own size. Rectangles are in texture pixels with y measured from the top edge.
"""
import plistlib

from PIL import Image

PADDING = 2  # transparent pixels around every frame, so linear filtering never picks up a neighbour


class _Skyline:
    """Bottom-left skyline packing into a strip of fixed width and unbounded height."""

    def __init__(self, width):
        self.width = width
        self.segments = [[0, 0, width]]  # x, y (top of the used area), length

    def _fit(self, i, w):
        x = self.segments[i][0]
        if x + w > self.width:
            return None
        y, left, j = 0, w, i
        while left > 0:
            y = max(y, self.segments[j][1])
            left -= self.segments[j][2]
            j += 1
            if left > 0 and j >= len(self.segments):
                return None
        return y

    def place(self, w, h):
        best = None
        for i in range(len(self.segments)):
            y = self._fit(i, w)
            if y is None:
                continue
            key = (y + h, self.segments[i][0])
            if best is None or key < best[0]:
                best = (key, i, y)
        if best is None:
            raise ValueError('frame of width %d does not fit a sheet of width %d' % (w, self.width))
        _, i, y = best
        x = self.segments[i][0]
        new = [x, y + h, w]
        # Cut the segments covered by the new one.
        end = x + w
        rest = []
        for seg in self.segments:
            sx, sy, sl = seg
            se = sx + sl
            if se <= x or sx >= end:
                rest.append(seg)
                continue
            if sx < x:
                rest.append([sx, sy, x - sx])
            if se > end:
                rest.append([end, sy, se - end])
        rest.append(new)
        rest.sort()
        merged = []
        for seg in rest:
            if merged and merged[-1][1] == seg[1] and merged[-1][0] + merged[-1][2] == seg[0]:
                merged[-1][2] += seg[2]
            else:
                merged.append(seg)
        self.segments = merged
        return x, y


def layout(sizes, max_side=2048):
    """Places (w, h) boxes; returns (sheet width, sheet height, [(x, y)]) with the smallest area."""
    order = sorted(range(len(sizes)), key=lambda i: (-sizes[i][1], -sizes[i][0], i))
    widest = max(w for w, _ in sizes) + 2 * PADDING
    best = None
    for width in [64, 128] + list(range(256, max_side + 1, 128)):
        if width < widest:
            continue
        sky = _Skyline(width)
        spots = [None] * len(sizes)
        height = 0
        for i in order:
            w, h = sizes[i]
            x, y = sky.place(w + 2 * PADDING, h + 2 * PADDING)
            spots[i] = (x + PADDING, y + PADDING)
            height = max(height, y + h + 2 * PADDING)
        if height > max_side:
            continue
        used_w = max(spots[i][0] + sizes[i][0] for i in range(len(sizes))) + PADDING
        area = used_w * height
        # The smallest square-ish sheet wins: a long strip would exceed texture limits sooner.
        key = (max(used_w, height), area)
        if best is None or key < best[0]:
            best = (key, used_w, height, spots)
    if best is None:
        raise ValueError('frames do not fit a %d x %d sheet' % (max_side, max_side))
    return best[1], best[2], best[3]


def pack(frames, texture_name):
    """frames: ordered list of (frame name, PIL RGBA image). Returns (sheet image, plist dict)."""
    sizes = [im.size for _, im in frames]
    width, height, spots = layout(sizes)
    sheet = Image.new('RGBA', (width, height), (0, 0, 0, 0))
    listed = {}
    for (name, im), (x, y) in zip(frames, spots):
        sheet.paste(im, (x, y))
        w, h = im.size
        listed[name] = {
            'frame': '{{%d,%d},{%d,%d}}' % (x, y, w, h),
            'offset': '{0,0}',
            'rotated': False,
            'sourceColorRect': '{{0,0},{%d,%d}}' % (w, h),
            'sourceSize': '{%d,%d}' % (w, h),
        }
    plist = {
        'frames': listed,
        'metadata': {
            'format': 2,
            'realTextureFileName': texture_name,
            'size': '{%d,%d}' % (width, height),
            'textureFileName': texture_name,
        },
    }
    return sheet, plist


def write_plist(data, path):
    with open(path, 'wb') as f:
        plistlib.dump(data, f, fmt=plistlib.FMT_XML, sort_keys=False)
