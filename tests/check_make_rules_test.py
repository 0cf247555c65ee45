#!/usr/bin/env python3
"""The make-rules check itself: on a small project whose steps are shared between targets in each
way a build can order them, it must report exactly the steps that two targets may run at once.

Usage: check_make_rules_test.py <scratch folder>   (exits non-zero on a failure)
"""
import pathlib
import shutil
import subprocess
import sys
import textwrap

CHECK = pathlib.Path(__file__).with_name("check_make_rules.py")

# Each case: a step whose output two or three targets list, their dependencies, and whether a
# parallel make may run the step twice at once. A case's targets are named <case>_<letter>.
# (case, {target: [targets it depends on]}, reported?)
CASES = [
    ("apart", {"a": [], "b": []}, True),
    ("second_waits", {"a": [], "b": ["a"]}, False),
    ("first_waits", {"a": ["b"], "b": []}, False),
    ("waits_through_another", {"a": [], "b": ["middle"], "middle": ["a"]}, False),
    ("both_wait_for_the_maker", {"a": [], "b": ["a"], "c": ["a"]}, False),
    ("both_wait_for_another", {"a": ["other"], "b": ["other"], "other": []}, True),
    ("one_of_three_apart", {"a": [], "b": ["a"], "c": []}, True),
]
# Targets that do not list the step.
NOT_HOLDING = {"middle", "other"}


def fixture():
    lines = ["cmake_minimum_required(VERSION 3.20)", "project(make_rules_fixture NONE)"]
    for case, targets, _ in CASES:
        output = f"${{CMAKE_CURRENT_BINARY_DIR}}/{case}.out"
        lines.append(f"add_custom_command(OUTPUT {output} COMMAND ${{CMAKE_COMMAND}} -E touch {output} VERBATIM)")
        for name in targets:
            listed = "" if name in NOT_HOLDING else f" DEPENDS {output}"
            lines.append(f"add_custom_target({case}_{name} ALL{listed})")
        for name, before in targets.items():
            for other in before:
                lines.append(f"add_dependencies({case}_{name} {case}_{other})")
    return "\n".join(lines) + "\n"


def main(argv):
    scratch = pathlib.Path(argv[0])
    shutil.rmtree(scratch, ignore_errors=True)
    source = scratch / "source"
    source.mkdir(parents=True)
    (source / "CMakeLists.txt").write_text(fixture())
    done = subprocess.run([sys.executable, str(CHECK), "--configure", str(source), str(scratch / "build")],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    reported = {line.split(":")[0] for line in done.stdout.splitlines() if line.endswith("the others wait for")}
    failures = []
    for case, _, expected in CASES:
        if (f"{case}.out" in reported) != expected:
            failures.append(f"{case}: {'not ' if expected else ''}reported")
    if done.returncode != (1 if any(expected for _, _, expected in CASES) else 0):
        failures.append(f"exit status {done.returncode}")
    if failures:
        print(done.stdout)
        print(textwrap.indent("\n".join(failures), "  "))
        return 1
    print(f"{len(CASES)} cases as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
