#!/usr/bin/python3
"""Checks the built resource bundle: every name the game asks for exists; every property list parses;
every sprite-sheet frame lies inside its texture without overlapping another; particle definitions
carry their keys and textures; every bitmap font's page exists, its glyphs lie inside the page and it
covers the texts the game sets; character maps have whole cells whose glyphs sit close enough to read
as one number; WAV files are 16-bit PCM and not
silent; MP3 files decode to sound.

Usage: check_bundle.py PUBLISHED_DIR REQUIREMENTS.json
"""
import json
import os
import plistlib
import re
import subprocess
import sys
import tempfile
import wave

# The modules come from Debian packages that scripts/setup.sh installs for /usr/bin/python3; another
# python3 first on the PATH may lack them.
try:
    import PIL  # noqa: F401
except ImportError as missing:
    sys.exit("%s: %s cannot import %s; run it with /usr/bin/python3, for which scripts/setup.sh "
             "installs python3-pil and python3-numpy" % (os.path.basename(sys.argv[0]), sys.executable, missing.name))

from PIL import Image

failures = []
passed = 0


def check(ok, message):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(message)
    return ok


def numbers(text):
    return [float(v) for v in re.findall(r'-?\d+(?:\.\d+)?', text)]


def load_plist(path, rel):
    try:
        with open(path, 'rb') as f:
            data = plistlib.load(f)
    except Exception as e:  # any parse error is the failure being reported
        check(False, '%s: not a readable property list (%s)' % (rel, e))
        return None
    check(isinstance(data, dict), '%s: root is not a dictionary' % rel)
    return data if isinstance(data, dict) else None


def check_sheet(root, rel, data, required, sizes):
    meta = data.get('metadata', {})
    check(meta.get('format') == 2, '%s: metadata format is %r, expected 2' % (rel, meta.get('format')))
    tex_name = meta.get('textureFileName', '')
    tex_path = os.path.join(root, os.path.dirname(rel), tex_name)
    if not check(bool(tex_name) and os.path.isfile(tex_path), '%s: texture %r missing' % (rel, tex_name)):
        return
    tw, th = Image.open(tex_path).size
    check(meta.get('size') == '{%d,%d}' % (tw, th), '%s: metadata size %r, texture is %dx%d' % (rel, meta.get('size'), tw, th))
    frames = data.get('frames', {})
    check(len(frames) > 0, '%s: no frames' % rel)
    rects = []
    for name, fr in frames.items():
        r = numbers(fr.get('frame', ''))
        if not check(len(r) == 4, '%s: %s has no "{{x,y},{w,h}}" frame' % (rel, name)):
            continue
        x, y, w, h = r
        check(w > 0 and h > 0 and x >= 0 and y >= 0 and x + w <= tw and y + h <= th,
              '%s: frame %s %r lies outside the %dx%d texture' % (rel, name, r, tw, th))
        check(fr.get('rotated') is False, '%s: frame %s is rotated' % (rel, name))
        check(numbers(fr.get('offset', '')) == [0, 0], '%s: frame %s has an offset' % (rel, name))
        check(numbers(fr.get('sourceSize', '')) == [w, h], '%s: frame %s source size differs from its frame' % (rel, name))
        want = sizes.get(name)
        if want:
            check([w, h] == want, '%s: frame %s is %dx%d px, expected %dx%d' % (rel, name, w, h, want[0], want[1]))
        rects.append((name, x, y, w, h))
    rects.sort(key=lambda r: r[1])
    for i, a in enumerate(rects):
        for b in rects[i + 1:]:
            if b[1] >= a[1] + a[3]:
                break
            overlap = a[1] < b[1] + b[3] and b[1] < a[1] + a[3] and a[2] < b[2] + b[4] and b[2] < a[2] + a[4]
            check(not overlap, '%s: frames %s and %s overlap' % (rel, a[0], b[0]))
    for name in required:
        check(name in frames, '%s: frame %s missing' % (rel, name))


PARTICLE_KEYS = ['maxParticles', 'duration', 'emitterType', 'particleLifespan', 'textureFileName',
                 'blendFuncSource', 'blendFuncDestination', 'startParticleSize']


def check_particle(root, rel, data):
    for key in PARTICLE_KEYS:
        check(key in data, '%s: particle key %s missing' % (rel, key))
    check(isinstance(data.get('maxParticles'), int) and data.get('maxParticles', 0) > 0,
          '%s: maxParticles must be a positive integer' % rel)
    check(data.get('emitterType') in (0, 1), '%s: emitterType must be 0 or 1' % rel)
    check(data.get('particleLifespan', 0) > 0, '%s: particles must live' % rel)
    tex = os.path.basename(data.get('textureFileName', ''))
    check(os.path.isfile(os.path.join(root, os.path.dirname(rel), tex)),
          '%s: texture %r is not next to the definition' % (rel, tex))


def parse_fnt(path):
    """Reads a .fnt the way the bitmap-font label does: line kinds by their beginning, fields by name."""
    info = {'chars': {}, 'page': None, 'line_height': 0}

    def field(line, name):
        i = line.find(name + '=')
        if i < 0:
            return None
        return line[i + len(name) + 1:].split(' ')[0]

    with open(path, encoding='utf-8') as f:
        for line in f.read().split('\n'):
            if line.startswith('info face'):
                pass
            elif line.startswith('common lineHeight'):
                info['line_height'] = int(field(line, 'lineHeight'))
            elif line.startswith('page id'):
                parts = line.split('"')
                info['page'] = parts[1] if len(parts) >= 3 else None
            elif line.startswith('chars c'):
                pass
            elif line.startswith('char'):
                vals = {k: field(line, k) for k in ('id', 'x', 'y', 'width', 'height', 'xoffset', 'yoffset', 'xadvance')}
                info['chars'][int(vals['id'])] = {k: float(v) for k, v in vals.items()}
    return info


def check_font(root, rel, texts):
    info = parse_fnt(os.path.join(root, rel))
    check(info['line_height'] > 0, '%s: no line height' % rel)
    page = info['page']
    page_path = os.path.join(root, os.path.dirname(rel), page or '')
    if not check(bool(page) and os.path.isfile(page_path), '%s: page %r missing' % (rel, page)):
        return
    pw, ph = Image.open(page_path).size
    for cid, c in info['chars'].items():
        check(c['x'] >= 0 and c['y'] >= 0 and c['x'] + c['width'] <= pw and c['y'] + c['height'] <= ph,
              '%s: glyph %d lies outside the %dx%d page' % (rel, cid, pw, ph))
        check(-32768 <= c['xadvance'] <= 32767 and c['xadvance'] > 0, '%s: glyph %d has no advance' % (rel, cid))
    for text in texts:
        missing = sorted({ch for ch in text if ord(ch) not in info['chars']})
        check(not missing, '%s: no glyph for %s (needed by %r)' % (rel, ''.join(missing), text))


def check_charmap(root, rel, spec):
    im = Image.open(os.path.join(root, rel)).convert('RGBA')
    cw, ch = spec['cell'][0] * 2, spec['cell'][1] * 2
    n = len(spec['chars'])
    check(im.height == ch and im.width >= cw * n and im.width % cw == 0,
          '%s: %dx%d px is not a row of %d cells of %dx%d px' % (rel, im.width, im.height, n, cw, ch))
    first = ord(spec['first'])
    for c in spec['chars']:
        i = ord(c) - first
        cell = im.crop((i * cw, 0, (i + 1) * cw, ch))
        check(cell.getchannel('A').getbbox() is not None, '%s: cell of %r is empty' % (rel, c))
    check_charmap_spacing(im, rel, spec, cw, ch, first)


def check_charmap_spacing(im, rel, spec, cw, ch, first):
    """A label draws its characters in cells side by side: a narrow glyph in a wide cell leaves a gap
    that splits "17" into "1 7". Every pair must sit closer than half the narrowest glyph's width."""
    ink = {}
    for c in spec['chars']:
        i = ord(c) - first
        box = im.crop((i * cw, 0, (i + 1) * cw, ch)).getchannel('A').point(lambda v: 255 if v >= 128 else 0).getbbox()
        if box:
            ink[c] = (box[0], box[2])  # first inked column, one past the last
    if not ink:
        return
    narrowest = min(right - left for left, right in ink.values())
    gap, a, b = max(((cw - ink[a][1]) + ink[b][0], a, b) for a in ink for b in ink)
    check(2 * gap < narrowest, '%s: "%s%s" reads as two: %d px between the glyphs, the narrowest glyph is %d px wide'
          % (rel, a, b, gap, narrowest))


def pcm_level(frames, width):
    import array
    if width != 2:
        return 0
    a = array.array('h', frames)
    if sys.byteorder == 'big':
        a.byteswap()
    return max((abs(v) for v in a), default=0) / 32768.0


def check_wav(path, rel):
    try:
        with wave.open(path, 'rb') as w:
            width, n, rate = w.getsampwidth(), w.getnframes(), w.getframerate()
            comp = w.getcomptype()
            frames = w.readframes(n)
    except Exception as e:  # wave raises several kinds for a broken header
        check(False, '%s: not a PCM WAV file (%s)' % (rel, e))
        return
    check(comp == 'NONE' and width == 2, '%s: not 16-bit PCM (%d bytes per sample, %s)' % (rel, width, comp))
    check(n > 0 and rate >= 8000, '%s: no samples' % rel)
    check(pcm_level(frames, width) > 0.05, '%s: silent' % rel)
    return n / max(rate, 1)


def check_mp3(path, rel):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'decoded.wav')
        proc = subprocess.run(['lame', '--quiet', '--decode', path, out], capture_output=True)
        if not check(proc.returncode == 0 and os.path.isfile(out), '%s: does not decode as MP3' % rel):
            return
        check_wav(out, rel + ' (decoded)')


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    root, req_path = argv[1], argv[2]
    with open(req_path, encoding='utf-8') as f:
        req = json.load(f)
    if not os.path.isdir(root):
        print('no bundle at %s: build the "bundle" target' % root)
        return 1
    for rel in req['files']:
        check(os.path.isfile(os.path.join(root, rel)), 'missing: %s' % rel)
    all_files = sorted(os.path.relpath(os.path.join(d, n), root) for d, _, ns in os.walk(root) for n in ns)
    for rel in all_files:
        path = os.path.join(root, rel)
        if rel.endswith('.plist'):
            data = load_plist(path, rel)
            if data is None:
                continue
            if 'frames' in data:
                check_sheet(root, rel, data, req['frames'].get(rel, []), req.get('frame_sizes', {}).get(rel, {}))
            elif rel.startswith('share/particle/'):
                check_particle(root, rel, data)
            elif rel == 'fileLookup.plist':
                check(data.get('metadata', {}).get('version') == 1 and isinstance(data.get('filenames'), dict),
                      '%s: needs metadata version 1 and a filenames dictionary' % rel)
        elif rel.endswith('.fnt'):
            check_font(root, rel, req['font_texts'].get(rel, []))
        elif rel.endswith('.png'):
            try:
                with Image.open(path) as im:
                    im.verify()
                with Image.open(path) as im:
                    check(max(im.size) <= 2048, '%s: %dx%d px exceeds 2048' % (rel, im.width, im.height))
            except Exception as e:  # a broken PNG shows as any of PIL's errors
                check(False, '%s: not a readable PNG (%s)' % (rel, e))
        elif rel.endswith('.wav'):
            check_wav(path, rel)
        elif rel.endswith('.mp3'):
            check_mp3(path, rel)
    for rel in req['frames']:
        check(os.path.isfile(os.path.join(root, rel)), 'missing sheet: %s' % rel)
    for rel, spec in req['charmaps'].items():
        if check(os.path.isfile(os.path.join(root, rel)), 'missing character map: %s' % rel):
            check_charmap(root, rel, spec)
    for rel in req['font_texts']:
        check(os.path.isfile(os.path.join(root, rel)), 'missing font: %s' % rel)
    for message in failures:
        print('FAIL ' + message)
    print('content bundle: %d passed, %d failed' % (passed, len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
