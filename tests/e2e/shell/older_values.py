#!/usr/bin/python3
"""The older version's values leave its file only once they are on disk in the new one, and their
move holds up no frame: older_values.py <game> <bundle> <work>.

The older version's file ("UserDefault.xml" in the cache folder) holds coins 5000, level 30 and
ml 30. A start whose data folder is read-only (disk_conditions.ReadOnlyFolder), then one whose disk is
full (disk_conditions.FullDisk), opens the level map: the game answers those values from memory, and
the older file still holds them when it ends. A start whose data folder has room but whose older
file cannot be rewritten (its folder read-only) moves the values into its values file, keeps them in
the older file, says so in its log, and is no run that could not save the game's state (status 0).
A last start, with room and a values file that already holds newer coins (1234), moves them: the
game answers the newer coins and the older level and ml, its values file holds them, and the older
file none. That start runs under strace with each fsync delayed 0.6 s (a slow disk): its frame
thread (the main thread) calls fsync not once, the values file is written once, and the older file
is rewritten by another thread. Without strace that last start runs untraced, and the test reports
itself skipped when nothing else failed.
"""

import os
import plistlib
import re
import shutil
import subprocess
import sys

from data_files import game_environment, stored_values, text_of
from disk_conditions import FullDisk, ReadOnlyFolder

TIMEOUT = 600  # seconds for a run: a sanitizer build on a busy machine
SKIPPED = 77
OLDER = {"coins": 5000, "level": 30, "ml": 30}
NEWER = {"coins": 1234}  # in the values file of the last start: newer than the older file's
OLDER_FILE = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>" +
              "".join(f"<{key}>{value}</{key}>" for key, value in OLDER.items()) + "</userDefaultRoot>\n")
SLOW_FSYNC = 600000  # microseconds


def map_script(values):
    """The title screen, then the level map, which reads the values."""
    return "frames 2\ntap 160 202\nframes 20\n" + "".join(f"expect value {key} {value}\n"
                                                        for key, value in values.items())


def run(game, bundle, work, name, data, cache, preexec=None, expected=OLDER, traced=False):
    """One start on `data` with the cache folder `cache`: its failures, its status and the file of
    its output."""
    script = os.path.join(work, f"{name}.script")
    with open(script, "w", encoding="utf-8") as handle:
        handle.write(map_script(expected))
    env = game_environment(traced, XDG_CACHE_HOME=cache)
    output = os.path.join(work, f"{name}.txt")
    command = [game, "--headless", "--virtual-clock", "--seed", "1", "--bundle", bundle, "--data", data,
               "--journal", os.path.join(work, f"{name}.jsonl"), "--script", script, "-v"]
    if traced:
        command = ["strace", "-f", "-qq", "-y", "-o", os.path.join(work, f"{name}-trace.txt"),
                   "-e", "trace=execve,fsync,fdatasync", "-e", f"inject=fsync:delay_enter={SLOW_FSYNC}"] + command
    with open(output, "wb") as out:
        try:
            status = subprocess.run(command, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env,
                                    timeout=TIMEOUT, preexec_fn=preexec).returncode
        except subprocess.TimeoutExpired:
            status = "timed out"
    # A start that cannot save ends with status 1, which a failed expectation gives as well.
    if status not in (0, 1) or "the stored value of" in text_of(output):
        return [f"{name}: the run ended with status {status} or did not answer the values {expected}; "
                f"see {output}"], status, output
    return [], status, output


def older_file_holds(cache):
    text = text_of(os.path.join(cache, "match-three", "UserDefault.xml"))
    return {key: f"<{key}>{value}</{key}>" in text for key, value in OLDER.items()}


def stored_in(data):
    """The values file's values of the older file's keys."""
    try:
        stored = stored_values(data)
    except (OSError, plistlib.InvalidFileException, ValueError) as error:
        return {"unreadable": str(error)}
    return {key: stored.get(key) for key in OLDER}


def older_file_unwritable(game, bundle, work, cache):
    """A start with room whose older file cannot be rewritten (its folder read-only): its failures."""
    data = os.path.join(work, "older-unwritable")
    with ReadOnlyFolder(os.path.join(cache, "match-three")) as folder:
        if not folder.made():
            print("older_values: no way to make the older file's folder read-only here: that start is left out",
                  flush=True)
            return []
        failures, status, output = run(game, bundle, work, "older-unwritable", data, cache)
    text = text_of(output)
    held, moved = older_file_holds(cache), stored_in(data)
    print(f"older_values: a start whose older file cannot be rewritten ended with status {status}; the values "
          f"file holds {moved}, the older file {held}", flush=True)
    said = [line for line in text.splitlines() if "could not save" in line]
    if status != 0 or said:
        failures.append(f"the start whose older file cannot be rewritten, every write of its data folder made, "
                        f"ended with status {status}: {said}")
    if moved != OLDER:
        failures.append(f"the start whose older file cannot be rewritten did not move the older values: the "
                        f"values file holds {moved}")
    if not all(held.values()):
        failures.append(f"the older file that cannot be rewritten lost values: {held}")
    if not any("UserDefault.xml" in line and "cannot" in line for line in text.splitlines()):
        failures.append(f"the log does not say that the older file cannot be rewritten; see {output}")
    return failures


def fsyncs_by_thread(trace):
    """The traced game's fsync and fdatasync calls, {thread: [file]}, and its main thread's number."""
    text = text_of(trace)
    # The game's own execve (strace's child) names the process, whose main thread has its number.
    started = re.search(r"^(\d+) +execve\(", text, re.MULTILINE)
    calls = {}
    for thread, path in re.findall(r"^(\d+) +(?:fsync|fdatasync)\(\d+<([^>]*)>", text, re.MULTILINE):
        calls.setdefault(int(thread), []).append(path)
    return calls, int(started.group(1)) if started else None


def last_start(game, bundle, work, cache, traced):
    """The start with room, its values file holding newer coins: its failures."""
    data = os.path.join(work, "room")
    os.makedirs(data)
    with open(os.path.join(data, "UserDefaults.plist"), "wb") as handle:
        plistlib.dump(NEWER, handle, fmt=plistlib.FMT_XML)
    expected = dict(OLDER, **NEWER)
    failures, _, output = run(game, bundle, work, "room", data, cache, expected=expected, traced=traced)
    held, moved = older_file_holds(cache), stored_in(data)
    print(f"older_values: after the start with room the values file holds {moved}, the older file {held}",
          flush=True)
    if moved != expected:
        failures.append(f"the start with room did not move the older values, the newer coins kept: the values "
                        f"file holds {moved}, not {expected}")
    if any(held.values()):
        failures.append(f"the start with room left values in the older file: {held}")
    written = re.search(r"script: data files written: .*?UserDefaults\.plist (\d+)", text_of(output))
    writes = int(written.group(1)) if written else 0
    print(f"older_values: the start with room wrote the values file {'once' if writes == 1 else f'{writes} times'}",
          flush=True)
    if writes != 1:
        failures.append(f"the start with room wrote the values file {writes} times, not once for the older values")
    if traced:
        calls, main = fsyncs_by_thread(os.path.join(work, "room-trace.txt"))
        frame = calls.get(main, [])
        older = sorted({thread for thread, paths in calls.items() if any("UserDefault.xml" in p for p in paths)})
        print(f"older_values: with each fsync taking {SLOW_FSYNC / 1e6} s, the frame thread called fsync "
              f"{len(frame)} times; the older file was flushed by the threads {older}, the frame thread being "
              f"{main}", flush=True)
        if frame:
            failures.append(f"the start with room: the frame thread waited for the disk {len(frame)} times: {frame}")
        if not older or main in older:
            failures.append(f"the start with room: the older file was rewritten by the threads {older}, the frame "
                            f"thread being {main}")
    return failures


def main():
    game, bundle, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    cache = os.path.join(work, "cache")
    os.makedirs(os.path.join(cache, "match-three"))
    with open(os.path.join(cache, "match-three", "UserDefault.xml"), "w", encoding="utf-8") as handle:
        handle.write(OLDER_FILE)
    failures = []
    data = os.path.join(work, "read-only")
    os.makedirs(data)
    with ReadOnlyFolder(data) as folder:
        if not folder.made():
            print("older_values: SKIPPED: no way to make a folder read-only for root here", flush=True)
            return SKIPPED
        failures += run(game, bundle, work, "read-only", data, cache)[0]
    held = older_file_holds(cache)
    print(f"older_values: after the start on a read-only folder the older file holds {held}", flush=True)
    if not all(held.values()):
        failures.append(f"the start on a read-only folder took values out of the older file: {held}")

    data = os.path.join(work, "full")
    with FullDisk(data) as disk:
        if disk.mounted:
            disk.fill()
        failures += run(game, bundle, work, "full", data, cache, preexec=disk.preexec(full_from_start=True))[0]
        held = older_file_holds(cache)
        print(f"older_values: after the start on a full disk ({disk.how()}) the older file holds {held}", flush=True)
        if not all(held.values()):
            failures.append(f"the start on a full disk took values out of the older file: {held}")

    failures += older_file_unwritable(game, bundle, work, cache)
    traced = shutil.which("strace") is not None
    if not traced:
        print("older_values: counting the frame thread's fsyncs needs strace (scripts/setup.sh installs it)",
              flush=True)
    failures += last_start(game, bundle, work, cache, traced)
    for failure in failures:
        print(f"older_values: FAIL {failure}", flush=True)
    if failures:
        return 1
    return 0 if traced else SKIPPED


if __name__ == "__main__":
    sys.exit(main())
