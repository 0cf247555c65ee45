#!/usr/bin/env python3
"""Pictures of every screen and dialog of the game on each device, for review as a
player sees them.

Each journey below is one headless run of the game program on the virtual clock
(a new player every time, seed 1 unless it says otherwise), written once in the
points of the device it runs on: dialogs and the map's page stand at the
screen's centre, the header at its top, the footer and the banner strip at its
bottom, and the board where the device lays it out. The pictures land in
OUT/<name>.png; docs/screens/README.md names them.

    tools/screens/make_screens.py --build build/test --device phone \\
        --out docs/screens/phone
    tools/screens/make_screens.py --build build/test --device all --check

--check draws into a temporary folder instead and compares each picture, pixel
for pixel, with the one in docs/screens/DEVICE (or OUT): it names every picture
that differs, is missing or is new, and exits 1 if any does.
"""

import argparse
import concurrent.futures
import functools
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parent.parent

sys.path.insert(0, str(SOURCE / "tools" / "detail"))
import command_line  # noqa: E402
import terminal_lines  # noqa: E402

# Design height of each device (320 points wide on all) and where its board stands: its corner and
# scale as the board logs them ("layout: board X,Y scale S").
DEVICES = {
    "phone": {"height": 480.0, "board": (0.0, 105.0, 1.0)},
    "phone-tall": {"height": 568.0, "board": (0.0, 149.0, 1.0)},
    "pad": {"height": 1024 * 320 / 768.0, "board": (24.4, 102.9, 0.847619)},
}

# Level 1 (seed 1, guide seen) won in ten swipes: the moves of the board tests, in the phone's
# board points (corner 0,105 at scale 1).
LEVEL_1_WIN = [
    (60, 245, 120, 245), (20, 405, 80, 405), (60, 245, 120, 245), (20, 205, 20, 265),
    (20, 325, 20, 385), (20, 205, 20, 265), (60, 325, 60, 385), (20, 285, 20, 345),
    (20, 165, 20, 225), (20, 205, 20, 265),
]
# Level 43 played to zero moves with its target unmet.
LEVEL_43_LOSS = [
    (180, 365, 180, 415), (140, 325, 190, 325), (60, 325, 60, 375), (220, 285, 270, 285),
    (220, 405, 270, 405), (220, 205, 270, 205), (180, 365, 180, 415), (220, 405, 270, 405),
    (180, 365, 230, 365), (180, 245, 230, 245), (220, 325, 220, 375), (180, 365, 230, 365),
]

FREE_COINS_CONFIG = """{
  "analytics": {
    "onlineConfig": {"showRate": "5", "apktitle": "下载星星消消乐", "apkkey": "star_match",
                     "apkurl": "https://apps.invalid/star-match", "apkcoins": "30"}
  }
}
"""


class Points:
    """Points on one device's screen."""

    def __init__(self, device):
        self.height = DEVICES[device]["height"]
        self.board = DEVICES[device]["board"]

    def c(self, x, dy):
        """A point dy above the screen's centre line."""
        return f"{x:g} {self.height / 2 + dy:.1f}"

    def top(self, x, dy):
        """A point dy below the screen's top edge."""
        return f"{x:g} {self.height - dy:.1f}"

    def title_start(self):
        return f"160 {self.height * 0.42:.1f}"

    def swipe(self, move):
        """A swipe on the board written in the phone's board points; the finger travels as far."""
        x1, y1, x2, y2 = move
        bx, by, s = self.board
        sx, sy = bx + s * x1, by + s * (y1 - 105)
        return f"swipe {sx:.1f} {sy:.1f} {sx + x2 - x1:.1f} {sy + y2 - y1:.1f}"


def taps(*steps):
    """Script lines for taps: each step is (point, frames to draw after it, picture name or None)."""
    lines = []
    for point, frames, picture in steps:
        lines += [f"tap {point}", f"frames {frames}"] + ([f"screenshot {picture}"] if picture else [])
    return "\n".join(lines) + "\n"


def title_and_map(p):
    """The title, its settings and stand-in pages, the map with its banner, dialogs and last page."""
    close_settings, close_dialog, page = p.c(281, 101), p.c(281, 156), p.c(160, 0)
    free_coins = p.c(160, -124)
    middle = f"{p.height / 2:.1f}"
    return "frames 2\nscreenshot title\n" + taps(
        ("70 84", 10, "dialog_settings_title"), (close_settings, 4, None),
        ("160 84", 4, "standin_feedback"), (page, 2, None),
        ("250 84", 4, "standin_recommended_apps"), (page, 2, None),
        (p.title_start(), 10, "level_map_first_page"),
        ("40 78", 10, "dialog_settings_map"), (close_settings, 4, None),
        (p.top(120, 26), 10, "dialog_hearts_full"), (close_dialog, 4, None),
        (p.top(290, 26), 10, "dialog_coin_shop"),
        (free_coins, 10, "dialog_free_coins"),
        (p.c(160, 100), 4, "standin_share_sheet"), (page, 2, None),
        (free_coins, 4, "standin_offer_wall"), (page, 2, None),
        (close_dialog, 4, None), (close_dialog, 4, None),
    ) + f"swipe 250 {middle} 150 {middle}\nwait 0.4\n" * 10 + "screenshot level_map_last_page\n" + taps(
        (p.c(70, 135), 20, "level_map_toast"))


def hearts(p):
    """The hearts dialog with two hearts missing and their clock, and the no-coins dialog it opens."""
    return "set value life 3\nset value lst 1700000000\nset value coins 11\nframes 2\n" + taps(
        (p.title_start(), 2, None), (p.top(120, 26), 10, "dialog_hearts"), (p.c(160, -114), 10, "dialog_no_coins"))


def level(p):
    """Level 1 for a new player: the detail, the guide, pause, leaving a started level, failing."""
    pause = p.top(26, 28)
    return "frames 2\n" + taps(
        (p.title_start(), 10, None), (p.c(70, 135), 20, "dialog_level_detail"),
        (p.c(160, -108), 220, "board_guide"), (pause, 10, "dialog_pause_board"), (p.c(281, 101), 10, None),
    ) + f"{p.swipe((100, 285, 150, 285))}\nframes 50\n" + taps(
        (pause, 10, None), (p.c(205, -43), 20, "dialog_leave_level")) + f"tap {p.c(160, -126)}\nwait 4\nscreenshot dialog_fail\n"


def win(stars):
    """Level 1 won in ten swipes; the stored best picks the dialog's stars (two from this win)."""

    def journey(p):
        before = "set value score1 420\n" if stars == 3 else ""
        during = "set value score1 150\n" if stars == 1 else ""
        shots = stars == 2
        moves = "".join(
            f"{p.swipe(m)}\n"
            + (("frames 20\nscreenshot board_cascade\nwait 3\n" if shots and i == 0 else "await log \"promptCandys\" 3\n")
               if i + 1 < len(LEVEL_1_WIN) else "wait 3\n")
            for i, m in enumerate(LEVEL_1_WIN))
        return f"""
set value gl 1
{before}frames 2
tap {p.title_start()}
frames 2
tap {p.c(70, 135)}
frames 30
tap {p.c(160, -108)}
wait 4
{"screenshot board_rest" if shots else ""}
{moves}{"screenshot board_finish_banner" if shots else ""}
{during}frames 200
screenshot dialog_win_{["", "one", "two", "three"][stars]}_star{"s" if stars > 1 else ""}
"""

    return journey


def extra_moves(p):
    """Level 43 played out: the offer of five more moves, and the no-coins dialog over it."""
    moves = "".join(f"{p.swipe(m)}\nawait log \"promptCandys\" 3\n" for m in LEVEL_43_LOSS[:-1])
    return f"""
set value gl 120
set value ml 43
set value level 43
set value coins 14
frames 2
tap {p.title_start()}
frames 10
tap {p.c(70, 0)}
frames 30
tap {p.c(160, -108)}
await log "promptCandys" 4
{moves}{p.swipe(LEVEL_43_LOSS[-1])}
wait 3
screenshot dialog_extra_moves
tap {p.c(160, -71)}
frames 10
screenshot dialog_no_coins_extra_moves
"""


def shuffle(p):
    """Level 11 left without a move (seed 168): the tip before the shuffle."""
    return f"""
frames 4
set value ml 11
set value gl 1000
tap {p.title_start()}
frames 10
tap {p.c(160, -75)}
frames 20
tap {p.c(160, -108)}
frames 220
{p.swipe((100, 325, 150, 325))}
frames 98
screenshot board_shuffle_tip
"""


JOURNEYS = {
    "title_and_map": (title_and_map, ["--services-config", "free_coins.config.json"]),
    "hearts": (hearts, []),
    "level": (level, []),
    "win_two": (win(2), []),
    "win_three": (win(3), []),
    "win_one": (win(1), []),
    "extra_moves": (extra_moves, []),
    "shuffle": (shuffle, ["--seed", "168"]),
}


def run(build, device, name, out, work):
    make, args = JOURNEYS[name]
    folder = pathlib.Path(work) / device / name
    folder.mkdir(parents=True)
    script = folder / "run.script"
    script.write_text(make(Points(device)).lstrip())
    (folder / "free_coins.config.json").write_text(FREE_COINS_CONFIG)
    args = [str(folder / a) if a.endswith(".json") else a for a in args]
    command = [str(pathlib.Path(build) / "bin" / "game"), "--headless", "--virtual-clock", "--seed", "1",
               "--device", device, "--bundle", str(pathlib.Path(build) / "bundle"),
               "--data", str(folder / "data"), "--journal", str(folder / "journal.jsonl"),
               "--screenshots", str(folder / "shots"), "--script", str(script)] + args
    env = dict(os.environ, ENGINE_HEADLESS="1", ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")
    # A sanitizer build reports the system libraries' own leaks at exit unless told which to ignore.
    env["LSAN_OPTIONS"] = f"suppressions={HERE.parent.parent / 'tests' / 'lsan.supp'}:print_suppressions=0"
    with open(folder / "output.txt", "w") as output:
        status = subprocess.run(command, stdout=output, stderr=subprocess.STDOUT, env=env).returncode
    if status != 0:
        tail = (folder / "output.txt").read_text(errors="replace").splitlines()[-5:]
        return f"{device} {name}: status {status} ({folder / 'output.txt'})\n  " + "\n  ".join(tail)
    for picture in sorted((folder / "shots").glob("*.png")):
        if picture.name != "last-frame.png":
            shutil.copyfile(picture, pathlib.Path(out) / picture.name)
    return None


def pixel_difference(drawn, committed):
    """How two pictures differ in their pixels, in words, or None when every pixel is the same."""
    try:
        from PIL import Image, ImageChops
    except ImportError:
        return "its bytes differ (python3-pil compares the pixels)"
    with Image.open(drawn) as a, Image.open(committed) as b:
        if a.size != b.size:
            return f"drawn {a.size[0]} x {a.size[1]} pixels, committed {b.size[0]} x {b.size[1]}"
        difference = ImageChops.difference(a.convert("RGBA"), b.convert("RGBA"))
    # Each pixel's largest difference over its four channels (an RGBA picture's own box would
    # look at its alpha alone).
    largest = functools.reduce(ImageChops.lighter, difference.split())
    box = largest.getbbox()
    if box is None:
        return None
    pixels = largest.size[0] * largest.size[1] - largest.histogram()[0]
    most = largest.getextrema()[1]
    # The box in the picture's own pixels, rows counted from the top.
    return (f"{pixels} pixel(s) differ, by up to {most} in a channel, within x {box[0]}-{box[2] - 1}, "
            f"y {box[1]}-{box[3] - 1}")


def compare(drawn, committed):
    """The pictures of one folder drawn now against those committed in another: one line a fault."""
    drawn_names = {p.name for p in pathlib.Path(drawn).glob("*.png")}
    committed_names = {p.name for p in pathlib.Path(committed).glob("*.png")}
    faults = [f"{name}: committed, but no journey draws it now" for name in sorted(committed_names - drawn_names)]
    faults += [f"{name}: drawn, but not committed" for name in sorted(drawn_names - committed_names)]
    for name in sorted(drawn_names & committed_names):
        a, b = pathlib.Path(drawn) / name, pathlib.Path(committed) / name
        if a.read_bytes() != b.read_bytes():
            difference = pixel_difference(a, b)
            if difference:
                faults.append(f"{name}: {difference}")
    return faults


def main():
    parser = command_line.ArgumentParser(description=__doc__,
                                          formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/test", help="the build folder (its bin/game and bundle)")
    parser.add_argument("--device", action="append", choices=sorted(DEVICES) + ["all"],
                        help="the device (default phone; repeat it for several, or 'all')")
    parser.add_argument("--out", help="where the pictures go (default docs/screens/DEVICE)")
    parser.add_argument("--check", action="store_true",
                        help="draw into a temporary folder and compare with the pictures in OUT; exit 1 on any difference")
    parser.add_argument("--only", action="append", choices=sorted(JOURNEYS), metavar="JOURNEY",
                        help="run only this journey, repeatable: " + ", ".join(sorted(JOURNEYS)))
    parser.add_argument("--keep", help="keep each run's script, log and pictures in this folder")
    parser.add_argument("-j", "--jobs", type=int, default=2, help="runs at once (default 2)")
    options = parser.parse_args()
    devices = options.device or ["phone"]
    devices = sorted(DEVICES) if "all" in devices else list(dict.fromkeys(devices))
    if options.out and len(devices) > 1:
        parser.error("--out names one device's folder: give one --device with it")

    def committed(device):
        return pathlib.Path(options.out) if options.out else SOURCE / "docs" / "screens" / device

    def shown(device):
        """The committed folder as the report names it: as given, or within the sources."""
        return options.out or str(pathlib.Path("docs") / "screens" / device)

    work = pathlib.Path(options.keep or tempfile.mkdtemp(prefix="screens-"))
    if options.keep:
        shutil.rmtree(work, ignore_errors=True)
        work.mkdir(parents=True)
    # A check draws beside the runs' own folders and leaves the committed pictures alone.
    outs = {d: work / d / "drawn" if options.check else committed(d) for d in devices}
    for out in outs.values():
        out.mkdir(parents=True, exist_ok=True)
    names = options.only or list(JOURNEYS)
    runs = [(d, n) for d in devices for n in names]
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        failures = [f for f in pool.map(lambda r: run(options.build, r[0], r[1], outs[r[0]], work), runs) if f]
    # Every line of the report within 80 columns, carried on over lines of its own.
    for failure in failures:
        for line in failure.splitlines():
            terminal_lines.say(line, file=sys.stderr, further=4)
    differences = 0
    if options.check and not failures:
        for device in devices:
            faults = compare(outs[device], committed(device))
            if options.only:
                # Only these journeys' pictures were drawn: the others are not missing.
                faults = [f for f in faults if not f.endswith("no journey draws it now")]
            checked = len(list(outs[device].glob("*.png")))
            if faults:
                differences += len(faults)
                terminal_lines.say(f"{device}: {len(faults)} of {checked} picture(s) differ from {shown(device)}:",
                                   file=sys.stderr)
                for fault in faults:
                    terminal_lines.say(f"  {fault}", file=sys.stderr, further=4)
            else:
                terminal_lines.say(f"{device}: {checked} picture(s) the same as in {shown(device)}")
        if differences:
            command = [word for d in devices for word in ("--device", d)]
            print("Draw them again with:", file=sys.stderr)
            print(terminal_lines.command(["tools/screens/make_screens.py", "--build", options.build, *command]),
                  file=sys.stderr)
    if not options.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures or differences else 0


if __name__ == "__main__":
    sys.exit(main())
