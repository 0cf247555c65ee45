#!/usr/bin/env python3
"""Every file of every target compiles under g++, the compiler a build with CMake's defaults takes on
Debian, and not only under clang with the precompiled headers the test build shares: those bring
standard headers into every file of a group, so a file that forgot one of its own includes still
compiles there and fails only in the other build.

Each compilation of a g++ configuration's compile_commands.json is run again with -fsyntax-only
(parsed and checked, nothing generated or written). The sources and headers the build generates
with its own commands are made first, so that the files that include them find them; those written
when the project is configured are there already.

Usage: check_gxx_syntax.py [--jobs N] <source folder> <scratch build folder> [cmake arguments...]
The project is configured in the scratch folder with g++, Ninja and the arguments given, by the
CMake named by the CMAKE environment variable (default: cmake on the PATH), and its compilations
are checked N at a time (default and most: one a processor this process may use). Exits 1 and
shows the errors of each compilation that fails.
"""
import concurrent.futures
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys

# What a generated file the compilations may read is named: C and C++ sources and headers.
GENERATED_SOURCE = re.compile(r"\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inc|inl|ipp|tcc)$")
# The most of one compilation's errors shown: the first ones say what is missing.
SHOWN_LINES = 40


def configure(source, build, arguments):
    command = [os.environ.get("CMAKE", "cmake"), "-S", str(source), "-B", str(build), "-G", "Ninja",
               "-DCMAKE_C_COMPILER=gcc", "-DCMAKE_CXX_COMPILER=g++", *arguments]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        print(done.stdout)
        print(f"check_gxx_syntax: configuring {source} with g++ and Ninja failed")
    return done.returncode == 0


def cache_value(build, name):
    for line in (build / "CMakeCache.txt").read_text().splitlines():
        if line.startswith(name + ":"):
            return line.partition("=")[2]
    return ""


def make_generated_sources(build):
    """Runs the build's own commands that write C or C++ sources or headers (and what they need)."""
    ninja = cache_value(build, "CMAKE_MAKE_PROGRAM") or "ninja"
    listed = subprocess.run([ninja, "-C", str(build), "-t", "targets", "all"], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    if listed.returncode != 0:
        print(listed.stdout)
        print(f"check_gxx_syntax: cannot list the build steps of {build}")
        return False
    outputs = []
    for line in listed.stdout.splitlines():
        output, _, rule = line.rpartition(": ")
        if rule == "CUSTOM_COMMAND" and GENERATED_SOURCE.search(output):
            outputs.append(output)
    if not outputs:
        return True
    done = subprocess.run([ninja, "-C", str(build), *outputs], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True)
    if done.returncode != 0:
        print(done.stdout)
        print(f"check_gxx_syntax: making the {len(outputs)} generated sources and headers failed")
        return False
    return True


def syntax_only(entry):
    """The entry's compilation with -fsyntax-only in place of its object: nothing is written."""
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    command = []
    skip = False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif word not in ("-c", "-MD", "-MMD"):
            command.append(word)
    return command + ["-fsyntax-only"]


def check(entry):
    done = subprocess.run(syntax_only(entry), cwd=entry["directory"], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout


def shown(path, base):
    path = pathlib.Path(path)
    try:
        return path.relative_to(base).as_posix()
    except ValueError:
        return str(path)


def main(argv):
    jobs = len(os.sched_getaffinity(0))
    if len(argv) >= 2 and argv[0] == "--jobs" and argv[1].isdigit() and int(argv[1]) > 0:
        jobs = min(jobs, int(argv[1]))
        argv = argv[2:]
    if len(argv) < 2 or argv[0].startswith("-"):
        print(__doc__)
        return 2
    source, build = pathlib.Path(argv[0]).resolve(), pathlib.Path(argv[1]).resolve()
    if not configure(source, build, argv[2:]):
        return 2
    commands = build / "compile_commands.json"
    if not commands.is_file():
        print(f"check_gxx_syntax: the configuration wrote no {commands} (CMAKE_EXPORT_COMPILE_COMMANDS is off)")
        return 2
    if not make_generated_sources(build):
        return 2
    entries = json.loads(commands.read_text())
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        results = list(pool.map(check, entries))
    failed = []
    for entry, (status, output) in zip(entries, results):
        if status == 0:
            continue
        name = shown(entry["file"], source)
        failed.append(name)
        lines = output.rstrip("\n").splitlines()
        print(f"{name}: does not compile under g++:")
        print("\n".join(lines[:SHOWN_LINES]))
        if len(lines) > SHOWN_LINES:
            print(f"... and {len(lines) - SHOWN_LINES} more lines")
    files = len({entry["file"] for entry in entries})
    if failed:
        print(f"check_gxx_syntax: {len(failed)} of {len(entries)} compilations fail under g++: "
              f"{', '.join(dict.fromkeys(failed))}")
        return 1
    print(f"check_gxx_syntax: {len(entries)} compilations of {files} files compile under g++")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
