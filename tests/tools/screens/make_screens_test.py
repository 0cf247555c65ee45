#!/usr/bin/python3
"""The screens tool's check: it draws into a folder of its own and compares each picture with the
committed one by its pixels, so it passes on the same pixels (whatever the file's bytes) and fails,
naming the picture, on a single pixel changed, a picture missing or new, another size, or a run
that fails; every line it prints fits 80 columns. A fake build, whose game program writes a plain
picture for each screenshot its script asks for, keeps it quick."""

import os
import pathlib
import stat
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

TOOL = pathlib.Path(__file__).resolve().parents[3] / "tools" / "screens" / "make_screens.py"

# Each picture is filled with a colour of its own name; SCREENS_TEST_FAIL makes the program fail.
FAKE_GAME = f"""#!{sys.executable}
import os, pathlib, struct, sys, zlib
args = sys.argv[1:]
shots = pathlib.Path(args[args.index("--screenshots") + 1])
script = pathlib.Path(args[args.index("--script") + 1]).read_text()
if os.environ.get("SCREENS_TEST_FAIL"):
    print("expect log: seen 0 line(s)")
    sys.exit(1)
shots.mkdir(parents=True)

def png(path, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\\0" + bytes(rgba) * 16 for _ in range(24))
    path.write_bytes(b"\\x89PNG\\r\\n\\x1a\\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 24, 8, 6, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))

for line in script.splitlines():
    if line.startswith("screenshot "):
        name = line.split()[1]
        png(shots / (name + ".png"), zlib.crc32(name.encode()).to_bytes(4, "little")[:3] + b"\\xff")
png(shots / "last-frame.png", b"\\0\\0\\0\\xff")
"""


def run(*args, env=None):
    return subprocess.run([sys.executable, str(TOOL), "--jobs", "8", *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, timeout=120, env=dict(os.environ, **(env or {})))


def words(text):
    """A text's words, whatever lines carry them."""
    return " ".join(text.split())


class ScreensCheckTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        root = pathlib.Path(self.scratch.name)
        self.build = root / "build"
        (self.build / "bin").mkdir(parents=True)
        game = self.build / "bin" / "game"
        game.write_text(FAKE_GAME)
        game.chmod(game.stat().st_mode | stat.S_IXUSR)
        self.committed = root / "committed"
        drawn = run("--build", str(self.build), "--device", "phone", "--out", str(self.committed))
        self.assertEqual(drawn.returncode, 0, drawn.stderr)
        self.pictures = sorted(p.name for p in self.committed.glob("*.png"))

    def tearDown(self):
        self.scratch.cleanup()

    def check(self, env=None):
        result = run("--build", str(self.build), "--device", "phone", "--out", str(self.committed), "--check", env=env)
        for line in (result.stdout + result.stderr).splitlines():
            self.assertLessEqual(len(line), 80, f"wider than 80 columns: {line}")
        return result

    def test_the_same_pixels_pass_whatever_the_bytes(self):
        self.assertIn("level_map_first_page.png", self.pictures)
        self.assertNotIn("last-frame.png", self.pictures)
        # Stored again without compression: other bytes, the same pixels.
        picture = self.committed / "dialog_coin_shop.png"
        before = picture.read_bytes()
        Image.open(picture).save(picture, compress_level=0)
        self.assertNotEqual(picture.read_bytes(), before)
        result = self.check()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"phone: {len(self.pictures)} picture(s) the same as in {self.committed}", result.stdout)
        self.assertEqual(sorted(p.name for p in self.committed.glob("*.png")), self.pictures)

    def test_each_kind_of_difference_fails_and_names_the_picture(self):
        def one_pixel(folder):
            image = Image.open(folder / "dialog_win_two_stars.png").convert("RGBA")
            r, g, b, a = image.getpixel((5, 7))
            image.putpixel((5, 7), (r ^ 1, g, b, a))
            image.save(folder / "dialog_win_two_stars.png")

        def missing(folder):
            (folder / "board_guide.png").unlink()

        def extra(folder):
            Image.new("RGBA", (16, 24)).save(folder / "dialog_gone.png")

        def resized(folder):
            Image.new("RGBA", (16, 25)).save(folder / "title.png")

        cases = [
            (one_pixel, "dialog_win_two_stars.png: 1 pixel(s) differ, by up to 1 in a channel, within x 5-5, y 7-7"),
            (missing, "board_guide.png: drawn, but not committed"),
            (extra, "dialog_gone.png: committed, but no journey draws it now"),
            (resized, "title.png: drawn 16 x 24 pixels, committed 16 x 25"),
        ]
        for change, expected in cases:
            with self.subTest(change.__name__):
                saved = {p.name: p.read_bytes() for p in self.committed.glob("*.png")}
                change(self.committed)
                result = self.check()
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(expected, words(result.stderr))
                self.assertIn("phone: 1 of 29 picture(s) differ", result.stderr)
                self.assertIn("--device phone", result.stderr)
                for p in self.committed.glob("*.png"):
                    p.unlink()
                for name, data in saved.items():
                    (self.committed / name).write_bytes(data)

    def test_a_run_that_fails_fails_the_check(self):
        result = self.check(env={"SCREENS_TEST_FAIL": "1"})
        self.assertEqual(result.returncode, 1)
        self.assertIn("phone title_and_map: status 1", result.stderr)
        self.assertIn("expect log: seen 0 line(s)", result.stderr)


if __name__ == "__main__":
    unittest.main()
