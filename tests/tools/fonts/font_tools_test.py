#!/usr/bin/env python3
"""The font tools given a file of content/fonts/ they do not take, as a newcomer gives them one:
make_bmfont.py a character map, make_charmap.py a bitmap font's description (content/README lists
both kinds side by side), either one a text file, a JSON array or a description that lacks a key.
Each answers in one line on standard error that names what it takes, with status 2, and draws and
writes nothing. Run with the interpreter that has Pillow, so a tool that reads the file only after
its imports meets it too."""
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
FONTS = os.path.join(SOURCE, "content", "fonts")
BMFONT = os.path.join(SOURCE, "tools", "fonts", "make_bmfont.py")
CHARMAP = os.path.join(SOURCE, "tools", "fonts", "make_charmap.py")


class FilesOfAnotherKind(unittest.TestCase):
    def test_each_is_refused_in_one_line_that_names_what_the_tool_takes(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        fixtures = {"array.json": "[1, 2]\n", "no_fonts.json": '{"file": "font/x", "size": 30}\n'}
        for name, text in fixtures.items():
            with open(os.path.join(scratch.name, name), "w", encoding="utf-8") as handle:
                handle.write(text)
        bundle = os.path.join(scratch.name, "bundle")
        cases = [
            (BMFONT, os.path.join(FONTS, "move_text_numbers.json"),
             'is a character map (it has "cell"), not a bitmap font\'s description: make_charmap.py draws it'),
            (CHARMAP, os.path.join(FONTS, "score.json"),
             'is a bitmap font\'s description (it has "fonts"), not a character map: make_bmfont.py draws it'),
            (BMFONT, os.path.join(FONTS, "shop_texts.txt"), "is not JSON ("),
            (CHARMAP, os.path.join(scratch.name, "array.json"), "is not a character map; it takes a character map, "
             'a JSON object with "file", "cell", "chars", "size" and "font"'),
            (BMFONT, os.path.join(scratch.name, "no_fonts.json"), 'is not a bitmap font\'s description: it has no '
             '"fonts"; it takes a bitmap font\'s description, a JSON object with "file", "size" and "fonts"'),
        ]
        for tool, path, said in cases:
            with self.subTest(tool=os.path.basename(tool), file=os.path.basename(path)):
                result = subprocess.run([sys.executable, tool, path, bundle], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, timeout=60)
                lines = result.stderr.splitlines()
                self.assertEqual((result.returncode, result.stdout, len(lines)), (2, "", 1), result.stderr)
                self.assertTrue(lines[0].startswith(f"{os.path.basename(tool)}: {path} "), lines[0])
                self.assertIn(said, lines[0])
                self.assertFalse(os.path.exists(bundle), "something was written")


if __name__ == "__main__":
    unittest.main()
