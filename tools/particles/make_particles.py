#!/usr/bin/env python3
"""Writes the particle definitions (XML property lists) from their JSON sources.

Each SOURCE_DIR/NAME.json becomes OUT_DIR/NAME.plist. A source holds the definition's own keys;
each key is written with the type the particle reader expects, and an unknown key or a missing
required one is an error, so a typo cannot silently turn a value into 0. Keys starting with "_"
are notes and are not written.
"""
import json
import os
import plistlib
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'detail'))
import command_line  # noqa: E402

INTEGER = {'maxParticles', 'blendFuncSource', 'blendFuncDestination', 'emitterType'}
STRING = {'textureFileName', 'textureImageData'}
BOOLEAN = {'rotationIsDir'}
REAL = {
    'angle', 'angleVariance', 'duration',
    'startColorRed', 'startColorGreen', 'startColorBlue', 'startColorAlpha',
    'startColorVarianceRed', 'startColorVarianceGreen', 'startColorVarianceBlue', 'startColorVarianceAlpha',
    'finishColorRed', 'finishColorGreen', 'finishColorBlue', 'finishColorAlpha',
    'finishColorVarianceRed', 'finishColorVarianceGreen', 'finishColorVarianceBlue', 'finishColorVarianceAlpha',
    'startParticleSize', 'startParticleSizeVariance', 'finishParticleSize', 'finishParticleSizeVariance',
    'sourcePositionx', 'sourcePositiony', 'sourcePositionVariancex', 'sourcePositionVariancey',
    'rotationStart', 'rotationStartVariance', 'rotationEnd', 'rotationEndVariance',
    'gravityx', 'gravityy', 'speed', 'speedVariance', 'radialAcceleration', 'radialAccelVariance',
    'tangentialAcceleration', 'tangentialAccelVariance',
    'maxRadius', 'maxRadiusVariance', 'minRadius', 'rotatePerSecond', 'rotatePerSecondVariance',
    'particleLifespan', 'particleLifespanVariance',
}
REQUIRED = {'maxParticles', 'duration', 'emitterType', 'particleLifespan', 'textureFileName',
            'blendFuncSource', 'blendFuncDestination'}
# Colour keys may be given as one list [r, g, b, a] under these shorthands.
COLOR_GROUPS = {
    'startColor': 'startColor%s', 'startColorVariance': 'startColorVariance%s',
    'finishColor': 'finishColor%s', 'finishColorVariance': 'finishColorVariance%s',
}


def convert(source, name):
    out = {}
    for key, value in source.items():
        if key.startswith('_'):
            continue
        if key in COLOR_GROUPS:
            if len(value) != 4:
                raise ValueError('%s: %s needs four values (r, g, b, a)' % (name, key))
            for part, v in zip(('Red', 'Green', 'Blue', 'Alpha'), value):
                out[COLOR_GROUPS[key] % part] = float(v)
        elif key in INTEGER:
            out[key] = int(value)
        elif key in STRING:
            out[key] = str(value)
        elif key in BOOLEAN:
            out[key] = bool(value)
        elif key in REAL:
            out[key] = float(value)
        else:
            raise ValueError('%s: unknown particle key %r' % (name, key))
    missing = REQUIRED - set(out)
    if missing:
        raise ValueError('%s: missing %s' % (name, ', '.join(sorted(missing))))
    if out['emitterType'] not in (0, 1):
        raise ValueError('%s: emitterType must be 0 (gravity) or 1 (radius)' % name)
    return out


def main(argv=None):
    parser = command_line.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('src_dir', metavar='SOURCE_DIR', help='the definitions, one NAME.json each')
    parser.add_argument('out_dir', metavar='OUT_DIR', help='where each becomes NAME.plist')
    args = parser.parse_args(argv)
    src_dir, out_dir = args.src_dir, args.out_dir
    os.makedirs(out_dir, exist_ok=True)
    names = sorted(n[:-5] for n in os.listdir(src_dir) if n.endswith('.json'))
    for name in names:
        with open(os.path.join(src_dir, name + '.json'), encoding='utf-8') as f:
            data = convert(json.load(f), name)
        with open(os.path.join(out_dir, name + '.plist'), 'wb') as f:
            plistlib.dump(data, f, fmt=plistlib.FMT_XML, sort_keys=True)
    print('particles: %s' % ', '.join(names))
    return 0


if __name__ == '__main__':
    sys.exit(main())
