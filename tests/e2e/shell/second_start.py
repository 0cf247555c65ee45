#!/usr/bin/python3
"""A data folder is one run's at a time: second_start.py <program> <bundle> <work folder>.

A first run of the program holds its data folder (the player's values, the store's kept
transactions, the log and the journal in it). A second start on that folder says so in one line and
exits with status 2, and every file of the folder is byte for byte as it was, with no file added.
Once the first run is killed with SIGKILL, the lock it leaves behind does not stop the next start.
Whatever is at the lock file's name (a hard link to the player's values or to an outside file, a
symbolic link, a FIFO, a folder, another user's file), or becomes of it while the first run holds
the folder (removed, replaced), the same holds, and what was there is never written through.

The first run is stopped (SIGSTOP) while the second starts, so that the folder stands still while
it is compared; a stopped process holds its lock as a running one does.
"""

import json
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import time

TIMEOUT = 300  # seconds for any one step: a sanitizer build on a busy machine starts slowly
PRODUCT = "org.kelvorin.three.brisolade.coins2"
# A player's values, which a lock file linked to them must leave as they are.
PLAYER_VALUES = (b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>coins</key>'
                 b'<integer>77</integer></dict></plist>\n')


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


def entry(path):
    """What is at path, links not followed: a regular file's bytes, or its kind."""
    try:
        info = os.lstat(path)
    except FileNotFoundError:
        return "missing"
    if stat.S_ISREG(info.st_mode):
        with open(path, "rb") as handle:
            return (info.st_uid, stat.S_IMODE(info.st_mode), handle.read())
    if stat.S_ISLNK(info.st_mode):
        return ("link", os.readlink(path))
    return ("kind", stat.S_IFMT(info.st_mode))


def planted_cases(data, outside):
    """What is put at the lock file's name: (what, while the first run holds the folder, plant)."""
    lock = os.path.join(data, "data.lock")

    def another_users_file():
        with open(lock, "wb") as handle:
            handle.write(b"4242\n")
        os.chmod(lock, 0o600)
        os.chown(lock, 65534, 65534)

    def replace():
        with open(lock + ".new", "wb") as handle:
            handle.write(b"planted\n")
        os.replace(lock + ".new", lock)

    cases = [
        ("a hard link to the player's values", False, lambda: os.link(os.path.join(data, "UserDefaults.plist"), lock)),
        ("a hard link to a file outside the folder", False, lambda: os.link(outside, lock)),
        ("a symbolic link to a file outside the folder", False, lambda: os.symlink(outside, lock)),
        ("a FIFO", False, lambda: os.mkfifo(lock)),
        ("a folder", False, lambda: os.mkdir(lock)),
        ("removed while the first run holds the folder", True, lambda: os.unlink(lock)),
        ("replaced by another file while the first run holds the folder", True, replace),
    ]
    if os.geteuid() == 0:  # only root makes a file of another user
        cases.append(("a file of another user, mode 0600", False, another_users_file))
    return cases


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
    def command(folder, script):
        return [program, "--headless", "--seed", "1", "--bundle", bundle, "--data", folder, "--script", script]

    env = dict(os.environ, ENGINE_HEADLESS="1", ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")

    def second_start_while_held(folder, ready, during=None, process_named=True):
        """Starts a first run on folder, waits until ready(), runs during() then, stops the first and
        starts a second on the folder: the failures, in a list, and what during() returned."""
        found = []
        first_output = open(os.path.join(work, "first.txt"), "wb")
        first = subprocess.Popen(command(folder, long_script), stdout=first_output, stderr=subprocess.STDOUT,
                                 env=env, stdin=subprocess.DEVNULL)
        kept = None
        try:
            deadline = time.monotonic() + TIMEOUT
            while not ready():
                if first.poll() is not None:
                    first_output.flush()
                    with open(os.path.join(work, "first.txt"), "rb") as handle:
                        said = handle.read().decode("utf-8", "replace")
                    return [f"the first run ended with status {first.returncode} before it was ready:\n{said}"], kept
                if time.monotonic() > deadline:
                    return [f"the first run was not ready within {TIMEOUT} s"], kept
                time.sleep(0.05)
            if during is not None:
                kept = during()
            first.send_signal(signal.SIGSTOP)
            before = snapshot(folder)
            second = subprocess.run(command(folder, short_script), capture_output=True, env=env, timeout=TIMEOUT,
                                    stdin=subprocess.DEVNULL)
            after = snapshot(folder)
            said = (second.stdout + second.stderr).decode("utf-8", "replace")
            print(f"--- the second start: status {second.returncode}; output:\n{said}---")
            if second.returncode != 2:
                found.append(f"the second start exited with status {second.returncode}, not 2")
            holder = rf" \(process {first.pid}\)" if process_named else ""
            expected = (rf"^game: the data folder '{re.escape(folder)}/' is in use by another run of the game"
                        rf"{holder}: close that one first, or give another --data DIR\n$")
            if not re.match(expected, said):
                found.append("the second start did not say in one line that the folder is in use by the first")
            change = describe_change(before, after)
            if change:
                found.append("the second start changed the data folder:\n" + change)
        finally:
            first.kill()  # SIGKILL, stopped or not
            first.wait()
            first_output.close()
        return found, kept

    # Ready once the store has handed the kept charge over and the value is stored: the values and
    # the journal are written by then.
    journal = os.path.join(data, "services-journal.jsonl")

    def handed_over():
        if not os.path.exists(journal):
            return False
        with open(journal, encoding="utf-8", errors="replace") as handle:
            return ('"service":"store","call":"restore"' in handle.read() and
                    os.path.exists(os.path.join(data, "UserDefaults.plist")))

    def compared_files():
        present = snapshot(data)
        return [f"the first run left no {name} to compare" for name in
                ("game.log", "services-journal.jsonl", "store-transactions.json", "UserDefaults.plist")
                if name not in present]

    found, missing = second_start_while_held(data, handed_over, during=compared_files)
    failures += found + (missing or [])

    # The lock file the killed run left does not block the next start.
    third = subprocess.run(command(data, short_script), capture_output=True, env=env, timeout=TIMEOUT,
                           stdin=subprocess.DEVNULL)
    said = (third.stdout + third.stderr).decode("utf-8", "replace")
    print(f"--- the start after the kill: status {third.returncode}; output:\n{said}---")
    if third.returncode != 0:
        failures.append(f"the start after the kill exited with status {third.returncode}, not 0")
    if "in use" in said:
        failures.append("the start after the kill was told the folder is in use")

    # Whatever is at the lock file's name, or becomes of it while the first run holds the folder,
    # the second start is refused and changes nothing; what was planted there, and the outside file
    # a link names, stay byte for byte as they were.
    outside = os.path.join(work, "outside.txt")
    folder = os.path.join(work, "planted")
    lock = os.path.join(folder, "data.lock")
    for what, while_held, plant in planted_cases(folder, outside):
        print(f"--- data.lock is {what}")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        with open(os.path.join(folder, "UserDefaults.plist"), "wb") as handle:
            handle.write(PLAYER_VALUES)
        with open(outside, "wb") as handle:
            handle.write(b"4242\n")

        def plant_and_keep():
            plant()
            return entry(lock), entry(outside)

        kept = None if while_held else plant_and_keep()
        # The first run holds the folder once its log is open: the lock is taken before that.
        found, kept_while_held = second_start_while_held(
            folder, lambda: os.path.exists(os.path.join(folder, "game.log")),
            during=plant_and_keep if while_held else None, process_named=False)
        kept = kept or kept_while_held
        if kept is not None and (entry(lock), entry(outside)) != kept:
            found.append(f"what was planted changed: {kept!r} is now {(entry(lock), entry(outside))!r}")
        failures += [f"data.lock is {what}: {failure}" for failure in found]

    for failure in failures:
        print(f"second_start: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
