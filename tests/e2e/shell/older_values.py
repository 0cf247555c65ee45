#!/usr/bin/python3
"""The older version's values leave its file only once they are on disk in the new one:
older_values.py <game> <bundle> <work>.

The older version's file ("UserDefault.xml" in the cache folder) holds coins 5000, level 30 and
ml 30. A start whose data folder is read-only (disk_conditions.ReadOnlyFolder), then one whose disk is
full (disk_conditions.FullDisk), opens the level map: the game answers those values from memory, and
the older file still holds them when it ends. A third start, with room, moves them: the values file
holds them and the older file no longer does.
"""

import os
import plistlib
import shutil
import subprocess
import sys

from data_files import game_environment, stored_values, text_of
from disk_conditions import FullDisk, ReadOnlyFolder

TIMEOUT = 600  # seconds for a run: a sanitizer build on a busy machine
SKIPPED = 77
OLDER = {"coins": 5000, "level": 30, "ml": 30}
OLDER_FILE = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>" +
              "".join(f"<{key}>{value}</{key}>" for key, value in OLDER.items()) + "</userDefaultRoot>\n")
# The title screen, then the level map, which reads the values.
MAP = "frames 2\ntap 160 202\nframes 20\n" + "".join(f"expect value {key} {value}\n" for key, value in OLDER.items())


def run(game, bundle, work, name, data, cache, preexec=None):
    """One start on `data` with the cache folder `cache`: its failures."""
    script = os.path.join(work, "map.script")
    with open(script, "w", encoding="utf-8") as handle:
        handle.write(MAP)
    env = game_environment(XDG_CACHE_HOME=cache)
    output = os.path.join(work, f"{name}.txt")
    command = [game, "--headless", "--virtual-clock", "--seed", "1", "--bundle", bundle, "--data", data,
               "--journal", os.path.join(work, f"{name}.jsonl"), "--script", script, "-v"]
    with open(output, "wb") as out:
        try:
            status = subprocess.run(command, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env,
                                    timeout=TIMEOUT, preexec_fn=preexec).returncode
        except subprocess.TimeoutExpired:
            status = "timed out"
    # A start that cannot save ends with status 1, which a failed expectation gives as well.
    if status not in (0, 1) or "the stored value of" in text_of(output):
        return [f"{name}: the run ended with status {status} or did not answer the older values; see {output}"]
    return []


def older_file_holds(cache):
    text = text_of(os.path.join(cache, "match-three", "UserDefault.xml"))
    return {key: f"<{key}>{value}</{key}>" in text for key, value in OLDER.items()}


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
        failures += run(game, bundle, work, "read-only", data, cache)
    held = older_file_holds(cache)
    print(f"older_values: after the start on a read-only folder the older file holds {held}", flush=True)
    if not all(held.values()):
        failures.append(f"the start on a read-only folder took values out of the older file: {held}")

    data = os.path.join(work, "full")
    with FullDisk(data) as disk:
        if disk.mounted:
            disk.fill()
        failures += run(game, bundle, work, "full", data, cache, preexec=disk.preexec(full_from_start=True))
        held = older_file_holds(cache)
        print(f"older_values: after the start on a full disk ({disk.how()}) the older file holds {held}", flush=True)
        if not all(held.values()):
            failures.append(f"the start on a full disk took values out of the older file: {held}")

    data = os.path.join(work, "room")
    failures += run(game, bundle, work, "room", data, cache)
    held = older_file_holds(cache)
    try:
        stored = stored_values(data)
    except (OSError, plistlib.InvalidFileException, ValueError) as error:
        stored = {"unreadable": str(error)}
    moved = {key: stored.get(key) for key in OLDER}
    print(f"older_values: after the start with room the values file holds {moved}, the older file {held}",
          flush=True)
    if moved != OLDER:
        failures.append(f"the start with room did not move the older values: the values file holds {moved}")
    if any(held.values()):
        failures.append(f"the start with room left values in the older file: {held}")
    for failure in failures:
        print(f"older_values: FAIL {failure}", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
