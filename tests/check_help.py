#!/usr/bin/env python3
"""Every program a person runs answers --help the same way: a usage of lines within 80 columns on
standard output, status 0, and nothing else done (nothing on standard error, no file written, no GL
display or sound device opened: Mesa's EGL and OpenAL are asked to say so on standard error when
they start). A bad option gets a short answer on standard error that names it on its first line, in
lines within 80 columns, status 2, and nothing else done. Both answers are asked twice: of the
program by its path in the build or the sources, and by a path longer than a line, as from a
checkout deep in a home folder (a link to the build and to the sources): a program that names itself
by the path it was started by passes the edge there.

The programs are found, not only listed: every program of the build's bin/, bench/ and tools/
folders, and every Python program of the sources' bench/, tools/ and scripts/ folders (a file with
a `__main__` block, or an executable one; modules that only serve other tools are neither). One
found but missing from the table below fails the check, so a new program cannot be left out.

A Python program answers with nothing but the standard library: its interpreter (whichever python3
its #! line names) can import the standard library and the sources' own modules, and nothing else,
as a python3 without Pillow or NumPy would. One with a #! line is run by its own path, as a person
runs it; and every file of the sources that git tracks with a #! line must be kept with its run bit.

Usage: check_help.py BUILD SOURCE   (exits non-zero on a failure)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Every program: its path in the build (C++) or in the sources (Python), and the name its usage
# gives it.
BUILD_PROGRAMS = {
    "bin/game": "game",
    "bench/board_frame_bench": "board_frame_bench",
    "bench/map_paging_bench": "map_paging_bench",
    "bench/picture_decode_bench": "picture_decode_bench",
    "bench/scene_load_bench": "scene_load_bench",
    "bench/sprite_batch_bench": "sprite_batch_bench",
    "bench/startup_bench": "startup_bench",
    "bench/values_frame_bench": "values_frame_bench",
    "bench/window_frame_bench": "window_frame_bench",
    "tools/ccbtool/ccbtool": "ccbtool",
    "tools/levels/levels": "levels",
    "tools/soak/soak": "soak",
}
PYTHON_TOOLS = {
    "bench/perf_table.py": "perf_table.py",
    "bench/durability/kill_runner.py": "kill_runner.py",
    "bench/fill_trace/fill_summary.py": "fill_summary.py",
    "tools/screens/make_screens.py": "make_screens.py",
    "tools/mutate/mutate.py": "mutate.py",
    "tools/art/build_art.py": "build_art.py",
    "tools/art/contact_sheet.py": "contact_sheet.py",
    "tools/fonts/make_bmfont.py": "make_bmfont.py",
    "tools/fonts/make_charmap.py": "make_charmap.py",
    "tools/fps_digits/make_fps_digits.py": "make_fps_digits.py",
    "tools/particles/make_particles.py": "make_particles.py",
    "tools/sounds/synth.py": "synth.py",
}

WIDTH = 80
BAD_OPTION = "--no-such-option"
# Lines of the answer to a bad option: the reason and where the help is.
SHORT = 8
# The folder of the long paths: a name that makes every program's path longer than a line.
LONG_FOLDER = "a-checkout-deep-in-a-home-folder"

# The start-up file of every Python program the check runs, found through PYTHONPATH by whichever
# python3 its #! line names: every import that is neither the standard library nor one of the
# sources' modules fails as a missing module does. Each start that put it in place leaves a line in
# a record, so a run that went around it is seen.
STANDARD_LIBRARY_ONLY = """\
import importlib.machinery
import os
import sys

SOURCE = os.path.join(os.path.realpath(os.environ["CHECK_HELP_SOURCE"]), "")


class StandardLibraryOnly:
    @staticmethod
    def find_spec(name, path=None, target=None):
        if name.partition(".")[0] in sys.stdlib_module_names:
            return None
        spec = importlib.machinery.PathFinder.find_spec(name, path)
        # The sources may be reached through a link (a long path to them).
        if spec is not None and os.path.realpath(spec.origin or "/").startswith(SOURCE):
            return spec
        raise ModuleNotFoundError(f"No module named {name!r} (the standard library only)", name=name)


sys.meta_path.insert(0, StandardLibraryOnly())
with open(os.environ["CHECK_HELP_RECORD"], "a") as record:
    record.write("started with the standard library only\\n")
"""


def build_programs(build):
    """The programs of the build's bin/, bench/ and tools/ folders, as paths relative to the build."""
    found = []
    for top in ("bin", "bench", "tools"):
        for folder, subfolders, files in os.walk(os.path.join(build, top)):
            subfolders[:] = sorted(d for d in subfolders if d != "CMakeFiles")
            for name in sorted(files):
                path = os.path.join(folder, name)
                # Shared libraries carry the executable bit too; they are loaded, not run.
                if re.search(r"\.so(\.|$)", name) or not os.path.isfile(path) or not os.access(path, os.X_OK):
                    continue
                found.append(os.path.relpath(path, build))
    return found


def python_tools(source):
    """The Python programs of the sources' bench/, tools/ and scripts/ folders: with a __main__ block,
    or executable."""
    found = []
    for top in ("bench", "tools", "scripts"):
        for folder, subfolders, files in os.walk(os.path.join(source, top)):
            subfolders.sort()
            for name in sorted(files):
                path = os.path.join(folder, name)
                if not name.endswith(".py"):
                    continue
                with open(path, encoding="utf-8") as handle:
                    runs = re.search(r"^if __name__ == ['\"]__main__['\"]", handle.read(), re.M) is not None
                if runs or os.access(path, os.X_OK):
                    found.append(os.path.relpath(path, source))
    return found


def has_interpreter_line(path):
    with open(path, "rb") as handle:
        return handle.read(2) == b"#!"


def without_run_bit(source):
    """The files git tracks in the sources with a #! line but without the run bit (a clone would get
    them so: they could not be run by their path), or None where the sources are no git checkout."""
    try:
        listing = subprocess.run(["git", "-C", source, "ls-files", "-s", "-z"], stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, check=True).stdout.decode("utf-8", "replace")
    except (OSError, subprocess.CalledProcessError):
        return None
    found = []
    for entry in listing.split("\0"):
        if not entry:
            continue
        mode, path = entry.split(" ", 1)[0], entry.split("\t", 1)[1]
        full = os.path.join(source, path)
        # A link's text, or a file deleted but not yet from git, has no #! line to read.
        if mode == "100644" and os.path.isfile(full) and not os.path.islink(full) and has_interpreter_line(full):
            found.append(path)
    return found


def written(root):
    """Every file and folder made under root's folders (the run's home, data, cache, temporary and
    current folders)."""
    found = []
    for folder, subfolders, files in os.walk(root):
        if folder != root:
            found += [os.path.relpath(os.path.join(folder, name), root) for name in subfolders + files]
    return sorted(found)


class Run:
    def __init__(self, command, scratch, settings):
        # A folder of its own for everything a program could write: home, the XDG folders, the
        # temporary folder and the current folder. No display: nothing may open a window.
        if os.path.exists(scratch):
            shutil.rmtree(scratch)
        folders = {name: os.path.join(scratch, name) for name in ("home", "data", "config", "cache", "state", "tmp",
                                                                    "cwd")}
        for path in folders.values():
            os.makedirs(path)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("ENGINE_", "XDG_", "DISPLAY", "WAYLAND_", "ALSOFT_", "EGL_", "PYTHON"))}
        env.update(HOME=folders["home"], XDG_DATA_HOME=folders["data"], XDG_CONFIG_HOME=folders["config"],
                   XDG_CACHE_HOME=folders["cache"], XDG_STATE_HOME=folders["state"], TMPDIR=folders["tmp"],
                   COLUMNS=str(WIDTH),
                   # A Python tool's imported modules would leave their bytecode in the sources.
                   PYTHONDONTWRITEBYTECODE="1",
                   # A GL display or a sound device opened would say so on standard error.
                   EGL_LOG_LEVEL="debug", ALSOFT_LOGLEVEL="3")
        env.update(settings)
        record = settings.get("CHECK_HELP_RECORD")
        if record and os.path.exists(record):
            os.remove(record)
        # A program without its run bit does not start.
        self.refused = None
        try:
            result = subprocess.run(command, cwd=folders["cwd"], env=env, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, timeout=120)
        except PermissionError as error:
            self.refused = error
            return
        self.status = result.returncode
        self.out = result.stdout.decode("utf-8", "replace")
        self.err = result.stderr.decode("utf-8", "replace")
        self.written = written(scratch)
        # A Python program that started without the start-up file could import anything.
        self.unchecked = record is not None and not os.path.exists(record)


def wide_lines(text):
    return [f"{len(line)} columns: {line}" for line in text.splitlines() if len(line) > WIDTH]


def check(shown, name, command, scratch, settings):
    """What is wrong with the answers of the program `shown` (its path in the table), one line each."""
    problems = []
    help_run = Run(command + ["--help"], scratch, settings)
    if help_run.refused:
        return [f"{shown}: cannot be run by its path ({help_run.refused.strerror})"]
    said = f"\n--- standard output:\n{help_run.out[:2000]}--- standard error:\n{help_run.err[:2000]}"
    if help_run.status != 0:
        problems.append(f"{shown} --help: status {help_run.status}, not 0{said}")
    if not re.match(r"usage: \S*\b" + re.escape(name) + r"\b", help_run.out):
        problems.append(f"{shown} --help: standard output does not begin with 'usage: {name}'{said}")
    problems += [f"{shown} --help: {line}" for line in wide_lines(help_run.out)]
    if help_run.err:
        problems.append(f"{shown} --help: wrote on standard error (it ran something){said}")
    if help_run.written:
        problems.append(f"{shown} --help: wrote {', '.join(help_run.written[:10])}")

    bad_run = Run(command + [BAD_OPTION], scratch, settings)
    said = f"\n--- standard output:\n{bad_run.out[:2000]}--- standard error:\n{bad_run.err[:2000]}"
    if bad_run.status != 2:
        problems.append(f"{shown} {BAD_OPTION}: status {bad_run.status}, not 2{said}")
    if bad_run.out:
        problems.append(f"{shown} {BAD_OPTION}: wrote on standard output (it ran something){said}")
    lines = bad_run.err.splitlines()
    if not lines or len(lines) > SHORT:
        problems.append(f"{shown} {BAD_OPTION}: not a short answer ({len(lines)} lines on standard error, at "
                        f"most {SHORT}){said}")
    elif BAD_OPTION not in lines[0]:
        problems.append(f"{shown} {BAD_OPTION}: the first line does not name the option{said}")
    problems += [f"{shown} {BAD_OPTION}: {line}" for line in wide_lines(bad_run.err)]
    if bad_run.written:
        problems.append(f"{shown} {BAD_OPTION}: wrote {', '.join(bad_run.written[:10])}")
    if help_run.unchecked or bad_run.unchecked:
        problems.append(f"{shown}: its interpreter started without the start-up file that allows the standard "
                        f"library only (it ignores PYTHONPATH)")
    return problems


def long_root(scratch):
    """A folder made under scratch whose path passes a line's width."""
    root = scratch
    while len(root) <= WIDTH:
        root = os.path.join(root, LONG_FOLDER)
    os.makedirs(root)
    return root


def main():
    if len(sys.argv) != 3:
        print(__doc__.rsplit("\n\n", 1)[-1], file=sys.stderr)
        return 2
    build, source = (os.path.abspath(path) for path in sys.argv[1:])
    problems = []
    unmarked = without_run_bit(source)
    if unmarked is None:
        print("the sources are no git checkout: the run bits of their files are not checked")
    problems += [f"{path}: has a #! line, but git keeps it without the run bit (git update-index --chmod=+x)"
                 for path in unmarked or []]
    # The start-up file that lets a Python program import the standard library and the sources'
    # modules only, in a folder of its own.
    python = tempfile.mkdtemp(prefix="standard-library-only-")
    with open(os.path.join(python, "sitecustomize.py"), "w", encoding="utf-8") as handle:
        handle.write(STANDARD_LIBRARY_ONLY)
    python_settings = {"PYTHONPATH": python, "CHECK_HELP_SOURCE": source,
                       "CHECK_HELP_RECORD": os.path.join(python, "record")}
    runs = []
    try:
        with tempfile.TemporaryDirectory(prefix="check-help-") as scratch:
            long = long_root(os.path.join(scratch, "long"))
            os.symlink(build, os.path.join(long, "build"))
            os.symlink(source, os.path.join(long, "sources"))
            for path in build_programs(build):
                if path not in BUILD_PROGRAMS:
                    problems.append(f"{path}: a program of the build that {os.path.basename(__file__)} does not "
                                    f"know; add it to BUILD_PROGRAMS")
                    continue
                for top, shown in ((build, path), (os.path.join(long, "build"), f"{path} (by a long path)")):
                    runs.append((shown, BUILD_PROGRAMS[path], [os.path.join(top, path)], {}))
            for path in python_tools(source):
                if path not in PYTHON_TOOLS:
                    problems.append(f"{path}: a Python tool that {os.path.basename(__file__)} does not know; add "
                                    f"it to PYTHON_TOOLS")
                    continue
                for top, shown in ((source, path), (os.path.join(long, "sources"), f"{path} (by a long path)")):
                    full = os.path.join(top, path)
                    # By its path where it names its interpreter, as a person runs it.
                    command = [full] if has_interpreter_line(full) else [sys.executable, full]
                    runs.append((shown, PYTHON_TOOLS[path], command, python_settings))
            for number, (shown, name, command, settings) in enumerate(runs):
                problems += check(shown, name, command, os.path.join(scratch, "runs", str(number)), settings)
                print(f"checked {shown}", flush=True)
    finally:
        shutil.rmtree(python)
    for problem in problems:
        print(f"FAILED: {problem}")
    print(f"{len(runs) // 2} programs, each by two paths, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
