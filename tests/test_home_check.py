#!/usr/bin/python3
"""Tests write nothing into the home folder of the person running them: test_home_check.py <build folder>.

Run by ctest as every test is: its HOME and XDG folders must lie under the build folder
(cmake/TestHome.cmake), and every folder's CTestTestfile.cmake, reached from the build folder's
as ctest reaches them, must include test-home.cmake, so that a test of any folder runs so, also
when ctest is started in that folder.
"""

import os
import re
import sys


def main():
    build = os.path.realpath(sys.argv[1])
    failures = []
    for name in ("HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
        value = os.environ.get(name, "")
        if not value or not os.path.realpath(value).startswith(build + os.sep):
            failures.append(f"{name} is '{value}', not a folder under {build}")
    include = re.compile(r'^include\("?' + re.escape(os.path.join(build, "test-home.cmake")) + r'"?\)$', re.M)
    folders, seen = [build], 0
    while folders:
        folder = folders.pop()
        testfile = os.path.join(folder, "CTestTestfile.cmake")
        if not os.path.exists(testfile):
            continue  # a folder made before testing was enabled: ctest passes it by too
        seen += 1
        with open(testfile, encoding="utf-8") as handle:
            text = handle.read()
        if not include.search(text):
            failures.append(f"{folder}/CTestTestfile.cmake does not include test-home.cmake")
        folders += [os.path.join(folder, sub) for sub in re.findall(r'^subdirs\("([^"]+)"\)$', text, re.M)]
    for failure in failures:
        print(f"test_home_check: {failure}")
    print(f"test_home_check: {seen} test folders checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
