#!/usr/bin/python3
"""A data folder is one run's at a time: second_start.py <program> <bundle> <work folder>.

A first run of the program holds its data folder (the player's values, the store's kept
transactions, the log and the journal in it). A second start on that folder says so in one line and
exits with status 2, and every file of the folder is byte for byte as it was, with no file added.
Once the first run is killed with SIGKILL, the lock it leaves behind does not stop the next start.

The first run is stopped (SIGSTOP) while the second starts, so that the folder stands still while
it is compared; a stopped process holds its lock as a running one does.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

TIMEOUT = 300  # seconds for any one step: a sanitizer build on a busy machine starts slowly
PRODUCT = "org.kelvorin.three.brisolade.coins2"


def snapshot(folder):
    """Every entry of the folder: its name and, for a file, its bytes."""
    entries = {}
    for root, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(root, name)
            relative = os.path.relpath(path, folder)
            if os.path.islink(path) or not os.path.isfile(path):
                entries[relative] = None
            else:
                with open(path, "rb") as handle:
                    entries[relative] = handle.read()
    return entries


def describe_change(before, after):
    lines = []
    for name in sorted(set(before) | set(after)):
        if name not in before:
            lines.append(f"  {name}: made")
        elif name not in after:
            lines.append(f"  {name}: removed")
        elif before[name] != after[name]:
            was = len(before[name] or b"")
            now = len(after[name] or b"")
            lines.append(f"  {name}: changed ({was} bytes, now {now})")
    return "\n".join(lines)


def main():
    program, bundle, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    data = os.path.join(work, "data")
    os.makedirs(data)
    failures = []

    # A charge the store kept from an earlier run: the first run hands it over again and the probe
    # takes it (the probe keeps no ledger, so the store keeps the charge).
    with open(os.path.join(data, "store-transactions.json"), "w") as handle:
        json.dump({"next": 2, "transactions": [{"transaction": 1, "product": PRODUCT,
                                                "payload": {"to_be_called": "onBuyed", "index": "1"}}]}, handle)
    long_script = os.path.join(work, "long.script")
    with open(long_script, "w") as handle:
        # A stored value, then ten minutes on the real clock: killed long before.
        handle.write("set value music false\nframes 36000\n")
    short_script = os.path.join(work, "short.script")
    with open(short_script, "w") as handle:
        handle.write("frames 2\n")

    # As a player runs it: no journal or log given, so both are in the data folder.
    def command(script):
        return [program, "--headless", "--seed", "1", "--bundle", bundle, "--data", data, "--script", script]

    env = dict(os.environ, ENGINE_HEADLESS="1", ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")
    journal = os.path.join(data, "services-journal.jsonl")
    first_output = open(os.path.join(work, "first.txt"), "wb")
    first = subprocess.Popen(command(long_script), stdout=first_output, stderr=subprocess.STDOUT, env=env,
                             stdin=subprocess.DEVNULL)
    try:
        # Ready once the store has handed the kept charge over and the value is stored: the values
        # and the journal are written by then.
        deadline = time.monotonic() + TIMEOUT
        while True:
            if first.poll() is not None:
                print(f"second_start: the first run ended with status {first.returncode} before it was ready")
                return 1
            if os.path.exists(journal):
                with open(journal, encoding="utf-8", errors="replace") as handle:
                    if ('"service":"store","call":"restore"' in handle.read() and
                            os.path.exists(os.path.join(data, "UserDefaults.plist"))):
                        break
            if time.monotonic() > deadline:
                print(f"second_start: the first run did not hand the kept charge over within {TIMEOUT} s")
                return 1
            time.sleep(0.05)
        first.send_signal(signal.SIGSTOP)
        before = snapshot(data)
        for name in ("game.log", "services-journal.jsonl", "store-transactions.json", "UserDefaults.plist"):
            if name not in before:
                failures.append(f"the first run left no {name} to compare")

        second = subprocess.run(command(short_script), capture_output=True, env=env, timeout=TIMEOUT,
                                stdin=subprocess.DEVNULL)
        after = snapshot(data)
        said = (second.stdout + second.stderr).decode("utf-8", "replace")
        print(f"--- the second start: status {second.returncode}; output:\n{said}---")
        if second.returncode != 2:
            failures.append(f"the second start exited with status {second.returncode}, not 2")
        expected = (rf"^game: the data folder '{re.escape(data)}/' is in use by another run of the game "
                    rf"\(process {first.pid}\): close that one first, or give another --data DIR\n$")
        if not re.match(expected, said):
            failures.append("the second start did not say in one line that the folder is in use by the first")
        change = describe_change(before, after)
        if change:
            failures.append("the second start changed the data folder:\n" + change)
    finally:
        first.kill()  # SIGKILL, stopped or not
        first.wait()
        first_output.close()

    # The lock file the killed run left does not block the next start.
    third = subprocess.run(command(short_script), capture_output=True, env=env, timeout=TIMEOUT,
                           stdin=subprocess.DEVNULL)
    said = (third.stdout + third.stderr).decode("utf-8", "replace")
    print(f"--- the start after the kill: status {third.returncode}; output:\n{said}---")
    if third.returncode != 0:
        failures.append(f"the start after the kill exited with status {third.returncode}, not 0")
    if "in use" in said:
        failures.append("the start after the kill was told the folder is in use")

    for failure in failures:
        print(f"second_start: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
