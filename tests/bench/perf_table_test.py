#!/usr/bin/python3
"""The performance table's answers about the build it is given: a sanitizer build or a folder that
is no build is refused with the commands that make the right one, a program that is not built is
named with the commands that build it (first the setting that turns it on, for a build configured
without it), and a benchmark that fails says why; every answer in lines within 80 columns, its
commands carried on over lines with backslashes. Fake build folders (a CMakeCache.txt and small
scripts in place of the programs) keep it quick."""

import os
import re
import stat
import subprocess
import sys
import tempfile
import unittest

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "perf_table.py")


def fake_build(root, build_type="Release", sanitize="OFF", **settings):
    os.makedirs(root, exist_ok=True)
    with open(os.path.join(root, "CMakeCache.txt"), "w") as handle:
        handle.write(f"CMAKE_BUILD_TYPE:STRING={build_type}\nENGINE_SANITIZE:BOOL={sanitize}\n")
        handle.writelines(f"{name}:BOOL={value}\n" for name, value in settings.items())
    return root


def fake_program(build, folder, name, script):
    os.makedirs(os.path.join(build, folder), exist_ok=True)
    path = os.path.join(build, folder, name)
    with open(path, "w") as handle:
        handle.write("#!/bin/sh\n" + script)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def commands(text):
    """The commands of an answer (its lines that begin with two spaces), each with the lines it is
    carried on over (after a backslash) joined."""
    lines = text.replace(" \\\n", " ").splitlines()
    return [" ".join(line.split()) for line in lines if re.match(r"  \S", line)]


def paragraph(text, start):
    """The words of the paragraph that begins with `start`, up to its commands, on one line."""
    at = text.index("\n" + start) + 1
    return " ".join(re.split(r"\n  \S", text[at:])[0].split())


class PerfTableTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def table(self, *args):
        """The table's run, whose every line fits 80 columns (the folders here are short)."""
        result = subprocess.run([sys.executable, TABLE, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True, timeout=60)
        for line in (result.stdout + result.stderr).splitlines():
            self.assertLessEqual(len(line), 80, line)
        return result

    def test_refuses_what_cannot_give_figures(self):
        cases = [
            (fake_build(os.path.join(self.root, "test"), "Debug", "ON"), "is a sanitizer build (ENGINE_SANITIZE=ON)"),
            (os.path.join(self.root, "nothing"), "is not a build folder (no CMakeCache.txt)"),
        ]
        for build, said in cases:
            with self.subTest(build=build):
                result = self.table("--build", build)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                first = paragraph("\n" + result.stderr, "perf_table: ")
                self.assertTrue(first.startswith(f"perf_table: {build} "), first)
                self.assertIn(said, first)
                self.assertEqual(commands(result.stderr)[:2], [
                    "cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DENGINE_SANITIZE=OFF",
                    "cmake --build build/bench --target board_frame_bench window_frame_bench map_paging_bench "
                    "scene_load_bench startup_bench levels sprite_batch_bench"])
                self.assertEqual(result.stdout, "", "nothing runs")

    def test_programs_not_built_are_named_with_the_command_that_builds_them(self):
        build = fake_build(os.path.join(self.root, "release"))
        result = self.table("--build", build)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("\nbusiest board frame\n    figure         not built\n", result.stdout)
        # Every program of the table, each named once (the window's only where xvfb-run is there).
        line = paragraph(result.stdout, "not built: ")
        for name in ("board_frame_bench", "map_paging_bench", "scene_load_bench", "startup_bench", "levels",
                     "sprite_batch_bench"):
            self.assertEqual(line.count(name), 1, line)
        self.assertTrue(line.endswith("; build them with:"), line)
        self.assertTrue(commands(result.stdout)[0].startswith(f"cmake --build {build} --target board_frame_bench "),
                        result.stdout)

    def test_a_build_without_the_benchmarks_is_told_the_setting_that_turns_them_on(self):
        # The play command's build has no benchmark targets: building them needs the setting first.
        game_benches = ["board_frame_bench", "map_paging_bench", "scene_load_bench", "startup_bench"]
        cases = [
            ({"ENGINE_BUILD_BENCH": "OFF", "ENGINE_BUILD_TESTS": "OFF"}, "ENGINE_BUILD_BENCH=OFF",
             "-DENGINE_BUILD_BENCH=ON"),
            ({"ENGINE_BUILD_GAME": "OFF"}, "ENGINE_BUILD_GAME=OFF", "-DENGINE_BUILD_GAME=ON"),
            ({"ENGINE_BUILD_BENCH": "OFF", "ENGINE_BUILD_GAME": "OFF"}, "ENGINE_BUILD_BENCH=OFF, ENGINE_BUILD_GAME=OFF",
             "-DENGINE_BUILD_BENCH=ON -DENGINE_BUILD_GAME=ON"),
        ]
        for settings, said, turned_on in cases:
            with self.subTest(settings=settings):
                build = fake_build(os.path.join(self.root, "release"), **settings)
                result = self.table("--build", build)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                line = paragraph(result.stdout, "not built: ")
                self.assertTrue(line.endswith(f"; the build was configured without them ({said}); turn them on "
                                              f"and build them with:"), line)
                # The setting first, then the build of every missing program: no target is named
                # before the build has it.
                setting, build_them = commands(result.stdout)
                self.assertEqual(setting, f"cmake {turned_on} {build}")
                self.assertTrue(build_them.startswith(f"cmake --build {build} --target "), build_them)
                for name in game_benches + ["levels", "sprite_batch_bench"]:
                    self.assertIn(f" {name}", build_them)
                self.assertEqual(result.stdout.count("--target"), 1, result.stdout)

        # The settings on and one program missing: its target is there, it is only to be built.
        build = fake_build(os.path.join(self.root, "bench"), ENGINE_BUILD_BENCH="ON", ENGINE_BUILD_GAME="ON")
        result = self.table("--build", build, "--only", "sprites")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn(f"not built: sprite_batch_bench; build them with:\n  cmake --build {build} --target "
                      f"sprite_batch_bench\n", result.stdout)

    def test_a_failed_row_says_why(self):
        build = fake_build(os.path.join(self.root, "release"))
        fake_program(build, "bench", "board_frame_bench",
                     "echo '==12==ERROR: LeakSanitizer: detected memory leaks' >&2\nexit 1\n")
        fake_program(build, "bench", "map_paging_bench", "echo 'cannot open the surfaceless EGL display' >&2\nexit 3\n")
        result = self.table("--build", build)
        self.assertEqual(result.returncode, 1)
        said = " ".join(result.stdout.split())
        self.assertIn("board_frame_bench ended with status 1: the sanitizer's leak check failed at exit", said)
        self.assertIn("map_paging_bench ended with status 3: cannot open the surfaceless EGL display", said)
        self.assertIn("failed: board_frame_bench, map_paging_bench", said)

    def test_figures_are_read_whatever_lines_carry_them_and_a_tiny_run_fails_a_wide_line(self):
        # A benchmark carries a sentence on over lines within 80 columns, where its figures fall; a
        # tiny run (CTest's) fails a benchmark that prints a line wider than that.
        paging = ("level map at rest: 120 frames,\n  median 2.123 ms, p95 2.639 ms, max 7.471 ms\n"
                  "level map paging: 2120 frames over 40 page turns, median 1.947 ms,\n"
                  "  p95 2.305 ms, max 7.471 ms\n")
        cases = [
            ("laid out", [], paging, 0, "median 1.947 ms, p95 2.305 ms, max 7.471 ms"),
            ("a wide line in a tiny run", ["--tiny"], paging + "x" * 81 + "\n", 1,
             "map_paging_bench printed 1 line wider than 80 columns, the first of 81:"),
        ]
        for what, options, output, status, said in cases:
            with self.subTest(what):
                build = fake_build(os.path.join(self.root, what.replace(" ", "-")))
                fake_program(build, "bench", "map_paging_bench", f"printf '%s' '{output}'\n")
                result = self.table("--build", build, "--only", "map", *options)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                self.assertIn(said, " ".join(result.stdout.split()))


if __name__ == "__main__":
    unittest.main()
