#!/usr/bin/python3
"""The lock file and the log of a run stay in the folder the run holds:
log_and_lock_stay.py <game> <bundle> <work folder> [tries at each moment, 1 by default].

A run started as a player starts it (its log in the data folder) holds its folder through a --data
link. strace stops it (SIGSTOP) at one of two moments of its start: as soon as the folder is opened
and locked (its first flock, before the lock file is made), or as the lock file is written (its
first pwrite64, before the log is opened). While it stands there, the held folder is renamed away
and the link pointed at an unrelated folder that holds a player's own game.log and game.log.1; then
the run goes on to its end. The unrelated folder gains no file and keeps every byte; the renamed
folder holds the lock file naming the run, the run's log, the previous run's log as game.log.1, and
the journal and the save beside them.
"""

import os
import plistlib
import re
import shutil
import signal
import subprocess
import sys
import time

from data_files import text_of, tree

TIMEOUT = 300  # seconds for any one step: a sanitizer build under strace on a busy machine is slow
SKIPPED = 77  # ctest's skip status for this test

# Where the run is stopped: strace's system call and its number in the run, counted from 1.
MOMENTS = [
    ("opened", "flock", 1),  # the data folder is opened and locked; nothing made in it yet
    ("lock written", "pwrite64", 1),  # the lock file is made and locked; the log not yet opened
]

SAVE = (b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n    <dict>\n'
        b"        <key>coins</key>\n        <integer>300</integer>\n"
        b"        <key>level</key>\n        <integer>12</integer>\n    </dict>\n</plist>\n")
PREVIOUS_LOG = "Engine: the previous run of the game in this folder\n"


def write(path, text):
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)


def stopped_process(trace, run):
    """The game's process once strace says it stopped it, or None when the run ended first."""
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        found = re.search(r"^(\d+) +--- stopped by SIGSTOP ---$", text_of(trace), re.MULTILINE)
        if found:
            return int(found.group(1))
        if run.poll() is not None:
            return None
        time.sleep(0.05)
    return None


def one_try(program, bundle, work, syscall, number):
    """One start stopped at the moment and swapped: the failures found (an empty list when none)."""
    shutil.rmtree(work, ignore_errors=True)
    held, moved, unrelated, link = (os.path.join(work, name) for name in ("held", "moved", "unrelated", "data"))
    os.makedirs(held)
    with open(os.path.join(held, "UserDefaults.plist"), "wb") as handle:
        handle.write(SAVE)
    write(os.path.join(held, "game.log"), PREVIOUS_LOG)
    os.makedirs(unrelated)
    write(os.path.join(unrelated, "notes.txt"), "another program's file\n")
    write(os.path.join(unrelated, "game.log"), "the player's own log in the other folder\n")
    write(os.path.join(unrelated, "game.log.1"), "the player's own earlier log in the other folder\n")
    unrelated_before = tree(unrelated)
    os.symlink(held, link)
    script, trace, output = (os.path.join(work, name) for name in ("run.script", "trace.txt", "run.txt"))
    write(script, "frames 2\n")
    env = dict(os.environ, ENGINE_HEADLESS="1", ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")
    env.pop("ENGINE_SERVICES_JOURNAL", None)
    # The leak check cannot run under a tracer.
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    command = ["strace", "-f", "-qq", "-o", trace, "-e", f"trace={syscall}", "-e",
               f"inject={syscall}:signal=STOP:when={number}", program, "--headless", "--virtual-clock",
               "--seed", "1", "--bundle", bundle, "--data", link, "--script", script]
    with open(output, "wb") as out:
        run = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, env=env, stdin=subprocess.DEVNULL)
    failures = []
    game = stopped_process(trace, run)
    if game is None:
        failures.append(f"the run did not stop at its {syscall} number {number}")
    else:
        os.rename(held, moved)
        os.symlink(unrelated, link + ".new")
        os.replace(link + ".new", link)
        os.kill(game, signal.SIGCONT)
    try:
        status = run.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        run.kill()
        status = run.wait()
    if status != 0:
        failures.append(f"the run ended with status {status}; its output:\n{text_of(output)}")
    if game is None:
        return failures

    unrelated_after = tree(unrelated)
    if unrelated_after != unrelated_before:
        changed = sorted(name for name in set(unrelated_before) | set(unrelated_after)
                         if unrelated_before.get(name) != unrelated_after.get(name))
        failures.append(f"the unrelated folder changed: {changed}")
    if text_of(os.path.join(moved, "data.lock")) != f"{game}\n":
        failures.append(f"the held folder's data.lock does not name the run {game}: "
                        f"{text_of(os.path.join(moved, 'data.lock'))!r}")
    if text_of(os.path.join(moved, "game.log.1")) != PREVIOUS_LOG:
        failures.append("the held folder's game.log.1 is not the previous run's log")
    if "Engine: applicationWillTerminate" not in text_of(os.path.join(moved, "game.log")):
        failures.append("the held folder's game.log lacks the run's log")
    if '"call":"startSession"' not in text_of(os.path.join(moved, "services-journal.jsonl")):
        failures.append("the held folder's journal lacks the run's start")
    with open(os.path.join(moved, "UserDefaults.plist"), "rb") as handle:
        coins = plistlib.load(handle).get("coins")
    if coins != 300:
        failures.append(f"the held folder's save holds {coins} coins, not 300")
    return failures


def main():
    program, bundle, work = sys.argv[1:4]
    tries = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    if shutil.which("strace") is None:
        print("log_and_lock_stay: SKIPPED: stopping the run at a moment of its start needs strace "
              "(scripts/setup.sh installs it)")
        return SKIPPED
    shutil.rmtree(work, ignore_errors=True)
    failed = 0
    for moment, syscall, number in MOMENTS:
        changed = 0
        for attempt in range(1, tries + 1):
            failures = one_try(program, bundle, os.path.join(work, f"{syscall}-{number}-{attempt}"), syscall,
                               number)
            changed += any(failure.startswith("the unrelated folder changed") for failure in failures)
            for failure in failures:
                print(f"log_and_lock_stay: stopped when {moment}, try {attempt}: {failure}", flush=True)
            failed += bool(failures)
        print(f"log_and_lock_stay: stopped when {moment} ({syscall} number {number}): the unrelated folder "
              f"changed in {changed} of {tries} tries", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
