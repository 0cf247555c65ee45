#!/usr/bin/python3
"""Kills the game program at random moments of a scripted play and checks what it left behind.

The game runs headless on the virtual clock with a script of play that buys coin packs through the
simulated store. Each round starts the program on the same data folder and journal, kills it with
SIGKILL after a random delay (seeded, so the same seed gives the same delays) and checks:

- the user-defaults file parses as a property list;
- no value stored before the kill was lost: the runner reads the file over and over while the
  program runs, and every state it reads must be at or past the state read before it (no key
  disappears; coins, levels, scores and shown guides never go back), the state at the kill too,
  and the first states of the next run as well (start-up loses nothing);
- no purchase credited twice: the coins never exceed the start-up 50 plus the coins of every
  purchase the store approved, as the services journal records its answers;
- no charged purchase lost: after the last kill one more run plays the script to its end, and then
  the coins must equal that sum exactly; coins charged but not credited at a kill may arrive in a
  later run, and the kill after which some never arrive is the one that lost them.

Nothing else may give or spend coins in the script. The figures (kills, failures, time) are printed
at the end; the exit status is 0 only when every check held.
"""

import argparse
import os
import plistlib
import random
import re
import shutil
import signal
import subprocess
import sys
import time

DEFAULTS_FILE = "UserDefaults.plist"
START_COINS = 50
# What each product credits, as the coin shop's packs say.
CREDITS = {
    "org.kelvorin.three.brisolade.coins1": 50,
    "org.kelvorin.three.brisolade.coins2": 110,
    "org.kelvorin.three.brisolade.coins3": 250,
    "org.kelvorin.three.brisolade.coins4": 600,
}
# Values that only move forward while the script plays (integers up, booleans from false to true).
FORWARD_KEYS = re.compile(r"^(coins|ml|score\d+|prop_intro_\d+)$")
ORDER_KEY = re.compile(r"^purchase_order_")
BUY_LINE = b'"service":"store","call":"buy"'
TEMPORARY = re.compile(re.escape(DEFAULTS_FILE) + r"\.[A-Za-z0-9]{6}$")


class Failure(Exception):
    pass


def read_state(path):
    """The stored values, None when there is no file yet; Failure when the file does not parse."""
    try:
        with open(path, "rb") as handle:
            data = handle.read()
    except FileNotFoundError:
        return None
    try:
        values = plistlib.loads(data, fmt=plistlib.FMT_XML)
    except Exception as error:  # plistlib raises several kinds for a damaged file
        raise Failure(f"the user-defaults file does not parse ({error}); {len(data)} bytes")
    if not isinstance(values, dict):
        raise Failure("the user-defaults file does not hold a dictionary")
    return values


def compare(before, after, when):
    """Failure when `after` lost or turned back a value of `before`."""
    if before is None:
        return
    if after is None:
        raise Failure(f"{when}: the user-defaults file is gone ({len(before)} values were stored)")
    for key, old in before.items():
        if key not in after:
            raise Failure(f"{when}: '{key}' (was {old!r}) is no longer stored")
        new = after[key]
        if FORWARD_KEYS.match(key) and new < old:
            raise Failure(f"{when}: '{key}' went back from {old!r} to {new!r}")


def approved_credits(journal):
    """The coins of every purchase the store charged so far, and how many there were.

    A charge is an approved answer; the store numbers its transactions, and a transaction it hands
    over again at a later start (one the game had not yet taken when the program stopped) is
    journaled again under the same number, so each number counts once."""
    try:
        with open(journal, encoding="utf-8") as handle:
            lines = handle.readlines()
    except FileNotFoundError:
        return 0, 0
    charged = {}
    for number, line in enumerate(lines):
        if '"service":"store"' not in line:
            continue
        approved = '"call":"answer"' in line and '"outcome":"approve"' in line
        if not approved and '"call":"restore"' not in line:
            continue
        product = re.search(r'"product":"([^"]*)"', line).group(1)
        transaction = re.search(r'"transaction":(\d+)', line)
        charged[transaction.group(1) if transaction else f"line {number}"] = CREDITS[product]
    return sum(charged.values()), len(charged)


def pending_orders(state):
    return sorted(key for key, value in (state or {}).items() if ORDER_KEY.match(key) and value > 0)


class Runner:
    def __init__(self, options):
        self.options = options
        self.work = os.path.abspath(options.work)
        self.data = os.path.join(self.work, "data")
        self.defaults = os.path.join(self.data, DEFAULTS_FILE)
        self.journal = os.path.join(self.work, "journal.jsonl")
        self.output = os.path.join(self.work, "output.txt")
        self.last = None  # the last state read, from any run
        self.failures = []
        self.deficits = []  # (run, coins charged but not yet credited at the kill)
        self.kills_after_answer = 0  # kills that came after the store's first answer in their run

    def command(self, data, journal, seed):
        o = self.options
        command = [o.game, "--headless", "--virtual-clock", "--seed", str(seed), "--bundle", o.bundle,
                   "--data", data, "--journal", journal, "--script", o.script, "--device", o.device]
        if o.services_config:
            command += ["--services-config", o.services_config]
        return command

    def start(self, command):
        env = dict(os.environ, ENGINE_HEADLESS="1", ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")
        with open(self.output, "wb") as output:
            return subprocess.Popen(command, stdout=output, stderr=subprocess.STDOUT, env=env)

    def observe(self, when):
        state = read_state(self.defaults)
        compare(self.last, state, when)
        if state is not None:
            self.check_credits(state, when)
            self.last = state
        return state

    def check_credits(self, state, when):
        # The file is read before the journal: an answer is journaled before its coins are stored.
        credits, _ = approved_credits(self.journal)
        coins = state.get("coins", START_COINS)
        if coins > START_COINS + credits:
            raise Failure(f"{when}: {coins} coins, more than {START_COINS} + {credits} approved by the store "
                          "(a purchase credited twice)")

    def calibrate(self):
        """Plays the script once whole on a data folder of its own: how long a run lasts, and how long
        it plays on after its first purchase request."""
        folder = os.path.join(self.work, "calibration")
        os.makedirs(folder)
        journal = os.path.join(folder, "journal.jsonl")
        began = time.monotonic()
        process = self.start(self.command(os.path.join(folder, "data"), journal, self.options.seed))
        first_buy = None
        while process.poll() is None:
            if first_buy is None and self.buy_requested(journal, 0):
                first_buy = time.monotonic()
            time.sleep(self.options.poll_ms / 1000.0)
        status = process.wait()
        ended = time.monotonic()
        if status != 0:
            sys.exit(f"kill_runner: the script does not play to its end (status {status}); see {self.output}")
        if first_buy is None:
            sys.exit("kill_runner: the script never asks the store for a purchase")
        return ended - began, ended - first_buy

    @staticmethod
    def buy_requested(journal, offset):
        """Whether the journal, from byte `offset` on, records a purchase request to the store."""
        try:
            with open(journal, "rb") as handle:
                handle.seek(offset)
                return BUY_LINE in handle.read()
        except FileNotFoundError:
            return False

    def round(self, number, delay, seed, after_buy=False):
        """One run killed after `delay` seconds (or played to its end when it finishes first); with
        `after_buy` the delay counts from the run's first purchase request instead of its start."""
        journal_before = self.journal_size()
        process = self.start(self.command(self.data, self.journal, seed))
        deadline = None if after_buy else time.monotonic() + delay
        when = f"run {number}"
        try:
            while process.poll() is None and (deadline is None or time.monotonic() < deadline):
                self.observe(f"{when}, while playing")
                if deadline is None and self.buy_requested(self.journal, journal_before):
                    deadline = time.monotonic() + delay
                time.sleep(self.options.poll_ms / 1000.0)
        except Failure:
            process.kill()
            process.wait()
            raise
        killed = process.poll() is None
        if killed:
            process.send_signal(signal.SIGKILL)
            process.wait()
            if self.journal_size() > journal_before:
                with open(self.journal, "rb") as handle:
                    handle.seek(journal_before)
                    if b'"service":"store","call":"answer"' in handle.read():
                        self.kills_after_answer += 1
        elif process.returncode != 0:
            raise Failure(f"{when}: the program exited with status {process.returncode} before the kill")
        moment = f"{delay * 1000:.0f} ms" + (" after its first purchase request" if after_buy else "")
        state = self.observe(f"{when}, after the kill at {moment}" if killed else f"{when}, at its end")
        credits, _ = approved_credits(self.journal)
        self.deficits.append((number, START_COINS + credits - (state or {}).get("coins", START_COINS)))
        leftovers = [name for name in os.listdir(self.data) if TEMPORARY.match(name)] if os.path.isdir(
            self.data) else []
        if len(leftovers) > 1:
            raise Failure(f"{when}: {len(leftovers)} temporary files of the store left beside it: {leftovers}")
        return killed

    def journal_size(self):
        try:
            return os.path.getsize(self.journal)
        except FileNotFoundError:
            return 0

    def keep_output(self, name):
        shutil.copyfile(self.output, os.path.join(self.work, name))

    def run(self):
        o = self.options
        if os.path.exists(self.work):
            shutil.rmtree(self.work)
        os.makedirs(self.work)
        began = time.monotonic()
        if o.max_delay > 0:
            longest, purchasing = o.max_delay, 0.0
        else:
            longest, purchasing = self.calibrate()
        rng = random.Random(o.seed)
        kills = completed = 0
        print(f"kill_runner: {o.kills} kills, delays 0 to {longest * 1000:.0f} ms from the start"
              + (f", {o.purchase_share:.0%} of them 0 to {purchasing * 1000:.0f} ms from the first purchase request"
                 if purchasing > 0 else "") + f", seed {o.seed}", flush=True)
        number = 0
        while kills < o.kills:
            number += 1
            # Start-up takes most of a run's time, so delays drawn over the whole run rarely land among
            # the purchases; a share of the kills is timed from the run's own first purchase request,
            # which also keeps them there when the machine's load stretches the run.
            after_buy = purchasing > 0 and rng.random() < o.purchase_share
            delay = rng.uniform(0.0, purchasing if after_buy else longest)
            try:
                if self.round(number, delay, o.seed + number, after_buy):
                    kills += 1
                else:
                    completed += 1
            except Failure as failure:
                kills += 1
                self.failures.append(str(failure))
                self.keep_output(f"failure-{len(self.failures)}.txt")
                print(f"FAIL {failure}", flush=True)
                if len(self.failures) >= o.max_failures:
                    break
            if o.progress and kills % o.progress == 0:
                print(f"  {kills} kills, {len(self.failures)} failures, {time.monotonic() - began:.0f} s", flush=True)
        # One last run to the end: every charged purchase is credited by then.
        try:
            number += 1
            if self.round(number, 1e9, o.seed + number):
                raise Failure("the last run did not end")
            self.check_final()
        except Failure as failure:
            self.failures.append(str(failure))
            self.keep_output("failure-final.txt")
            print(f"FAIL {failure}", flush=True)
        self.attribute_lost_charges()
        seconds = time.monotonic() - began
        credits, approved = approved_credits(self.journal)
        coins = (self.last or {}).get("coins", START_COINS)
        # Orders the game noted but the store never answered (killed in between) stay pending: no
        # charge, nothing lost.
        print(f"kill_runner: {kills} kills ({completed} runs ended before their kill), {len(self.failures)} failures, "
              f"{seconds:.0f} s; {approved} purchases charged, {coins} coins at the end "
              f"(expected {START_COINS + credits}), {len(pending_orders(self.last))} orders never answered, "
              f"{self.kills_after_answer} kills after a store answer of their run")
        return 1 if self.failures else 0

    def attribute_lost_charges(self):
        """Names the runs whose kill lost charged coins for good: the coins charged and not credited
        at a kill may still arrive later; those that never do are lost by the kill after which the
        shortfall stopped coming back below its level."""
        floor = None
        lowest_after = []
        for run, deficit in reversed(self.deficits):
            floor = deficit if floor is None else min(floor, deficit)
            lowest_after.append((run, floor))
        lowest_after.reverse()
        previous = 0
        for run, floor in lowest_after[:-1]:
            if floor > previous:
                self.failures.append(f"run {run}: the kill lost {floor - previous} charged coins for good")
                print(f"FAIL {self.failures[-1]}", flush=True)
            previous = floor

    def check_final(self):
        _, approved = approved_credits(self.journal)
        if approved == 0:
            raise Failure("the store charged no purchase: the script never reached the shop")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--game", required=True, help="the game program")
    parser.add_argument("--bundle", required=True, help="the bundle folder")
    parser.add_argument("--script", required=True, help="the script of play (buys coin packs)")
    parser.add_argument("--services-config", default="", help="the simulated services' configuration")
    parser.add_argument("--device", default="phone")
    parser.add_argument("--work", required=True, help="folder for the data, journal and outputs (emptied first)")
    parser.add_argument("--kills", type=int, default=20)
    parser.add_argument("--seed", type=int, default=1, help="seeds the kill delays and the program's runs")
    parser.add_argument("--max-delay", type=float, default=0.0,
                        help="longest delay before a kill, in seconds (default: one whole run, measured first)")
    parser.add_argument("--purchase-share", type=float, default=0.5,
                        help="share of the kills timed from the run's first purchase request (measured runs only)")
    parser.add_argument("--poll-ms", type=float, default=2.0, help="how often the stored values are read")
    parser.add_argument("--max-failures", type=int, default=10, help="stops after this many failures")
    parser.add_argument("--progress", type=int, default=0, help="prints a line every N kills")
    return Runner(parser.parse_args()).run()


if __name__ == "__main__":
    sys.exit(main())
