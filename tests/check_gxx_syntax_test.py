#!/usr/bin/env python3
"""The g++ check itself: on a small project whose one target shares a precompiled <cstring> with
clang only (as the project's targets do), it must report exactly the files that do not compile
under g++ on their own, name each with its error, and pass the others: one with its own include,
one that needs its target's definitions, one that includes a header the build generates, and a
source written when the project is configured.

Usage: check_gxx_syntax_test.py <scratch folder>   (exits non-zero on a failure)
"""
import pathlib
import shutil
import subprocess
import sys
import textwrap

CHECK = pathlib.Path(__file__).with_name("check_gxx_syntax.py")

USES_STRLEN = 'std::size_t length() { return std::strlen("seven"); }\n'
# Each source of the fixture's target, its text, and whether the check must report it.
CASES = [
    ("own_include.cpp", "#include <cstring>\n" + USES_STRLEN, False),
    ("missing_include.cpp", "#include <cstddef>\n" + USES_STRLEN, True),
    ("target_definition.cpp", "#ifndef FIXTURE_DEFINITION\n#error compiled without its target's flags\n#endif\n",
     False),
    ("uses_generated_header.cpp", '#include "generated.h"\nint fromHeader() { return kGenerated; }\n', False),
]
# Written into the build folder when the fixture is configured, and compiled there.
CONFIGURED = ("configured_missing_include.cpp", "#include <cstddef>\n" + USES_STRLEN, True)

FIXTURE = """\
cmake_minimum_required(VERSION 3.20)
project(gxx_syntax_fixture CXX)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/%(configured_name)s "%(configured_text)s")
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated.h
                   COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/generated.h.in
                           ${CMAKE_CURRENT_BINARY_DIR}/generated.h
                   DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/generated.h.in VERBATIM)
add_library(fixture OBJECT %(sources)s ${CMAKE_CURRENT_BINARY_DIR}/%(configured_name)s
            ${CMAKE_CURRENT_BINARY_DIR}/generated.h)
target_include_directories(fixture PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
target_compile_definitions(fixture PRIVATE FIXTURE_DEFINITION)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_precompile_headers(fixture PRIVATE <cstring>)
endif()
"""


def fixture():
    return FIXTURE % {
        "configured_name": CONFIGURED[0],
        "configured_text": CONFIGURED[1].replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n"),
        "sources": " ".join(name for name, _, _ in CASES),
    }


def main(argv):
    scratch = pathlib.Path(argv[0]).resolve()
    shutil.rmtree(scratch, ignore_errors=True)
    source = scratch / "source"
    source.mkdir(parents=True)
    (source / "CMakeLists.txt").write_text(fixture())
    for name, text, _ in CASES:
        (source / name).write_text(text)
    # Copied into the build folder by a build step, not when the project is configured.
    (source / "generated.h.in").write_text("constexpr int kGenerated = 7;\n")
    build = scratch / "build"
    done = subprocess.run([sys.executable, str(CHECK), str(source), str(build)], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    lines = done.stdout.splitlines()
    failures = []
    for name, _, expected in CASES + [CONFIGURED]:
        heading = [i for i, line in enumerate(lines) if line.endswith(f"{name}: does not compile under g++:")]
        if bool(heading) != expected:
            failures.append(f"{name}: {'not ' if expected else ''}reported")
        # The compiler's own error follows the name, saying what is missing.
        if heading and not any("strlen" in line and "error" in line for line in lines[heading[0] + 1:heading[0] + 4]):
            failures.append(f"{name}: reported without g++'s error on strlen after it")
    reported = sorted(name for name, _, expected in CASES + [CONFIGURED] if expected)
    summary = [line for line in lines if line.startswith("check_gxx_syntax: ")]
    wanted = f"check_gxx_syntax: {len(reported)} of {len(CASES) + 1} compilations fail under g++"
    if len(summary) != 1 or not summary[0].startswith(wanted) or \
            sorted(name.rsplit("/", 1)[-1] for name in summary[0].split(": ")[-1].split(", ")) != reported:
        failures.append(f"the last line does not say '{wanted}' and name {', '.join(reported)}")
    if done.returncode != 1:
        failures.append(f"exit status {done.returncode}")
    written = sorted(path.name for path in build.rglob("*.o"))
    if written:
        failures.append(f"objects written: {', '.join(written)}")
    if failures:
        print(done.stdout)
        print(textwrap.indent("\n".join(failures), "  "))
        return 1
    print(f"{len(CASES) + 1} files as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
