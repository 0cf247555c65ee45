#!/usr/bin/env python3
"""Every build step runs once in a parallel build with CMake's default generator (Unix Makefiles).

CMake writes a custom command's rule into the build.make of every target of its folder that lists
one of its outputs (unless the target depends on another that holds the rule), and make builds
independent targets at the same time: two such targets then run the same step at once, in the same
work folder. A step may be held by several targets only when one of them builds first and every
other one depends on it, so that the others find its outputs made.

Usage:
  check_make_rules.py <build folder>     checks a folder configured with Unix Makefiles
  check_make_rules.py --configure <source folder> <scratch build folder> [cmake arguments...]
                                         configures the project there first
The configure runs the CMake named by the CMAKE environment variable (default: cmake on the PATH).
Exits 1 and lists each step held by targets that may build at the same time.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys

# "content/CMakeFiles/bundle.dir/all: tools/ccbtool/CMakeFiles/ccbtool.dir/all" in Makefile2.
TARGET_EDGE = re.compile(r"^(\S+\.dir)/all: (\S+\.dir)/all$")
# A rule's head: "<file>: <prerequisite>" or "<file>:"; recipe lines start with a tab.
RULE_HEAD = re.compile(r"^([^\s:#%.][^\s:]*) ?:(?: |$)")


def target_dependencies(build):
    """Each target folder (".../CMakeFiles/<name>.dir") and the target folders it builds after."""
    makefile2 = build / "CMakeFiles" / "Makefile2"
    edges = {}
    for line in makefile2.read_text().splitlines():
        found = TARGET_EDGE.match(line)
        if found:
            edges.setdefault(found.group(1), set()).add(found.group(2))
    return edges


def builds_after(edges, target):
    """Every target that `target` waits for, directly or through others."""
    seen = set()
    todo = [target]
    while todo:
        for before in edges.get(todo.pop(), ()):
            if before not in seen:
                seen.add(before)
                todo.append(before)
    return seen


def steps_by_output(build):
    """Each file that some target's build.make has a recipe for, and the target folders that have one.

    A target's own files (its objects, its depend and clean rules, all below its .dir folder) are
    never shared, so they are left out."""
    holders = {}
    for build_make in build.glob("**/CMakeFiles/*.dir/build.make"):
        target = build_make.parent.relative_to(build).as_posix()
        head = None
        for line in build_make.read_text().splitlines():
            if line.startswith("\t"):
                if head and not head.startswith(target + "/") and "cmake_echo_color" not in line:
                    holders.setdefault(head, set()).add(target)
                continue
            found = RULE_HEAD.match(line)
            head = found.group(1) if found else None
    return holders


def unordered_steps(build):
    """The outputs whose rules are held by targets that may build at the same time."""
    edges = target_dependencies(build)
    faults = []
    for output, targets in sorted(steps_by_output(build).items()):
        if len(targets) < 2:
            continue
        # One holder builds first and every other holder waits for it.
        first = [t for t in targets if all(t in builds_after(edges, o) for o in targets - {t})]
        if not first:
            faults.append((output, sorted(targets)))
    return faults


def remove(path):
    if path.is_dir() and not path.is_symlink():
        shutil.rmtree(path)
    else:
        path.unlink()


def empty_but_the_cache(build):
    """Removes every generated file of an earlier run, so that no rule of a target gone since is
    read, but keeps CMake's cache and what it found out about the compilers: probing them again
    is most of a configure's time on a busy machine, and the rules are written anew either way."""
    if not build.is_dir():
        return
    for entry in build.iterdir():
        if entry.name == "CMakeCache.txt":
            continue
        if entry.name == "CMakeFiles" and entry.is_dir():
            for inner in entry.iterdir():
                # The compilers' facts, in a folder named after CMake's version.
                if not (inner.is_dir() and re.fullmatch(r"[0-9.]+", inner.name)):
                    remove(inner)
            continue
        remove(entry)


def main(argv):
    if len(argv) >= 3 and argv[0] == "--configure":
        source, build = pathlib.Path(argv[1]), pathlib.Path(argv[2])
        empty_but_the_cache(build)
        configure = [os.environ.get("CMAKE", "cmake"), "-S", str(source), "-B", str(build), "-G", "Unix Makefiles", *argv[3:]]
        done = subprocess.run(configure, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0:
            print(done.stdout)
            print(f"check_make_rules: configuring {source} with Unix Makefiles failed")
            return 2
    elif len(argv) == 1:
        build = pathlib.Path(argv[0])
    else:
        print(__doc__)
        return 2
    if not (build / "CMakeFiles" / "Makefile2").is_file():
        print(f"check_make_rules: {build} is not a build folder of the Unix Makefiles generator")
        return 2
    faults = unordered_steps(build)
    for output, targets in faults:
        print(f"{output}: its step is in the rules of {', '.join(targets)}, none of which the others wait for")
    if faults:
        print(f"check_make_rules: {len(faults)} outputs may be made twice at once by a parallel make; give the "
              "targets that list them a dependency on the one target that makes them")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
