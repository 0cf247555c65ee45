"""Flattens SVG art: every <image> that names another SVG file is replaced by that file's drawing.

librsvg rasterises an SVG referenced through <image> at its own size and then scales the bitmap,
which blurs composed art at content scale 2. Inlining the referenced drawing as a nested <svg>
keeps it vector. Element ids of each inlined copy get a unique prefix so that two parts may both
call their gradient "f".
"""
import os
import re

_IMAGE_RE = re.compile(r'<image\b([^>]*?)/>', re.S)
_ATTR_RE = re.compile(r'([\w:-]+)\s*=\s*"([^"]*)"')
_ROOT_RE = re.compile(r'<svg\b([^>]*)>(.*)</svg>\s*$', re.S)
_ID_RE = re.compile(r'\bid="([^"]+)"')


def _attrs(text):
    return dict(_ATTR_RE.findall(text))


def _split_root(svg_text, path):
    body = re.sub(r'<\?xml[^>]*\?>', '', svg_text).strip()
    m = _ROOT_RE.search(body)
    if not m:
        raise ValueError('%s: no <svg> root element' % path)
    return _attrs(m.group(1)), m.group(2)


def _prefix_ids(body, prefix):
    ids = set(_ID_RE.findall(body))
    for ident in sorted(ids, key=len, reverse=True):
        new = prefix + ident
        body = body.replace('id="%s"' % ident, 'id="%s"' % new)
        body = body.replace('url(#%s)' % ident, 'url(#%s)' % new)
        body = body.replace('href="#%s"' % ident, 'href="#%s"' % new)
    return body


class Flattener:
    """Inlines referenced SVG files; remembers every file that a result depends on."""

    def __init__(self):
        self._counter = 0

    def flatten(self, path, deps=None, _stack=()):
        path = os.path.normpath(path)
        if path in _stack:
            raise ValueError('%s: SVG files include each other: %s' % (path, ' -> '.join(_stack)))
        if deps is not None:
            deps.add(path)
        with open(path, encoding='utf-8') as f:
            text = f.read()
        base = os.path.dirname(path)

        def replace(m):
            a = _attrs(m.group(1))
            href = a.get('href') or a.get('xlink:href') or ''
            if not href.endswith('.svg'):
                return m.group(0)
            inner_path = os.path.join(base, href)
            root, body = _split_root(self.flatten(inner_path, deps, _stack + (path,)), inner_path)
            self._counter += 1
            body = _prefix_ids(body, 'i%d_' % self._counter)
            view = root.get('viewBox') or '0 0 %s %s' % (root.get('width'), root.get('height'))
            box = ' '.join('%s="%s"' % (k, a[k]) for k in ('x', 'y', 'width', 'height') if k in a)
            outer = ' '.join('%s="%s"' % (k, v) for k, v in a.items()
                             if k not in ('x', 'y', 'width', 'height', 'href', 'xlink:href',
                                          'preserveAspectRatio'))
            par = a.get('preserveAspectRatio', 'xMidYMid meet')
            return '<g %s><svg %s viewBox="%s" preserveAspectRatio="%s" overflow="visible">%s</svg></g>' % (
                outer, box, view, par, body)

        return _IMAGE_RE.sub(replace, text)
