#!/usr/bin/env python3
"""The Python programs' lines within 80 columns: a line carried on where a clause ends (after a
comma or a semicolon outside parentheses and double quotes, else before a parenthesis), a figure
kept with its unit, a path kept whole, the spaces of padded columns kept; figures of any size fit."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "detail"))
import terminal_lines  # noqa: E402


class Clauses(unittest.TestCase):
    def test_a_line_is_carried_on_where_a_clause_ends(self):
        path = "/a/build/folder/" + "x" * 70 + "/bundle"
        cases = [
            ("a line that fits is left as it is, its padded columns too",
             "  0.68 screens     1 draws  clear", 4, ["  0.68 screens     1 draws  clear"]),
            ("after a comma, each figure with its unit",
             "store start, N = 300: no new number 1.381 s (CPU 1.232 s), all renumbered 1.707 s (CPU 1.551 s); "
             "ratio 1.24 (CPU 1.26): within 1.5; medians of 1; 75,850 coins after each start", 4,
             ["store start, N = 300: no new number 1.381 s (CPU 1.232 s),",
              "    all renumbered 1.707 s (CPU 1.551 s); ratio 1.24 (CPU 1.26): within 1.5;",
              "    medians of 1; 75,850 coins after each start"]),
            ("never inside a name in double quotes, else before a parenthesis",
             '  N=10000: best floor "floor: 1 draw, re-specify"; all moving / best floor = 1.053 (1.053 within '
             'rounds, middle spreads 0% and 0%)', 4,
             ['  N=10000: best floor "floor: 1 draw, re-specify";', "      all moving / best floor = 1.053",
              "      (1.053 within rounds, middle spreads 0% and 0%)"]),
            ("not at a comma inside double quotes, the only one of the line",
             '  N=1000: best floor "floor: 1 draw, re-specify" for all moving sprites at every size of the run', 4,
             ['  N=1000: best floor "floor: 1 draw, re-specify" for all moving sprites at every',
              "      size of the run"]),
            ("a path wider than a line whole, on a line of its own", f"bundle: {path}, read", 2,
             ["bundle:", f"  {path},", "  read"]),
        ]
        for what, text, further, expected in cases:
            with self.subTest(what):
                lines = terminal_lines.clauses(text, further)
                self.assertEqual(lines, expected)
                self.assertEqual(" ".join(" ".join(lines).split()), " ".join(text.split()))

    def test_figures_of_any_size_fit(self):
        for figure in (0.5, 123.456, 98765.4321, 1e12):
            text = (f"kill_runner: 20 kills, 0 failures, {figure:.0f} s; 22 rounds, 20 of them ended in a kill "
                    f"(91%) and 2 before their kill, the last delays 0 to {figure:.0f} ms from the start; "
                    f"{figure:.0f} purchases charged, {figure:.0f} coins at the end (expected {figure:.0f})")
            with self.subTest(figure=figure):
                for line in terminal_lines.clauses(text, 4):
                    self.assertLessEqual(len(line), terminal_lines.WIDTH, line)

    def test_a_command_is_carried_on_with_backslashes_and_copies_whole(self):
        words = ["tools/screens/make_screens.py", "--build", "/a/long/build/folder/" + "b" * 30,
                 "--device", "phone", "--device", "phone-tall", "--device", "pad"]
        lines = terminal_lines.command(words).splitlines()
        for line in lines:
            self.assertLessEqual(len(line), terminal_lines.WIDTH, line)
        self.assertGreater(len(lines), 1)
        self.assertTrue(all(line.endswith(" \\") for line in lines[:-1]), lines)
        self.assertEqual(" ".join(line.rstrip("\\").strip() for line in lines).split(), words)


if __name__ == "__main__":
    unittest.main()
