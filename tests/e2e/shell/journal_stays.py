#!/usr/bin/python3
"""The services journal of a run stays in the folder the run holds: journal_stays.py <game> <bundle> <work folder>.

A run started as a player starts it (no --journal: the journal is in the data folder) holds its
folder through a --data link. While it stands at its title screen (stopped with SIGSTOP), the held
folder is renamed away and the link pointed at an unrelated folder; the run then buys a pack. The
unrelated folder gains no file and keeps every byte; the journal, with the run's store calls and
the charge, is in the renamed folder beside the save that the charge was credited to.
"""

import os
import plistlib
import signal
import shutil
import subprocess
import sys
import time

from data_files import text_of, tree

TIMEOUT = 300  # seconds for any one step: a sanitizer build on a busy machine starts slowly
PACK_COINS = 110  # the shop's second pack, which the script buys
# The level map, its coin shop, and the second pack: the store approves it a second later.
BUY_PACK = "tap 160 202\nframes 2\ntap 290 454\nframes 2\ntap 160 284\nwait 4\n"
SAVE = (b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n    <dict>\n'
        b"        <key>coins</key>\n        <integer>300</integer>\n"
        b"        <key>level</key>\n        <integer>12</integer>\n    </dict>\n</plist>\n")


def stopped_at_title(command, env, log, output):
    """Starts a run of the game and stops it (SIGSTOP) once its log shows the title screen."""
    with open(output, "wb") as out:
        run = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, env=env, stdin=subprocess.DEVNULL)
    deadline = time.monotonic() + TIMEOUT
    while "ios startAd" not in text_of(log) and run.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
    run.send_signal(signal.SIGSTOP)
    return run


def went_on(name, run, output):
    """Lets a stopped run go on to its end: its status, once its output is printed."""
    run.send_signal(signal.SIGCONT)
    try:
        status = run.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        run.kill()
        status = run.wait()
    print(f"--- {name}: status {status}; output:\n{text_of(output)}---")
    return status


def main():
    program, bundle, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    held, moved, unrelated, link = (os.path.join(work, name) for name in ("held", "moved", "unrelated", "data"))
    os.makedirs(held)
    with open(os.path.join(held, "UserDefaults.plist"), "wb") as handle:
        handle.write(SAVE)
    os.makedirs(unrelated)
    with open(os.path.join(unrelated, "notes.txt"), "w") as handle:
        handle.write("another program's file\n")
    os.symlink(held, link)
    script, log, output = (os.path.join(work, name) for name in ("run.script", "run.log", "run.txt"))
    with open(script, "w") as handle:
        handle.write("frames 2\nwait 3\n" + BUY_PACK)
    env = dict(os.environ, ENGINE_HEADLESS="1", ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")
    env.pop("ENGINE_SERVICES_JOURNAL", None)
    run = stopped_at_title([program, "--headless", "--seed", "1", "--bundle", bundle, "--data", link, "--script",
                            script, "--log", log], env, log, output)
    failures = []
    try:
        if "ios startAd" not in text_of(log):
            failures.append("the run did not reach its title screen")
        if "orderId:" in text_of(log):
            failures.append("the run bought before it was stopped; the machine is too slow for this check")
        os.rename(held, moved)
        os.symlink(unrelated, link + ".new")
        os.replace(link + ".new", link)
        before = tree(unrelated)
    finally:
        status = went_on("run", run, output)

    if status != 0:
        failures.append(f"the run ended with status {status}")
    after = tree(unrelated)
    if after != before:
        failures.append(f"the unrelated folder changed: {sorted(before)} became {sorted(after)}")
    journal = text_of(os.path.join(moved, "services-journal.jsonl"))
    charged = sum(1 for line in journal.splitlines()
                  if '"service":"store","call":"answer"' in line and '"approve"' in line)
    if '"call":"startSession"' not in journal or charged == 0:
        failures.append(f"the held folder's journal lacks the run's start or its charge:\n{journal}")
    with open(os.path.join(moved, "UserDefaults.plist"), "rb") as handle:
        coins = plistlib.load(handle).get("coins")
    if coins != 300 + PACK_COINS * charged:
        failures.append(f"the held folder's save holds {coins} coins, not {300 + PACK_COINS * charged}")
    for failure in failures:
        print(f"journal_stays: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
