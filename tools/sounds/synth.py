#!/usr/bin/python3
"""Synthesises the game's sounds from their recipes: short effects as 16-bit PCM WAV files and the
music and jingles as MP3 files (encoded with lame).

Every recipe names an instrument of this file and its parameters; the music recipes carry a small
score (tempo, chords per bar, melody notes). Noise comes from a seeded generator, so a build always
gives the same sounds.
"""
import json
import os
import subprocess
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'detail'))
import command_line  # noqa: E402

RATE = 44100
NOTE_NAMES = {'C': 0, 'D': 2, 'E': 4, 'F': 5, 'G': 7, 'A': 9, 'B': 11}


def note_freq(name):
    """'A4' -> 440 Hz; accepts sharps ('F#5') and flats ('Bb3')."""
    letter, rest = name[0], name[1:]
    semis = NOTE_NAMES[letter]
    while rest and rest[0] in '#b':
        semis += 1 if rest[0] == '#' else -1
        rest = rest[1:]
    midi = 12 * (int(rest) + 1) + semis
    return 440.0 * 2 ** ((midi - 69) / 12)


def t_axis(seconds):
    return np.arange(int(seconds * RATE)) / RATE


def env_ad(n, attack, decay_tau):
    t = np.arange(n) / RATE
    a = np.minimum(1.0, t / max(attack, 1e-4))
    return a * np.exp(-np.maximum(0, t - attack) / decay_tau)


def lowpass(x, k):
    y = np.zeros_like(x)
    acc = 0.0
    for i in range(len(x)):
        acc += k * (x[i] - acc)
        y[i] = acc
    return y


def fade_tail(x, seconds=0.01):
    n = min(len(x), int(seconds * RATE))
    if n:
        x[-n:] *= np.linspace(1, 0, n)
    return x


def bell(freq, seconds, decay=0.35, bright=1.0):
    """Struck-bell tone: inharmonic partials that die away faster the higher they are."""
    t = t_axis(seconds)
    out = np.zeros_like(t)
    for ratio, amp, d in ((1.0, 1.0, 1.0), (2.0, 0.5 * bright, 0.6), (3.01, 0.25 * bright, 0.4),
                          (4.2, 0.12 * bright, 0.25), (5.4, 0.06 * bright, 0.18)):
        out += amp * np.sin(2 * np.pi * freq * ratio * t) * np.exp(-t / (decay * d))
    return out * np.minimum(1, t / 0.002)


def pluck(freq, seconds, decay=0.25):
    """Marimba-like pluck: a sine with a soft octave and a quick knock."""
    t = t_axis(seconds)
    body = np.sin(2 * np.pi * freq * t) + 0.3 * np.sin(2 * np.pi * freq * 4 * t) * np.exp(-t / 0.03)
    return body * env_ad(len(t), 0.003, decay)


def pad(freqs, seconds, level=0.15):
    """Soft sustained chord: detuned triangle waves with slow attack and release."""
    t = t_axis(seconds)
    out = np.zeros_like(t)
    for f in freqs:
        for det in (-0.15, 0.15):
            ph = 2 * np.pi * (f * (1 + det / 100)) * t
            out += 2 / np.pi * np.arcsin(np.sin(ph))
    env = np.minimum(1, t / 0.25) * np.minimum(1, (seconds - t) / 0.3)
    return level * out / (2 * len(freqs)) * env


def sweep(f0, f1, seconds, shape='sine'):
    t = t_axis(seconds)
    f = f0 * (f1 / f0) ** (t / seconds)
    ph = 2 * np.pi * np.cumsum(f) / RATE
    return np.sin(ph) if shape == 'sine' else np.sign(np.sin(ph)) * 0.6


def noise(seconds, rng, brightness=0.3):
    """White noise through a one-pole low-pass; brightness near 1 keeps more of the highs."""
    return lowpass(rng.standard_normal(int(seconds * RATE)), brightness)


def mix(length, parts):
    out = np.zeros(int(length * RATE))
    for start, sig, gain in parts:
        i = int(start * RATE)
        n = min(len(sig), len(out) - i)
        if n > 0:
            out[i:i + n] += gain * sig[:n]
    return out


def echo(x, delay=0.11, feedback=0.3, wet=0.25, taps=4):
    out = x.copy()
    d = int(delay * RATE)
    g = wet
    for k in range(1, taps + 1):
        if k * d >= len(x):
            break
        out[k * d:] += g * x[:len(x) - k * d]
        g *= feedback
    return out


# Effects -------------------------------------------------------------------------------------------

def fx_click(p, rng):
    body = sweep(1800, 900, 0.05) * env_ad(int(0.05 * RATE), 0.001, 0.012)
    tick = noise(0.02, rng, 0.9) * env_ad(int(0.02 * RATE), 0.0005, 0.003)
    return mix(0.06, [(0, body, 0.6), (0, tick, 0.3)])


def fx_pop(p, rng):
    f = note_freq(p['note'])
    n = int(0.16 * RATE)
    t = np.arange(n) / RATE
    fr = f * (1.6 - 0.6 * np.minimum(1, t / 0.03))
    body = np.sin(2 * np.pi * np.cumsum(fr) / RATE) * env_ad(n, 0.002, 0.05)
    sparkle = bell(f * 2, 0.35, decay=0.12) * 0.35
    burst = noise(0.03, rng, 0.6) * env_ad(int(0.03 * RATE), 0.0005, 0.006)
    return echo(mix(0.45, [(0, body, 0.7), (0.01, sparkle, 0.5), (0, burst, 0.25)]), 0.07, 0.3, 0.2)


def fx_chimes(p, rng):
    notes = p['notes']
    step = p.get('step', 0.09)
    tail = p.get('tail', 0.7)
    parts = [(i * step, bell(note_freq(n), tail + 0.2, decay=p.get('decay', 0.3)), 0.5) for i, n in enumerate(notes)]
    if p.get('sparkle'):
        parts.append((len(notes) * step, sweep(2000, 5000, 0.3) * env_ad(int(0.3 * RATE), 0.01, 0.08), 0.12))
    return echo(mix(len(notes) * step + tail, parts), 0.12, 0.35, 0.25)


def fx_bonk(p, rng):
    a = sweep(330, 260, 0.12, 'square') * env_ad(int(0.12 * RATE), 0.003, 0.05)
    b = sweep(260, 190, 0.16, 'square') * env_ad(int(0.16 * RATE), 0.003, 0.07)
    return lowpass(mix(0.32, [(0, a, 0.45), (0.12, b, 0.45)]), 0.25)


def fx_whoosh(p, rng):
    n = noise(p.get('seconds', 0.4), rng, 0.5)
    t = np.arange(len(n)) / RATE
    env = np.sin(np.pi * np.minimum(1, t / p.get('seconds', 0.4))) ** 2
    zap = sweep(p.get('from', 300), p.get('to', 1800), p.get('seconds', 0.4)) * env
    return mix(p.get('seconds', 0.4) + 0.05, [(0, n * env, 0.35), (0, zap, 0.35)])


def fx_thud(p, rng):
    body = sweep(190, 110, 0.09) * env_ad(int(0.09 * RATE), 0.002, 0.025)
    tap = noise(0.015, rng, 0.5) * env_ad(int(0.015 * RATE), 0.0005, 0.004)
    return mix(0.1, [(0, body, 0.8), (0, tap, 0.2)])


def fx_bomb(p, rng):
    boom = sweep(120, 45, 0.6) * env_ad(int(0.6 * RATE), 0.005, 0.2)
    rise = sweep(600, 3200, 0.5) * env_ad(int(0.5 * RATE), 0.2, 0.15)
    spark = [(0.2 + i * 0.06, bell(note_freq(n), 0.6, decay=0.2), 0.25)
             for i, n in enumerate(['C6', 'E6', 'G6', 'C7'])]
    return echo(mix(1.0, [(0, boom, 0.7), (0, rise, 0.2)] + spark), 0.1, 0.3, 0.2)


def fx_special(p, rng):
    rise = sweep(500, 2400, 0.25) * env_ad(int(0.25 * RATE), 0.02, 0.1)
    chord = sum(bell(note_freq(n), 0.7, decay=0.25) for n in ('E5', 'G#5', 'B5'))
    return echo(mix(0.8, [(0, rise, 0.25), (0.12, chord, 0.3)]), 0.09, 0.3, 0.25)


def fx_fanfare(p, rng):
    notes, step = p['notes'], p.get('step', 0.14)
    parts = [(i * step, pluck(note_freq(n), 0.6, 0.2), 0.55) for i, n in enumerate(notes[:-1])]
    last = notes[-1]
    end = (len(notes) - 1) * step
    parts.append((end, bell(note_freq(last), p.get('hold', 1.2), decay=0.5), 0.5))
    chord = [note_freq(n) for n in p.get('chord', [])]
    if chord:
        parts.append((end, pad(chord, p.get('hold', 1.2), 0.5), 1.0))
    if p.get('shimmer'):
        parts.append((end, sweep(3000, 6000, 0.8) * env_ad(int(0.8 * RATE), 0.05, 0.25), 0.06))
    return echo(mix(end + p.get('hold', 1.2), parts), 0.13, 0.35, 0.25)


def fx_sad(p, rng):
    notes, step = p['notes'], p.get('step', 0.3)
    parts = []
    for i, n in enumerate(notes):
        f = note_freq(n)
        seg = step * (2.2 if i == len(notes) - 1 else 1.0)
        t = t_axis(seg)
        vib = 1 + 0.012 * np.sin(2 * np.pi * 5.5 * t) * np.minimum(1, t / 0.2)
        tone = np.sin(2 * np.pi * np.cumsum(f * vib) / RATE) + 0.3 * np.sin(4 * np.pi * np.cumsum(f * vib) / RATE)
        parts.append((i * step, tone * env_ad(len(t), 0.02, seg * 0.6), 0.4))
    return echo(mix(step * (len(notes) + 1.5), parts), 0.15, 0.3, 0.2)


# Music ---------------------------------------------------------------------------------------------

def chord_freqs(name, octave):
    """'C', 'Am', 'F', 'G7' -> triad frequencies around the octave."""
    root = name[0]
    rest = name[1:]
    if rest.startswith('#') or rest.startswith('b'):
        root += rest[0]
        rest = rest[1:]
    minor = rest.startswith('m')
    base = note_freq(root + str(octave))
    ratios = [1, 2 ** ((3 if minor else 4) / 12), 2 ** (7 / 12)]
    if '7' in rest:
        ratios.append(2 ** (10 / 12))
    return [base * r for r in ratios]


def music(p, rng):
    beat = 60.0 / p['tempo']
    bars = p['chords']
    bar_len = 4 * beat
    total = bar_len * len(bars)
    tail = 1.5
    parts = []
    for b, ch in enumerate(bars):
        start = b * bar_len
        freqs = chord_freqs(ch, p.get('pad_octave', 4))
        parts.append((start, pad(freqs, bar_len + 0.3, p.get('pad_level', 0.5)), 1.0))
        bass = freqs[0] / 2
        for k, off in enumerate(p.get('bass_beats', [0, 2])):
            f = bass * (1.5 if k % 2 else 1.0) if p.get('bass_fifths') else bass
            parts.append((start + off * beat, pluck(f, beat * 1.5, 0.35), p.get('bass_level', 0.4)))
        for k in range(p.get('arp_per_bar', 0)):
            f = freqs[k % len(freqs)] * 2
            parts.append((start + k * bar_len / p['arp_per_bar'], pluck(f, beat, 0.12), p.get('arp_level', 0.12)))
    for when, name, length in p['melody']:
        f = note_freq(name)
        parts.append((when * beat, pluck(f, length * beat + 0.3, 0.3 * length * beat + 0.1), p.get('lead_level', 0.35)))
        parts.append((when * beat, bell(f * 2, length * beat + 0.3, decay=0.2), p.get('lead_level', 0.35) * 0.15))
    for b in range(len(bars)):
        for k in range(8):  # soft shaker on the off-beats
            if k % 2:
                hit = noise(0.04, rng, 0.95) * env_ad(int(0.04 * RATE), 0.001, 0.01)
                parts.append((b * bar_len + k * beat / 2, hit, p.get('shaker_level', 0.05)))
    song = echo(mix(total + tail, parts), beat * 0.75, 0.3, 0.18)
    # Fold the tail over the start so that the loop joins without a gap.
    n = int(total * RATE)
    looped = song[:n].copy()
    rest = song[n:]
    looped[:len(rest)] += rest
    return looped


INSTRUMENTS = {
    'click': fx_click, 'pop': fx_pop, 'chimes': fx_chimes, 'bonk': fx_bonk, 'whoosh': fx_whoosh,
    'thud': fx_thud, 'bomb': fx_bomb, 'special': fx_special, 'fanfare': fx_fanfare, 'sad': fx_sad,
    'music': music,
}


def normalise(x, peak):
    m = np.max(np.abs(x))
    if m <= 0:
        raise ValueError('silent sound')
    return fade_tail(x / m * peak)


def write_wav(path, x):
    data = np.clip(np.round(x * 32767), -32768, 32767).astype('<i2')
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data.tobytes())


def main(argv=None):
    parser = command_line.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('recipes', metavar='RECIPES.json', help='one recipe for each sound file')
    parser.add_argument('bundle', metavar='BUNDLE_DIR', help='the Published-iOS folder, where the sound files go')
    parser.add_argument('work', metavar='WORK_DIR', help='for the WAV files the MP3 files are encoded from')
    args = parser.parse_args(argv)
    # Every instrument of this file takes NumPy from here.
    global np
    with command_line.system_modules():
        import numpy as np
    with open(args.recipes, encoding='utf-8') as f:
        recipes = json.load(f)
    bundle, work = args.bundle, args.work
    os.makedirs(work, exist_ok=True)
    for name, recipe in recipes.items():
        if name.startswith('_'):
            continue
        rng = np.random.default_rng(sum(map(ord, name)))
        x = normalise(INSTRUMENTS[recipe['instrument']](recipe, rng), recipe.get('peak', 0.7))
        out = os.path.join(bundle, name)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        if name.endswith('.wav'):
            write_wav(out, x)
        elif name.endswith('.mp3'):
            tmp = os.path.join(work, os.path.basename(name) + '.wav')
            write_wav(tmp, x)
            subprocess.run(['lame', '--quiet', '-m', 'm', '-b', str(recipe.get('kbps', 96)), tmp, out], check=True)
        else:
            raise ValueError('%s: sounds are .wav or .mp3' % name)
    print('sounds: %d files' % len([n for n in recipes if not n.startswith('_')]))
    return 0


if __name__ == '__main__':
    sys.exit(main())
