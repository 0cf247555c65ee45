#!/usr/bin/python3
"""No stand-in page hides the banner's words: standin_banner_check.py --build BUILD --device DEVICE.

Draws the screens tool's journey over the title and the map on the device (the title with the
banner strip at the bottom, and the four stand-in pages over it: feedback, recommended apps, share
sheet and offer wall), finds the banner's words in the title's picture, where the services journal
says the banner stands, and fails for each stand-in page whose white covers a pixel of them.
"""

import argparse
import json
import pathlib
import subprocess
import sys
import tempfile

from PIL import Image

TOOL = pathlib.Path(__file__).resolve().parents[3] / "tools" / "screens" / "make_screens.py"
# The screen's width in the device's points (its pictures are that times the device's scale).
POINTS_WIDE = {"phone": 320, "phone-tall": 320, "pad": 768}
PAGES = ["standin_feedback", "standin_recommended_apps", "standin_share_sheet", "standin_offer_wall"]


def banner_frame(journal):
    """The banner's frame in device points from the top left, as the banner service started it."""
    for line in journal.read_text().splitlines():
        entry = json.loads(line)
        if entry.get("service") == "banner" and entry.get("call") == "start":
            a = entry["args"]
            return a["x"], a["y"], a["width"], a["height"]
    return None


def banner_words(title, frame, scale):
    """The pixels of the banner's words in the title's picture: those darker than the strip, below
    its top edge (a line of its own, which may land a pixel lower)."""
    x, y, width, height = (v * scale for v in frame)
    pixels = title.load()
    return [(px, py) for py in range(int(y + 2 * scale), int(y + height)) for px in range(int(x), int(x + width))
            if min(pixels[px, py][:3]) < 235]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the build folder (its bin/game and bundle)")
    parser.add_argument("--device", required=True, choices=sorted(POINTS_WIDE))
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="standin-banner-") as work:
        work = pathlib.Path(work)
        shots, keep = work / "shots", work / "runs"
        run = subprocess.run([sys.executable, str(TOOL), "--build", options.build, "--device", options.device,
                              "--only", "title_and_map", "--out", str(shots), "--keep", str(keep), "--jobs", "1"])
        if run.returncode != 0:
            print(f"{options.device}: the journey failed (status {run.returncode})")
            return 1
        frame = banner_frame(keep / options.device / "title_and_map" / "journal.jsonl")
        if frame is None:
            print(f"{options.device}: the journal has no banner")
            return 1
        with Image.open(shots / "title.png") as picture:
            title = picture.convert("RGB")
        scale = title.size[0] / POINTS_WIDE[options.device]
        words = banner_words(title, frame, scale)
        print(f"{options.device}: the banner at {frame} points, {len(words)} pixels of its words in title.png")
        if len(words) < 50:
            print(f"{options.device}: the banner's words are not in title.png")
            return 1
        faults = 0
        for name in PAGES:
            with Image.open(shots / f"{name}.png") as picture:
                page = picture.convert("RGB")
            pixels = page.load()
            white = sum(1 for p in page.getdata() if min(p) >= 250)
            if white < page.size[0] * page.size[1] // 4:
                print(f"{options.device} {name}.png: no page is shown ({white} white pixels)")
                faults += 1
                continue
            under = [(x, y) for x, y in words if min(pixels[x, y]) >= 250]
            if under:
                rows = sorted({y for _, y in under})
                print(f"{options.device} {name}.png: {len(under)} of the {len(words)} pixels of the banner's words "
                      f"lie under the page (rows {rows[0]} to {rows[-1]} of {page.size[1]})")
                faults += 1
            else:
                print(f"{options.device} {name}.png: the banner's words are clear of the page")
        return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
