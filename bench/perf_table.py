#!/usr/bin/python3
"""Runs the game's benchmarks from one build and prints their figures as one table.

Each row is one measure with its figure and, where there is one, the floor or peer it is
measured against in the same run: the busiest board frame, the game in a window (under a virtual
X server of its own) at 2 and 8 rasteriser threads, the level map's paging, each scene file's
load, the cold start to the first frame, the board model's simulated moves a second and
the sprite benchmark. Numbers are worth reading only from a Release build without the sanitizers
(see bench/README.md); the table says which build it ran on and the load average around it.

A sanitizer build is refused (its figures mean nothing, and its leak check at exit fails runs),
with the commands that make the right build. A row that fails says why; a program that is not
built is named with the commands that build it (in a build configured without the benchmarks, as
the play command's is, first the setting that turns them on). Exit status: 0 every row measured,
1 a row failed or was not built, 2 a folder that is no build or a sanitizer build.
"""

import os
import re
import shutil
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

sys.path.insert(0, os.path.join(REPO, "tools", "detail"))
import command_line  # noqa: E402
from terminal_lines import WIDTH, command, wrapped  # noqa: E402


def shown(path):
    """A path as short as it reads from here: relative to the working folder when it lies below it."""
    relative = os.path.relpath(path)
    return path if relative.startswith(os.pardir) else relative


def shown_argument(argument):
    """An argument of a program run, as its progress line shows it: a path as short as it reads."""
    return shown(argument) if os.path.isabs(argument) else argument


class Table:
    """The rows, each a measure on a line of its own and below it its figure, the floor or peer
    measured in the same run and a note, each labelled."""

    LABELS = ("figure", "floor or peer", "note")

    def __init__(self):
        self.rows = []

    def add(self, measure, figure, peer="", note=""):
        self.rows.append((measure, figure, peer, note))

    def print(self):
        indent = " " * (4 + max(len(label) for label in self.LABELS) + 2)
        for measure, *fields in self.rows:
            print(measure)
            for label, field in zip(self.LABELS, fields):
                if field:
                    print("\n".join(wrapped(field, f"    {label}".ljust(len(indent)), indent)))


def joined(text):
    """A program's lines as one: the benchmarks carry a sentence on over lines within 80 columns
    where its figures would pass them, so a figure is looked for in the words, whatever the lines."""
    return " ".join(text.split())


def load_average():
    with open("/proc/loadavg") as handle:
        return handle.read().split()[0]


# Every program the table runs, as the build names its target, with the configure settings a build
# has it under (CMakeLists.txt): the benchmarks come with ENGINE_BUILD_BENCH, those that run the
# game and the level tools with ENGINE_BUILD_GAME. The play command's build leaves the benchmarks
# out.
PROGRAMS = {
    "board_frame_bench": ("ENGINE_BUILD_BENCH", "ENGINE_BUILD_GAME"),
    "window_frame_bench": ("ENGINE_BUILD_BENCH", "ENGINE_BUILD_GAME"),
    "map_paging_bench": ("ENGINE_BUILD_BENCH", "ENGINE_BUILD_GAME"),
    "scene_load_bench": ("ENGINE_BUILD_BENCH", "ENGINE_BUILD_GAME"),
    "startup_bench": ("ENGINE_BUILD_BENCH", "ENGINE_BUILD_GAME"),
    "levels": ("ENGINE_BUILD_GAME",),
    "sprite_batch_bench": ("ENGINE_BUILD_BENCH",),
}
SETTINGS = ("ENGINE_BUILD_BENCH", "ENGINE_BUILD_GAME")
RIGHT_BUILD = "\n".join([
    command("cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DENGINE_SANITIZE=OFF".split()),
    command(["cmake", "--build", "build/bench", "--target", *PROGRAMS]),
    command(["bench/perf_table.py", "--build", "build/bench"])])


def build_cache(build):
    """The build's settings that matter here, or None where the folder holds no CMake build."""
    cache = {}
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as handle:
            for line in handle:
                match = re.match(r"^(CMAKE_BUILD_TYPE|ENGINE_SANITIZE|ENGINE_BUILD_BENCH|ENGINE_BUILD_GAME):\w+=(.*)$",
                                 line.strip())
                if match:
                    cache[match.group(1)] = match.group(2)
    except (FileNotFoundError, NotADirectoryError):
        return None
    return cache


def is_on(value):
    """Whether a CMake boolean is true."""
    return value.upper() in ("ON", "1", "TRUE", "YES", "Y")


def build_kind(build):
    cache = build_cache(build)
    if cache is None:
        return "unknown build"
    return f"{cache.get('CMAKE_BUILD_TYPE', '?')}, sanitizers {cache.get('ENGINE_SANITIZE', '?')}"


def why_failed(stderr):
    """One line on why a benchmark failed, from what it wrote to standard error."""
    lines = [line.strip() for line in stderr.splitlines() if line.strip()]
    for line in lines:
        if "LeakSanitizer: detected memory leaks" in line:
            return "the sanitizer's leak check failed at exit (a sanitizer build: see --help)"
        if re.search(r"(Address|UndefinedBehavior|Leak)Sanitizer", line):
            return "a sanitizer report: " + line[:120]
    for line in lines:
        if re.search(r"error|cannot|failed|not found", line, re.I):
            return line[:160]
    return lines[-1][:160] if lines else "it wrote nothing to standard error"


class Runner:
    def __init__(self, options):
        self.build = os.path.abspath(options.build)
        self.tiny = options.tiny
        self.only = options.only.split(",") if options.only else []
        self.table = Table()
        self.failed = []
        self.missing = []
        self.env = dict(os.environ, ENGINE_HEADLESS="1", ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")

    def program(self, name):
        for folder in ("bench", "bin", "tools/levels"):
            path = os.path.join(self.build, folder, name)
            if os.access(path, os.X_OK):
                return path
        return None

    def run(self, measure, name, args, wrapper=(), env=None):
        """The program's standard output, or None (with a row saying why) when it cannot run. In a tiny
        run, a line of the program's wider than 80 columns fails its row."""
        path = self.program(name)
        if path is None:
            self.table.add(measure, "not built", "", f"no {name} in this build")
            if name not in self.missing:
                self.missing.append(name)
            return None
        # Each option kept on one line with its value (a no-break space between them while wrapping).
        words = [name]
        for argument in map(shown_argument, args):
            if len(words) > 1 and words[-1].startswith("-") and not argument.startswith("-"):
                words[-1] += "\u00a0" + argument
            else:
                words.append(argument)
        print("\n".join(wrapped(" ".join(words), "running ", "    ")).replace("\u00a0", " "), file=sys.stderr,
              flush=True)
        result = subprocess.run(list(wrapper) + [path] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True, env=env or self.env)
        if result.returncode != 0:
            status = (f"status {result.returncode}" if result.returncode > 0 else
                      f"signal {-result.returncode}")
            self.table.add(measure, "failed", "", f"{name} ended with {status}: {why_failed(result.stderr)}")
            self.failed.append(name)
            sys.stderr.write(result.stdout[-2000:] + result.stderr[-2000:])
            return None
        wide = [line for line in (result.stdout + result.stderr).splitlines() if len(line) > WIDTH]
        if self.tiny and wide:
            # The line's start only: the note itself stays within the columns.
            self.table.add(measure, "failed", "", f"{name} printed {len(wide)} line{'s' if len(wide) > 1 else ''} "
                           f"wider than {WIDTH} columns, the first of {len(wide[0])}: {wide[0][:40]}...")
            self.failed.append(name)
            return None
        return result.stdout

    def no_figures(self, measure, name):
        """A row for a program that ran but whose report no longer reads as this table expects."""
        self.table.add(measure, "no figures found", "", f"see {name}'s own report")
        self.failed.append(name)

    def board_frame(self):
        measure = "busiest board frame"
        out = self.run(measure, "board_frame_bench", ["--quick"] if self.tiny else [])
        if out is None:
            return
        out = joined(out)
        play = re.search(r"board frame: level (\d+), seed (\d+), swipes (\S+)", out)
        line = re.search(r"busiest board frame: CPU update\+visit median ([\d.]+) ms, p95 ([\d.]+) ms, worst ([\d.]+) ms "
                         r"\(target [^)]*\); whole frame median ([\d.]+) ms, p95 ([\d.]+) ms, worst ([\d.]+) ms "
                         r"\(target [^)]*\); draws median ([\d.]+), max (\d+); bytes median ([\d.]+), max (\d+); "
                         r"(\d+) frames over (\d+) rounds", out)
        if line is None:
            self.no_figures(measure, "board_frame_bench")
            return
        self.table.add(f"{measure}, CPU",
                       f"update+visit median {line.group(1)} ms, p95 {line.group(2)} ms, worst {line.group(3)} ms",
                       "target 2 ms (CPU of the frame up to the swap)",
                       f"level {play.group(1)} seed {play.group(2)}, {line.group(11)} frames of the cascade "
                       f"over {line.group(12)} rounds")
        self.table.add(f"{measure}, whole",
                       f"median {line.group(4)} ms, p95 {line.group(5)} ms, worst {line.group(6)} ms",
                       "target 16.7 ms at 640x960 (frame to glFinish)",
                       f"draws median {line.group(7)}, max {line.group(8)}; bytes a frame median {line.group(9)}, "
                       f"max {line.group(10)}")

    def window_frames(self):
        """The game in a window under a virtual X server: 2 and 8 rasteriser threads through GLX, and
        EGL at 2 threads beside them (the window's former context path) as the peer."""
        measure = "game in a window"
        if shutil.which("xvfb-run") is None:
            self.table.add(measure, "not run", "", "no xvfb-run (Debian package xvfb)")
            return
        wrapper = ("xvfb-run", "-a", "-s", "-screen 0 800x1100x24")
        runs = [("2", [])] if self.tiny else [("2", []), ("8", []), ("2", ["--egl"])]
        figures = {}
        for threads, extra in runs:
            env = dict(self.env, ENGINE_HEADLESS="0", LP_NUM_THREADS=threads)
            out = self.run(measure, "window_frame_bench", (["--quick"] if self.tiny else []) + extra, wrapper, env)
            if out is None:
                return
            out = joined(out)
            line = re.search(r"window frames: (\w+), LP_NUM_THREADS=\S+: ([\d.]+) fps, frame median ([\d.]+) ms, "
                             r"p95 ([\d.]+) ms, worst ([\d.]+) ms, (\d+) of (\d+) over [\d.]+ ms; GPU median [\d.]+ ms; present median "
                             r"([\d.]+) ms, worst ([\d.]+) ms \(target [^:]*: ([^)]*)\)", out)
            if line is None:
                self.no_figures(measure, "window_frame_bench")
                return
            figures[(threads, line.group(1))] = line
        for (threads, path), line in figures.items():
            if path == "EGL" and len(figures) > 1:
                continue
            peer = figures.get(("2", "EGL")) if threads == "2" else None
            self.table.add(f"{measure}, {threads} threads",
                           f"{line.group(2)} fps, median {line.group(3)} ms, worst {line.group(5)} ms",
                           f"target 60 fps, no frame over 16.7 ms: {line.group(10)}"
                           + (f"; through EGL {peer.group(2)} fps, worst {peer.group(5)} ms, present {peer.group(8)} ms"
                              if peer else ""),
                           f"{path}; present median {line.group(8)} ms, worst {line.group(9)} ms; {line.group(6)} of "
                           f"{line.group(7)} frames over 16.7 ms; opening, cascade, win dialog")

    def map_paging(self):
        measure = "level map paging"
        out = self.run(measure, "map_paging_bench", ["--rest", "5", "--sweeps", "1", "--pages", "1"] if self.tiny else [])
        if out is None:
            return
        out = joined(out)
        rest = re.search(r"at rest: (\d+) frames, median ([\d.]+) ms, p95 ([\d.]+) ms", out)
        paging = re.search(r"paging: (\d+) frames over (\d+) page turns, median ([\d.]+) ms, p95 ([\d.]+) ms, "
                           r"max ([\d.]+) ms", out)
        if not (rest and paging):
            self.no_figures(measure, "map_paging_bench")
            return
        self.table.add(measure, f"median {paging.group(3)} ms, p95 {paging.group(4)} ms, max {paging.group(5)} ms",
                       f"map at rest: median {rest.group(2)} ms, p95 {rest.group(3)} ms",
                       f"{paging.group(1)} frames, {paging.group(2)} page turns; frame to glFinish")

    def scene_loads(self):
        measure = "scene file load"
        out = self.run(measure, "scene_load_bench", ["--runs", "1"] if self.tiny else [])
        if out is None:
            return
        out = joined(out)
        for match in re.finditer(r"scene file (\S+): cold ([\d.]+) ms, warm median ([\d.]+) ms over (\d+), "
                                 r"file read alone ([\d.]+) ms", out):
            self.table.add(f"load {match.group(1)}", f"cold {match.group(2)} ms, warm {match.group(3)} ms",
                           f"file read alone {match.group(5)} ms", "cold: caches purged first")
        for match in re.finditer(r"scene file (\S+): (not read|no factory in this benchmark)", out):
            self.table.add(f"load {match.group(1)}", match.group(2))
            self.failed.append(match.group(1))

    def cold_start(self):
        measure = "cold start to first frame"
        out = self.run(measure, "startup_bench", ["--runs", "1" if self.tiny else "20"])
        if out is None:
            return
        out = joined(out)
        cold = re.search(r"title screen: ([\d.]+) ms", out)
        cpu = re.search(r"title screen: [\d.]+ ms, CPU ([\d.]+) ms", out)
        peak = re.search(r"title screen: .*?peak RSS ([\d.]+) MiB", out)
        surface = re.search(r"GL surface ([\d.]+) ms", out)
        launch = re.search(r"title screen read ([\d.]+) ms", out)
        first = re.search(r"first frame ([\d.]+) ms", out)
        if not (cold and surface and launch and first and peak):
            self.no_figures(measure, "startup_bench")
            return
        self.table.add(measure, f"{cold.group(1)} ms" + (f" (CPU {cpu.group(1)} ms)" if cpu else ""),
                       f"GL surface alone {surface.group(1)} ms",
                       f"launch {launch.group(1)} ms, first frame {first.group(1)} ms, peak {peak.group(1)} MiB")
        first_map = re.search(r"level map, first build: ([\d.]+) ms", out)
        warm_map = re.search(r"warm builds: median ([\d.]+) ms", out)
        if first_map and warm_map:
            self.table.add("level map build", f"first {first_map.group(1)} ms", f"warm {warm_map.group(1)} ms")

    def model_moves(self):
        measure = "model moves a second"
        levels_dir = os.path.join(REPO, "content", "levels")
        span = ["--levels", "1", "--seeds", "1"] if self.tiny else ["--levels", "1-30", "--seeds", "5"]
        figures = {}
        for policy in ("random", "greedy"):
            out = self.run(measure, "levels", ["bot", levels_dir, "--policy", policy, "--threads", "1"] + span)
            if out is None:
                return
            out = joined(out)
            match = re.search(r"(\d+) simulated moves in ([\d.]+) s on \d+ threads \((\d+) moves a second\)", out)
            if match is None:
                self.no_figures(measure, "levels")
                return
            figures[policy] = match
        random_, greedy = figures["random"], figures["greedy"]
        self.table.add(measure, f"{random_.group(3)} moves/s", f"greedy player: {greedy.group(3)} moves/s",
                       f"random player, one thread, {random_.group(1)} moves on the game's levels")

    def sprites(self):
        measure = "sprite benchmark"
        args = (["--sizes", "50", "--rounds", "1", "--frames", "1", "--warmup", "0"] if self.tiny else
                ["--sizes", "10000", "--rounds", "1", "--frames", "10", "--warmup", "3"])
        out = self.run(measure, "sprite_batch_bench", args)
        if out is None:
            return
        # The scenes' table, a row a line: the scene's median under the sprite count's heading.
        moving = re.search(r"^N=(\d+)\n(?:.*\n)*?all moving batched\s+([\d.]+)", out, re.M)
        out = joined(out)
        best = re.search(r"N=\d+: best floor \"([^\"]+)\"; all moving / best floor = ([\d.]+)", out)
        cpu = re.search(r"engine CPU a moving batched sprite ([\d.]+) ns \(hand loop ([\d.]+) ns\)", out)
        if not (moving and best and cpu):
            self.no_figures(measure, "sprite_batch_bench")
            return
        best_ms = float(moving.group(2)) / float(best.group(2))
        self.table.add(f"{measure}, all moving", f"{moving.group(2)} ms at N={moving.group(1)}",
                       f"best floor ({best.group(1)}) {best_ms:.3f} ms: {best.group(2)}x",
                       "short run: 1 round; see sprite_batch_bench for the full one")
        self.table.add(f"{measure}, CPU a sprite", f"{cpu.group(1)} ns", f"hand loop {cpu.group(2)} ns")

    def refusal(self):
        """Why the build cannot give figures, or None when it can."""
        cache = build_cache(self.build)
        build = shown(self.build)
        if cache is None:
            said = f"{build} is not a build folder (no CMakeCache.txt); make one with:"
        elif is_on(cache.get("ENGINE_SANITIZE", "OFF")) and not self.tiny:
            said = (f"{build} is a sanitizer build (ENGINE_SANITIZE={cache['ENGINE_SANITIZE']}): its figures mean "
                    f"nothing and its leak check fails the runs; make a Release build without them:")
        else:
            return None
        return "\n".join(wrapped(said, "perf_table: ")) + "\n" + RIGHT_BUILD

    def main(self):
        refused = self.refusal()
        if refused:
            print(refused, file=sys.stderr)
            return 2
        began = time.strftime("%Y-%m-%d %H:%M")
        load_before = load_average()
        parts = {"board": self.board_frame, "window": self.window_frames, "map": self.map_paging,
                 "scenes": self.scene_loads, "start": self.cold_start, "model": self.model_moves,
                 "sprites": self.sprites}
        for name, part in parts.items():
            if not self.only or name in self.only:
                part()
        print("\n".join(wrapped(f"{began}, load average {load_before} at the start, {load_average()} at the end",
                                "perf table: ")))
        print("\n".join(wrapped(f"{shown(self.build)} ({build_kind(self.build)})"
                                f"{'; a tiny run, whose figures mean nothing' if self.tiny else ''}", "build: ")))
        print()
        self.table.print()
        if self.failed:
            print("\n".join(wrapped(", ".join(self.failed), "failed: ")))
        if self.missing:
            print("\n".join(wrapped(f"{', '.join(self.missing)}; {self.how_to_build()}", "not built: ")))
            print(self.build_commands())
        return 1 if self.failed or self.missing else 0

    def settings_off(self):
        """The settings that leave the missing programs out of the build: a build configured without
        them has no targets for them until they are turned on."""
        cache = build_cache(self.build) or {}
        # A setting the cache does not hold has its default, on.
        return [setting for setting in SETTINGS if not is_on(cache.get(setting, "ON")) and
                any(setting in PROGRAMS.get(name, ()) for name in self.missing)]

    def how_to_build(self):
        """What the commands that build the missing programs do."""
        off = self.settings_off()
        if not off:
            return "build them with:"
        return (f"the build was configured without them ({', '.join(setting + '=OFF' for setting in off)}); "
                f"turn them on and build them with:")

    def build_commands(self):
        """The commands that build the missing programs, the settings they need first."""
        build = shown(self.build)
        off = self.settings_off()
        commands = [command(["cmake", *("-D" + setting + "=ON" for setting in off), build])] if off else []
        return "\n".join(commands + [command(["cmake", "--build", build, "--target", *self.missing])])


def main():
    parser = command_line.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build", "bench"),
                        help="the build folder holding the benchmarks (default build/bench)")
    parser.add_argument("--tiny", action="store_true",
                        help="each benchmark once, briefly: to see that they run and that their lines fit 80 "
                        "columns (any build, the sanitizers' too)")
    parser.add_argument("--only", default="",
                        help="the rows to run, comma-separated: board, window, map, scenes, start, model, sprites")
    return Runner(parser.parse_args()).main()


if __name__ == "__main__":
    sys.exit(main())
