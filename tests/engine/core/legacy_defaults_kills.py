#!/usr/bin/python3
"""The older version's values moved into the values file, killed at each fsync of the move:
legacy_defaults_kills.py <probe> <work folder>.

The older file ("UserDefault.xml" in the cache folder) holds coins 5000, level 30 and ml 30, and the
probe (UserDefaultProbe) reads coins. A whole run under strace -f first counts the fsyncs: the
values file's write (its temporary, then the folder) and the older file's rewrite once that write is
on disk (the same two), every one on the values' writer thread, none on the main thread; the values
file ends holding the three values and the older file none. Then, on fresh folders each time,
strace kills the probe with SIGKILL as it enters each of those fsyncs in turn: whatever the moment,
each value is in the values file or still in the older file, and a next start moves whatever is
left, leaving no temporary file behind.
"""

import os
import plistlib
import re
import shutil
import subprocess
import sys

TIMEOUT = 120  # seconds for one run of the probe under strace on a busy machine
SKIPPED = 77
OLDER = {"coins": 5000, "level": 30, "ml": 30}
OLDER_FILE = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>" +
              "".join(f"<{key}>{value}</{key}>" for key, value in OLDER.items()) + "</userDefaultRoot>\n")


class Folders:
    """A data and a cache folder of their own, the older file planted in the cache."""

    def __init__(self, work, name):
        self.root = os.path.join(work, name)
        self.data = os.path.join(self.root, "data")
        self.cache = os.path.join(self.root, "cache")
        os.makedirs(os.path.join(self.cache, "match-three"))
        with open(self.older_file(), "w", encoding="utf-8") as handle:
            handle.write(OLDER_FILE)

    def older_file(self):
        return os.path.join(self.cache, "match-three", "UserDefault.xml")

    def environment(self):
        env = dict(os.environ, XDG_DATA_HOME=self.data, XDG_CACHE_HOME=self.cache)
        # The leak check cannot run under a tracer.
        env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        return env

    def values(self):
        """The values file's values of the older keys (None for a missing one), or its trouble."""
        try:
            with open(os.path.join(self.data, "match-three", "UserDefaults.plist"), "rb") as handle:
                stored = plistlib.load(handle)
        except FileNotFoundError:
            stored = {}
        except (OSError, plistlib.InvalidFileException, ValueError) as error:
            return f"unreadable ({error})"
        return {key: stored.get(key) for key in OLDER}

    def older(self):
        """The older file's values of the older keys (None for a missing one)."""
        try:
            with open(self.older_file(), encoding="utf-8") as handle:
                text = handle.read()
        except FileNotFoundError:
            text = ""
        found = {key: re.search(f"<{key}>(-?\\d+)</{key}>", text) for key in OLDER}
        return {key: int(match.group(1)) if match else None for key, match in found.items()}

    def temporaries(self):
        return [name for folder, _, names in os.walk(self.root) for name in names
                if ".match-three-temporary-" in name]


def run(command, folders):
    """The probe's status and the last line it printed (its answer, after the engine's log lines)."""
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=folders.environment(),
                            stdin=subprocess.DEVNULL, timeout=TIMEOUT)
    lines = result.stdout.decode("utf-8", "replace").strip().splitlines()
    return result.returncode, lines[-1] if lines else ""


def whole_run(probe, work):
    """(failures, fsyncs counted)."""
    folders = Folders(work, "count")
    trace = os.path.join(work, "count-trace.txt")
    status, output = run(["strace", "-f", "-qq", "-y", "-o", trace, "-e", "trace=execve,fsync",
                          probe, "get", "coins"], folders)
    if status != 0 or output != "5000":
        return [f"the whole run ended with status {status}, printing '{output}', not 5000"], 0
    with open(trace, encoding="utf-8", errors="replace") as handle:
        text = handle.read()
    main = re.search(r"^(\d+) +execve\(", text, re.MULTILINE).group(1)
    calls = re.findall(r"^(\d+) +fsync\(\d+<([^>]*)>", text, re.MULTILINE)
    print(f"legacy_defaults_kills: a whole run: {len(calls)} fsyncs, by the threads "
          f"{sorted({thread for thread, _ in calls})}, the main thread being {main}", flush=True)
    failures = []
    on_main = [path for thread, path in calls if thread == main]
    if on_main:
        failures.append(f"the main thread waited for the disk: its fsyncs {on_main}")
    if len({thread for thread, _ in calls}) > 1:
        failures.append("the fsyncs came from more than one thread: the kills below count those of one")
    values, older = folders.values(), folders.older()
    if values != OLDER or any(older.values()):
        failures.append(f"a whole run left the values file holding {values} and the older file {older}")
    return failures, len(calls)


def killed_at(probe, work, number):
    """Killed as it enters its fsync number `number`: the failures found."""
    folders = Folders(work, f"fsync-{number}")
    status, _ = run(["strace", "-f", "-qq", "-o", os.devnull, "-e", "trace=fsync",
                     "-e", f"inject=fsync:signal=KILL:when={number}", probe, "get", "coins"], folders)
    moment = f"killed at fsync {number}"
    if status != -9:
        return [f"{moment}: the probe was not killed (status {status})"]
    values, older = folders.values(), folders.older()
    print(f"legacy_defaults_kills: {moment}: the values file holds {values}, the older file {older}", flush=True)
    failures = []
    if isinstance(values, str):
        failures.append(f"{moment}: the values file is {values}")
        values = {}
    lost = [key for key, value in OLDER.items() if values.get(key) != value and older.get(key) != value]
    if lost:
        failures.append(f"{moment}: {lost} in neither file: the values file holds {values}, the older file {older}")
    status, output = run([probe, "get", "level"], folders)
    values, older = folders.values(), folders.older()
    if status != 0 or output != "30" or values != OLDER or any(older.values()) or folders.temporaries():
        failures.append(f"{moment}: the next start (status {status}, level {output}) left the values file holding "
                        f"{values}, the older file {older} and the temporaries {folders.temporaries()}")
    return failures


def main():
    probe, work = sys.argv[1:3]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    if shutil.which("strace") is None:
        print("legacy_defaults_kills: SKIPPED: the kills need strace (scripts/setup.sh installs it)", flush=True)
        return SKIPPED
    failures, fsyncs = whole_run(probe, work)
    for number in range(1, fsyncs + 1):
        failures += killed_at(probe, work, number)
    for failure in failures:
        print(f"legacy_defaults_kills: FAIL {failure}", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
