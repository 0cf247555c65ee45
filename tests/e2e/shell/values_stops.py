#!/usr/bin/python3
"""The player's values outlive every stop the game can see: values_stops.py <game> <bundle> <work> [--runs N].

Each run plays on the virtual clock with the whole log on a pipe, and is stopped from outside at a
line of that log while its script would go on for an hour:
1. A heart bought on the level map (4 hearts and 50 coins before), then SIGHUP, as a closed terminal
   sends it, with the pipe's reader gone first (a terminal's tee ends with it), N runs (default 2):
   the values file holds life 5 and coins 38.
2. The same with SIGQUIT, the terminal's quit key.
3. The same with SIGHUP ignored from the start, as nohup starts a program: when it is sent the
   game still ignores it (the kernel then drops it at once, so nothing is left to wait for), and
   SIGTERM then ends the run with the heart on disk.
4. Level 1 won with each fsync delayed 0.3 s (strace; skipped without it), SIGHUP as the win is
   judged and its banner shown, while its values are being written: the values file holds the win
   (ml 2, score1 266, life 5).
5. The disk full from level 1's board on (disk_conditions.FullDisk), level 1 won and level 2 begun
   on it, every write of them refused (a flush of the script waits for the writer's try of each),
   then SIGTERM with no value set since, in two cases:
   - the room given back first: the end's write puts level 2, ml 2, score1 266 and life 5 on disk,
     its log says so, and the run's last words say that writes failed and the end wrote it all;
   - the disk still full: the values file keeps what it held, and the last words say that the
     player's latest values are not in UserDefaults.plist.
Every run must end through the frame loop (an exit status, not the signal's default action).
"""

import argparse
import os
import plistlib
import shutil
import signal
import subprocess
import sys
import threading

from data_files import game_environment, stored_values, text_of
from disk_conditions import FullDisk

TIMEOUT = 600  # seconds for a line of the log to come: a sanitizer build under strace on a busy machine
SKIPPED = 77
HERE = os.path.dirname(os.path.abspath(__file__))
VIRTUAL_START = 1700000000  # where the virtual clock starts: hearts lost then are not refilled yet
HEART_VALUES = {"gl": 1, "life": 4, "lst": VIRTUAL_START}
WIN_VALUES = {"gl": 1}
# The level map, its hearts dialog and one heart for 12 coins; then an hour more.
HEART = """frames 2
tap 160 202
frames 2
expect log "life: 4" 1
tap 120 454
frames 2
tap 160 126
frames 2
expect value life 5
expect value coins 38
wait 3600
"""
BOUGHT = "levelLayer->updateCoins()"
# The win judged: its values set at that moment, its banner shown for 2 s of the clock before the win
# dialog opens (on a sanitizer build the values are on disk by then, even with slow fsyncs).
JUDGED = "showFinishBar"
BOARD_1 = "GameScene::onNodeLoaded level: 1"
BOARD_2 = "GameScene::onNodeLoaded level: 2"
# values_win.script's win, then the win dialog's next button: level 2's board, loaded within the
# tap's frames. Then a value set as it already is: its flush waits until the values' writer has
# tried every change made so far (on a full disk, each refused). The await after it finds its node
# at once and prints its line only then: all is tried, nothing left to write. Then an hour more.
NEXT_LEVEL = ('tap 160 168\nexpect log "' + BOARD_2 + '" 1\nset value gl 1\nawait node "GameScene" 1\n'
              'wait 3600\n')
ALL_TRIED = 'await node "GameScene" 1: after'
HEART_ON_DISK = {"life": 5, "coins": 38}
WIN_ON_DISK = {"ml": 2, "score1": 266, "life": 5}


def plist(values):
    return plistlib.dumps(values, fmt=plistlib.FMT_XML)


def stored(data):
    try:
        return stored_values(data)
    except (OSError, plistlib.InvalidFileException, ValueError) as error:
        return f"unreadable ({error})"


def holds(data, wanted):
    values = stored(data)
    seen = {key: values.get(key) for key in wanted} if isinstance(values, dict) else values
    return seen == wanted, seen


class Run:
    """The game on a script, its whole log read from a pipe line by line as it comes."""

    def __init__(self, game, bundle, work, data, script, start_disposition, delay_fsyncs=False, preexec=None,
                 reader_leaves_at=None):
        self.lines = []
        self.seen = threading.Condition()
        self.traced = delay_fsyncs
        script_file = os.path.join(work, "run.script")
        with open(script_file, "w", encoding="utf-8") as handle:
            handle.write(script)
        command = [game, "--headless", "--virtual-clock", "--seed", "1", "--bundle", bundle, "--data", data,
                   "--journal", os.path.join(work, "journal.jsonl"), "--script", script_file, "-v"]
        if delay_fsyncs:
            command = ["strace", "-f", "-qq", "-o", os.devnull, "-e", "trace=fsync",
                       "-e", "inject=fsync:delay_enter=300000"] + command

        def prepare():
            # What the stop's signal does when the game starts, whatever this test was started with
            # (a shell's background job ignores the terminal's keys, nohup the hang-up).
            for number, disposition in start_disposition.items():
                signal.signal(number, disposition)
            if preexec:
                preexec()

        self.errors = os.path.join(work, "errors.txt")
        self.log = os.path.join(work, "log.txt")
        # Standard error on a pipe too: a file would take the game's file size limit of a full disk.
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        stdin=subprocess.DEVNULL, env=game_environment(delay_fsyncs),
                                        preexec_fn=prepare)
        self.error_lines = []
        self.reader = threading.Thread(target=self.read, args=(reader_leaves_at,), daemon=True)
        self.reader.start()
        self.error_reader = threading.Thread(target=self.read_errors, daemon=True)
        self.error_reader.start()

    def read(self, leave_at):
        for line in self.process.stdout:
            with self.seen:
                self.lines.append(line.decode("utf-8", "replace"))
                self.seen.notify_all()
            if leave_at and leave_at in self.lines[-1]:
                break
        self.process.stdout.close()
        with self.seen:
            self.lines.append(None)  # no more lines
            self.seen.notify_all()

    def read_errors(self):
        for line in self.process.stderr:
            self.error_lines.append(line.decode("utf-8", "replace"))
        self.process.stderr.close()

    def await_line(self, text):
        """Whether a line holding `text` came before the log ended."""
        with self.seen:
            return self.seen.wait_for(lambda: any(text in line for line in self.lines if line) or
                                      (self.lines and self.lines[-1] is None), TIMEOUT) and \
                any(text in line for line in self.lines if line)

    def signal(self, number):
        """Sends the signal to the game itself, not to the strace that runs it; nothing once it has
        ended."""
        target = self.process.pid
        try:
            if self.traced:
                with open(f"/proc/{target}/task/{target}/children", encoding="ascii") as handle:
                    target = int(handle.read().split()[0])
            os.kill(target, number)
        except (OSError, IndexError):
            pass  # the game has ended already

    def said(self, text):
        with self.seen:
            return any(text in line for line in self.lines if line)

    def end(self):
        """The exit status: negative when a signal ended the process."""
        try:
            status = self.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            status = self.process.wait()
        self.reader.join(timeout=60)
        self.error_reader.join(timeout=60)
        with open(self.log, "w", encoding="utf-8") as handle:
            handle.writelines(line for line in self.lines if line)
        with open(self.errors, "w", encoding="utf-8") as handle:
            handle.writelines(self.error_lines)
        return status

    def ignores(self, number):
        """Whether the game (strace's child when traced) ignores the signal, and neither catches
        nor blocks it: what /proc says of its main thread."""
        target = self.process.pid
        if self.traced:
            with open(f"/proc/{target}/task/{target}/children", encoding="ascii") as handle:
                target = int(handle.read().split()[0])
        masks = {}
        with open(f"/proc/{target}/status", encoding="ascii") as handle:
            for line in handle:
                field, _, value = line.partition(":")
                if field in ("SigIgn", "SigCgt", "SigBlk"):
                    masks[field] = int(value, 16) >> (number - 1) & 1
        return masks == {"SigIgn": 1, "SigCgt": 0, "SigBlk": 0}

    def describe(self, status):
        ending = f"signal {signal.Signals(-status).name}" if status < 0 else f"status {status}"
        log = "".join(line for line in self.lines[-15:] if line)
        return f"ended by {ending}; errors: {text_of(self.errors).strip()!r}; the log's last lines ({self.log}):\n{log}"


def prepare(work, values):
    shutil.rmtree(work, ignore_errors=True)
    data = os.path.join(work, "data")
    os.makedirs(data)
    with open(os.path.join(data, "UserDefaults.plist"), "wb") as handle:
        handle.write(plist(values))
    return data


def stopped(game, bundle, work, name, stop, script, values, trigger, wanted, ignored=False, traced=False,
            reader_leaves=False):
    """A run stopped with `stop` at the log's `trigger`: its failures."""
    data = prepare(work, values)
    disposition = {stop: signal.SIG_IGN if ignored else signal.SIG_DFL}
    run = Run(game, bundle, work, data, script, disposition, delay_fsyncs=traced,
              reader_leaves_at=trigger if reader_leaves else None)
    if not run.await_line(trigger):
        run.process.kill()
        return [f"{name}: '{trigger}' never came; {run.describe(run.end())}"]
    failures = []
    if ignored and not run.ignores(stop):
        failures.append(f"{name}: the game does not ignore {stop.name}, which it was started to ignore")
    run.signal(stop)
    if ignored:
        # An ignored signal is dropped as it is sent, with nothing left to come; SIGTERM ends the run.
        run.signal(signal.SIGTERM)
    status = run.end()
    if status < 0:
        failures.append(f"{name}: not ended through the frame loop: {run.describe(status)}")
    whole, seen = holds(data, wanted)
    if not whole:
        failures.append(f"{name}: the values file holds {seen}, not {wanted}; {run.describe(status)}")
    print(f"values_stops: {name}: ended with status {status}, the values file holds {seen}", flush=True)
    return failures


def full_disk_at_the_end(game, bundle, work, room_back):
    name = "the disk full from level 1's board on, " + ("room back, " if room_back else "still full, ") + "then SIGTERM"
    data = prepare(work, {})
    failures = []
    with FullDisk(data) as disk:
        # The values are planted once the tmpfs is there.
        with open(os.path.join(data, "UserDefaults.plist"), "wb") as handle:
            handle.write(plist(WIN_VALUES))
        script = text_of(os.path.join(HERE, "values_win.script")) + NEXT_LEVEL
        run = Run(game, bundle, work, data, script, {signal.SIGTERM: signal.SIG_DFL},
                  preexec=disk.preexec())
        disk.started(run.process.pid)
        if not run.await_line(BOARD_1):
            run.process.kill()
            return [f"{name}: level 1's board never came; {run.describe(run.end())}"]
        disk.fill()
        # Once the writer has tried every change, no write is left to find the room given back
        # before the end: one still to come when the board shows would write the values during the
        # run, and leave the end nothing to write.
        if not run.await_line(ALL_TRIED):
            run.process.kill()
            return [f"{name}: level 2's board and the flush after it never came; {run.describe(run.end())}"]
        # What the disk holds while full: the win and the next level must not be there yet, or this
        # run shows nothing of the end's write.
        before = stored(data)
        # Stopped meanwhile (every thread of it: the stop reported), the game turns its frame loop
        # no more between the room's return and the stop's arrival.
        run.signal(signal.SIGSTOP)
        os.waitid(os.P_PID, run.process.pid, os.WSTOPPED | os.WEXITED | os.WNOWAIT)
        if room_back:
            disk.clear()
        run.signal(signal.SIGTERM)
        run.signal(signal.SIGCONT)
        status = run.end()
        if not run.said(disk.refusal):
            failures.append(f"{name}: no write was refused with '{disk.refusal}' ({disk.how()})")
        if isinstance(before, dict) and (before.get("ml") == 2 or before.get("level") == 2):
            failures.append(f"{name}: the win reached the disk while it was full ({before})")
        if status < 0:
            failures.append(f"{name}: not ended through the frame loop: {run.describe(status)}")
        errors = "".join(run.error_lines)
        if room_back:
            wanted = dict(WIN_ON_DISK, level=2)
            whole, seen = holds(data, wanted)
            if not whole:
                failures.append(f"{name}: the values file holds {seen}, not {wanted}; {run.describe(status)}")
            if not run.said("could not be written before are written at the end"):
                failures.append(f"{name}: the log does not say that the end wrote the values")
            said = "failed during the run; the end of the run wrote it all again: nothing is lost"
            if said not in errors or "could not save" in errors:
                failures.append(f"{name}: the last words do not say that the end wrote it all: {errors!r}")
        else:
            seen = stored(data)
            if seen != before:
                failures.append(f"{name}: the values file holds {seen}, not what it held while full, {before}")
            if not run.said("cannot be written at the end either"):
                failures.append(f"{name}: the log does not say that the end could not write the values")
            said = (f"the run could not save the game's state in '{data}/': the player's latest values are not in "
                    "'UserDefaults.plist' (")
            if said not in errors or "nothing is lost" in errors:
                failures.append(f"{name}: the last words do not say which values are not in which file: {errors!r}")
        print(f"values_stops: {name} ({disk.how()}): ended with status {status}, the values file holds {seen}",
              flush=True)
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("game")
    parser.add_argument("bundle")
    parser.add_argument("work")
    parser.add_argument("--runs", type=int, default=2, help="runs of the heart stopped by SIGHUP (default 2)")
    arguments = parser.parse_args()
    game, bundle, work = arguments.game, arguments.bundle, arguments.work
    shutil.rmtree(work, ignore_errors=True)
    failures = []
    for number in range(1, arguments.runs + 1):
        failures += stopped(game, bundle, os.path.join(work, f"hangup-{number}"),
                            f"SIGHUP after a heart, run {number}, the log's reader gone", signal.SIGHUP, HEART,
                            HEART_VALUES, BOUGHT, HEART_ON_DISK, reader_leaves=True)
    failures += stopped(game, bundle, os.path.join(work, "quit"), "SIGQUIT after a heart", signal.SIGQUIT, HEART,
                        HEART_VALUES, BOUGHT, HEART_ON_DISK)
    failures += stopped(game, bundle, os.path.join(work, "nohup"), "SIGHUP ignored from the start, then SIGTERM",
                        signal.SIGHUP, HEART, HEART_VALUES, BOUGHT, HEART_ON_DISK, ignored=True)
    traced = shutil.which("strace") is not None
    if traced:
        script = text_of(os.path.join(HERE, "values_win.script")) + "wait 3600\n"
        failures += stopped(game, bundle, os.path.join(work, "win"),
                            "SIGHUP as the win is judged, each fsync 0.3 s", signal.SIGHUP, script, WIN_VALUES,
                            JUDGED, WIN_ON_DISK, traced=True)
    else:
        print("values_stops: SKIPPED: the win with slow fsyncs needs strace (scripts/setup.sh installs it)",
              flush=True)
    for room_back, folder in ((True, "full"), (False, "still-full")):
        failures += full_disk_at_the_end(game, bundle, os.path.join(work, folder), room_back)
    for failure in failures:
        print(f"values_stops: FAIL {failure}", flush=True)
    if failures:
        return 1
    return 0 if traced else SKIPPED


if __name__ == "__main__":
    sys.exit(main())
