#!/usr/bin/env python3
"""The Python programs' lines within 80 columns: a line carried on where a clause ends (after a
comma or a semicolon outside parentheses and double quotes, else before a parenthesis), a figure
kept with its unit, a path kept whole, the spaces of padded columns kept; figures of any size fit;
a line of 80 columns is left whole and one of 81 carried on, by each way of laying lines out."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "detail"))
import terminal_lines  # noqa: E402

# A terminal's columns: the figure every line is held to, whatever the module's own constant says.
COLUMNS = 80


def text_of(width):
    """Words of one line, `width` columns in all: seven of 9 letters, then one of the rest."""
    return " ".join(["abcdefghi"] * 7) + " " + "z" * (width - 70)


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
                    self.assertLessEqual(len(line), COLUMNS, line)

    def test_a_command_is_carried_on_with_backslashes_and_copies_whole(self):
        words = ["tools/screens/make_screens.py", "--build", "/a/long/build/folder/" + "b" * 30,
                 "--device", "phone", "--device", "phone-tall", "--device", "pad"]
        lines = terminal_lines.command(words).splitlines()
        for line in lines:
            self.assertLessEqual(len(line), COLUMNS, line)
        self.assertGreater(len(lines), 1)
        self.assertTrue(all(line.endswith(" \\") for line in lines[:-1]), lines)
        self.assertEqual(" ".join(line.rstrip("\\").strip() for line in lines).split(), words)


class Edge(unittest.TestCase):
    def test_a_line_of_80_columns_is_left_whole_and_one_of_81_is_carried_on(self):
        words = " ".join(["abcdefghi"] * 7)
        a, b = "a" * 40, "b" * 35
        cases = [
            # (what, the lines laid out, the lines expected)
            ("a clause of 80", terminal_lines.clauses(text_of(80), 4), [text_of(80)]),
            ("a clause of 81", terminal_lines.clauses(text_of(81), 4), [words, "    " + "z" * 11]),
            ("a line carried on of 80, its 4 spaces in",
             terminal_lines.clauses("the first clause is here, " + text_of(76), 4)[1:], ["    " + text_of(76)]),
            ("a line carried on of 81, its 4 spaces in",
             terminal_lines.clauses("the first clause is here, " + text_of(77), 4)[1:], ["    " + words, "    zzzzzzz"]),
            ("text of 80", terminal_lines.wrapped(text_of(80)), [text_of(80)]),
            ("text of 81", terminal_lines.wrapped(text_of(81)), [words, "z" * 11]),
            ("text of 81 with the first line's lead", terminal_lines.wrapped(text_of(79), first="  "),
             ["  " + words, "z" * 9]),
            ("a command whose line with its backslash is 80",
             terminal_lines.command([a, b, "c"]).splitlines(), [f"  {a} {b} \\", "      c"]),
            ("a command whose line with its backslash would be 81",
             terminal_lines.command([a, b + "b", "c"]).splitlines(), [f"  {a} \\", f"      {b}b c"]),
        ]
        for what, lines, expected in cases:
            with self.subTest(what):
                self.assertEqual(lines, expected)
                self.assertLessEqual(max(len(line) for line in lines), COLUMNS, lines)


if __name__ == "__main__":
    unittest.main()
