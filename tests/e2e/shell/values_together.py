#!/usr/bin/python3
"""Values the game changes together reach the disk together: values_together.py <game> <bundle> <work>.

Each play runs the game headless under strace -f once whole, to number the fsyncs of the values
store's writer thread (each write of the values file makes two: its temporary, then the folder
after the rename), then once more on a fresh data folder for each of them, killed with SIGKILL
(strace's injection) as the writer enters it; the win, the longer play, only at the second fsync
of each write, once its file is in place. After each kill the values file must hold one of the
play's states whole, the values of a change all old or all new:

1. a heart bought on the level map: the map first credits a heart refilled while the game was
   closed (the hearts with the refill clock's carried remainder), then the hearts dialog sells one
   for 12 coins (the hearts with the coins);
2. level 1 played to a win (values_win.script, the guide marked seen beforehand): the first swap
   takes a heart (the hearts with the refill clock started), the win gives it back with the next
   level and the best result.

Every stat call of the game is held 2 ms (strace's delay). The frame thread looks for the older
version's values file at each value it reads or sets, which often gives the writer the time to take
the first of two sets on its own. Only often: a writer that comes later takes both sets in one write,
so no kill can find half a change however the kills fall, and nothing from outside the process can
make the frame thread wait for the writer between the sets. So this play shows what kills leave on
disk, and a change split into two sets fails it only by chance; that each change is one set of the
store is held by the unit tests with a recording store (the heart purchase's in AddHeartLayer_test,
a level's start and win in BoardModelMoves_test, the others beside them), which fail at once.

Without strace the test reports itself skipped (status 77).
"""

import os
import plistlib
import re
import shutil
import subprocess
import sys

from data_files import game_environment, stored_values, text_of

TIMEOUT = 900  # seconds for one run: a sanitizer build under strace on a busy machine is slow
SKIPPED = 77
HERE = os.path.dirname(os.path.abspath(__file__))
CLOCK_START = 1_700_000_000  # where the virtual clock starts by default
STAT_DELAY_MICROSECONDS = 2000
VALUES = "UserDefaults.plist"

# The heart: 3 hearts whose refill started 1,600 s before the start, 50 coins. The map credits one
# heart and carries 100 s; one heart bought for 12 coins makes five.
HEART_PLANTED = {"gl": 1, "life": 3, "lst": CLOCK_START - 1600, "coins": 50}
HEART_SCRIPT = """frames 2
tap 160 202
frames 2
expect log "life: 4" 1
tap 120 454
frames 2
expect node "AddHeartLayer" 1 z 50
tap 160 126
frames 2
expect value life 5
expect value coins 38
"""
HEART_KEYS = ("life", "lst", "coins")
HEART_STATES = {
    (3, CLOCK_START - 1600, 50): "planted",
    (4, CLOCK_START - 100, 50): "a heart refilled",
    (5, CLOCK_START - 100, 38): "a heart bought",
}

# The win: five hearts, the guide seen, level 1 selected already (so that the map's tap on it writes
# nothing). The first swap takes a heart and starts the refill clock (at the time of that swap); the
# win gives the heart back, opens level 2 and stores the result, 266 percent.
WIN_PLANTED = {"gl": 1, "level": 1}
WIN_KEYS = ("life", "lst?", "ml", "score1")
WIN_STATES = {
    (None, False, None, None): "planted",
    (4, True, None, None): "the level started",
    (5, True, 2, 266): "the level won",
}


def plant(data, values):
    os.makedirs(data)
    with open(os.path.join(data, VALUES), "wb") as handle:
        plistlib.dump(values, handle, fmt=plistlib.FMT_XML)


def traced_run(program, bundle, folder, script_text, planted, kill_at=None):
    """Runs the play on a fresh folder under strace -f: (the game's status, the trace's text, the
    data folder). With `kill_at`, strace kills the game as a thread enters its fsync number
    `kill_at`."""
    shutil.rmtree(folder, ignore_errors=True)
    data = os.path.join(folder, "data")
    plant(data, planted)
    os.makedirs(os.path.join(folder, "cache"))
    script = os.path.join(folder, "play.script")
    with open(script, "w", encoding="utf-8") as handle:
        handle.write(script_text)
    trace = os.path.join(folder, "trace.txt")
    command = ["strace", "-f", "-qq", "-y", "-o", trace, "-e", "trace=execve,fsync",
               "-e", f"inject=newfstatat:delay_enter={STAT_DELAY_MICROSECONDS}"]
    if kill_at is not None:
        command += ["-e", f"inject=fsync:signal=KILL:when={kill_at}"]
    command += [program, "--headless", "--virtual-clock", "--seed", "1", "--bundle", bundle, "--data", data,
                "--journal", os.path.join(folder, "journal.jsonl"), "--script", script]
    env = game_environment(traced=True, XDG_CACHE_HOME=os.path.join(folder, "cache"))
    with open(os.path.join(folder, "output.txt"), "wb") as output:
        try:
            status = subprocess.run(command, stdout=output, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                    env=env, timeout=TIMEOUT).returncode
        except subprocess.TimeoutExpired:
            status = "timed out"
    return status, text_of(trace), data


def fsyncs_by_thread(trace):
    """The fsync calls of the trace by thread, each as [file, returned], and the main thread's id.
    A call that another thread's line cut short ends on a line of its own ("<... fsync resumed>");
    the call the kill came at never returns ("= ?")."""
    main = None
    calls = {}
    for line in trace.splitlines():
        match = re.match(r"^(\d+) +(?:(execve)\(|fsync\(\d+<([^>]*)>|<\.\.\. fsync resumed>)(.*)$", line)
        if match is None:
            continue
        thread, execve, path, rest = int(match.group(1)), match.group(2), match.group(3), match.group(4)
        if execve:
            main = thread if main is None else main
        elif path is not None:
            calls.setdefault(thread, []).append([path, not (rest.endswith("= ?") or rest.endswith("<unfinished ...>"))])
        elif calls.get(thread):
            calls[thread][-1][1] = not rest.endswith("= ?")
    return calls, main


def writer_fsyncs(calls, main):
    """The fsyncs of the thread that writes the values file, and the failures seen in getting them."""
    writers = [thread for thread, made in calls.items()
               if thread != main and any(VALUES in os.path.basename(path) for path, _ in made)]
    failures = []
    if len(writers) != 1:
        failures.append(f"{len(writers)} threads other than the frame thread wrote the values file, not one: {calls}")
    others = {thread: made for thread, made in calls.items() if thread not in writers}
    if others:
        # A kill is numbered among every thread's fsyncs: only the writer's may be counted.
        failures.append(f"threads other than the values' writer called fsync: {others}")
    return (calls[writers[0]] if len(writers) == 1 else []), failures


def stored_state(data, keys):
    """The values file's entries of `keys` as a tuple (None for an absent key; for a key written
    "key?", whether it is there), or an error text."""
    try:
        values = stored_values(data)
    except (OSError, plistlib.InvalidFileException, ValueError) as error:
        return f"the values file cannot be read: {error}"
    return tuple(key[:-1] in values if key.endswith("?") else values.get(key) for key in keys)


def play(name, program, bundle, work, script_text, planted, keys, states, in_place_only=False):
    """Kills the play at each of the writer's fsyncs in turn, or with `in_place_only` at the second
    of each write's two, once its file is in place (a kill at the first leaves the file of the write
    before, which the kill at that write's second fsync has already seen): the failures."""
    print(f"values_together: {name}", flush=True)
    status, trace, data = traced_run(program, bundle, os.path.join(work, "whole"), script_text, planted)
    if status != 0:
        return [f"{name}: the whole play ended with status {status}; see {os.path.join(work, 'whole')}"]
    calls, main = fsyncs_by_thread(trace)
    writes, failures = writer_fsyncs(calls, main)
    final = stored_state(data, keys)
    if states.get(final) != list(states.values())[-1]:
        failures.append(f"{name}: the whole play left {dict(zip(keys, final)) if isinstance(final, tuple) else final}")
    temporaries = [VALUES in os.path.basename(path) for path, _ in writes]
    if temporaries != [True, False] * (len(writes) // 2):
        failures.append(f"the writer's fsyncs are not one of the temporary, then one of the folder, write after "
                        f"write: {writes}")
    if failures:
        return [f"{name}: {failure}" for failure in failures]
    print(f"values_together: {name}: the writer calls fsync {len(writes)} times: "
          f"{[os.path.basename(path) for path, _ in writes]}", flush=True)
    left = []
    for number in range(2 if in_place_only else 1, len(writes) + 1, 2 if in_place_only else 1):
        folder = os.path.join(work, f"fsync-{number}")
        status, trace, data = traced_run(program, bundle, folder, script_text, planted, kill_at=number)
        moment = f"{name}: killed at the writer's fsync {number}"
        calls, main = fsyncs_by_thread(trace)
        cut = [(thread, path) for thread, made in calls.items() for path, returned in made if not returned]
        # strace counts the calls it kills at per thread, so the kill comes at the writer's own fsync
        # `number`. As the kill takes the process, strace sometimes writes another thread, one that
        # never calls fsync (it only waits), as entering that same call: the same descriptor and
        # temporary, a fraction of a millisecond later, then killed. The kill is judged by the call
        # it cut short, whatever the ids it is written under.
        if status == 0 or not cut or any(thread == main for thread, _ in cut) or len({path for _, path in cut}) != 1:
            failures.append(f"{moment}: the kill did not cut the writer's fsync short (status {status}, cut {cut}); "
                            f"see {folder}")
            continue
        state = stored_state(data, keys)
        seen = dict(zip(keys, state)) if isinstance(state, tuple) else state
        if state not in states:
            failures.append(f"{moment} ({os.path.basename(cut[0][1])}): the values file holds {seen}, half of a "
                            f"change: none of {[dict(zip(keys, whole)) for whole in states]}")
            continue
        left.append(states[state])
        print(f"values_together: {moment} ({os.path.basename(cut[0][1])}): {states[state]}, {seen}", flush=True)
    # The kills must have cut each change's write once its file was in place, and with every fsync
    # killed, the first write before it too.
    missing = [what for what in list(states.values())[1 if in_place_only else 0:] if what not in left]
    if not failures and missing:
        failures.append(f"{name}: no kill left the state {missing}: the kills did not cut every write")
    return failures


def main():
    program, bundle, work = sys.argv[1:4]
    if shutil.which("strace") is None:
        print("values_together: SKIPPED: the kills need strace (scripts/setup.sh installs it)")
        return SKIPPED
    shutil.rmtree(work, ignore_errors=True)
    failures = play("a heart bought", program, bundle, os.path.join(work, "heart"), HEART_SCRIPT, HEART_PLANTED,
                    HEART_KEYS, HEART_STATES)
    # The win is played whole up to each kill: killed only where a write's file is in place.
    failures += play("a win", program, bundle, os.path.join(work, "win"),
                     text_of(os.path.join(HERE, "values_win.script")), WIN_PLANTED, WIN_KEYS, WIN_STATES,
                     in_place_only=True)
    for failure in failures:
        print(f"values_together: FAIL {failure}", flush=True)
    print(f"values_together: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
