#!/usr/bin/python3
"""A run writes its data files only into the folder it locked: folder_writes.py <game> <bundle> <work folder>.

A start whose --data leads through a link to a folder that is not there yet (a drive mounted later)
saves nothing for its whole run: when the player's save then appears there, the run's purchase is
refused (the shop sells nothing while the values cannot be saved) and does not replace it, and a
later start credits the save's coins, its kept charge and a pack it buys itself.

While a run holds its folder, the folder is renamed away and a copy or an empty folder put at its
name, or the --data link is pointed at another folder. A second start on the name then either is
refused or runs; either way each folder ends with its own start's coins plus the charges made in it:
the first run's pack lands in the folder it locked, the second's in the new one.

While a run holds its folder, the folder is deleted: the purchase that follows is refused, and the
terminal says that the folder was deleted and that a new start saves in a new one.

The runs use the real clock, so a script's "wait" lets the test act while a run stands at a known
point; the first run of a held folder is stopped (SIGSTOP) while the second one runs.
"""

import json
import os
import plistlib
import shutil
import signal
import subprocess
import sys
import time

from data_files import text_of

TIMEOUT = 300  # seconds for any one step: a sanitizer build on a busy machine starts slowly
PACK_COINS = 110  # the shop's second pack, which the scripts buy
NEW_PLAYER_COINS = 50  # what a player with no save starts with


def values_file(coins, level):
    """A player's values as the game writes them."""
    entries = f"        <key>coins</key>\n        <integer>{coins}</integer>\n"
    if level is not None:
        entries += f"        <key>level</key>\n        <integer>{level}</integer>\n"
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n    <dict>\n' + entries +
            "    </dict>\n</plist>\n").encode()


# A charge of the 600-coin pack the store kept across a stop, whose order the values do not know:
# the next start that can save credits it once.
KEPT_CHARGE = {"next": 8, "transactions": [{"transaction": 7, "product": "org.kelvorin.three.brisolade.coins4",
                                            "payload": {"to_be_called": "onBuyed", "index": "3",
                                                        "orderId": "linux-device_1699990000_42"}}]}

# The level map, its coin shop, and the second pack: the store approves it a second later.
BUY_PACK = "tap 160 202\nframes 2\ntap 290 454\nframes 2\ntap 160 284\nwait 4\n"


def read_values(folder):
    """The stored values of the folder: a dict, empty when there is no values file."""
    path = os.path.join(folder, "UserDefaults.plist")
    if not os.path.exists(path):
        return {}
    with open(path, "rb") as handle:
        return plistlib.load(handle)


def kept_transactions(folder):
    path = os.path.join(folder, "store-transactions.json")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as handle:
        return json.load(handle).get("transactions", [])


def charges(journal):
    """The packs the store charged in a run, from its journal: each approved answer."""
    if not os.path.exists(journal):
        return 0
    with open(journal, encoding="utf-8", errors="replace") as handle:
        return sum(1 for line in handle if '"service":"store","call":"answer"' in line and '"approve"' in line)


class Runs:
    def __init__(self, program, bundle, work):
        self.program, self.bundle, self.work = program, bundle, work
        self.env = dict(os.environ, ENGINE_HEADLESS="1", ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")
        self.count = 0

    def files(self, name):
        """The script, log, journal and output files of a run, outside every data folder."""
        return tuple(os.path.join(self.work, f"{name}.{kind}") for kind in ("script", "log", "jsonl", "txt"))

    def start(self, name, folder, script):
        script_file, log, journal, output = self.files(name)
        with open(script_file, "w") as handle:
            handle.write(script)
        command = [self.program, "--headless", "--seed", "1", "--bundle", self.bundle, "--data", folder,
                   "--script", script_file, "--log", log, "--journal", journal]
        out = open(output, "wb")
        process = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, env=self.env,
                                   stdin=subprocess.DEVNULL)
        out.close()
        return process

    def finish(self, name, process):
        try:
            process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        print(f"--- {name}: status {process.returncode}; output:\n{text_of(self.files(name)[3])}---")
        return process.returncode

    def run(self, name, folder, script):
        return self.finish(name, self.start(name, folder, script))

    def await_log(self, name, process, text):
        """Waits until the run's log holds text; False when the run ended or the time ran out first."""
        deadline = time.monotonic() + TIMEOUT
        while text not in text_of(self.files(name)[1]):
            if process.poll() is not None or time.monotonic() > deadline:
                return False
            time.sleep(0.05)
        return True


def appeared_during_the_run(runs, failures):
    """A folder that appears behind the --data link after the start is not written by the run."""
    base = os.path.join(runs.work, "appears")
    os.makedirs(base)
    link = os.path.join(base, "data")
    target = os.path.join(base, "drive", "match-three")
    os.symlink(target, link)
    # The title screen says the values cannot be saved; the script waits, then buys a pack.
    first = runs.start("appears-first", link, "frames 2\nwait 5\n" + BUY_PACK)
    if not runs.await_log("appears-first", first, "the player's values cannot be saved"):
        runs.finish("appears-first", first)
        failures.append("appears: the start did not say that the values cannot be saved")
        return
    os.makedirs(target)
    with open(os.path.join(target, "UserDefaults.plist"), "wb") as handle:
        handle.write(values_file(300, 12))
    with open(os.path.join(target, "store-transactions.json"), "w") as handle:
        json.dump(KEPT_CHARGE, handle)
    if "buyPack 1 refused" in text_of(runs.files("appears-first")[1]):
        failures.append("appears: the run tried to buy before the save appeared; the machine is too slow for this "
                        "check")
    runs.finish("appears-first", first)
    # The purchase was tried once the save was there, and refused without a charge: a run that
    # cannot save sells nothing, so nothing of it can land in the folder that appeared.
    if "buyPack 1 refused" not in text_of(runs.files("appears-first")[1]):
        failures.append("appears: the run's purchase was not refused, though the run cannot save")
    if charges(runs.files("appears-first")[2]) != 0:
        failures.append("appears: the run that cannot save had a pack charged")
    with open(os.path.join(target, "store-transactions.json")) as handle:
        if json.load(handle) != KEPT_CHARGE:
            failures.append("appears: the run changed the store's file that appeared")

    values = read_values(target)
    if values.get("level") != 12 or values.get("coins") != 300:
        failures.append(f"appears: after the run the save holds {values}, not level 12 and coins 300")
    # A later start holds the folder: it credits the kept charge and sells, and its charge lands there.
    status = runs.run("appears-later", link, "frames 2\n" + BUY_PACK)
    charged = charges(runs.files("appears-later")[2])
    values = read_values(target)
    expected = 300 + 600 + PACK_COINS
    if status != 0 or charged != 1 or values.get("level") != 12 or values.get("coins") != expected or \
            kept_transactions(target):
        failures.append(f"appears: the later start (status {status}, {charged} pack(s) charged) left {values} and "
                        f"keeps {kept_transactions(target)}, not level 12 and coins {expected} (300 saved, 600 "
                        f"kept, one pack charged) with nothing kept")


def moved_while_held(runs, failures, case):
    """The held folder's name comes to lead to another folder: the runs never write each other's files."""
    base = os.path.join(runs.work, case)
    os.makedirs(base)
    name = os.path.join(base, "data")
    if case == "relinked":
        held = os.path.join(base, "first")
        os.makedirs(held)
        os.symlink(held, name)
    else:
        held = name
        os.makedirs(held)
    with open(os.path.join(held, "UserDefaults.plist"), "wb") as handle:
        handle.write(values_file(300, 12))

    first = runs.start(f"{case}-first", name, "frames 2\nwait 3\n" + BUY_PACK)
    if not runs.await_log(f"{case}-first", first, "ios startAd"):
        runs.finish(f"{case}-first", first)
        failures.append(f"{case}: the first run did not reach its title screen")
        return
    first.send_signal(signal.SIGSTOP)
    try:
        if "orderId:" in text_of(runs.files(f"{case}-first")[1]):
            failures.append(f"{case}: the first run bought before it was stopped; the machine is too slow for this check")
        if case == "relinked":
            second_folder, second_start = os.path.join(base, "second"), (500, 5)
            os.makedirs(second_folder)
            with open(os.path.join(second_folder, "UserDefaults.plist"), "wb") as handle:
                handle.write(values_file(*second_start))
            os.symlink(second_folder, name + ".new")
            os.replace(name + ".new", name)
            first_folder = held
        else:
            first_folder = os.path.join(base, "moved")
            os.rename(held, first_folder)
            second_folder = name
            if case == "copied":
                shutil.copytree(first_folder, name)
                second_start = (300, 12)
            else:
                os.makedirs(name)
                second_start = (NEW_PLAYER_COINS, None)
        before = {entry: text_of(os.path.join(second_folder, entry)) for entry in os.listdir(second_folder)}
        second = runs.run(f"{case}-second", name, "frames 2\n" + BUY_PACK)
    finally:
        first.send_signal(signal.SIGCONT)
    runs.finish(f"{case}-first", first)

    first_charged = charges(runs.files(f"{case}-first")[2])
    expected = 300 + PACK_COINS * first_charged
    values = read_values(first_folder)
    if first_charged == 0:
        failures.append(f"{case}: the first run charged no pack")
    if values.get("coins") != expected or values.get("level") != 12 or kept_transactions(first_folder):
        failures.append(f"{case}: the folder the first run locked holds {values} and keeps "
                        f"{kept_transactions(first_folder)}, not coins {expected} at level 12 with nothing kept")
    if second == 2:
        after = {entry: text_of(os.path.join(second_folder, entry)) for entry in os.listdir(second_folder)}
        if after != before:
            failures.append(f"{case}: the refused second start changed its folder")
        return
    second_charged = charges(runs.files(f"{case}-second")[2])
    coins, level = second_start
    expected = coins + PACK_COINS * second_charged
    values = read_values(second_folder)
    if second != 0 or second_charged == 0:
        failures.append(f"{case}: the second start ended with status {second} and charged {second_charged} pack(s)")
    if values.get("coins") != expected or values.get("level") != level or kept_transactions(second_folder):
        failures.append(f"{case}: the second run's folder holds {values} and keeps {kept_transactions(second_folder)}, "
                        f"not coins {expected} at level {level} with nothing kept")


def deleted_while_held(runs, failures):
    """The held folder is deleted: the next purchase is refused, and the terminal says why in words a
    player can act on."""
    base = os.path.join(runs.work, "deleted")
    name = os.path.join(base, "data")
    os.makedirs(name)
    with open(os.path.join(name, "UserDefaults.plist"), "wb") as handle:
        handle.write(values_file(300, 12))
    first = runs.start("deleted", name, "frames 2\nwait 3\n" + BUY_PACK)
    if not runs.await_log("deleted", first, "ios startAd"):
        runs.finish("deleted", first)
        failures.append("deleted: the run did not reach its title screen")
        return
    first.send_signal(signal.SIGSTOP)
    try:
        if "orderId:" in text_of(runs.files("deleted")[1]):
            failures.append("deleted: the run bought before its folder was deleted; the machine is too slow for "
                            "this check")
        shutil.rmtree(name)
    finally:
        first.send_signal(signal.SIGCONT)
    status = runs.finish("deleted", first)
    terminal = text_of(runs.files("deleted")[3])
    said = (f"warning: cannot write '{name}/UserDefaults.plist': its folder was deleted while the game was "
            "running, so nothing more can be saved in this run; start the game again to save in a new folder")
    if said not in terminal or "no temporary file beside it" in terminal:
        failures.append(f"deleted: the terminal does not say that the folder was deleted: {said!r}")
    if "buyPack 1 refused" not in text_of(runs.files("deleted")[1]) or charges(runs.files("deleted")[2]) != 0:
        failures.append("deleted: the purchase after the deletion was not refused")
    if status != 1 or os.path.exists(name):
        failures.append(f"deleted: the run ended with status {status} (not 1: it could not save) and "
                        f"{'made' if os.path.exists(name) else 'did not make'} a folder at the name")


def main():
    program, bundle, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    runs = Runs(program, bundle, work)
    failures = []
    appeared_during_the_run(runs, failures)
    for case in ("copied", "emptied", "relinked"):
        moved_while_held(runs, failures, case)
    deleted_while_held(runs, failures)
    for failure in failures:
        print(f"folder_writes: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
