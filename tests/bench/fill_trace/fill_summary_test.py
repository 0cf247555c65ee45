#!/usr/bin/env python3
"""The fill trace's summary given a trace it cannot read, as a person mistypes one: a file that is
not there, a folder, a path that goes through a file, or a file that is not a fill trace (another
table, a picture, a trace cut short). Each gets one line on standard error that names the file and
says why, within 80 columns, with status 2 (as the other programs answer an input they cannot
read), and nothing on standard output. The paths are given as a person types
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

    def test_a_file_that_is_not_a_trace_is_named_in_one_line_with_status_2(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        heading = "frame\tdraw\tmode\tarea\n"
        files = {
            "other.tsv": "name\tvalue\nx\t1\n",
            "picture.png": b"\x89PNG\r\n\x1a\n\xff\xfe\x00\x80",
            "short.tsv": heading + "1\t0\tclear\n",
            "words.tsv": heading + "one\t0\tclear\t614400\n",
        }
        for name, content in files.items():
            mode = "wb" if isinstance(content, bytes) else "w"
            with open(os.path.join(scratch.name, name), mode) as handle:
                handle.write(content)
        for name in files:
            with self.subTest(name):
                result = subprocess.run([sys.executable, SUMMARY, name], cwd=scratch.name, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, timeout=60)
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (2, "", f"fill_summary.py: {name} is not a fill trace\n"))

    def test_a_bad_frame_range_is_a_bad_option(self):
        trace = os.path.join(os.path.dirname(os.path.abspath(__file__)), "trace.tsv")
        for frames in ("x", "1", "1-x"):
            with self.subTest(frames):
                result = subprocess.run([sys.executable, SUMMARY, trace, "--frames", frames], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, timeout=60)
                self.assertEqual((result.returncode, result.stdout), (2, ""))
                self.assertTrue(result.stderr.startswith("fill_summary.py: argument --frames:"), result.stderr)
                self.assertNotIn("Traceback", result.stderr)


if __name__ == "__main__":
    unittest.main()
