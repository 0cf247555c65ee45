#!/usr/bin/python3
"""Kills the game program at random moments of a scripted play and checks what it left behind.

The game runs headless on the virtual clock with a script of play that buys coin packs through the
simulated store. Each round starts the program on the same data folder and journal, kills it with
SIGKILL after a random delay (seeded, so the same seed gives the same delays) and checks what is
listed below. The delays fit the runs as the machine plays them: a round whose first program ends
before its kill, having played the whole script on a healthy disk, measures a whole run, and the
delays after it are drawn within that run's length (and at most --max-delay), so that most rounds
end in a kill on a fast machine as on a loaded one. A round whose disk failed, where the play may
stop early, and a second program never narrow them. Round n starts its clock n days after the
virtual clock's own start, as a player's next session comes on a later day: the game's ledger
forgets orders settled more than 30 days ago, so a long run keeps the orders of its last weeks
only, as a player's game does, and not every order of every round under one date. The checks:

- the user-defaults file parses as a property list;
- no value stored before the kill was lost: the runner reads the file over and over while the
  program runs, and every state it reads must be at or past the state read before it (no key
  disappears but the order of a purchase settled more than 30 days before the run's day, which the
  game forgets; coins, levels, scores and shown guides never go back), the state at the kill too,
  and the first states of the next run as well (start-up loses nothing);
- no purchase credited twice: the coins never exceed the start-up 50 plus the coins of every
  purchase the store approved, as the services journal records its answers (all of them: the
  journal is read as it grows, also once the game has moved it aside to FILE.1 past its limit);
- no charged purchase lost: after the last kill one more run plays the script to its end, and then
  the coins must equal that sum exactly; coins charged but not credited at a kill may arrive in a
  later run, and the kill (or the run played to its end) after which some never arrive is the one
  that lost them (the last run, when they went missing in it). A charge the store still keeps
  after the last run, when its order is not settled in the values and that run told the player
  that progress cannot be saved on a data folder with no room for another copy of the values file,
  is not lost: the game keeps it for a later start, and it is reported as owed. A kept charge whose
  order the values show settled is credited already (the store keeps it until its finish is
  written) and owes nothing, so it never stands for another charge that is gone. Lost is only a
  charge that is gone.

- no temporary file of any data file outlives the next start: at a kill at most one write can be
  cut short (or one start killed between making and removing its write-test probe), and what it
  left must be gone once the next run has started its services;
- no damaged copy of a data file appears (an atomic write never leaves a damaged file);
- the player's own files in the data folder (copies and notes whose names look like the game's
  temporaries without its mark) stay byte for byte, and after the last whole run nothing is left in
  the folder but the game's files and the player's: no temporary, no probe.

With --fsync-kills, instead of the moments above, the runner first counts the fsync calls of one
whole play under strace, each thread's on their own (the game writes its values on a writer thread
and the store's file on its main thread; a thread other than the main one is named by the data
files it writes, as its id changes from run to run), then for each call of each thread in turn
starts on a folder of its own, kills the game at that fsync (strace delivers SIGKILL as the thread
enters the call: at the first fsync of a write its temporary is written, at the second it is in
place), and then plays the script whole on the same folder; one more folder has its start killed
right after it made its probe (at the main thread's first unlinkat). strace counts the calls of
each thread it traces on their own and kills at the numbered call of whichever thread enters it
first: for the main thread's calls it follows that thread alone, which reaches exactly that call;
for another thread's it follows every thread, which reaches that thread's call only when no thread
has entered its own call of that number before (in purchase.script's play the game waits for each
values write before it writes the store's file, so the writer's calls come first; in another
order some of them cannot be reached this way). The kill's own trace says which thread's call it
cut short: a kill that landed on another thread's call, or on none, is said ("MISSED") and fails
the run, so that what is reported as covered was killed at. A kill at the first fsync of a write
must leave that very temporary, and the kills of each thread must leave one. Each whole play must
credit every charge and leave no temporary and no probe. The figures say, for each thread, at how
many of its fsyncs the game was killed.

With --fill-share, the data folder is a small tmpfs mounted by the runner (root only; without root
the run is skipped with status 77) and in that share of the rounds the disk fills up, keeps one
free page, or turns read-only at a random moment, mostly among the purchases; the condition may
last over the next start too, and is lifted before the last run; those among the purchases fall
within what the last whole run on a healthy disk played after its first purchase request, so that
they come before the run's end. The game must then lose nothing: it sells nothing while it cannot
save, a charge whose credit could not be stored comes back at a later start, and the checks above
hold throughout. A run that stops at a step the game refused is no failure while the disk fails,
nor when the game said that progress cannot be saved and the data folder indeed has no room for
another copy of the values file. A run in which the disk failed in none of its rounds fails: it
tried nothing of this. The disk fails at its drawn moment before a kill drawn later, however late
the runner looks.

Random moments seldom fall between a purchase request and its answer, so before a share
(FULL_FOLDER_SHARE) of those rounds, and once more before the last run, a purchase is answered on a
full folder: a run plays full-folder.script, whose store answers the 250-coin pack 20 s after the
request while the player waits, and as soon as the journal shows the request the disk keeps one
free page, room for the store to keep the charge and to finish it but not for the game's credit
(the player's values file is made to need two pages, and the store's file is there from the first
run, so that each write of it replaces it). That run is played to its end, and so is a second that
only starts, on a disk with room again; by its end the coins must have grown by exactly the charges
made in the two runs and those the store kept with their orders unsettled before them: each charged
exactly once credited. A game that finishes a charge whose credit is not on disk comes up short
there. The run fails when none of these purchases was charged with its credit unsaved.

With --second-share, in that share of the rounds a second program starts on the same data folder
and journal at a random moment before the kill (among the purchases when the kill is timed from
them), as a second window or a launcher that starts the game twice would. While the first run holds
the folder the second must refuse to start (status 2, saying the folder is in use) and change
nothing; once the first has ended it may play alone. The checks above then count, over both, every
pack the store charged against the coins credited: each charged exactly once credited. Each program
is judged by what it did in the folder: the lock file "data.lock" names the run that took the folder
last (its process id, written right after it took the lock), and a run's log starts only once it
holds the folder. Two programs seen to have taken the folder and both still running held it at once,
and fail the round; a first program killed before it took the folder held nothing, and one that
never took it touched nothing. A temporary may be left only by the kill of a program that held the
folder, the first or a second that took it after the first's end; a program that held the folder and
ended leaves none. At the round's kill the second goes just before the first, so that it cannot take
the folder that the first's end frees.

Nothing else may give or spend coins in the script. The figures (kills, failures, time, the rounds
and how many of them ended in a kill) are printed at the end; the exit status is 0 only when every
check held.

With --store-start N[,N...] the runner kills nothing: it times the game's first start on crafted
store files. For each N, one file keeps N + 1 charged packs numbered 1 to N and 2^53 - 1, the last
number of the store's range, so none needs a new number; the other keeps the same packs where N of
the numbers cannot be used (missing, 0, negative, past the range, a text, a fraction, or the last
number again with other contents), so the start numbers each anew, and past the range's end each
takes the lowest free number. The two files start alternately on fresh data folders
(--store-rounds times each); it prints the medians of their wall and processor times and the
renumbered start's time over the other's, against 1.5. Every start must credit each pack once:
the coins exact, every transaction finished. The renumbered start must also find its new numbers
in linear work: the store logs how many numbers it tested for being held, and more than
TESTED_PER_KEPT for each kept pack fails (going back to the lowest number for each new one tests
about N^2 / 2). The exit status says whether both held; the times are figures to read, not a
check: on a loaded machine they vary more than a few hundred renumbered packs cost.
"""

import argparse
import errno
import json
import os
import plistlib
import random
import re
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "detail"))
import command_line  # noqa: E402
import terminal_lines  # noqa: E402


def say(text, flush=False):
    """A line of the runner's report within 80 columns. The lines it is carried on over are four
    spaces further in, deeper than the rounds' own lines (two), so that they can be told apart."""
    terminal_lines.say(text, flush=flush, further=4)


DEFAULTS_FILE = "UserDefaults.plist"
STORE_FILE = "store-transactions.json"
START_COINS = 50
# The virtual clock's own start (seconds since 1970); round n starts its clock n days after it. A
# run plays a minute of the virtual clock at most, so each starts after the one before has ended.
CLOCK_START = 1_700_000_000
DAY = 24 * 3600
# What each product credits, as the coin shop's packs say.
CREDITS = {
    "org.kelvorin.three.brisolade.coins1": 50,
    "org.kelvorin.three.brisolade.coins2": 110,
    "org.kelvorin.three.brisolade.coins3": 250,
    "org.kelvorin.three.brisolade.coins4": 600,
}
# Values that only move forward while the script plays (integers up, booleans from false to true).
FORWARD_KEYS = re.compile(r"^(coins|ml|score\d+|prop_intro_\d+)$")
# The game's ledger keeps each order under this prefix and its id: the pack's index plus one while
# it waits for the store's answer, 0 or less once it is settled (credited, or declined).
ORDER_PREFIX = "purchase_order_"
ORDER_KEY = re.compile("^" + re.escape(ORDER_PREFIX))
# The longest order id the ledger keeps (of printable ASCII, no spaces); a kept transaction whose
# payload notes none it can keep is settled under "store_" and the transaction's number instead.
MAX_ORDER_ID = 160
# The game forgets the order of a purchase settled more than this many days before the day it
# runs; the order's value is then minus one minus the day it was settled (days since 1970).
KEEP_SETTLED_DAYS = 30
BUY_LINE = b'"service":"store","call":"buy"'
ANSWER_LINE = b'"service":"store","call":"answer"'
# Every file of the data folder written with an atomic replace; the temporary file a write of one
# leaves when it is cut short, and the probe a start leaves when it is killed between making and
# removing it, both in the game's own form ".<name>.match-three-temporary-XXXXXX".
DATA_FILES = (DEFAULTS_FILE, STORE_FILE, "notifications.json")
PROBE = "write-test"
TEMPORARY = re.compile(r"^\.(" + "|".join(re.escape(name) for name in DATA_FILES + (PROBE,))
                       + r")\.match-three-temporary-[A-Za-z0-9]{6}$")
# The other files the game keeps in its data folder (the log, the log moved aside, the lock).
GAME_FILES = DATA_FILES + ("game.log", "game.log.1", "data.lock")
# The player's own files, put in the data folder before the first run: names that look like the
# game's temporaries, or like an older version's ("<name>.XXXXXX"), but carry no mark of the game.
PLAYERS_FILES = {
    "UserDefaults.plist.backup": b"<plist>the player's copy of the save</plist>\n",
    "store-transactions.json.backup": b'{"the": "player\'s copy"}\n',
    "notifications.json.backup": b"the player's notes\n",
    "UserDefaults.plist.Ab12Cd": b"named as an older version named its temporaries\n",
    "game.log.old": b"an old log the player kept\n",
}
DAMAGED = re.compile(r"\.damaged-\d+")
FILLER = "filler"
SKIPPED = 77
# A purchase answered on a full folder: the script of its run, and the store that answers it 20 s
# (1,200 frames of the player's waiting) after the request, long after the runner filled the disk.
FULL_FOLDER_PLAY = (os.path.join(HERE, "full-folder.script"), os.path.join(HERE, "full-folder.config.json"))
# The share of the rounds whose disk fails before which a purchase is answered on a full folder; one
# more comes before the last run, so every run with a failing disk has one.
FULL_FOLDER_SHARE = 0.1
# A start and no more: the store hands over the transactions it keeps and the game credits them.
START_SCRIPT = "frames 4\n"
# The store's file in its own form, keeping no transaction.
NO_KEPT_TRANSACTION = '{\n  "next": 1,\n  "transactions": []\n}\n'
# What a second start on a held data folder says.
IN_USE = re.compile(rb"^game: the data folder '.*' is in use by another run of the game", re.MULTILINE)
# What the game shows when progress cannot be saved: a credit it cannot store, or a shop that
# refuses to sell for that reason.
CANNOT_SAVE = "toast: 无法保存进度".encode()
# What a sanitizer or a crash prints; a run that stops on a failed script step does not.
CRASH = re.compile(rb"ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|Segmentation fault")
# The file in which the run that holds the data folder writes its process id, right after it took
# the folder's lock.
LOCK_FILE = "data.lock"
# The start of every line of the game's log. The log starts once the run holds the data folder: a
# run refused at its start, or killed before it got there, logs nothing.
LOG_LINE = re.compile(rb"^Engine: ", re.MULTILINE)


class Failure(Exception):
    pass


class Program:
    """A run of the game that the runner started, and what it showed of the data folder as the
    runner looked: when it was first seen to have taken the folder (the lock file named it, or it
    had logged), whether it said that the folder is in use, when it was last seen running, and
    whether the runner killed it. A program seen to have taken the folder holds it until its end."""

    def __init__(self, process, output):
        self.process = process  # owned: the runner waits for it
        self.output = output
        self.took = None  # a moment (time.monotonic()) by which it had taken the folder, or None
        self.refused = False  # it said the folder is in use by another run
        self.alive = None  # the last moment it was seen running
        self.killed = False
        self.said = b""  # its output, read until it showed which of the two it did

    def look(self, named):
        """Takes in what it showed: `named` says whether the lock file names it now."""
        if self.took is not None or self.refused:
            return
        if not named:
            with open(self.output, "rb") as handle:
                handle.seek(len(self.said))
                self.said += handle.read()
            # A refused start says so and logs nothing; a line of the log comes only from a run that
            # took the folder.
            self.refused = IN_USE.search(self.said) is not None
            named = not self.refused and LOG_LINE.search(self.said) is not None
        if named:
            self.took = time.monotonic()

    def running(self):
        seen = time.monotonic()
        if self.process.poll() is not None:
            return False
        self.alive = seen
        return True

    def kill(self):
        """Kills it if it still runs; whether it did."""
        if not self.running():
            return False
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()
        self.killed = True
        return True


def held_together(first, second):
    """Whether the two programs held the data folder at one moment, as far as the runner saw: both
    had taken it by the later of the moments each was seen to have done so, and both were seen
    running at or after it."""
    if second is None or first.took is None or second.took is None:
        return False
    both = max(first.took, second.took)
    return first.alive is not None and second.alive is not None and min(first.alive, second.alive) >= both


def traced(syscall, output, every_thread=True):
    """strace for the game, its trace of `syscall` and of its start to `output`: the execve names
    the game's process id, its main thread's, and each call the file its descriptor names. With
    `every_thread` strace follows every thread of the game, else only the main thread, the one it
    started. (With --seccomp-bpf strace 6.1 injects nothing, so every call of a traced thread stops
    in strace: about as slow as a sanitizer build.)"""
    return ["strace"] + (["-f"] if every_thread else []) + ["-qq", "-y", "-o", output, "-e", f"trace={syscall},execve"]


# The thread that starts the game and runs its frames. Thread ids change from run to run, so the
# runner names every other thread by the data files whose temporaries it writes.
MAIN_THREAD = "the main thread"
# A line of a trace of traced(): the thread's id (when strace follows every thread), then a call,
# or the end of one that another thread's line cut short ("<... fsync resumed>").
TRACE_LINE = re.compile(r"^(?:(\d+) +)?(?:<\.\.\. (\w+) resumed>|(\w+)\()(.*)$")


class TracedCall:
    """A call of a trace: the file it names (a descriptor's, joined with the name given beside it)
    and whether it returned (False when the kill, or the program's end, came while it ran)."""

    def __init__(self, names, returned):
        self.names = names
        self.returned = returned


def read_trace(path, syscall):
    """The calls of `syscall` in a trace of traced(): each thread's in order, by thread id (None
    for the main thread when strace followed it alone), and the main thread's id."""
    main = None
    calls = {}
    with open(path, encoding="utf-8", errors="replace") as handle:
        for line in handle:
            match = TRACE_LINE.match(line.rstrip("\n"))
            if match is None:
                continue
            thread, resumed, called, rest = match.groups()
            thread = int(thread) if thread else None
            if called == "execve" and main is None:
                main = thread
            elif called == syscall:
                folder = re.match(r"\d+<([^>]*)>", rest)
                name = re.search(r'"([^"]*)"', rest)
                names = os.path.join(folder.group(1) if folder else "", name.group(1) if name else "")
                returned = None if rest.endswith("<unfinished ...>") else not rest.endswith("= ?")
                calls.setdefault(thread, []).append(TracedCall(names.rstrip("/"), returned))
            elif resumed == syscall and calls.get(thread):
                calls[thread][-1].returned = not rest.endswith("= ?")
    return calls, main


def written_files(calls):
    """The data files (or the probe) whose temporaries the calls name, sorted."""
    return sorted({match.group(1) for call in calls if (match := TEMPORARY.match(os.path.basename(call.names)))})


def thread_name(thread, main, calls):
    """MAIN_THREAD, or another thread named by the data files whose temporaries its calls name."""
    if thread == main:
        return MAIN_THREAD
    files = written_files(calls)
    return "the thread writing " + ", ".join(files) if files else "a thread writing no data file"


class Kill:
    """A kill at the call number `number` (from 1) of `syscall` by the thread named `thread`."""

    def __init__(self, thread, syscall, number):
        self.thread = thread
        self.syscall = syscall
        self.number = number

    def __str__(self):
        return f"{self.syscall} {self.number} of {self.thread}"

    def command(self, output):
        """strace, to kill the game as the thread enters that call, its trace to `output`. strace
        counts the calls of each thread it traces on their own and kills at the numbered call of
        whichever thread enters it first: following the main thread alone it kills at exactly that
        call of it; following every thread, at the other thread's call only when no thread reaches
        its own call of that number before (the trace tells where it landed)."""
        return traced(self.syscall, output, every_thread=self.thread != MAIN_THREAD) + [
            "-e", f"inject={self.syscall}:signal=KILL:when={self.number}"]


class Disk:
    """The data folder as a small tmpfs that the runner can fill up or turn read-only."""

    def __init__(self, folder, size_kb):
        self.folder = folder
        self.size_kb = size_kb
        self.mounted = False
        self.condition = None  # None, "full", "page" or "readonly"
        self.held = False  # the condition has lasted over one start already

    def mount(self):
        os.makedirs(self.folder, exist_ok=True)
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={self.size_kb}k,mode=0755", "tmpfs",
                                 self.folder], capture_output=True, text=True)
        if result.returncode != 0:
            return result.stderr.strip() or f"mount exited with status {result.returncode}"
        self.mounted = True
        return None

    def unmount(self):
        if self.mounted:
            self.lift()
            subprocess.run(["umount", "-l", self.folder], check=False)
            self.mounted = False

    def impose(self, condition):
        """Fills the disk up ("full"), leaves one free page ("page") or remounts it read-only."""
        if condition == "readonly":
            # A file held open for writing makes the remount fail for a moment; try again.
            for _ in range(200):
                if subprocess.run(["mount", "-o", "remount,ro", self.folder], capture_output=True).returncode == 0:
                    self.condition = condition
                    return True
                time.sleep(0.005)
            return False
        descriptor = os.open(os.path.join(self.folder, FILLER), os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
        try:
            chunk = b"\0" * 65536
            while True:
                try:
                    os.write(descriptor, chunk)
                except OSError as error:
                    if error.errno != errno.ENOSPC:
                        raise
                    if len(chunk) == 4096:
                        break
                    chunk = b"\0" * 4096
            if condition == "page":
                os.ftruncate(descriptor, max(0, os.fstat(descriptor).st_size - 4096))
        finally:
            os.close(descriptor)
        self.condition = condition
        return True

    def lift(self):
        if self.condition == "readonly":
            subprocess.run(["mount", "-o", "remount,rw", self.folder], check=True)
        filler = os.path.join(self.folder, FILLER)
        if os.path.exists(filler):
            os.remove(filler)
        self.condition = None
        self.held = False

    def free_bytes(self):
        info = os.statvfs(self.folder)
        return info.f_bavail * info.f_frsize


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


def forgotten_in_time(key, value, day):
    """Whether the game may forget a stored value on `day` (days since 1970; None: no day is known):
    the order of a purchase settled more than KEEP_SETTLED_DAYS before it."""
    return (day is not None and ORDER_KEY.match(key) is not None and type(value) is int and value < 0
            and day - (-value - 1) > KEEP_SETTLED_DAYS)


def compare(before, after, when, day=None):
    """Failure when `after`, read on `day`, lost or turned back a value of `before`."""
    if before is None:
        return
    if after is None:
        raise Failure(f"{when}: the user-defaults file is gone ({len(before)} values were stored)")
    for key, old in before.items():
        if key not in after:
            if forgotten_in_time(key, old, day):
                continue
            raise Failure(f"{when}: '{key}' (was {old!r}) is no longer stored")
        new = after[key]
        if FORWARD_KEYS.match(key) and new < old:
            raise Failure(f"{when}: '{key}' went back from {old!r} to {new!r}")


def open_or_none(path):
    try:
        return open(path, "rb")
    except FileNotFoundError:
        return None


def same_file(a, b):
    return a is not None and b is not None and (a.st_dev, a.st_ino) == (b.st_dev, b.st_ino)


class Journal:
    """The services journal of every run, read as the game writes it, each line exactly once.

    Past its size limit the game renames the journal to FILE.1 (replacing the one moved before)
    and the next line starts a new FILE; what it has counted the reader keeps, since FILE.1 is
    gone at the next move. It keeps the file it reads open: a file moved aside (even one replaced
    since) is still read to its end from where the last read stopped, and, open, its inode cannot
    be taken by a new file and mistaken for it. Between two reads it follows up to two moves (the
    file moved first, then FILE.1 and FILE); a move takes the game megabytes of lines, and the
    runner reads every few milliseconds while a program runs."""

    def __init__(self, path):
        self.path = path
        self.reading = None  # the open file read up to its current position, or None
        self.finished = None  # the open file last read to its end after it was moved aside
        self.partial = b""  # the start of a line whose end is not written yet
        self.lines = 0  # lines read
        self.charged = {}  # transaction number (or line number) -> coins
        self.buys = 0  # purchase requests to the store
        self.answers = 0  # answers of the store, approved or not

    def close(self):
        for handle in (self.reading, self.finished):
            if handle is not None:
                handle.close()
        self.reading = self.finished = None

    def approved(self):
        """The coins of every purchase the store charged so far, and how many there were, once
        what is new in the journal is read.

        A charge is an approved answer; the store numbers its transactions, and a transaction it
        hands over again at a later start (one the game had not yet taken when the program stopped)
        is journaled again under the same number, so each number counts once."""
        self.update()
        return sum(self.charged.values()), len(self.charged)

    def update(self):
        """Reads the lines written since the last read, in the order written."""
        while True:
            if self.reading is not None:
                self.read_on(self.reading)
                try:
                    now = os.stat(self.path)
                except FileNotFoundError:
                    now = None
                if same_file(now, os.fstat(self.reading.fileno())):
                    return
                # Moved aside: every line of it was written before the move, some perhaps after
                # the read above.
                self.finish(self.reading)
                self.reading = None
            earlier = open_or_none(self.path + ".1")
            if earlier is not None:
                # FILE.1 is new to the reader unless it is the file it finished last.
                if self.finished is None or not same_file(os.fstat(earlier.fileno()),
                                                          os.fstat(self.finished.fileno())):
                    self.finish(earlier)
                else:
                    earlier.close()
            self.reading = open_or_none(self.path)
            if self.reading is None:
                return  # moved aside and no line written since

    def finish(self, handle):
        """Reads a file that was moved aside to its end, and keeps it open as the one finished last.
        A line it ends without its end was cut by a kill."""
        self.read_on(handle)
        if self.partial:
            self.count(self.partial)
            self.partial = b""
        if self.finished is not None:
            self.finished.close()
        self.finished = handle

    def read_on(self, handle):
        # A file now shorter than what was read of it was emptied in place (the game could not move
        # it aside): everything of it had been read, and it is read again from its start.
        if os.fstat(handle.fileno()).st_size < handle.tell():
            handle.seek(0)
            self.partial = b""
        data = handle.read()
        if not data:
            return
        lines = (self.partial + data).split(b"\n")
        self.partial = lines.pop()
        for line in lines:
            self.count(line)

    def count(self, line):
        self.lines += 1
        if b'"service":"store"' not in line:
            return
        self.buys += BUY_LINE in line
        self.answers += ANSWER_LINE in line
        text = line.decode("utf-8", errors="replace")
        approved = '"call":"answer"' in text and '"outcome":"approve"' in text
        if not approved and '"call":"restore"' not in text:
            return
        product = re.search(r'"product":"([^"]*)"', text).group(1)
        transaction = re.search(r'"transaction":(\d+)', text)
        self.charged[transaction.group(1) if transaction else f"line {self.lines}"] = CREDITS[product]


def pending_orders(state):
    return sorted(key for key, value in (state or {}).items() if ORDER_KEY.match(key) and value > 0)


def order_of(kept):
    """The order that a transaction the store keeps settles, as the game names it when the store
    hands it over: the id its payload notes, or "store_<number>" for one the ledger cannot keep."""
    payload = kept.get("payload")
    order = payload.get("orderId") if isinstance(payload, dict) else None
    if isinstance(order, str) and 0 < len(order) <= MAX_ORDER_ID and all(" " < c < "\x7f" for c in order):
        return order
    return f"store_{kept.get('transaction')}"


def settled(state, order):
    """Whether the stored values `state` show `order` settled: credited, or declined."""
    value = (state or {}).get(ORDER_PREFIX + order)
    return type(value) is int and value <= 0


class Runner:
    def __init__(self, options, disk=None):
        self.options = options
        self.disk = disk
        self.filled_rounds = 0  # rounds in which the disk filled up or turned read-only
        self.refusals = 0  # runs in which the game told the player it cannot save
        # The last run, played to its end, told the player that progress cannot be saved, on a data
        # folder with no room for another copy of the values file.
        self.could_not_save = False
        self.day = None  # the day (since 1970) on which the current round's clock starts
        self.owed = 0  # coins the store keeps after the last run, owed to a later start
        self.conditions = {}
        self.work = os.path.abspath(options.work)
        self.data = os.path.join(self.work, "data")
        self.defaults = os.path.join(self.data, DEFAULTS_FILE)
        self.journal = os.path.join(self.work, "journal.jsonl")
        self.journal_read = Journal(self.journal)  # what the runs wrote to it, read as they go
        self.output = os.path.join(self.work, "output.txt")
        self.last = None  # the last state read, from any run
        self.failures = []
        # (run, coins charged but not yet credited at its kill or end, whether it was killed)
        self.deficits = []
        self.kills_after_answer = 0  # kills that came after the store's first answer in their run
        self.second_output = os.path.join(self.work, "output-second.txt")
        # What the second programs did: refused (the first held the folder), played (the first had
        # ended), killed before they had got as far as the folder's lock.
        self.seconds = {"refused": 0, "played": 0, "killed while starting": 0}
        # Purchases bought as the disk filled, and those of them charged with their credit unsaved.
        self.full_folder = {"tried": 0, "answered": 0}
        self.start_script = os.path.join(self.work, "start.script")
        self.kill_trace = os.path.join(self.work, "kill-trace.txt")  # strace's, of a run it kills
        self.missed = []  # kills that did not land on the call asked for
        # The last round's first program, when it played the options' script to its end on a healthy
        # disk: (seconds, seconds after its first purchase request or None); None when it did not.
        self.whole_run = None

    def command(self, data, journal, seed, round_number, inject=None, play=None):
        """The game's command for round `round_number` (its clock starts that many days on); with
        `inject` (a Kill) it runs under strace, which kills it with SIGKILL as a thread enters a
        numbered call, its trace in kill_trace. `play` (a script and a services configuration)
        replaces the options' own."""
        o = self.options
        script, services_config = play or (o.script, o.services_config)
        command = [o.game, "--headless", "--virtual-clock", "--clock-start", str(CLOCK_START + round_number * DAY),
                   "--seed", str(seed), "--bundle", o.bundle,
                   "--data", data, "--journal", journal, "--script", script, "--device", o.device,
                   # The whole log on the output: the toasts counted below are log lines. (Nor is
                   # there a game.log in the data folder then, to take a full disk's last page.)
                   "-v"]
        if services_config:
            command += ["--services-config", services_config]
        if inject is not None:
            command = inject.command(self.kill_trace) + command
        return command

    def start(self, command, output_path=None):
        env = dict(os.environ, ENGINE_HEADLESS="1", ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")
        if command[0] == "strace":
            # The leak check stops the program's threads with ptrace, which a traced program refuses.
            env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        with open(output_path or self.output, "wb") as output:
            return subprocess.Popen(command, stdout=output, stderr=subprocess.STDOUT, env=env)

    def observe(self, when):
        state = read_state(self.defaults)
        compare(self.last, state, when, self.day)
        if state is not None:
            self.check_credits(state, when)
            self.last = state
        return state

    def check_credits(self, state, when):
        # The file is read before the journal: an answer is journaled before its coins are stored.
        credits, _ = self.journal_read.approved()
        coins = state.get("coins", START_COINS)
        if coins > START_COINS + credits:
            raise Failure(f"{when}: {coins} coins, more than {START_COINS} + {credits} approved by the store "
                          "(a purchase credited twice)")

    def calibrate(self):
        """Plays the script once whole on a data folder of its own: how long a run lasts, and how long
        it plays on after its first purchase request."""
        folder = os.path.join(self.work, "calibration")
        os.makedirs(folder)
        journal = Journal(os.path.join(folder, "journal.jsonl"))
        began = time.monotonic()
        process = self.start(self.command(os.path.join(folder, "data"), journal.path, self.options.seed, 1))
        first_buy = None
        while process.poll() is None:
            journal.update()
            if first_buy is None and journal.buys > 0:
                first_buy = time.monotonic()
            time.sleep(self.options.poll_ms / 1000.0)
        status = process.wait()
        journal.close()
        ended = time.monotonic()
        if status != 0:
            sys.exit(f"kill_runner: the script does not play to its end (status {status}); see {self.output}")
        if first_buy is None:
            sys.exit("kill_runner: the script never asks the store for a purchase")
        return ended - began, ended - first_buy

    def temporaries(self):
        if not os.path.isdir(self.data):
            return set()
        return {name for name in os.listdir(self.data) if TEMPORARY.match(name)}

    def plant_players_files(self):
        os.makedirs(self.data, exist_ok=True)
        for name, contents in PLAYERS_FILES.items():
            with open(os.path.join(self.data, name), "wb") as handle:
                handle.write(contents)

    def check_players_files(self, when):
        for name, contents in PLAYERS_FILES.items():
            path = os.path.join(self.data, name)
            if not os.path.exists(path):
                raise Failure(f"{when}: the player's file '{name}' is gone")
            with open(path, "rb") as handle:
                if handle.read() != contents:
                    raise Failure(f"{when}: the player's file '{name}' was changed")

    def lock_file(self):
        """The lock file as it is now: what tells one write of it from another (its inode, the time
        of its last change, its text), and the process its text names (None: none, or no file)."""
        try:
            with open(os.path.join(self.data, LOCK_FILE), "rb") as handle:
                info = os.fstat(handle.fileno())
                text = handle.read(32)
        except OSError:
            return None, None
        named = re.fullmatch(rb"(\d+)\n", text)
        return (info.st_ino, info.st_mtime_ns, text), int(named.group(1)) if named else None

    def look(self, when, first, second, lock_before):
        """Takes in what the round's programs showed of the data folder, then whether they still
        run. The lock file names the program that took the folder last, once a program of this
        round has written it (`lock_before` is the file as the round found it: the number of a
        process of an earlier round may be another's now): the second by its process id, the first
        by any other (strace's game has one of its own). Each one's output says whether it was
        refused or has logged. Failure when both held the folder at one moment."""
        state, holder = self.lock_file()
        if state == lock_before:
            holder = None
        second_pid = second.process.pid if second is not None else None
        first.look(holder is not None and holder != second_pid)
        if second is not None:
            second.look(holder == second_pid)
            second.running()
        first.running()
        if held_together(first, second):
            raise Failure(f"{when}: a second program ran on the data folder while the first held it (both had "
                          "taken it, as the lock file or their logs show, and both still ran)")

    def round(self, number, delay, seed, after_buy=False, fill=None, second_at=None, inject=None, play=None):
        """One run killed after `delay` seconds (or played to its end when it finishes first); with
        `after_buy` the delay counts from the run's first purchase request instead of its start.
        `fill` is (condition, seconds after the first purchase request or None, seconds from the
        start): the moment the disk fills up or turns read-only. `second_at` (seconds, counted as
        the delay is) starts a second program on the same folder; it is killed with the first,
        just before it. `inject` (a Kill) has strace kill the run as a thread enters a numbered
        call. `play` (a script and a services configuration) replaces the options' own. Returns
        whether the round ended in a kill: of the first program, or of a second that held the
        folder once the first had ended. The first program's run of the options' script, played to
        its end (status 0) on a disk that did not fail from its start to its end, is a measure of a
        whole run, kept in `whole_run`: (its seconds, the seconds it played after its first purchase
        request or None). A run on a failing disk measures none: its play may stop early, and while
        the runner turns the disk read-only (which waits until no file is open for writing) it does
        not see the program run, so the run seems to end before it did. Nor does a second program."""
        self.journal_read.update()
        self.could_not_save = False
        self.whole_run = None
        self.day = (CLOCK_START + number * DAY) // DAY
        buys_before, answers_before = self.journal_read.buys, self.journal_read.answers
        temporaries_before = self.temporaries()
        lock_before, _ = self.lock_file()
        disk_failing = self.disk is not None and self.disk.condition is not None
        held_over = disk_failing
        first = Program(self.start(self.command(self.data, self.journal, seed, number, inject, play)), self.output)
        began = time.monotonic()
        deadline = None if after_buy else began + delay
        fill_at = None
        if fill is not None and fill[1] is None:
            fill_at = began + fill[2]
        when = f"run {number}"
        bought = None  # when the run's first purchase request was seen
        second = None
        second_start = None if second_at is None or after_buy else began + second_at

        def running():
            # A second program may hold the folder once the first has ended: the round lasts while
            # either runs (each is looked at, to note it seen running).
            return any([program.running() for program in (first, second) if program is not None])

        def fail_disk():
            nonlocal disk_failing
            if self.disk.impose(fill[0]):
                disk_failing = True
                self.filled_rounds += 1
                self.conditions[fill[0]] = self.conditions.get(fill[0], 0) + 1

        try:
            while running() and (deadline is None or time.monotonic() < deadline):
                self.observe(f"{when}, while playing")
                self.journal_read.update()
                if bought is None and self.journal_read.buys > buys_before:
                    bought = time.monotonic()
                    if deadline is None:
                        deadline = bought + delay
                        if second_at is not None:
                            second_start = bought + second_at
                    if fill is not None and fill[1] is not None:
                        fill_at = bought + fill[1]
                if second is None and second_start is not None and time.monotonic() >= second_start:
                    second = Program(self.start(self.command(self.data, self.journal, seed + 100000, number,
                                                             play=play), self.second_output), self.second_output)
                if fill_at is not None and time.monotonic() >= fill_at:
                    fill_at = None
                    fail_disk()
                self.look(when, first, second, lock_before)
                time.sleep(self.options.poll_ms / 1000.0)
            # A look that came late, past the disk's moment and the kill's, still fails the disk first
            # when its moment came first: the draws, not the machine's pace, say in which rounds the
            # disk failed, and so what the next rounds draw and find.
            if fill_at is not None and deadline is not None and fill_at <= deadline and running():
                fail_disk()
            self.look(when, first, second, lock_before)
            # The second goes first: killed after the first, it could take the folder that the
            # first's end frees, and seem to have played in it while the first held it. One that has
            # said it is refused takes nothing: it is left to exit, its status checked below.
            if second is not None and not second.refused:
                second.kill()
            first.kill()
            if inject is not None and first.process.returncode == -signal.SIGKILL:
                first.killed = True  # by strace, at the call asked for
            if second is not None and second.refused:
                try:
                    second.process.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    raise Failure(f"{when}: the second program said the folder is in use but had not exited 30 s "
                                  "later")
        except BaseException:  # a failed check, or the runner interrupted: the programs go too
            for program in (first, second):
                if program is not None:
                    program.process.kill()
                    program.process.wait()
            raise
        # What each did up to its end: a program killed before it took the folder held nothing.
        self.look(when, first, second, lock_before)
        killed = first.killed or (second is not None and second.killed and second.took is not None)
        if killed:
            self.journal_read.update()
            if self.journal_read.answers > answers_before:
                self.kills_after_answer += 1
        if not first.killed:
            status = first.process.returncode
            with open(self.output, "rb") as handle:
                output = handle.read()
            said_cannot_save = CANNOT_SAVE in output
            self.refusals += said_cannot_save
            self.could_not_save = said_cannot_save and not self.room_for_values()
            # On a failing disk, or one the values file has filled, the script may stop at a step the
            # game rightly refused (a purchase while nothing can be saved); a crash is a failure
            # whatever the disk. A second program started at once may take the folder first: the
            # first is then refused.
            refused_step = (disk_failing or self.could_not_save) and status == 1 and not CRASH.search(output)
            refused_start = second is not None and status == 2 and first.refused
            if status != 0 and not refused_step and not refused_start:
                raise Failure(f"{when}: the program exited with status {status} before the kill")
            if status == 0 and play is None and inject is None and not disk_failing and not self.could_not_save:
                ended = first.alive if first.alive is not None else began
                self.whole_run = (ended - began, ended - bought if bought is not None else None)
        if second is not None:
            self.check_second(when, second)
        moment = f"{delay * 1000:.0f} ms" + (" after its first purchase request" if after_buy else "")
        if inject is not None:
            moment = str(inject)
        if self.options.verbose:
            what = "ended"
            if first.killed:
                what = "killed at " + moment + ("" if first.took is not None else " before it took the folder")
            elif killed:
                what = f"ended, the second program killed at {moment}"
            say(f"  run {number}: {what}"
                  + (f", disk {self.disk.condition}" if self.disk is not None and self.disk.condition else "")
                  + (" since its start" if held_over else "")
                  + (f", status {first.process.returncode}" if not first.killed else ""), flush=True)
        state = self.observe(f"{when}, after the kill at {moment}" if killed else f"{when}, at its end")
        credits, _ = self.journal_read.approved()
        self.deficits.append((number, START_COINS + credits - (state or {}).get("coins", START_COINS), killed))
        leftovers = self.temporaries()
        # One write at a time, and one program at a time in the folder: a kill of the one that held it
        # cuts one short at most (or a start its probe), and a write that fails removes its own. A
        # program that held the folder and ended leaves none, of its own or from before (it removed
        # those at its start); one that never took the folder touched nothing.
        programs = [program for program in (first, second) if program is not None]
        killed_holding = any(program.killed and program.took is not None for program in programs)
        ended_holding = any(not program.killed and program.took is not None for program in programs)
        made = leftovers - temporaries_before
        if len(made) > 1 or (made and not killed_holding) or (leftovers & temporaries_before and ended_holding):
            raise Failure(f"{when}: temporary files of the data files left: {sorted(leftovers)}")
        self.check_players_files(when)
        # Once the run has reached the shop, every service has started and removed what the kills
        # before it left.
        stale = leftovers & temporaries_before if bought is not None else set()
        if stale:
            raise Failure(f"{when}: temporary files left by an earlier kill outlived the start: {sorted(stale)}")
        damaged = [name for name in os.listdir(self.data) if DAMAGED.search(name)] if os.path.isdir(self.data) else []
        if damaged:
            raise Failure(f"{when}: damaged data files were kept aside: {damaged}")
        return killed

    def room_for_values(self):
        """Whether the data folder has room for another copy of the values file, as a save writes
        it beside the old one (and a page more, for the values it adds)."""
        if self.disk is not None:
            free = self.disk.free_bytes()
        else:
            info = os.statvfs(self.data)
            free = info.f_bavail * info.f_frsize
        size = os.path.getsize(self.defaults) if os.path.exists(self.defaults) else 0
        return free >= size + 4096

    def full_folder_purchase(self, number):
        """A purchase answered on a full folder, then a start with room again: runs `number` and
        `number` + 1, both played to their end. In the first the player buys a pack that the store
        answers 20 s later, and from the moment the journal shows the request the disk keeps one
        free page: the store can still keep its charge and finish it (its file takes one page and
        replaces itself) but the game cannot save the credit (the values file takes two), so the
        charge must stay kept. The second run only starts, on a disk with room. By then the coins
        must have grown by exactly what the two runs owed: the charges the store kept with their
        orders unsettled before them, and the charges made in them; a game that finished the charge
        without its credit on disk comes up short, and one that credited it twice comes out over."""
        before = self.observe(f"run {number}, before its start")
        coins = (before or {}).get("coins", START_COINS)
        owed = self.owed_by_the_store(before)
        charged_before = set(self.journal_read.charged)

        def charged_since():
            return sum(credit for transaction, credit in self.journal_read.charged.items()
                       if transaction not in charged_before)

        self.full_folder["tried"] += 1
        self.round(number, 1e9, self.options.seed + number, fill=("page", 0.0, None), play=FULL_FOLDER_PLAY)
        charged = charged_since()
        # Charged, and its credit not on disk: the path the round is for. (The store cannot charge
        # when the disk has filled before its answer could keep the charge, nor the game lose a
        # credit it saved before the disk filled.)
        unsaved = charged > 0 and (self.last or {}).get("coins", START_COINS) - coins < owed + charged
        self.full_folder["answered"] += unsaved
        self.disk.lift()
        if not os.path.exists(self.start_script):
            with open(self.start_script, "w") as handle:
                handle.write(START_SCRIPT)
        self.round(number + 1, 1e9, self.options.seed + number + 1,
                   play=(self.start_script, self.options.services_config))
        gained = (self.last or {}).get("coins", START_COINS) - coins
        expected = owed + charged_since()
        if gained != expected:
            bought = ("nothing charged" if charged == 0 else f"{charged} coins charged, "
                      + ("the credit not saved" if unsaved else "and credited"))
            raise Failure(f"run {number + 1}: after run {number} bought a pack as the disk filled ({bought}), the "
                          f"start with room again left the coins {gained} above what they were before run {number}, "
                          f"not {expected} ({owed} owed then): "
                          + ("a charge was not credited" if gained < expected else "a charge was credited twice"))

    def owed_by_the_store(self, state):
        """The coins of the charges (as the journal shows them) that the store's file still keeps
        and whose orders the stored values `state` do not show settled: what a later start credits.
        A kept charge whose order is settled was credited already (the store keeps it until its
        finish is written): handed over again it credits nothing, so it owes nothing either."""
        try:
            with open(os.path.join(self.data, STORE_FILE), "rb") as handle:
                kept = json.load(handle).get("transactions", [])
        except (OSError, ValueError, AttributeError):
            return 0
        unsettled = {str(entry.get("transaction")) for entry in kept
                     if isinstance(entry, dict) and not settled(state, order_of(entry))}
        return sum(coins for number, coins in self.journal_read.charged.items() if number in unsettled)

    def settle_last_run(self):
        """After the last run, played to its end: the coins it left short that the store still keeps
        with their orders unsettled, while the game told the player that progress cannot be saved
        (on a folder with no room), are owed to a later start, not lost; the last run's shortfall
        then counts only the rest, the charges that are gone."""
        run, short, killed = self.deficits[-1]
        if short > 0 and self.could_not_save:
            self.owed = min(short, self.owed_by_the_store(self.last))
            self.deficits[-1] = (run, short - self.owed, killed)
        if self.owed:
            say(f"kill_runner: {self.owed} charged coins are kept by the store with their orders unsettled and "
                  "owed to a later start: the last run said that progress cannot be saved", flush=True)

    def check_second(self, when, second):
        """What the second program did, once it has ended: refused (status 2, or killed by the runner
        on its way out), played (it took the folder: that it never held it with the first is looked
        at while they run), or killed before it took the folder, having touched nothing."""
        if second.refused:
            if second.process.returncode != 2 and not second.killed:
                raise Failure(f"{when}: the second program said the folder is in use but exited with status "
                              f"{second.process.returncode}, not 2")
            self.seconds["refused"] += 1
        elif second.took is not None or second.process.returncode == 0:
            self.seconds["played"] += 1
        elif second.killed:
            self.seconds["killed while starting"] += 1
        else:
            raise Failure(f"{when}: the second program exited with status {second.process.returncode} without "
                          "saying why")

    def keep_output(self, name):
        shutil.copyfile(self.output, os.path.join(self.work, name))
        if os.path.exists(self.second_output):
            shutil.copyfile(self.second_output, os.path.join(self.work, name.replace(".txt", "-second.txt")))

    def run(self):
        o = self.options
        if self.disk is None and os.path.exists(self.work):
            shutil.rmtree(self.work)  # with a disk, emptied before it was mounted inside
        os.makedirs(self.work, exist_ok=True)
        began = time.monotonic()
        self.plant_players_files()
        if self.disk is not None:
            # A player with a best result on every level: the values file then needs more than one
            # page of the disk, and the store's file less, so a disk with one free page takes a
            # charge but not its credit. The store's file is there as the store leaves it once it
            # keeps nothing: each write of it then replaces a file, so on that disk the store can
            # keep a charge and also finish it (a first file would take the free page for good).
            scores = {f"score{level}": 100 + level % 50 for level in range(1, 121)}
            with open(self.defaults, "wb") as handle:
                plistlib.dump(scores, handle, fmt=plistlib.FMT_XML)
            self.last = read_state(self.defaults)
            with open(os.path.join(self.data, STORE_FILE), "w") as handle:
                handle.write(NO_KEPT_TRANSACTION)
        # The run the delays were last fitted to: one whose first program played the whole script on a
        # healthy disk (None: none yet, only --max-delay bounds them).
        fitted_to = None
        if o.max_delay > 0:
            longest, purchasing = o.max_delay, 0.0
        else:
            longest, purchasing = self.calibrate()
            fitted_to = "the run measured first"
        # How long a whole run plays after its first purchase request, as last measured (None: not
        # yet): the disk fails, and the kill comes, within it.
        after_request = purchasing or None
        rng = random.Random(o.seed)
        # Before which failing-disk rounds a purchase is bought as the disk fills: a generator of
        # their own, so that a seed draws the kills it drew before (its runs' numbers, days and
        # program seeds move on by two after each such purchase).
        full_folder_rng = random.Random(f"full folder {o.seed}")
        kills = completed = 0
        # The rounds in which the runner's kill came, and those in which the disk failed.
        killed_rounds = disk_rounds = 0
        say(f"kill_runner: {o.kills} kills, delays 0 to {longest * 1000:.0f} ms from the start"
              + (f", {o.purchase_share:.0%} of them 0 to {purchasing * 1000:.0f} ms from the first purchase request"
                 if purchasing > 0 else "") + ", each fitted to the last whole run on a healthy disk"
              + (f" (at most {o.max_delay * 1000:.0f} ms)" if o.max_delay > 0 else "") + f", seed {o.seed}", flush=True)
        number = 0
        while kills < o.kills:
            number += 1
            # Start-up takes most of a run's time, so delays drawn over the whole run rarely land among
            # the purchases; a share of the kills is timed from the run's own first purchase request,
            # which also keeps them there when the machine's load stretches the run.
            after_buy = purchasing > 0 and rng.random() < o.purchase_share
            delay = rng.uniform(0.0, purchasing if after_buy else longest)
            fill = None
            full_folder = False
            if self.disk is not None:
                # A condition left from the round before lasts over this start half of the time,
                # never over two.
                if self.disk.condition is not None and (self.disk.held or rng.random() < 0.5):
                    self.disk.lift()
                elif self.disk.condition is not None:
                    self.disk.held = True
                if self.disk.condition is None and rng.random() < o.fill_share:
                    # Random moments seldom fall between a request and its answer, the few frames
                    # of the virtual clock's jump: before a share of these rounds a purchase is
                    # bought as the disk fills.
                    full_folder = full_folder_rng.random() < FULL_FOLDER_SHARE
                    condition = rng.choice(("full", "page", "readonly"))
                    if rng.random() < 0.75:
                        # Among the purchases, and killed among them too, mostly after the disk failed:
                        # within what a whole run plays after its first request, so that the kill comes.
                        window = o.fill_window if after_request is None else min(o.fill_window, after_request / 2)
                        fill = (condition, rng.uniform(0.0, window), None)
                        after_buy = True
                        delay = rng.uniform(0.0, window * 2)
                    else:
                        fill = (condition, None, rng.uniform(0.0, longest))
            # Drawn only in this mode, so that the delays of a seed stay those of the runs without it.
            second_at = None
            if o.second_share > 0 and rng.random() < o.second_share:
                second_at = rng.uniform(0.0, delay)
            try:
                if full_folder:
                    # Two runs played to their end, and the disk has room again for this round's.
                    number += 2
                    self.full_folder_purchase(number - 2)
                filled_before = self.filled_rounds
                killed = self.round(number, delay, o.seed + number, after_buy, fill, second_at)
                disk_rounds += self.filled_rounds > filled_before
                if killed:
                    kills += 1
                    killed_rounds += 1
                else:
                    completed += 1
                if self.whole_run is not None:
                    # A round whose first program played the whole script on a healthy disk measured
                    # a whole run: the delays that follow fit within it, so that their kills come
                    # however fast the runs have become. A round that ended early on a failing disk
                    # leaves them as they were: fitted to it, every later kill would come within its
                    # first moments.
                    length, after = self.whole_run
                    longest = min(length, o.max_delay) if o.max_delay > 0 else length
                    fitted_to = f"run {number}"
                    if after is not None:
                        after_request = after
                        purchasing = after if purchasing > 0 else 0.0
            except Failure as failure:
                kills += 1
                self.failures.append(str(failure))
                self.keep_output(f"failure-{len(self.failures)}.txt")
                say(f"FAIL {failure}", flush=True)
                if len(self.failures) >= o.max_failures:
                    break
            if o.progress and kills % o.progress == 0:
                say(f"  {kills} kills, {len(self.failures)} failures, {time.monotonic() - began:.0f} s", flush=True)
        if self.disk is not None:
            self.disk.lift()
            if o.fill_share > 0:
                number += 2
                try:
                    self.full_folder_purchase(number - 1)
                    if self.full_folder["answered"] == 0:
                        raise Failure(f"none of the {self.full_folder['tried']} purchases bought as the disk filled "
                                      "was charged with its credit unsaved: no run had to keep a charge on a full "
                                      "folder")
                except Failure as failure:
                    self.failures.append(str(failure))
                    self.keep_output(f"failure-{len(self.failures)}.txt")
                    say(f"FAIL {failure}", flush=True)
                self.disk.lift()  # still failing when the first of the two runs failed a check
        # One last run to the end, on a disk with room: every charged purchase is credited by then.
        try:
            number += 1
            if self.round(number, 1e9, o.seed + number):
                raise Failure("the last run did not end")
            self.check_final()
        except Failure as failure:
            self.failures.append(str(failure))
            self.keep_output("failure-final.txt")
            say(f"FAIL {failure}", flush=True)
        self.attribute_lost_charges(number)
        rounds = kills + completed
        if o.fill_share > 0 and disk_rounds == 0:
            self.failures.append(f"no round filled the disk or turned it read-only (--fill-share {o.fill_share}, "
                                 f"{rounds} rounds): no run was killed or played to its end on a failing disk")
            say(f"FAIL {self.failures[-1]}", flush=True)
        seconds = time.monotonic() - began
        credits, approved = self.journal_read.approved()
        coins = (self.last or {}).get("coins", START_COINS)
        # Orders the game noted but the store never answered (killed in between) stay pending: no
        # charge, nothing lost.
        owed = f", {self.owed} of them kept by the store and owed to a later start" if self.owed else ""
        say(f"kill_runner: {kills} kills, {len(self.failures)} failures, {seconds:.0f} s; {rounds} rounds, "
              f"{killed_rounds} of them ended in a kill ({killed_rounds / max(rounds, 1):.0%}) and {completed} before "
              f"their kill, the last delays 0 to {longest * 1000:.0f} ms from the start"
              + (f" and 0 to {purchasing * 1000:.0f} ms from the first purchase request" if purchasing > 0 else "")
              + (f", fitted to {fitted_to}" if fitted_to else ", from --max-delay (no whole run measured)")
              + f"; {approved} purchases charged, {coins} coins at the end "
              f"(expected {START_COINS + credits}{owed}), {len(pending_orders(self.last))} orders never answered, "
              f"{self.kills_after_answer} kills after a store answer of their run")
        if o.second_share > 0:
            say("kill_runner: second programs on the same folder: "
                  + ", ".join(f"{count} {what}" for what, count in self.seconds.items()))
        if self.disk is not None:
            conditions = ", ".join(f"{count} {name}" for name, count in sorted(self.conditions.items()))
            say(f"kill_runner: the disk failed in {disk_rounds} of the {rounds} rounds and in "
                  f"{self.filled_rounds - disk_rounds} runs of purchases bought as it filled ({conditions or 'none'}); "
                  f"{self.refusals} runs told the player that progress cannot be saved")
            if o.fill_share > 0:
                say(f"kill_runner: {self.full_folder['tried']} purchases bought as the disk filled, "
                      f"{self.full_folder['answered']} of them charged with their credit unsaved, each followed by "
                      "a start with room")
        return 1 if self.failures else 0

    def count_calls(self, syscall):
        """Plays the script once whole on a folder of its own under strace, following every thread:
        the calls of `syscall` each thread makes, by the thread's name, the main thread's first.
        Each thread's calls are counted on their own, as strace counts those it kills at."""
        folder = os.path.join(self.work, f"{syscall}-count")
        os.makedirs(folder)
        trace = os.path.join(folder, "trace.txt")
        # As the first run of each kill will play it (round 1).
        command = traced(syscall, trace) + self.command(os.path.join(folder, "data"),
                                                        os.path.join(folder, "journal.jsonl"), self.options.seed, 1)
        status = self.start(command).wait()
        if status != 0:
            sys.exit(f"kill_runner: the script does not play to its end under strace (status {status}); "
                     f"see {self.output}")
        calls, main = read_trace(trace, syscall)
        if main is None:
            sys.exit(f"kill_runner: strace's trace does not show the game's start; see {trace}")
        threads = {}
        for thread in sorted(calls, key=lambda thread: thread != main):
            name = thread_name(thread, main, calls[thread])
            if name in threads:
                sys.exit(f"kill_runner: two threads call {syscall} as {name}: a kill at each one's calls cannot be "
                         "told apart from one run to the next")
            threads[name] = calls[thread]
        return threads

    def killed_then_whole(self, kill):
        """On a data folder of its own (with the player's files): one run killed by strace at `kill`
        (a Kill), then a whole play, then the final checks. Returns what the kill left of
        temporaries and probes, and the call it landed on as the trace shows it (None when it
        landed elsewhere: that is kept in `missed` and as a failure). Failures are kept as in run()."""
        os.makedirs(self.work, exist_ok=True)
        self.plant_players_files()
        left = set()
        landed = None
        try:
            # A run that was not killed where asked is checked all the same: killed elsewhere, or
            # played to its end, it must lose nothing either.
            killed = self.round(1, 1e9, self.options.seed, inject=kill)
            left = self.temporaries()
            landed = self.landing(kill, killed)
            # A call cut short before it ran: the temporary it writes, or the probe it removes, is there.
            named = os.path.basename(landed.names) if landed is not None else ""
            if TEMPORARY.match(named) and named not in left:
                raise Failure(f"run 1, killed at {kill} ({named}), did not leave that file: {sorted(left)}")
            if kill.syscall == "unlinkat" and not any(name.startswith(f".{PROBE}.") for name in left):
                raise Failure(f"run 1, killed at its first removal, left no probe of its start: {sorted(left)}")
            if self.round(2, 1e9, self.options.seed):
                raise Failure("the whole play did not end")
            self.check_final()
        except Failure as failure:
            self.failures.append(str(failure))
            self.keep_output(f"failure-{len(self.failures)}.txt")
            say(f"FAIL {kill}: {failure}", flush=True)
        self.attribute_lost_charges(2)
        return left, landed

    def landing(self, kill, killed):
        """The call of run 1 that strace's kill cut short, as its trace shows it, when it is the one
        `kill` asked for; otherwise None, with what happened kept in `missed` and as a failure, the
        run's trace kept beside it. Only the numbered call of a thread is cut short by the kill: a
        call that another thread was making then ends too, but with a number of its own."""
        calls, main = read_trace(self.kill_trace, kill.syscall)
        cut = {thread_name(thread, main, its): its[-1] for thread, its in calls.items()
               if len(its) == kill.number and its[-1].returned is not True}
        if kill.thread in cut:
            return cut[kill.thread]
        if cut:
            where = ("on " + " and ".join(str(Kill(thread, kill.syscall, kill.number)) for thread in cut)
                     + " instead, which came first (strace counts the calls of each thread on its own)")
        else:
            made = [len(its) for thread, its in calls.items() if thread_name(thread, main, its) == kill.thread]
            where = (f"on no call: {kill.thread} made {made[0] if made else 0} such calls in the run"
                     + ("" if killed else ", which ended"))
        self.missed.append(f"{kill}: the kill landed {where}")
        self.failures.append(f"run 1: {self.missed[-1]}")
        shutil.copyfile(self.kill_trace, os.path.join(self.work, f"missed-trace-{len(self.missed)}.txt"))
        say(f"MISSED {self.missed[-1]}", flush=True)
        return None

    def attribute_lost_charges(self, last_run):
        """Names the runs that lost charged coins for good: the coins charged and not credited at a
        kill (or at the end of a run) may still arrive later; those that never do are lost by the
        kill, or the run played to its end, after which the shortfall stopped coming back below its
        level, or by the last run (number `last_run`, played to its end), when they went missing in
        it."""
        # A last run that failed before its coins were counted is judged by the kills before it.
        ended = bool(self.deficits) and self.deficits[-1][0] == last_run
        if ended:
            self.settle_last_run()
        floor = None
        lowest_after = []
        for run, deficit, killed in reversed(self.deficits):
            floor = deficit if floor is None else min(floor, deficit)
            lowest_after.append((run, floor, killed))
        lowest_after.reverse()
        previous = 0
        # Without its own count the last entry is a kill's, which a later run could still have mended.
        for run, floor, killed in lowest_after if ended else lowest_after[:-1]:
            if floor > previous:
                lost_by = "the kill"
                if not killed:
                    lost_by = ("the last run" if run == last_run else "the run") + ", played to its end,"
                self.failures.append(f"run {run}: {lost_by} lost {floor - previous} charged coins for good")
                say(f"FAIL {self.failures[-1]}", flush=True)
            previous = floor

    def check_final(self):
        _, approved = self.journal_read.approved()
        if approved == 0:
            raise Failure("the store charged no purchase: the script never reached the shop")
        # Whatever form a temporary or a probe had, after a whole run nothing but the game's files
        # and the player's is left.
        strays = sorted(set(os.listdir(self.data)) - set(GAME_FILES) - set(PLAYERS_FILES) - {FILLER})
        if strays:
            raise Failure(f"after the last whole run the data folder holds files of no one's: {strays}")


def fsync_kills(options):
    """Kills the game at each fsync of each of its threads in a whole play in turn, and once right
    after its start made its probe, each time on a folder of its own that a whole play then
    finishes."""
    work = os.path.abspath(options.work)
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    if shutil.which("strace") is None:
        say("kill_runner: SKIPPED: the kills at each fsync need strace (scripts/setup.sh installs it)")
        return SKIPPED
    began = time.monotonic()
    counter = Runner(options)
    threads = counter.count_calls("fsync")
    counter.journal_read.close()
    if not any(threads.values()):
        sys.exit("kill_runner: the play writes nothing")

    def named(thread):
        files = written_files(threads[thread])
        return thread + (f" (writing {', '.join(files)})" if thread == MAIN_THREAD and files else "")

    say(f"kill_runner: a whole play calls fsync {sum(len(calls) for calls in threads.values())} times: "
          + ", ".join(f"{len(calls)} on {named(thread)}" for thread, calls in threads.items())
          + "; a kill at each, and one after the start's probe, each followed by a whole play", flush=True)
    failures = []
    missed = 0
    landed = {thread: 0 for thread in threads}
    left_a_temporary = {thread: 0 for thread in threads}
    kills = [Kill(thread, "fsync", number) for thread, calls in threads.items() for number in range(1, len(calls) + 1)]
    kills.append(Kill(MAIN_THREAD, "unlinkat", 1))
    for kill in kills:
        folder = re.sub(r"[^A-Za-z0-9.]+", "-", f"{kill.syscall} {kill.number} {kill.thread}")
        runner = Runner(argparse.Namespace(**dict(vars(options), work=os.path.join(work, folder))))
        left, call = runner.killed_then_whole(kill)
        runner.journal_read.close()
        failures += runner.failures
        missed += len(runner.missed)
        if kill.syscall == "fsync" and call is not None:
            landed[kill.thread] += 1
            left_a_temporary[kill.thread] += any(not name.startswith(f".{PROBE}.") for name in left)
        if options.verbose:
            what = f"killed at {kill} ({os.path.basename(call.names)})" if call else f"{kill}: landed elsewhere"
            say(f"  {what}: left {sorted(left) or 'nothing'}", flush=True)
    # A kill at the first fsync of a write leaves its temporary: none left by a thread's kills means
    # they did not cut its writes short.
    for thread, count in landed.items():
        if count and not left_a_temporary[thread]:
            failures.append(f"no kill at an fsync of {thread} left a temporary file: the kills did not cut its "
                            "writes short")
            say(f"FAIL {failures[-1]}", flush=True)
    covered = ", ".join(f"{landed[thread]} of the {len(calls)} fsyncs of {thread} ({left_a_temporary[thread]} left a "
                        "temporary file)" for thread, calls in threads.items())
    say(f"kill_runner: {len(kills)} kills: {covered}, one after the start's probe; {missed} did not land where "
          f"asked; {len(failures)} failures, {time.monotonic() - began:.0f} s", flush=True)
    return 1 if failures else 0


# The store's last transaction number: 2^53 - 1, so that every number is exact in a JSON reader.
MAX_TRANSACTION = 2 ** 53 - 1
# What the store logs once it has numbered kept transactions anew at a start.
NUMBERED_ANEW = re.compile(r"store: (\d+) kept transactions were numbered anew; (\d+) numbers were tested for being held")
# The most numbers a start may test for each kept transaction while it numbers them: looking on
# from the last number given tests each new number about twice and passes each held one once.
TESTED_PER_KEPT = 3
# Numbers a kept transaction may hold that cannot be used, each as the file writes it (None: no
# number at all); the last is the range's last number again, which another transaction holds.
UNUSABLE_NUMBERS = (None, "0", "-{i}", str(MAX_TRANSACTION + 1), '"{i}"', "{i}.5", str(MAX_TRANSACTION))


def kept_charges(count, renumbered):
    """A store file keeping `count` + 1 charged packs, and the coins a new player has once they are
    credited: the first numbered 2^53 - 1, the others 1 to `count`, or with numbers that cannot be
    used when `renumbered`. The packs and their orders are the same either way."""
    products = list(CREDITS)
    entries = []
    coins = START_COINS
    for i in range(count + 1):
        pack = i % len(products)
        coins += CREDITS[products[pack]]
        if i == 0:
            number = str(MAX_TRANSACTION)
        elif not renumbered:
            number = str(i)
        else:
            number = UNUSABLE_NUMBERS[i % len(UNUSABLE_NUMBERS)]
            number = number.format(i=i) if number is not None else None
        payload = json.dumps({"to_be_called": "onBuyed", "index": str(pack),
                              "orderId": f"linux-device_1699990000_{i}"})
        entry = f'"product": "{products[pack]}", "payload": {payload}'
        entries.append("{" + (f'"transaction": {number}, ' if number is not None else "") + entry + "}")
    text = '{"next": ' + str(MAX_TRANSACTION + 1) + ', "transactions": [\n' + ",\n".join(entries) + "\n]}\n"
    return text, coins


def store_start(options):
    """Times the first start on store files whose kept transactions need no new number and on ones
    where all but one do (see the module's notes); 0 when every start credited each pack once."""
    work = os.path.abspath(options.work)
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    script = os.path.join(work, "start.script")
    with open(script, "w") as handle:
        handle.write(START_SCRIPT)
    env = dict(os.environ, ENGINE_HEADLESS="1", ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")
    failures = 0

    def start(folder, text, coins):
        data = os.path.join(folder, "data")
        os.makedirs(data)
        with open(os.path.join(data, "store-transactions.json"), "w") as handle:
            handle.write(text)
        journal = os.path.join(folder, "journal.jsonl")
        command = [options.game, "--headless", "--virtual-clock", "--seed", "1", "--bundle", options.bundle,
                   "--data", data, "--journal", journal, "--log", os.path.join(folder, "game.log"),
                   "--script", script, "--device", options.device]
        with open(os.path.join(folder, "output.txt"), "wb") as output:
            began = time.monotonic()
            process = subprocess.Popen(command, stdout=output, stderr=subprocess.STDOUT, env=env)
            _, status, usage = os.wait4(process.pid, 0)
            wall = time.monotonic() - began
        process.returncode = os.waitstatus_to_exitcode(status)
        problems = []
        if process.returncode != 0:
            problems.append(f"status {process.returncode}")
        state = read_state(os.path.join(data, DEFAULTS_FILE)) or {}
        if state.get("coins") != coins:
            problems.append(f"{state.get('coins')} coins, not {coins}")
        with open(os.path.join(data, "store-transactions.json")) as handle:
            left = len(json.load(handle).get("transactions", []))
        if left:
            problems.append(f"{left} transactions still kept")
        return wall, usage.ru_utime + usage.ru_stime, problems

    def numbering_problems(folder, kept, renumbered):
        """What the store's log says against a linear numbering of a start on `kept` transactions."""
        with open(os.path.join(folder, "game.log"), "rb") as handle:
            said = NUMBERED_ANEW.findall(handle.read().decode("utf-8", errors="replace"))
        if not renumbered:
            return [f"the store numbered {said[0][0]} transactions anew"] if said else []
        if len(said) != 1:
            return [f"the store's log says {len(said)} times, not once, how many numbers it tested"]
        count, tested = int(said[0][0]), int(said[0][1])
        problems = [] if count == kept - 1 else [f"{count} transactions numbered anew, not {kept - 1}"]
        if tested > TESTED_PER_KEPT * kept:
            problems.append(f"{tested:,} numbers tested to number {count:,} transactions anew, more than "
                            f"{TESTED_PER_KEPT} for each of the {kept:,} kept (the search is no longer linear)")
        return problems

    def median(values):
        return sorted(values)[len(values) // 2]

    for count in options.store_start:
        files = {renumbered: kept_charges(count, renumbered) for renumbered in (False, True)}
        times = {False: [], True: []}
        for round_number in range(1, options.store_rounds + 1):
            for renumbered in (False, True):
                name = ("renumbered" if renumbered else "numbered") + f"-{round_number}"
                folder = os.path.join(work, f"N{count}", name)
                text, coins = files[renumbered]
                wall, cpu, problems = start(folder, text, coins)
                problems += numbering_problems(folder, count + 1, renumbered)
                times[renumbered].append((wall, cpu))
                if problems:
                    failures += 1
                    say(f"FAIL N = {count}, {name}: " + "; ".join(problems) + f" (see {folder})", flush=True)
        numbered = [median([t[k] for t in times[False]]) for k in (0, 1)]
        renumbered = [median([t[k] for t in times[True]]) for k in (0, 1)]
        ratio = renumbered[0] / numbered[0]
        say(f"store start, N = {count:,}: no new number {numbered[0]:.3f} s (CPU {numbered[1]:.3f} s), "
              f"all renumbered {renumbered[0]:.3f} s (CPU {renumbered[1]:.3f} s); ratio {ratio:.2f} "
              f"(CPU {renumbered[1] / numbered[1]:.2f}): {'within' if ratio <= 1.5 else 'NOT within'} 1.5; "
              f"medians of {options.store_rounds}; {files[False][1]:,} coins after each start", flush=True)
    say(f"kill_runner: store starts: {failures} failures")
    return 1 if failures else 0


def main():
    # The usage names the options every run needs; --help lists the rest.
    parser = command_line.ArgumentParser(description=__doc__.split("\n\n")[0],
                                         usage="%(prog)s --game FILE --bundle DIR --script FILE --work DIR [...]")
    parser.add_argument("--game", required=True, metavar="FILE", help="the game program")
    parser.add_argument("--bundle", required=True, metavar="DIR", help="the bundle folder")
    parser.add_argument("--script", metavar="FILE",
                        help="the script of play (buys coin packs); needed but with --store-start")
    parser.add_argument("--services-config", default="", help="the simulated services' configuration")
    parser.add_argument("--device", default="phone")
    parser.add_argument("--work", required=True, metavar="DIR", help="folder for the data, journal and outputs (emptied first)")
    parser.add_argument("--kills", type=int, default=20)
    parser.add_argument("--seed", type=int, default=1, help="seeds the kill delays and the program's runs")
    parser.add_argument("--max-delay", type=float, default=0.0,
                        help="longest delay before a kill, in seconds, every delay counted from the start; below it "
                             "the delays fit the last whole run that a round played on a healthy disk (default: no "
                             "bound; one whole run measured first)")
    parser.add_argument("--purchase-share", type=float, default=0.5,
                        help="share of the kills timed from the run's first purchase request (measured runs only)")
    parser.add_argument("--poll-ms", type=float, default=2.0, help="how often the stored values are read")
    parser.add_argument("--max-failures", type=int, default=10, help="stops after this many failures")
    parser.add_argument("--progress", type=int, default=0, help="prints a line every N kills")
    parser.add_argument("--verbose", action="store_true", help="prints a line for every run")
    parser.add_argument("--second-share", type=float, default=0.0,
                        help="share of the rounds in which a second program starts on the same data folder at a "
                             "random moment before the kill")
    parser.add_argument("--fill-share", type=float, default=0.0,
                        help="share of the rounds in which the data folder's disk fills up or turns read-only "
                             "(mounts a tmpfs there: root only)")
    parser.add_argument("--fill-window", type=float, default=3.0,
                        help="the disk fails within this many seconds after a run's first purchase request")
    parser.add_argument("--disk-kb", type=int, default=1024, help="size of the data folder's tmpfs")
    parser.add_argument("--store-start", type=lambda text: [int(n) for n in text.split(",")], default=None,
                        metavar="N[,N...]",
                        help="kills nothing: times the first start on store files of N kept charges that need no "
                             "new number and on ones that all do")
    parser.add_argument("--store-rounds", type=int, default=3, help="starts of each store file (--store-start)")
    parser.add_argument("--fsync-kills", action="store_true",
                        help="kills the game at each fsync of a whole play in turn, and once right after its start "
                             "made its probe, each on a folder of its own that a whole play then finishes (needs "
                             "strace); --kills and the options of the random kills are not used")
    options = parser.parse_args()
    if options.store_start:
        return store_start(options)
    if not options.script:
        parser.error("--script is needed to kill runs of the game")
    if options.fsync_kills:
        return fsync_kills(options)
    if options.fill_share <= 0:
        return Runner(options).run()
    if os.geteuid() != 0:
        say("kill_runner: SKIPPED: filling the disk mounts a tmpfs on the data folder, which needs root")
        return SKIPPED
    work = os.path.abspath(options.work)
    if os.path.exists(work):
        shutil.rmtree(work)
    disk = Disk(os.path.join(work, "data"), options.disk_kb)
    problem = disk.mount()
    if problem:
        say(f"kill_runner: SKIPPED: cannot mount a tmpfs on the data folder ({problem})")
        return SKIPPED
    try:
        return Runner(options, disk).run()
    finally:
        disk.unmount()


if __name__ == "__main__":
    sys.exit(main())
