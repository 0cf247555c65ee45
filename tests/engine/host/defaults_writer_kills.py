#!/usr/bin/python3
"""The values store's writer killed at each of its fsync and rename calls in turn:
defaults_writer_kills.py <probe> <work folder>.

The probe (DefaultsWriterProbe) writes ROUNDS rounds, each one write of its own that sets "step"
and twenty other keys to the round's number together. A whole run under strace -f first counts the
calls: each write makes two fsyncs (its temporary, then the folder after the rename) and one
rename, all on the writer thread, none on the main thread. Then, on a fresh folder each time,
strace kills the probe with SIGKILL as it enters one of them, and a new start of the store reads
the file back: killed at the temporary's fsync or at the rename of write n, the file is the one of
write n - 1 (the old one); killed at the folder's fsync of write n, it is write n's (the new one);
never a mix of two writes, never a temporary taken for the file, and the temporary a killed write
left is removed by that start. When the count finds more writes than rounds (a round's values set
as more than one change), the kills still run at each call counted, and each must leave one round
whole: a kill between two changes of one round would leave part of it.

Before the kills, the probe ends itself with exit(3) (a fatal error in the middle of a run) on a
data folder it locked and declared as the game does, with its log in it: coins 1 saved, then 2 set
while the disk was full, and the room given back. The store's second try is made at the exit,
while the folder's declaration and the program's log (made before the values) still stand: the
folder holds coins 2, and the log, not the terminal, says that the end wrote them. This one needs
no strace.
"""

import os
import plistlib
import re
import shutil
import subprocess
import sys

ROUNDS = 4
TIMEOUT = 120  # seconds for one run of the probe under strace on a busy machine
SKIPPED = 77
RENAMES = "rename,renameat,renameat2"


def environment():
    env = dict(os.environ)
    # The leak check cannot run under a tracer.
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    return env


def run(command):
    """Its status and what it printed on standard output (its log goes to standard error)."""
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=environment(),
                            stdin=subprocess.DEVNULL, timeout=TIMEOUT)
    return result.returncode, result.stdout.decode("utf-8", "replace")


def temporaries(folder):
    return [name for name in os.listdir(folder) if ".match-three-temporary-" in name]


def count_calls(probe, work):
    """The probe's fsync and rename calls in a whole run, by thread: (failures, fsyncs, renames)."""
    folder = os.path.join(work, "count")
    os.makedirs(folder)
    trace = os.path.join(work, "count-trace.txt")
    status, output = run(["strace", "-f", "-qq", "-o", trace, "-e", f"trace=execve,fsync,{RENAMES}",
                          probe, "write", os.path.join(folder, "UserDefaults.plist"), str(ROUNDS)])
    if status != 0 or "done" not in output:
        return [f"the whole run failed (status {status}): {output}"], 0, 0
    with open(trace, encoding="utf-8", errors="replace") as handle:
        text = handle.read()
    main = re.search(r"^(\d+) +execve\(", text, re.MULTILINE).group(1)
    calls = re.findall(r"^(\d+) +(fsync|rename|renameat|renameat2)\(", text, re.MULTILINE)
    failures = []
    on_main = [call for thread, call in calls if thread == main]
    if on_main:
        failures.append(f"the main thread made {len(on_main)} of the writes' calls ({', '.join(on_main)}): "
                        f"it waited for the disk")
    if len({thread for thread, _ in calls}) > 1:
        failures.append("the writes' calls came from more than one thread")
    fsyncs = sum(call == "fsync" for _, call in calls)
    renames = len(calls) - fsyncs
    if fsyncs != 2 * ROUNDS or renames != ROUNDS:
        failures.append(f"{ROUNDS} writes made {fsyncs} fsyncs and {renames} renames, not {2 * ROUNDS} and {ROUNDS}")
    return failures, fsyncs, renames


def killed_at(probe, work, call, number, expected):
    """Killed as it enters its `call` number `number`: the failures found. With no `expected` (the
    writes were not one a round), the file must still hold one round whole."""
    folder = os.path.join(work, f"{call}-{number}")
    os.makedirs(folder)
    path = os.path.join(folder, "UserDefaults.plist")
    syscalls = "fsync" if call == "fsync" else RENAMES
    status, output = run(["strace", "-f", "-qq", "-o", os.devnull, "-e", f"trace={syscalls}",
                          "-e", f"inject={syscalls}:signal=KILL:when={number}", probe, "write", path, str(ROUNDS)])
    moment = f"killed at {call} number {number}"
    if "done" in output:
        # With writes not one a round, this run may have made fewer calls than the counted one.
        return [f"{moment}: the probe was not killed (status {status})"] if expected is not None else []
    left = temporaries(folder)
    _, read = run([probe, "read", path])
    read = read.strip()
    failures = []
    if not (read == "no step" or re.fullmatch(r"step \d+ whole", read)):
        failures.append(f"{moment}: the next start read '{read}': part of a round's values")
    elif expected is not None and read != expected:
        failures.append(f"{moment}: the next start read '{read}', not '{expected}'")
    if temporaries(folder):
        failures.append(f"{moment}: the next start left the temporaries {temporaries(folder)}")
    print(f"defaults_writer_kills: {moment}: {len(left)} temporary left, then read '{read}'", flush=True)
    return failures


def exit_with_a_write_pending(probe, work):
    """The probe's exit(3) with a write that failed on a full disk and the room back since: the
    failures found."""
    folder = os.path.join(work, "exit", "a data folder")
    result = subprocess.run([probe, "exit", folder], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment(),
                            stdin=subprocess.DEVNULL, timeout=TIMEOUT)
    errors = result.stderr.decode("utf-8", "replace").strip()
    terminal = result.stdout.decode("utf-8", "replace")
    try:
        with open(os.path.join(folder, "UserDefaults.plist"), "rb") as handle:
            coins = plistlib.load(handle).get("coins")
    except (OSError, plistlib.InvalidFileException, ValueError) as error:
        coins = f"unreadable ({error})"
    try:
        with open(os.path.join(folder, "probe.log"), encoding="utf-8", errors="replace") as handle:
            log = handle.read()
    except OSError as error:
        log = f"unreadable ({error})"
    print(f"defaults_writer_kills: ended by exit(3) with a failed write to try again: status {result.returncode}, "
          f"the folder holds coins {coins}", flush=True)
    failures = []
    moment = "ended by exit(3) with a failed write to try again"
    if result.returncode != 3:
        failures.append(f"{moment}: status {result.returncode}; {errors[:2000]}")
    if coins != 2:
        failures.append(f"{moment}: the folder holds coins {coins}, not 2")
    said = "could not be written before are written at the end"
    if said not in log:
        where = "the terminal, after the log had ended" if said in terminal else "nowhere"
        failures.append(f"{moment}: the program's log does not say that the end wrote the values (said in {where}); "
                        f"the log: {log!r}")
    return failures


def main():
    probe, work = sys.argv[1:3]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = exit_with_a_write_pending(probe, work)
    if shutil.which("strace") is None:
        for failure in failures:
            print(f"defaults_writer_kills: FAIL {failure}", flush=True)
        print("defaults_writer_kills: SKIPPED: the kills need strace (scripts/setup.sh installs it)")
        return 1 if failures else SKIPPED
    more, fsyncs, renames = count_calls(probe, work)
    failures += more
    # Each kill is judged by what it leaves even when the count says the writes were not one a round
    # (a round's values split into two changes): the file may then hold any one round, whole.
    counted = not more
    for number in range(1, fsyncs + 1):
        write = (number + 1) // 2
        # The temporary's fsync comes before the rename (the old file), the folder's after it.
        step = write - 1 if number % 2 == 1 else write
        expected = (f"step {step} whole" if step else "no step") if counted else None
        failures += killed_at(probe, work, "fsync", number, expected)
    for number in range(1, renames + 1):
        expected = (f"step {number - 1} whole" if number > 1 else "no step") if counted else None
        failures += killed_at(probe, work, "rename", number, expected)
    for failure in failures:
        print(f"defaults_writer_kills: FAIL {failure}", flush=True)
    print(f"defaults_writer_kills: {fsyncs} fsync and {renames} rename kills, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
