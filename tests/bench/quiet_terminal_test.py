#!/usr/bin/python3
"""A benchmark's terminal carries its figures and warnings only: startup_bench runs once with the
silent sound device, and once on a machine without a sound card (ALSA given an empty configuration,
so that it fails on every machine as it does on one without a card). Its standard output must be its
three sentences of figures, its standard error warnings only, every line of them within 80 columns
(a sentence carried on over lines of its own), and no line of the engine's log or of the sound
libraries may show.

Usage: quiet_terminal_test.py STARTUP_BENCH   (exits non-zero on a failure)
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None

# The words of the three sentences, whatever lines they are carried on over.
FIGURES = (
    r"cold start to the first drawn frame of the title screen: [\d.]+ ms, CPU [\d.]+ ms, \d+ page faults "
    r"\(peak RSS [\d.]+ MiB\) "
    r"of which: GL surface [\d.]+ ms \(CPU [\d.]+, \d+ faults\), launch and title screen read [\d.]+ ms "
    r"\(CPU [\d.]+, \d+ faults\), first frame [\d.]+ ms \(CPU [\d.]+, \d+ faults\) "
    r"level map, first build: [\d.]+ ms \(CPU [\d.]+ ms, \d+ faults\); warm builds: median [\d.]+ ms, "
    r"max [\d.]+ ms over 1 \(peak RSS [\d.]+ MiB\)")
COLUMNS = 80


def run(**env):
    environment = {key: value for key, value in os.environ.items() if not key.startswith(("ALSOFT_", "ALSA_"))}
    environment.update(ENGINE_HEADLESS="1", **env)
    return subprocess.run([PROGRAM, "--runs", "1"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          env=environment, timeout=600)


class QuietTerminalTest(unittest.TestCase):
    def assert_figures_and_warnings_only(self, result):
        said = f"\n--- standard output:\n{result.stdout}--- standard error:\n{result.stderr}"
        self.assertEqual(result.returncode, 0, said)
        for line in (result.stdout + result.stderr).splitlines():
            self.assertLessEqual(len(line), COLUMNS, f"wider than {COLUMNS} columns: {line!r}{said}")
        self.assertRegex(" ".join(result.stdout.split()), "^" + FIGURES + "$", said)
        for line in result.stderr.splitlines():
            self.assertTrue(line.startswith("warning: "), f"not a warning: {line!r}{said}")
            self.assertNotRegex(line, r"ALSA|AL lib", said)

    def test_with_the_silent_sound_device(self):
        self.assert_figures_and_warnings_only(run(ALSOFT_DRIVERS="null"))

    def test_without_a_sound_card(self):
        with tempfile.TemporaryDirectory() as scratch:
            empty = os.path.join(scratch, "asound.conf")
            open(empty, "w").close()
            result = run(ALSOFT_DRIVERS="alsa", ALSA_CONFIG_PATH=empty)
        self.assert_figures_and_warnings_only(result)
        # The program says once, as a warning, that sound stays off.
        self.assertEqual(len(re.findall(r"^warning: audio: cannot open the default OpenAL output device",
                                        result.stderr, re.M)), 1, result.stderr)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__.rsplit("\n\n", 1)[-1], file=sys.stderr)
        sys.exit(2)
    PROGRAM = sys.argv.pop(1)
    unittest.main()
