#!/usr/bin/env python3
"""The font tools given a file of content/fonts/ they do not take, as a newcomer gives them one:
make_bmfont.py a character map, make_charmap.py a bitmap font's description (content/README lists
both kinds side by side), either one a text file, a JSON array or a description that lacks a key.
Each answers in one sentence on standard error that names the file and what the tool takes, in lines
within 80 columns, with status 2, and draws and writes nothing. The tools are run as from a checkout
deep in a home folder (by a path longer than a line, a link to the sources), each file named as a
person names it: relative to the folder the tool runs in (the sources, or the fixtures' folder). Run with the interpreter that has Pillow, so a tool that reads
the file only after its imports meets it too."""
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
FONTS = os.path.join("content", "fonts")
BMFONT = os.path.join("tools", "fonts", "make_bmfont.py")
CHARMAP = os.path.join("tools", "fonts", "make_charmap.py")
WIDTH = 80


class FilesOfAnotherKind(unittest.TestCase):
    def test_each_is_refused_in_one_sentence_that_names_what_the_tool_takes(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        fixtures = {"array.json": "[1, 2]\n", "no_fonts.json": '{"file": "font/x", "size": 30}\n'}
        for name, text in fixtures.items():
            with open(os.path.join(scratch.name, name), "w", encoding="utf-8") as handle:
                handle.write(text)
        bundle = os.path.join(scratch.name, "bundle")
        # The sources at the end of a path longer than a line.
        deep = scratch.name
        while len(deep) <= WIDTH:
            deep = os.path.join(deep, "a-checkout-deep-in-a-home-folder")
        os.makedirs(deep)
        sources = os.path.join(deep, "sources")
        os.symlink(SOURCE, sources)
        cases = [
            (BMFONT, SOURCE, os.path.join(FONTS, "move_text_numbers.json"),
             'is a character map (it has "cell"), not a bitmap font\'s description: make_charmap.py draws it'),
            (CHARMAP, SOURCE, os.path.join(FONTS, "score.json"),
             'is a bitmap font\'s description (it has "fonts"), not a character map: make_bmfont.py draws it'),
            (BMFONT, SOURCE, os.path.join(FONTS, "shop_texts.txt"), "is not JSON ("),
            (CHARMAP, scratch.name, "array.json", "is not a character map; it takes a character map, a JSON object "
             'with "file", "cell", "chars", "size" and "font"'),
            (BMFONT, scratch.name, "no_fonts.json", 'is not a bitmap font\'s description: it has no "fonts"; it takes '
             'a bitmap font\'s description, a JSON object with "file", "size" and "fonts"'),
        ]
        for tool, folder, path, said in cases:
            with self.subTest(tool=os.path.basename(tool), file=os.path.basename(path)):
                result = subprocess.run([sys.executable, os.path.join(sources, tool), path, bundle], cwd=folder,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
                lines = result.stderr.splitlines()
                self.assertEqual((result.returncode, result.stdout), (2, ""), result.stderr)
                self.assertTrue(lines and lines[0].startswith(f"{os.path.basename(tool)}: {path} "), result.stderr)
                self.assertIn(said, " ".join(result.stderr.split()))
                self.assertEqual([f"{len(line)} columns: {line}" for line in lines if len(line) > WIDTH], [])
                self.assertFalse(os.path.exists(bundle), "something was written")


if __name__ == "__main__":
    unittest.main()
