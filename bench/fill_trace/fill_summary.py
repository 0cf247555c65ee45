#!/usr/bin/env python3
"""Sums a fill_trace file: for each frame the pixels shaded (the screen areas of its draws, the
clear counted as one draw over the viewport) in screens of the viewport; then, for the frames
asked for (--frames A-B, default all) the median frame and the largest kinds of draw in it,
grouped by texture, program, blending and filter.

    bench/fill_trace/fill_summary.py trace.tsv [--frames A-B] [--top N]
"""
import collections
import csv
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "detail"))
import command_line  # noqa: E402
from terminal_lines import say  # noqa: E402

# The columns of a fill trace that the summary reads.
COLUMNS = ("frame", "mode", "area", "blend", "src", "dst", "program", "texture", "tw", "th", "filter", "stencil")


def frame_range(text):
    """A-B as two frame numbers; a bad range is a bad option (argparse answers it in one line)."""
    first, dash, last = text.partition("-")
    if not dash:
        raise ValueError(text)
    return int(first), int(last)


frame_range.__name__ = "frame range"


def main():
    parser = command_line.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("trace")
    parser.add_argument("--frames", type=frame_range, default=(0, sys.maxsize), help="A-B: only frames A to B")
    parser.add_argument("--top", type=int, default=10)
    args = parser.parse_args()
    first, last = args.frames
    frames = collections.defaultdict(list)
    try:
        with open(args.trace, newline="", encoding="utf-8") as f:
            for row in csv.DictReader(f, delimiter="\t"):
                # Every column the summary reads, checked as the row is read: a row cut short, or
                # another table, fails here rather than in the middle of the summary.
                if any(row.get(column) is None for column in COLUMNS):
                    raise ValueError("a column is missing")
                row["area"] = float(row["area"])
                frame = int(row["frame"])
                if first <= frame <= last:
                    frames[frame].append(row)
    except OSError as error:
        # As the other programs answer a file they cannot read: one line that names it, status 2.
        say(f"{parser.prog}: cannot read {args.trace}: {error.strerror}", file=sys.stderr)
        return 2
    except (ValueError, csv.Error):
        # UnicodeDecodeError is a ValueError: a picture or other binary file given by mistake.
        say(f"{parser.prog}: {args.trace} is not a fill trace", file=sys.stderr)
        return 2
    if not frames:
        print("no frames")
        return 1
    screen = {}
    for frame, rows in frames.items():
        clear = [r for r in rows if r["mode"] == "clear"]
        viewport = clear[0]["area"] if clear else 640 * 960
        screen[frame] = sum(r["area"] for r in rows) / viewport
    values = sorted(screen.values())
    say(f"{len(frames)} frames: pixels shaded a frame, in screens: median {statistics.median(values):.2f}, "
        f"least {values[0]:.2f}, most {values[-1]:.2f}")
    median_frame = min(screen, key=lambda k: abs(screen[k] - statistics.median(values)))
    busiest = max(screen, key=screen.get)
    for label, frame in (("median", median_frame), ("busiest", busiest)):
        rows = frames[frame]
        kinds = collections.defaultdict(lambda: [0.0, 0])
        for r in rows:
            if r["mode"] == "clear":
                key = ("clear", "", "", "", "")
            else:
                blend = f"blend {r['src']},{r['dst']}" if r["blend"] == "1" else "no blend"
                opaque = " opaque" if r.get("opaque") == "1" else ""
                key = (f"texture {r['texture']} {r['tw']}x{r['th']}{opaque}", f"program {r['program']}", blend,
                       r["filter"], "stencil" if r["stencil"] == "1" else "")
            kinds[key][0] += r["area"]
            kinds[key][1] += 1
        viewport = screen[frame] and sum(v[0] for v in kinds.values()) / screen[frame]
        say(f"{label} frame {frame}: {screen[frame]:.2f} screens in {len(rows)} draws")
        # A kind of draw a line, its texture, program, blending and filter carried on within 80 columns.
        for key, (area, draws) in sorted(kinds.items(), key=lambda kv: -kv[1][0])[: args.top]:
            say(f"  {area / viewport:5.2f} screens  {draws:4d} draws  " + ", ".join(k for k in key if k), further=4)
    return 0


if __name__ == "__main__":
    sys.exit(main())
