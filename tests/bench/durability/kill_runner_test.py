#!/usr/bin/python3
"""How the kill runner reads the services journal of a long run: the game moves its journal aside
to "FILE.1" once it passes its size limit (replacing the one moved before) and starts a new one, so
the runner must read both and keep what it has counted, each line exactly once, whenever it looks
(before the journal has been moved aside a third time since it last looked).
A small writer here moves the journal aside as the game does, at a limit of a few lines.
And what the runner takes for the game's temporaries and probes in the data folder (names of the
game's mark only), for the player's files, and for a file of no one's after the last run. And how it
accounts for a charge the last run left uncredited (a small stand-in for the game plays that run),
also beside one credited and still kept, and for a purchase answered on a full folder (a stand-in
that keeps the charge, and one that finishes it uncredited, both killed in rounds on a disk that
fails; a disk that never fails fails the run), and the days on which its rounds play, over which
the game forgets old orders. And the kills' delays, which rounds that end early on a failing disk
leave fitted to a whole play on a healthy one. And rounds with a second program, each program
judged by what it did in the folder (the stand-ins take it as the game does, its lock and the lock
file): a first killed before it took the folder, or refused, held nothing; a second killed in a
write once the first had ended left that kill's temporary; two that held the folder at once, and a
temporary left by a program that ended, fail; each such round is killed only once its stand-ins
have done what it is about. And the disk's failure before a kill drawn after it, however late the
runner looks. And the kills at each fsync of a stand-in that fsyncs on two threads (each thread's
calls killed at, a kill that lands on another thread's call said and failed), and where strace's
trace of a killed run says the kill landed. The runner's report fits 80 columns, its lines carried
on over lines of their own."""

import argparse
import contextlib
import importlib.util
import io
import json
import os
import re
import shutil
import stat
import sys
import tempfile
import time
import unittest
from unittest import mock

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "bench", "durability",
                      "kill_runner.py")
spec = importlib.util.spec_from_file_location("kill_runner", RUNNER)
kill_runner = importlib.util.module_from_spec(spec)
spec.loader.exec_module(kill_runner)

PRODUCTS = sorted(kill_runner.CREDITS)


class GameJournal:
    """Appends lines the way the game does: a whole line per call, and once the file has reached
    `limit` bytes it is renamed to FILE.1 (replacing an older one); the next line starts a new file."""

    def __init__(self, path, limit=600):
        self.path = path
        self.limit = limit
        self.seq = 0
        self.moves = 0
        self.last = None  # the last entry recorded

    def write_raw(self, data):
        with open(self.path, "ab") as handle:
            handle.write(data)
            size = handle.tell()
        if size >= self.limit:
            os.replace(self.path, self.path + ".1")
            self.moves += 1

    def record(self, service, call, args):
        self.seq += 1
        self.last = {"seq": self.seq, "service": service, "call": call, "args": args}
        line = json.dumps(self.last, separators=(",", ":"))
        self.write_raw(line.encode() + b"\n")

    def start(self):
        """A new run of the program: its lines are numbered from 1 again."""
        self.seq = 0
        self.record("store", "start", {})

    def buy(self, product):
        self.record("store", "buy", {"product": product, "outcome": "approve", "delay": 1.0})

    def approve(self, product, transaction):
        self.record("store", "answer", {"product": product, "outcome": "approve", "transaction": transaction})

    def cancel(self, product):
        self.record("store", "answer", {"product": product, "outcome": "cancel"})

    def restore(self, product, transaction):
        self.record("store", "restore", {"product": product, "transaction": transaction})

    def noise(self):
        self.record("ads", "banner", {"show": "false"})


def play(journal, rounds, on_line):
    """Rounds of play, each a start, some noise, purchases (approved, cancelled, one handed over
    again at the next start); `on_line` after every line written. Returns the coins charged, the
    charges and the store's answers and purchase requests."""
    charged = {}
    answers = buys = 0
    transaction = 0
    kept = None
    for round_number in range(rounds):
        journal.start()
        on_line()
        if kept is not None:
            journal.restore(*kept)  # the same transaction again: counted once
            on_line()
            kept = None
        for i in range(3):
            journal.noise()
            on_line()
            product = PRODUCTS[(round_number + i) % len(PRODUCTS)]
            journal.buy(product)
            buys += 1
            on_line()
            if i == 1:
                journal.cancel(product)
            else:
                transaction += 1
                journal.approve(product, transaction)
                charged[transaction] = kill_runner.CREDITS[product]
                kept = (product, transaction)
            answers += 1
            on_line()
    return sum(charged.values()), len(charged), answers, buys


class KillRunnerJournalTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.scratch.name, "journal.jsonl")

    def tearDown(self):
        self.scratch.cleanup()

    def test_a_long_run_finds_no_purchase_credited_twice(self):
        # The runner's own check, as it runs between the reads of the stored values: the coins the
        # game credited against what the store charged, over a journal moved aside many times.
        runner = kill_runner.Runner(argparse.Namespace(work=self.scratch.name))
        self.addCleanup(lambda: runner.journal_read.close())
        journal = GameJournal(runner.journal)
        credited = {"coins": kill_runner.START_COINS}
        charged_so_far = {}

        def credit_and_check():
            # The game credits every approved charge once, after the journal has it.
            entry = journal.last
            if entry["call"] == "answer" and entry["args"]["outcome"] == "approve":
                charged_so_far[entry["args"]["transaction"]] = kill_runner.CREDITS[entry["args"]["product"]]
            credited["coins"] = kill_runner.START_COINS + sum(charged_so_far.values())
            runner.check_credits(credited, f"after line {journal.seq}, {journal.moves} moves")

        credits, approved, _, _ = play(journal, 12, credit_and_check)
        self.assertGreaterEqual(journal.moves, 5, "the journal was moved aside many times")
        self.assertEqual(credited["coins"], kill_runner.START_COINS + credits)
        runner.check_credits(credited, "at the end")
        runner.check_credits({"coins": kill_runner.START_COINS + credits}, "read again")
        with self.assertRaises(kill_runner.Failure):
            runner.check_credits({"coins": kill_runner.START_COINS + credits + 1}, "one coin too many")

    def test_each_line_is_counted_once_however_often_it_is_read(self):
        # Reads after every line and after every few lines: a file of the writer holds 5 to 8
        # lines, so up to two moves fall between two reads (the most the reader follows).
        for every, most_moves in ((1, 1), (2, 1), (5, 1), (9, 2)):
            with self.subTest(every=every):
                for name in os.listdir(self.scratch.name):
                    os.remove(os.path.join(self.scratch.name, name))
                journal = GameJournal(self.path)
                reader = kill_runner.Journal(self.path)
                written = [0]
                moves_between = set()
                moves_at_read = [0]

                def maybe_read():
                    written[0] += 1
                    if written[0] % every == 0:
                        reader.update()
                        moves_between.add(journal.moves - moves_at_read[0])
                        moves_at_read[0] = journal.moves

                credits, approved, answers, buys = play(journal, 10, maybe_read)
                reader.update()
                self.assertGreaterEqual(journal.moves, 5)
                self.assertEqual(max(moves_between), most_moves)
                self.assertEqual(reader.lines, written[0])
                self.assertEqual(reader.approved(), (credits, approved))
                self.assertEqual((reader.answers, reader.buys), (answers, buys))
                reader.close()

    def test_what_the_game_left_before_the_first_read_and_a_line_cut_by_a_kill(self):
        journal = GameJournal(self.path)
        journal.start()
        journal.approve(PRODUCTS[0], 1)
        while journal.moves == 0:
            journal.noise()
        journal.approve(PRODUCTS[1], 2)
        # A kill in the middle of a line: the next run's first line follows it in the same file.
        journal.write_raw(b'{"seq":9,"service":"ads","call":"ban')
        reader = kill_runner.Journal(self.path)
        reader.update()
        self.assertEqual(reader.approved(), (kill_runner.CREDITS[PRODUCTS[0]] + kill_runner.CREDITS[PRODUCTS[1]], 2))
        lines = reader.lines
        journal.start()
        journal.approve(PRODUCTS[2], 3)
        reader.update()
        self.assertEqual(reader.lines, lines + 2, "the cut line and the next run's first make one line")
        self.assertEqual(reader.approved()[1], 3)
        reader.close()

    def test_a_journal_emptied_in_place_is_read_again_from_its_start(self):
        # A game that cannot move its full journal aside empties it and goes on writing in it.
        journal = GameJournal(self.path, limit=10**6)
        journal.start()
        journal.approve(PRODUCTS[0], 1)
        reader = kill_runner.Journal(self.path)
        reader.update()
        os.truncate(self.path, 0)
        journal.approve(PRODUCTS[3], 2)
        reader.update()
        self.assertEqual(reader.approved(), (kill_runner.CREDITS[PRODUCTS[0]] + kill_runner.CREDITS[PRODUCTS[3]], 2))
        self.assertEqual(reader.lines, 3)
        reader.close()

    def test_no_journal_yet_counts_nothing(self):
        reader = kill_runner.Journal(self.path)
        reader.update()
        self.assertEqual(reader.approved(), (0, 0))
        self.assertEqual((reader.lines, reader.answers, reader.buys), (0, 0, 0))
        reader.close()


class KillRunnerDataFolderTest(unittest.TestCase):
    """What the runner counts as the game's temporaries and the player's files in the data folder."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.runner = kill_runner.Runner(argparse.Namespace(work=self.scratch.name))
        self.addCleanup(self.runner.journal_read.close)
        self.addCleanup(self.scratch.cleanup)
        self.runner.plant_players_files()

    def put(self, name, contents=b"x"):
        with open(os.path.join(self.runner.data, name), "wb") as handle:
            handle.write(contents)

    def test_only_names_of_the_games_mark_are_its_temporaries(self):
        ours = {".UserDefaults.plist.match-three-temporary-Ab12Cd", ".notifications.json.match-three-temporary-000000",
                ".store-transactions.json.match-three-temporary-x9Y8z7", ".write-test.match-three-temporary-Pr0be9"}
        others = {"UserDefaults.plist", "store-transactions.json.Ab12Cd", ".game.log.match-three-temporary-Ab12Cd",
                  ".UserDefaults.plist.match-three-temporary-Ab12C", ".write-test.match-three-temporary-Ab12Cd7"}
        for name in ours | others:
            self.put(name)
        self.assertEqual(self.runner.temporaries(), ours)

    def test_the_players_files_must_stay_byte_for_byte(self):
        self.runner.check_players_files("untouched")
        self.put("game.log.old", b"changed")
        with self.assertRaisesRegex(kill_runner.Failure, "'game.log.old' was changed"):
            self.runner.check_players_files("changed")
        os.remove(os.path.join(self.runner.data, "notifications.json.backup"))
        with self.assertRaisesRegex(kill_runner.Failure, "'notifications.json.backup' is gone"):
            self.runner.check_players_files("removed")

    def test_after_the_last_run_a_file_of_no_ones_fails_whatever_its_name(self):
        self.runner.journal_read.charged = {"1": 250}
        for name in kill_runner.GAME_FILES:
            self.put(name)
        self.runner.check_final()
        self.put("UserDefaults.plist.Xy12Z9")  # what an older version's temporary form would leave
        with self.assertRaisesRegex(kill_runner.Failure, r"no one's: \['UserDefaults.plist.Xy12Z9'\]"):
            self.runner.check_final()


# A stand-in for the game's last run: the store charges 600-coin packs (the transactions `charged`)
# and the run ends with the store's file keeping the transactions `kept` and the values holding the
# coins and the settled orders of those `credited` only, saying that progress cannot be saved or not,
# and exiting with the given status (1: a script step refused).
STAND_IN = """\
import json, os, plistlib, sys
charged, kept, credited, says, status = {charged!r}, {kept!r}, {credited!r}, {says!r}, {status!r}
arguments = sys.argv[1:]
data = arguments[arguments.index("--data") + 1]
day = int(arguments[arguments.index("--clock-start") + 1]) // (24 * 3600)
os.makedirs(data, exist_ok=True)
product = "org.kelvorin.three.brisolade.coins4"
with open(os.path.join(data, "store-transactions.json"), "w") as handle:
    entries = [{{"transaction": number, "product": product, "payload": {{"orderId": f"o-{{number}}", "index": "3"}}}}
               for number in kept]
    json.dump({{"next": max(charged) + 1, "transactions": entries}}, handle)
with open(arguments[arguments.index("--journal") + 1], "a") as handle:
    lines = [("start", {{}})]
    for number in charged:
        lines += [("buy", {{"product": product, "outcome": "approve", "delay": 40.0}}),
                  ("answer", {{"product": product, "outcome": "approve", "transaction": number}})]
    for seq, (call, args) in enumerate(lines, 1):
        line = {{"seq": seq, "service": "store", "call": call, "args": args}}
        handle.write(json.dumps(line, separators=(",", ":")) + "\\n")
values_path = os.path.join(data, "UserDefaults.plist")
values = {{}}
if os.path.exists(values_path):
    with open(values_path, "rb") as handle:
        values = plistlib.load(handle)
values["coins"] = values.get("coins", 50) + 600 * len(credited)
for number in credited:
    values[f"purchase_order_o-{{number}}"] = -(day + 1)  # settled today
# Replaced whole, as the game saves: the runner reads the file while the run goes on.
temporary = os.path.join(data, ".UserDefaults.plist.match-three-temporary-Stand1")
with open(temporary, "wb") as handle:
    plistlib.dump(values, handle, fmt=plistlib.FMT_XML)
os.replace(temporary, values_path)
if says:
    print("toast: 无法保存进度，请检查存储空间")
    print("toast: 无法保存进度，暂时不能购买")
sys.exit(status)
"""


class Disk:
    """The runner's data folder disk, with no condition imposed and the given free bytes."""

    condition = None
    held = False

    def __init__(self, free):
        self.free = free

    def lift(self):
        pass

    def free_bytes(self):
        return self.free


# What a stand-in calls to start as the game does: it locks the data folder (made first), or says that
# the folder is in use and exits with status 2, and writes its process id into the lock file; the
# folder's descriptor is kept open, with its lock, until the program ends. With `lock` False it takes
# the folder without the lock, as a game whose lock does not work would.
TAKE_FOLDER = """\
import fcntl, os, sys


def take_folder(data, lock=True):
    os.makedirs(data, exist_ok=True)
    folder = os.open(data, os.O_RDONLY | os.O_DIRECTORY)
    try:
        if lock:
            fcntl.flock(folder, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        print(f"game: the data folder '{data}/' is in use by another run of the game: close that one first, or "
              "give another --data DIR", flush=True)
        sys.exit(2)
    with open(os.path.join(data, "data.lock"), "w") as handle:
        handle.write(f"{os.getpid()}\\n")
    return folder


"""


def stand_in(folder, name, source):
    """Writes `source` as the program `name` in `folder`, run by this Python, with take_folder()
    defined; returns its path."""
    game = os.path.join(folder, name)
    with open(game, "w", encoding="utf-8") as handle:
        handle.write(f"#!{sys.executable}\n" + TAKE_FOLDER + source)
    os.chmod(game, os.stat(game).st_mode | stat.S_IXUSR)
    return game


def stand_in_options(game, work, **changes):
    """The options of a whole run of the runner on the stand-in `game`: no kill, only the last run
    (and what comes before it with a failing disk), no measured run."""
    options = dict(game=game, bundle="bundle", script="play.script", services_config="", device="phone", work=work,
                   kills=0, seed=1, max_delay=10.0, purchase_share=0.5, poll_ms=2.0, max_failures=10, progress=0,
                   verbose=False, second_share=0.0, fill_share=0.0, fill_window=3.0, disk_kb=1024)
    options.update(changes)
    return argparse.Namespace(**options)


def report(test, printed):
    """The runner's report, every line of it within 80 columns, each line with the lines it is carried
    on over (four spaces further in than it) joined to it."""
    lines = []
    for line in printed.getvalue().splitlines():
        test.assertLessEqual(len(line), 80, f"wider than 80 columns: {line}\n{printed.getvalue()}")
        indent = len(line) - len(line.lstrip(" "))
        if lines and indent >= lines[-1][0] + 4:
            lines[-1][1] += " " + line.strip()
        else:
            lines.append([indent, line])
    return "".join(line + "\n" for _, line in lines)


class KillRunnerAccountingTest(unittest.TestCase):
    """A charge the last run left uncredited: owed to a later start when the store still keeps it,
    its order is not settled in the values, and the game said that progress cannot be saved on a
    folder with no room left; lost when it is gone, or kept while the game said nothing. A charge
    the store keeps whose order the values show settled is credited already: it owes nothing, so it
    cannot stand for another one that is gone."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.addCleanup(self.scratch.cleanup)

    def last_run(self, name, charged, kept, credited, says, status, free):
        game = stand_in(self.scratch.name, f"game-{name}.py", STAND_IN.format(
            charged=charged, kept=kept, credited=credited, says=says, status=status))
        runner = kill_runner.Runner(stand_in_options(game, os.path.join(self.scratch.name, f"work-{name}")),
                                    Disk(free))
        self.addCleanup(runner.journal_read.close)
        with contextlib.redirect_stdout(io.StringIO()):
            status = runner.run()
        return runner, status

    def test_a_kept_charge_is_owed_only_with_the_games_word_and_a_gone_one_is_lost(self):
        full, roomy = 0, 10 ** 9
        lost = ["run 1: the last run, played to its end, lost 600 charged coins for good"]
        refused = ["run 1: the program exited with status 1 before the kill"]
        cases = [
            # (what, charged, kept by the store, credited with the order settled, the game said it
            # cannot save, status, free bytes, failures, owed)
            ("kept, and no room to save: owed", [1], [1], [], True, 1, full, [], 600),
            ("gone, though no room to save: lost", [1], [], [], True, 1, full, lost, 0),
            ("kept, with room to save: the refusal is a failure", [1], [1], [], True, 1, roomy, refused, 0),
            ("kept, and the game said nothing: lost", [1], [1], [], False, 0, full, lost, 0),
            ("kept, and the game said it cannot save with room to save: lost", [1], [1], [], True, 0, roomy, lost, 0),
            # A charge credited and still kept (its finish not yet written) owes nothing; the one
            # dropped beside it, of the same coins, is lost.
            ("the first credited and still kept, the second gone: lost", [1, 2], [1], [1], True, 1, full, lost, 0),
            ("the first credited and still kept, the second kept uncredited: owed", [1, 2], [1, 2], [1], True, 1,
             full, [], 600),
        ]
        for number, (what, charged, kept, credited, says, status, free, failures, owed) in enumerate(cases):
            with self.subTest(what):
                runner, exit_status = self.last_run(number, charged, kept, credited, says, status, free)
                self.assertEqual(runner.failures, failures)
                self.assertEqual(exit_status, 1 if failures else 0)
                self.assertEqual(runner.owed, owed)


# A stand-in for the game on a disk the runner fills: it takes the folder, and at every start it
# credits each charge the store keeps whose order is not settled, once, and finishes them all.
# Playing the runner's full-folder script it buys the 250-coin pack, and the store charges it once
# the runner has filled the disk (the filler file is there; it waits up to `filler_wait` seconds for
# it); the credit cannot be saved on that disk, so the values stay as they were, and the charge is
# kept, or finished all the same when `finishes_uncredited`. With the runner's start script it only
# starts. Any other script it plays `before_buy` seconds, buys the same pack on a disk with room and
# credits it; then, in a run the runner plays to its end (the file `whole` is there), it plays on
# `after_buy` seconds and ends, and in any other it plays on until the runner kills it, so that
# every round of the kills ends in its kill whatever the machine's pace (after a minute it gives up
# with status 3: the runner never killed it). With `ends_on_failing_disk` its play ends at once,
# with status 0, on a disk that fails (at its start, or once the filler file is there).
FULL_FOLDER_GAME = """\
import json, os, plistlib, sys, time
finishes_uncredited, filler_wait = {finishes_uncredited!r}, {filler_wait!r}
before_buy, after_buy, ends_on_failing_disk, whole = {before_buy!r}, {after_buy!r}, {ends_on_failing_disk!r}, {whole!r}
arguments = sys.argv[1:]
data = arguments[arguments.index("--data") + 1]
folder = take_folder(data)
script = os.path.basename(arguments[arguments.index("--script") + 1])
day = int(arguments[arguments.index("--clock-start") + 1]) // (24 * 3600)
product = "org.kelvorin.three.brisolade.coins3"
store_path = os.path.join(data, "store-transactions.json")
values_path = os.path.join(data, "UserDefaults.plist")


def replace(path, write):
    # Replaced whole, as the game saves: the runner reads the files while the run goes on.
    temporary = os.path.join(data, "." + os.path.basename(path) + ".match-three-temporary-Stand1")
    with open(temporary, "wb") as handle:
        write(handle)
    os.replace(temporary, path)


def save_values():
    replace(values_path, lambda handle: plistlib.dump(values, handle, fmt=plistlib.FMT_XML))


def save_store():
    replace(store_path, lambda handle: handle.write(json.dumps(store).encode()))


def journal(call, **args):
    with open(arguments[arguments.index("--journal") + 1], "a") as handle:
        line = {{"seq": 1, "service": "store", "call": call, "args": args}}
        handle.write(json.dumps(line, separators=(",", ":")) + "\\n")


def charge():
    number = store["next"]
    store["next"] += 1
    store["transactions"].append({{"transaction": number, "product": product,
                                  "payload": {{"orderId": f"o-{{number}}", "index": "2"}}}})
    save_store()
    journal("answer", product=product, outcome="approve", transaction=number)
    return number


def credit(number):
    key = f"purchase_order_o-{{number}}"
    if values.get(key, 1) > 0:
        values["coins"] += 250
        values[key] = -(day + 1)


def play_for(seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if ends_on_failing_disk and os.path.exists(os.path.join(data, "filler")):
            sys.exit(0)
        time.sleep(0.005)


store = {{"next": 1, "transactions": []}}
if os.path.exists(store_path):
    with open(store_path) as handle:
        store = json.load(handle)
values = {{}}
if os.path.exists(values_path):
    with open(values_path, "rb") as handle:
        values = plistlib.load(handle)
values.setdefault("coins", 50)
journal("start")
for kept in store["transactions"]:
    journal("restore", product=kept["product"], transaction=kept["transaction"])
    credit(kept["transaction"])
save_values()
store["transactions"] = []
save_store()
if script == "start.script":
    sys.exit(0)
if script != "full-folder.script":
    play_for(before_buy)
    journal("buy", product=product, outcome="approve", delay=20.0)
    credit(charge())
    save_values()
    store["transactions"] = []
    save_store()
    if os.path.exists(whole):
        play_for(after_buy)
        sys.exit(0)
    play_for(60)
    print("the stand-in played a minute and was not killed", flush=True)
    sys.exit(3)
journal("buy", product=product, outcome="approve", delay=20.0)
for _ in range(int(filler_wait * 100)):
    if os.path.exists(os.path.join(data, "filler")):
        break
    time.sleep(0.01)
number = charge()
print("toast: 无法保存进度，请检查存储空间")
if finishes_uncredited:
    store["transactions"] = []
    save_store()
"""


def full_folder_game(scratch, finishes_uncredited=False, filler_wait=10, before_buy=0.0, after_buy=0.0,
                     ends_on_failing_disk=False):
    """FULL_FOLDER_GAME as the program "game.py" in `scratch`, and the file that tells it that the
    runner plays its run to the end (see WholeRunsTold)."""
    whole = os.path.join(scratch, "played-to-its-end")
    game = stand_in(scratch, "game.py", FULL_FOLDER_GAME.format(
        finishes_uncredited=finishes_uncredited, filler_wait=filler_wait, before_buy=before_buy,
        after_buy=after_buy, ends_on_failing_disk=ends_on_failing_disk, whole=whole))
    return game, whole


class WholeRunsTold(kill_runner.Runner):
    """The runner, telling its stand-in which runs it plays to their end: the file `whole` is there
    while one plays (the run measured first, and those of a round whose delay has no end, as the last
    run's); the stand-in plays every other on until the runner kills it."""

    def __init__(self, options, disk, whole):
        super().__init__(options, disk)
        self.whole = whole

    def told(self, play, whole=True):
        if whole:
            open(self.whole, "w").close()
        try:
            return play()
        finally:
            if os.path.exists(self.whole):
                os.remove(self.whole)

    def calibrate(self):
        return self.told(super().calibrate)

    def round(self, number, delay, *args, **kwargs):
        return self.told(lambda: super(WholeRunsTold, self).round(number, delay, *args, **kwargs), delay >= 1e9)


class FillingDisk(Disk):
    """The runner's data folder disk with room: a condition imposed leaves the filler file the real
    one writes, and lifting it removes the file. With `fails` False no condition can be imposed (as
    when the tmpfs cannot be remounted read-only)."""

    def __init__(self, folder, fails=True):
        super().__init__(10 ** 9)
        self.folder = folder
        self.fails = fails

    def impose(self, condition):
        if not self.fails:
            return False
        open(os.path.join(self.folder, kill_runner.FILLER), "w").close()
        self.condition = condition
        return True

    def lift(self):
        if os.path.exists(os.path.join(self.folder, kill_runner.FILLER)):
            os.remove(os.path.join(self.folder, kill_runner.FILLER))
        self.condition = None
        self.held = False


class KillRunnerFullFolderTest(unittest.TestCase):
    """Rounds killed on a disk that fails among the purchases, in every round here, and every run
    with a failing disk buys a pack as the disk fills, so that the store charges it and the game
    cannot save its credit, and then starts with room again: the charge must be credited exactly
    once by then, as a game that keeps the charge for a later start does. A run in which the disk
    never failed in a round fails. The stand-in plays each round on until its kill, and the disk
    fails at the moment drawn for it, so the seed alone says what each round does: how many rounds
    end in a kill, in which the disk fails, and before which a pack is bought as it fills."""

    def test_a_charge_finished_uncredited_on_a_full_folder_is_a_loss_and_a_disk_that_never_failed_fails(self):
        # A kill between a charge and its credit leaves the charge to the next start, which may be
        # the full folder's: it is owed then, and a pack that run loses after it shows as lost by
        # that kill (the coins stay short from it on). Where a kill lands in the stand-in's
        # purchase is the machine's pace.
        not_credited = (r"run \d+: after run \d+ bought a pack as the disk filled \(\d+ coins charged, the credit not "
                        r"saved\), the start with room again left the coins \d+ above what they were before run \d+, "
                        r"not \d+ \(\d+ owed then\): a charge was not credited")
        lost = r"run \d+: (?:the kill|the run, played to its end,) lost (\d+) charged coins for good"
        never_failed = (r"no round filled the disk or turned it read-only \(--fill-share 1.0, \d+ rounds\): no run was "
                        "killed or played to its end on a failing disk")
        cases = [
            # (what, the game finishes the charge though its credit is not on disk, the disk can fail,
            # the share of the rounds on a healthy disk before which a pack is bought as it fills (the
            # last run has one whatever the share), the failures, each as often as it comes)
            ("kept for the next start: credited once", False, True, 0.0, []),
            ("kept, one bought before every round on a healthy disk too", False, True, 1.0, []),
            ("finished uncredited: lost", True, True, 0.0, [not_credited, lost]),
            ("the disk never failed", False, False, 0.0, [never_failed]),
        ]
        for what, finishes_uncredited, fails, share, failures in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch, \
                    mock.patch.object(kill_runner, "FULL_FOLDER_SHARE", share):
                game, whole = full_folder_game(scratch, finishes_uncredited, filler_wait=10 if fails else 0)
                work = os.path.join(scratch, "work")
                options = stand_in_options(game, work, kills=3, max_delay=0.6, fill_share=1.0, fill_window=0.1)
                runner = WholeRunsTold(options, FillingDisk(os.path.join(work, "data"), fails), whole)
                self.addCleanup(runner.journal_read.close)
                with contextlib.redirect_stdout(io.StringIO()) as printed:
                    status = runner.run()
                output = report(self, printed)
                said = {pattern: [failure for failure in runner.failures if re.fullmatch(pattern, failure)]
                        for pattern in failures}
                self.assertEqual(sorted(runner.failures), sorted(sum(said.values(), [])), output)
                self.assertEqual([pattern for pattern in failures if not said[pattern]], [], output)
                self.assertEqual(status, 1 if failures else 0)
                rounds = re.search(r"; (\d+) rounds, (\d+) of them ended in a kill", output)
                self.assertEqual((int(rounds.group(1)), int(rounds.group(2))), (3, 3), output)
                failed = re.search(r"the disk failed in (\d+) of the \d+ rounds", output)
                self.assertEqual(int(failed.group(1)) > 0, fails, output)
                self.assertGreaterEqual(runner.full_folder["tried"], 2 if share else 1, output)
                self.assertEqual(runner.full_folder["answered"], runner.full_folder["tried"])
                # Every charge credited once, but those said lost.
                _, approved = runner.journal_read.approved()
                lost_coins = sum(int(re.fullmatch(lost, failure).group(1)) for failure in said.get(lost, []))
                self.assertEqual(runner.last["coins"], kill_runner.START_COINS + 250 * approved - lost_coins, output)

    def test_the_disk_fails_before_a_later_kill_however_late_the_runner_looks(self):
        # The runner's first look after the start comes past both moments (JumpingClock): the disk
        # still fails when its moment came first, so that the draws, not the machine's pace, say in
        # which rounds it failed.
        cases = [
            # (what, the disk's moment, the kill's, the disk failed)
            ("the disk's moment first", 0.1, 0.2, True),
            ("the kill's moment first", 0.3, 0.2, False),
        ]
        for what, fill, delay, fails in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch, \
                    mock.patch.object(kill_runner, "time", JumpingClock()):
                game = stand_in(scratch, "game.py", TWO_PROGRAMS.format(first={"plays": 60}, second={}))
                runner = kill_runner.Runner(stand_in_options(game, os.path.join(scratch, "work")))
                self.addCleanup(runner.journal_read.close)
                os.makedirs(runner.work)
                runner.plant_players_files()
                runner.disk = FillingDisk(runner.data)
                self.assertTrue(runner.round(1, delay, 1, fill=("full", None, fill)), "the round ended in a kill")
                self.assertEqual((runner.filled_rounds, runner.disk.condition), (1, "full") if fails else (0, None))


class KillRunnerDelaysTest(unittest.TestCase):
    """The kills' delays fit the last run whose first program played the whole script on a healthy
    disk. A round on a failing disk may end early: fitted to it, every later kill would come within
    its first moments, and the purchases after them would never be killed at."""

    def test_rounds_that_end_early_on_a_failing_disk_leave_the_delays_spanning_a_whole_play(self):
        # A whole play of the stand-in lasts 0.2 s to its purchase request and 0.4 s after it; on a
        # failing disk it ends at once. With seed 26 the disk of the first round fails before its
        # kill (its play ends then), and the condition is held over the second round's start (its
        # play ends before any request: every kill is timed from one, so none comes). No later
        # round plays to its end: the stand-in plays each on until its kill or a failing disk.
        before, after = 0.2, 0.4
        with tempfile.TemporaryDirectory() as scratch:
            game, whole = full_folder_game(scratch, before_buy=before, after_buy=after, ends_on_failing_disk=True)
            work = os.path.join(scratch, "work")
            options = stand_in_options(game, work, kills=2, seed=26, max_delay=0.0, purchase_share=1.0,
                                       fill_share=0.5, verbose=True)
            runner = WholeRunsTold(options, FillingDisk(os.path.join(work, "data")), whole)
            self.addCleanup(runner.journal_read.close)
            with contextlib.redirect_stdout(io.StringIO()) as printed:
                status = runner.run()
            output = report(self, printed)
            self.assertEqual((runner.failures, status), ([], 0), output)
            ended_early = re.findall(r"^  run (\d+): ended, disk \w+( since its start)?, status 0$", output,
                                     re.MULTILINE)
            self.assertIn(("2", " since its start"), ended_early, output)
            measured = re.search(r"delays 0 to (\d+) ms from the start, 100% of them 0 to (\d+) ms from the first "
                                 "purchase request", output)
            self.assertGreaterEqual(int(measured.group(1)), (before + after) * 1000, output)
            last = re.search(r"the last delays 0 to (\d+) ms from the start and 0 to (\d+) ms from the first purchase "
                             r"request(?:, fitted to ([^;]*))?;", output)
            self.assertEqual(last.groups(), measured.groups() + ("the run measured first",), output)


# A stand-in for the game as the kills at each fsync play it, writing its data files on two threads:
# the values file on a writer thread of its own, the store's file on the main thread. At its start
# it takes the folder, makes and removes its write-test probe, removes what a kill left, and credits each charge the
# store keeps whose order is not settled, then finishes them; then it buys the 250-coin pack: the
# order stored (and waited for), the store's charge kept, the credit stored (and waited for), the
# charge finished. Each write is the game's: a temporary written and fsynced, renamed over the
# file, the folder fsynced. The writer's fsyncs come before the main thread's of the same number,
# as the game's do; with `store_first` the store writes its file at the start, so the main thread's
# come first.
TWO_THREADS_GAME = """\
import json, os, plistlib, queue, sys, threading
store_first = {store_first!r}
arguments = sys.argv[1:]
data = arguments[arguments.index("--data") + 1]
day = int(arguments[arguments.index("--clock-start") + 1]) // (24 * 3600)
product = "org.kelvorin.three.brisolade.coins3"
mark = ".match-three-temporary-"
folder = take_folder(data)


def replace(name, contents):
    temporary = "." + name + mark + os.urandom(3).hex()
    descriptor = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644, dir_fd=folder)
    os.write(descriptor, contents)
    os.fsync(descriptor)
    os.close(descriptor)
    os.rename(temporary, name, src_dir_fd=folder, dst_dir_fd=folder)
    os.fsync(folder)


def journal(call, **args):
    with open(arguments[arguments.index("--journal") + 1], "a") as handle:
        line = {{"seq": 1, "service": "store", "call": call, "args": args}}
        handle.write(json.dumps(line, separators=(",", ":")) + "\\n")


probe = ".write-test" + mark + os.urandom(3).hex()
os.close(os.open(probe, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600, dir_fd=folder))
os.unlink(probe, dir_fd=folder)
for name in os.listdir(data):
    if mark in name:
        os.unlink(name, dir_fd=folder)
values = {{"coins": 50}}
if os.path.exists(os.path.join(data, "UserDefaults.plist")):
    with open(os.path.join(data, "UserDefaults.plist"), "rb") as handle:
        values = plistlib.load(handle)
store = {{"next": 1, "transactions": []}}
if os.path.exists(os.path.join(data, "store-transactions.json")):
    with open(os.path.join(data, "store-transactions.json")) as handle:
        store = json.load(handle)
snapshots = queue.Queue()


def write_values():
    while (snapshot := snapshots.get()) is not None:
        replace("UserDefaults.plist", plistlib.dumps(snapshot, fmt=plistlib.FMT_XML))
        snapshots.task_done()


def set_and_flush(key, value, coins=0):
    values[key] = value
    values["coins"] += coins
    snapshots.put(dict(values))
    snapshots.join()


def save_store():
    replace("store-transactions.json", json.dumps(store).encode())


writer = threading.Thread(target=write_values)
writer.start()
journal("start")
if store_first:
    save_store()
for kept in store["transactions"]:
    journal("restore", product=product, transaction=kept["transaction"])
    order = "purchase_order_" + kept["payload"]["orderId"]
    if values.get(order, 1) > 0:
        set_and_flush(order, -(day + 1), 250)
if store["transactions"]:
    store["transactions"] = []
    save_store()
order = f"o-{{day}}-{{store['next']}}"
set_and_flush("purchase_order_" + order, 3)
journal("buy", product=product, outcome="approve", delay=1.0)
number = store["next"]
store["next"] += 1
store["transactions"].append({{"transaction": number, "product": product,
                              "payload": {{"orderId": order, "index": "2"}}}})
save_store()
journal("answer", product=product, outcome="approve", transaction=number)
set_and_flush("purchase_order_" + order, -(day + 1), 250)
store["transactions"] = []
save_store()
snapshots.put(None)
writer.join()
"""


# strace's trace of a run killed at the writer's third fsync (following every thread), the main
# thread (7) then in its own second fsync, which the kill ends too.
EVERY_THREAD_TRACE = """\
7     execve("/game", ["/game", "--headless"], 0x7ffd /* 30 vars */) = 0
9     fsync(8</d/data/.UserDefaults.plist.match-three-temporary-Ab12Cd>) = 0
7     fsync(8</d/data/.store-transactions.json.match-three-temporary-Xy34Zw> <unfinished ...>
9     fsync(7</d/data> <unfinished ...>
7     <... fsync resumed>) = 0
9     <... fsync resumed>) = 0
7     fsync(7</d/data> <unfinished ...>
9     fsync(9</d/data/.UserDefaults.plist.match-three-temporary-Ij78Kl>) = ?
9     +++ killed by SIGKILL +++
7     <... fsync resumed>) = ?
7     +++ killed by SIGKILL +++
"""
# Killed at the main thread's second fsync, following every thread: the writer had made one.
MAIN_FIRST_TRACE = """\
7     execve("/game", ["/game", "--headless"], 0x7ffd /* 30 vars */) = 0
7     fsync(8</d/data/.store-transactions.json.match-three-temporary-Xy34Zw>) = 0
9     fsync(8</d/data/.UserDefaults.plist.match-three-temporary-Ab12Cd>) = 0
7     fsync(7</d/data>) = ?
7     +++ killed by SIGKILL +++
9     +++ killed by SIGKILL +++
"""
# Killed at the main thread's first removal, following it alone.
MAIN_THREAD_TRACE = """\
execve("/game", ["/game", "--headless"], 0x7ffd /* 30 vars */) = 0
fsync(8</d/data/.store-transactions.json.match-three-temporary-Xy34Zw>) = 0
fsync(7</d/data>)                       = 0
unlinkat(6</d/data>, ".write-test.match-three-temporary-Pr0be9", 0) = ?
+++ killed by SIGKILL +++
"""


class KillRunnerTraceTest(unittest.TestCase):
    """Where a kill at a thread's numbered call landed, read from strace's trace of the run."""

    def test_the_kill_lands_on_the_numbered_call_of_the_thread_asked_or_is_said_to_have_missed(self):
        writer = "the thread writing UserDefaults.plist"
        cases = [
            # (what, trace, the kill asked for, the run was killed, the file the call names or what
            # the miss says)
            ("the writer's third, the main thread's call cut short beside it", EVERY_THREAD_TRACE,
             (writer, "fsync", 3), True, ".UserDefaults.plist.match-three-temporary-Ij78Kl"),
            ("the writer's second: the main thread's call of that number came first", MAIN_FIRST_TRACE,
             (writer, "fsync", 2), True,
             f"fsync 2 of {writer}: the kill landed on fsync 2 of the main thread instead, which came first "
             "(strace counts the calls of each thread on its own)"),
            ("the main thread's removal, following it alone", MAIN_THREAD_TRACE, ("the main thread", "unlinkat", 1),
             True, ".write-test.match-three-temporary-Pr0be9"),
            ("the main thread's third fsync, following it alone: the run ended", MAIN_THREAD_TRACE,
             ("the main thread", "fsync", 3), False,
             "fsync 3 of the main thread: the kill landed on no call: the main thread made 2 such calls in the run, "
             "which ended"),
        ]
        for what, trace, asked, killed, expected in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                runner = kill_runner.Runner(argparse.Namespace(work=scratch))
                self.addCleanup(runner.journal_read.close)
                with open(runner.kill_trace, "w") as handle:
                    handle.write(trace)
                with contextlib.redirect_stdout(io.StringIO()):
                    call = runner.landing(kill_runner.Kill(*asked), killed)
                if expected.startswith("."):
                    self.assertIsNotNone(call, runner.missed)
                    self.assertEqual((os.path.basename(call.names), call.returned, runner.missed),
                                     (expected, False, []))
                else:
                    self.assertEqual((call, runner.missed, runner.failures), (None, [expected], ["run 1: " + expected]))


@unittest.skipIf(shutil.which("strace") is None, "the kills at each fsync need strace")
class KillRunnerFsyncKillsTest(unittest.TestCase):
    """The kills at each fsync of a game that fsyncs on two threads: strace counts each thread's
    calls on its own, so each thread's are killed at in turn, each kill checked against the trace
    for the thread and the call it landed on, and a kill that lands elsewhere is said and fails."""

    def test_every_fsync_of_each_thread_is_killed_at_and_a_kill_elsewhere_is_said(self):
        main, writer = "the main thread", "the thread writing UserDefaults.plist"
        missed = [f"run 1: fsync {number} of {writer}: the kill landed on fsync {number} of the main thread "
                  "instead, which came first (strace counts the calls of each thread on its own)"
                  for number in range(1, 5)]
        cases = [
            # (what, the store writes its file first, kills at each thread's fsyncs: (landed,
            # asked, left a temporary), failures)
            ("the writer's calls come first: each call of each thread killed at", False,
             {main: (4, 4, 2), writer: (4, 4, 2)}, []),
            ("the main thread's come first: the writer's cannot be reached, and the runner says so", True,
             {main: (6, 6, 3), writer: (0, 4, 0)}, missed),
        ]
        for what, store_first, covered, failures in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                game = stand_in(scratch, "game.py", TWO_THREADS_GAME.format(store_first=store_first))
                options = stand_in_options(game, os.path.join(scratch, "work"), fsync_kills=True)
                with contextlib.redirect_stdout(io.StringIO()) as printed:
                    status = kill_runner.fsync_kills(options)
                output = report(self, printed)
                self.assertEqual(status, 1 if failures else 0, output)
                self.assertEqual(re.findall(r"^MISSED (.*)$", output, re.MULTILINE),
                                 [failure.removeprefix("run 1: ") for failure in failures], output)
                self.assertEqual(re.findall(r"^FAIL (.*)$", output, re.MULTILINE), [], output)
                for thread, (landed, asked, left) in covered.items():
                    self.assertIn(f"{landed} of the {asked} fsyncs of {thread} ({left} left a temporary file)",
                                  output)
                self.assertIn(f"one after the start's probe; {len(failures)} did not land where asked; "
                              f"{len(failures)} failures", output)

class JumpingClock:
    """The runner's clock (kill_runner's `time`) as a runner that looks late sees it: each reading
    half a second past the one before."""

    sleep = staticmethod(time.sleep)

    def __init__(self):
        self.now = time.monotonic()

    def monotonic(self):
        self.now += 0.5
        return self.now


class ClockFromReady:
    """The runner's clock (kill_runner's `time`), standing all but still until the file `ready` is
    there: a round's kill, its delay counted on this clock, then comes only once the stand-ins have
    done what the case is about, however slowly the machine starts them. Before that it runs a
    thousand times slower than real time, so that the moments the runner notes keep their order."""

    sleep = staticmethod(time.sleep)

    def __init__(self, ready):
        self.ready = ready
        self.start = time.monotonic()
        self.since = None  # the real moment the file was first seen

    def monotonic(self):
        now = time.monotonic()
        if self.since is None and os.path.exists(self.ready):
            self.since = now
        if self.since is None:
            return self.start + (now - self.start) / 1000
        return self.start + (self.since - self.start) / 1000 + (now - self.since)


# Stand-ins for a round with a second program: the second (its seed 100000 on) takes the folder
# first and plays; the first, refused, is still on its way out when the round's kill comes. It is
# ready once it has said that it is refused.
FIRST_REFUSED = """\
import os, sys, time
arguments = sys.argv[1:]
data = arguments[arguments.index("--data") + 1]
started = os.path.join(os.path.dirname(data), "second-started")
if int(arguments[arguments.index("--seed") + 1]) >= 100000:
    open(started, "w").close()
    print("Engine: the second program plays", flush=True)
    sys.exit(0)
for _ in range(6000):
    if os.path.exists(started):
        break
    time.sleep(0.01)
print(f"game: the data folder '{data}/' is in use by another run of the game (process 1): close that one "
      "first, or give another --data DIR", flush=True)
open(ready, "w").close()
time.sleep(60)
"""


# Stand-ins for a round with a second program (its seed 100000 on), each as told by `first` and
# `second`: "wait" (seconds) before it starts the game's way, or until the first has taken the
# folder ("the first's lock": the lock file names it) or has ended ("the first's end": the process
# the lock file names is gone, or a zombie its parent has yet to collect), then "then wait"
# (seconds) more; "lock" False takes the folder without its lock; "cut" leaves a temporary of the
# values file, as a write cut short; "plays" (seconds) before it ends. Each logs once it has the
# folder, as the game does, and holds the folder until its end. "ready" says when the case is set
# up (the file `ready` made): once it has "waited", been "refused", "taken" the folder or "cut".
TWO_PROGRAMS = """\
import time
first, second = {first!r}, {second!r}
arguments = sys.argv[1:]
data = arguments[arguments.index("--data") + 1]
me = second if int(arguments[arguments.index("--seed") + 1]) >= 100000 else first


def mark(step):
    if me.get("ready") == step:
        open(ready, "w").close()


def first_pid():
    while True:
        try:
            with open(os.path.join(data, "data.lock")) as handle:
                text = handle.read()
            if text.endswith("\\n"):
                return int(text)
        except FileNotFoundError:
            pass
        time.sleep(0.01)


def stat(pid):
    # The process's state and its start (in clock ticks since the machine's), or None when it is gone.
    try:
        with open(f"/proc/{{pid}}/stat") as handle:
            fields = handle.read().rsplit(")", 1)[1].split()
    except FileNotFoundError:
        return None
    return fields[0], fields[19]


if me.get("wait") == "the first's lock":
    first_pid()
elif me.get("wait") == "the first's end":
    pid = first_pid()
    seen = stat(pid)
    # Another process given the same number later is not the first.
    while seen is not None and (now := stat(pid)) is not None and now[0] != "Z" and now[1] == seen[1]:
        time.sleep(0.01)
else:
    time.sleep(me.get("wait", 0))
mark("waited")
time.sleep(me.get("then wait", 0))
try:
    folder = take_folder(data, me.get("lock", True))
except SystemExit:
    mark("refused")
    raise
print("Engine: the stand-in plays", flush=True)
mark("taken")
if me.get("cut"):
    with open(os.path.join(data, ".UserDefaults.plist.match-three-temporary-Cut0ff"), "wb") as handle:
        handle.write(b"<?xml")
    mark("cut")
time.sleep(me.get("plays", 0))
"""


class KillRunnerSecondProgramTest(unittest.TestCase):
    """Each round is killed half a second after the stand-ins have done what the case is about (on
    ClockFromReady), the second started at once."""

    def round(self, scratch, source):
        """A runner on the stand-in `source` (ready once the file "ready" in `scratch` is there),
        its clock ClockFromReady's while the test runs, and the round to play: killed 0.5 s after
        the stand-ins are ready, the second started with the first."""
        ready = os.path.join(scratch, "ready")
        game = stand_in(scratch, "game.py", f"ready = {ready!r}\n" + source)
        runner = kill_runner.Runner(stand_in_options(game, os.path.join(scratch, "work")))
        self.addCleanup(runner.journal_read.close)
        os.makedirs(runner.work)
        runner.plant_players_files()
        clock = mock.patch.object(kill_runner, "time", ClockFromReady(ready))
        clock.start()
        self.addCleanup(clock.stop)
        return runner, lambda: runner.round(1, 0.5, 1, second_at=0.0)

    def test_each_program_is_judged_by_what_it_did_in_the_folder(self):
        until_killed = 60
        cases = [
            # (what, first, second, what the second did or the failure)
            ("the first held the folder, the second refused", {"plays": until_killed},
             {"wait": "the first's lock", "ready": "refused"}, "refused"),
            ("the first killed before it took the folder, the second took it and played",
             {"wait": until_killed}, {"plays": 0.2, "ready": "taken"}, "played"),
            ("the first ended, the second killed in the middle of a write in the folder", {},
             {"wait": "the first's end", "cut": True, "plays": until_killed, "ready": "cut"}, "played"),
            ("both took the folder: a second program in a held folder", {"lock": False, "plays": until_killed},
             {"lock": False, "wait": "the first's lock", "plays": until_killed, "ready": "taken"},
             "run 1: a second program ran on the data folder while the first held it"),
            ("the first ended and left a temporary, the second killed before it took the folder",
             {"cut": True}, {"wait": "the first's end", "ready": "waited", "then wait": until_killed},
             "run 1: temporary files of the data files left: ['.UserDefaults.plist.match-three-temporary-Cut0ff']"),
        ]
        for what, first, second, expected in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                runner, play = self.round(scratch, TWO_PROGRAMS.format(first=first, second=second))
                if expected in runner.seconds:
                    self.assertTrue(play(), "the round ended in a kill")
                    self.assertEqual(runner.seconds, dict.fromkeys(runner.seconds, 0) | {expected: 1})
                    cut = {".UserDefaults.plist.match-three-temporary-Cut0ff"} if second.get("cut") else set()
                    self.assertEqual(runner.temporaries(), cut)
                else:
                    with self.assertRaises(kill_runner.Failure) as failure:
                        play()
                    self.assertTrue(str(failure.exception).startswith(expected), failure.exception)

    def test_a_first_program_refused_and_killed_on_its_way_out_never_held_the_folder(self):
        with tempfile.TemporaryDirectory() as scratch:
            runner, play = self.round(scratch, FIRST_REFUSED)
            self.assertTrue(play())
            self.assertEqual(runner.seconds["played"], 1)


class KillRunnerDaysTest(unittest.TestCase):
    def test_each_round_plays_a_day_after_the_one_before_and_a_second_program_on_its_rounds_day(self):
        # Over 30 days the game's ledger forgets the orders settled before them: a long run must see
        # them pass, as a player's game does.
        runner = kill_runner.Runner(argparse.Namespace(work="/nonexistent", game="game", bundle="bundle",
                                                       script="play.script", device="phone", services_config=""))
        self.addCleanup(runner.journal_read.close)

        def clock_start(round_number, seed=1):
            # Without --clock-start the game's virtual clock starts at its own fixed moment.
            command = runner.command("data", "journal.jsonl", seed, round_number)
            if "--clock-start" not in command:
                return kill_runner.CLOCK_START
            return int(command[command.index("--clock-start") + 1])

        starts = [clock_start(n) for n in range(1, 41)]
        self.assertEqual({later - earlier for earlier, later in zip(starts, starts[1:])}, {kill_runner.DAY})
        self.assertGreater(starts[-1] - starts[0], 30 * kill_runner.DAY)
        self.assertEqual(clock_start(7, seed=100007), clock_start(7))

    def test_only_an_order_settled_more_than_30_days_before_the_runs_day_may_be_forgotten(self):
        settled_on = 19700
        cases = [
            # (what, key, value before, the day of the read, may be gone)
            ("settled 31 days before", "purchase_order_a", -(settled_on + 1), settled_on + 31, True),
            ("settled 30 days before", "purchase_order_a", -(settled_on + 1), settled_on + 30, False),
            ("settled on a day nobody noted", "purchase_order_a", 0, settled_on + 400, False),
            ("pending", "purchase_order_a", 4, settled_on + 400, False),
            ("not an order", "score3", -(settled_on + 1), settled_on + 400, False),
            ("no day known", "purchase_order_a", -(settled_on + 1), None, False),
        ]
        for what, key, value, day, may_be_gone in cases:
            with self.subTest(what):
                gone = lambda: kill_runner.compare({key: value, "coins": 50}, {"coins": 50}, "read", day)
                if may_be_gone:
                    gone()
                else:
                    with self.assertRaisesRegex(kill_runner.Failure, f"read: '{key}' .* is no longer stored"):
                        gone()


if __name__ == "__main__":
    unittest.main()
