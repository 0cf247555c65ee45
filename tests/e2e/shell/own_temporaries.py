#!/usr/bin/python3
"""A start removes the game's own temporaries and nothing of the player's: own_temporaries.py <game> <bundle> <work folder>.

The data folder holds the player's copies and notes, named as a person names them or as an older
version named its temporaries ("<name>.XXXXXX"), and what killed writes and a killed start of this
version leave: ".<name>.match-three-temporary-XXXXXX" for each data file and the write-test probe.
The first start removes every one of those, each data file's said in the log; an entry of that form
that is not a regular file, or that belongs to another user (when the test runs as root: it can give
a file away), stays. Over three starts and a purchase the player's files stay byte for byte.
"""

import json
import os
import plistlib
import shutil
import stat
import subprocess
import sys

from data_files import text_of

TIMEOUT = 300  # seconds for a run: a sanitizer build on a busy machine starts slowly
PACK_COINS = 110  # the shop's second pack, which the purchase buys
NEW_PLAYER_COINS = 50
MARK = ".match-three-temporary-"
DATA_FILES = ("UserDefaults.plist", "store-transactions.json", "notifications.json")

PLAYERS = {
    "UserDefaults.plist.backup": b"<plist>a copy of the save the player keeps</plist>\n",
    "store-transactions.json.backup": b'{"next": 1, "transactions": []}\n',
    "notifications.json.backup": b"the player's own notes\n",
    "UserDefaults.plist.Ab12Cd": b"named as an older version named its temporaries\n",
    "game.log.old": b"an old log the player kept\n",
}
# What killed writes and a killed start left: the game's own.
OURS = ["." + name + MARK + letters for name, letters in
        zip(DATA_FILES + ("write-test",), ("Ab12Cd", "x9Y8z7", "000000", "Pr0be9"))]
# The level map, its coin shop, and the second pack: the store approves it a second later.
BUY_PACK = "frames 2\ntap 160 202\nframes 2\ntap 290 454\nframes 2\ntap 160 284\nwait 4\n"


def run(game, bundle, work, name, folder, script):
    """One run of the game on `folder`; its log and journal outside it. Its status."""
    files = {kind: os.path.join(work, f"{name}.{kind}") for kind in ("script", "log", "jsonl", "txt")}
    with open(files["script"], "w") as handle:
        handle.write(script)
    env = dict(os.environ, ENGINE_HEADLESS="1", ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")
    command = [game, "--headless", "--seed", "1", "--bundle", bundle, "--data", folder, "--script",
               files["script"], "--log", files["log"], "--journal", files["jsonl"]]
    with open(files["txt"], "wb") as out:
        try:
            status = subprocess.run(command, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                    env=env, timeout=TIMEOUT).returncode
        except subprocess.TimeoutExpired:
            status = "timed out"
    print(f"--- {name}: status {status}; output:\n{text_of(files['txt'])}---")
    return status, files


def main():
    game, bundle, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    folder = os.path.join(work, "data")
    os.makedirs(folder)
    failures = []
    for name, contents in PLAYERS.items():
        with open(os.path.join(folder, name), "wb") as handle:
            handle.write(contents)
    for name in OURS:
        with open(os.path.join(folder, name), "w") as handle:
            handle.write("cut short")
    # Of the right form, but no regular file: a folder, a FIFO (opening it would wait for ever).
    others = ["." + DATA_FILES[1] + MARK + "Dir001", "." + DATA_FILES[2] + MARK + "Fifo01"]
    os.makedirs(os.path.join(folder, others[0]))
    os.mkfifo(os.path.join(folder, others[1]))
    if os.geteuid() == 0:
        name = "." + DATA_FILES[0] + MARK + "Other1"
        with open(os.path.join(folder, name), "w") as handle:
            handle.write("another user's")
        os.chown(os.path.join(folder, name), 65534, 65534)
        others.append(name)
    else:
        print("own_temporaries: not root: the check that another user's temporary stays is not made")

    def check(when, gone):
        entries = set(os.listdir(folder))
        for name, contents in PLAYERS.items():
            path = os.path.join(folder, name)
            if name not in entries:
                failures.append(f"{when}: the player's '{name}' is gone")
            elif open(path, "rb").read() != contents:
                failures.append(f"{when}: the player's '{name}' was changed")
        for name in others:
            if name not in entries:
                failures.append(f"{when}: '{name}' (not a regular file of this user) was removed")
        left = sorted(set(OURS) & entries) if gone else []
        if left:
            failures.append(f"{when}: the game's own temporaries are left: {left}")

    status, files = run(game, bundle, work, "first", folder, "frames 4\n")
    if status != 0:
        failures.append(f"the first start ended with status {status}")
    check("after the first start", True)
    log = text_of(files["log"])
    for name in OURS[:3]:
        said = f"removed '{os.path.join(folder, name)}', left by an interrupted write"
        if said not in log:
            failures.append(f"the first start's log does not say: {said}")

    status, files = run(game, bundle, work, "purchase", folder, BUY_PACK)
    charged = sum(1 for line in text_of(files["jsonl"]).splitlines()
                  if '"service":"store","call":"answer"' in line and '"approve"' in line)
    if status != 0 or charged != 1:
        failures.append(f"the purchase's run ended with status {status} and {charged} charge(s), not 0 and 1")
    check("after the purchase", True)

    status, _ = run(game, bundle, work, "third", folder, "frames 4\n")
    if status != 0:
        failures.append(f"the third start ended with status {status}")
    check("after the third start", True)
    with open(os.path.join(folder, "UserDefaults.plist"), "rb") as handle:
        coins = plistlib.load(handle).get("coins")
    if coins != NEW_PLAYER_COINS + PACK_COINS:
        failures.append(f"{coins} coins at the end, not {NEW_PLAYER_COINS} + {PACK_COINS}")
    with open(os.path.join(folder, "store-transactions.json"), encoding="utf-8") as handle:
        kept = json.load(handle).get("transactions")
    if kept:
        failures.append(f"the store still keeps {kept}")
    mode = os.lstat(os.path.join(folder, others[1])).st_mode
    if not stat.S_ISFIFO(mode):
        failures.append(f"'{others[1]}' is no longer a FIFO")

    for failure in failures:
        print(f"own_temporaries: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
