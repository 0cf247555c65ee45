#!/usr/bin/env python3
"""The fill trace's summary given a trace it cannot read, as a person mistypes one: a file that is
not there, a folder, a path that goes through a file. Each gets one line on standard error that
names the file and says why, within 80 columns, with status 2 (as the other programs answer an
input they cannot read), and nothing on standard output. The paths are given as a person types
them, relative to the working folder, so that the line's width does not hang on the temporary
folder's."""
import os
import subprocess
import sys
import tempfile
import unittest

SUMMARY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "bench", "fill_trace",
                       "fill_summary.py")


class UnreadableTrace(unittest.TestCase):
    def test_each_is_named_in_one_line_with_status_2(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        os.mkdir(os.path.join(scratch.name, "traces"))
        with open(os.path.join(scratch.name, "trace.tsv"), "w", encoding="utf-8") as handle:
            handle.write("frame\tdraw\n")
        cases = [
            ("missing.tsv", "No such file or directory"),
            ("traces", "Is a directory"),
            ("trace.tsv/inside.tsv", "Not a directory"),
        ]
        for path, why in cases:
            with self.subTest(why):
                result = subprocess.run([sys.executable, SUMMARY, path], cwd=scratch.name, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, timeout=60)
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (2, "", f"fill_summary.py: cannot read {path}: {why}\n"))


if __name__ == "__main__":
    unittest.main()
