#!/usr/bin/python3
"""No frame waits on the disk for the player's values: values_writer.py <game> <bundle> <work>.

1. Level 1 played to a win (values_win.script, the guide marked seen in the values file planted
   beforehand) under strace -f: the frame thread (the process's main thread) calls fsync or
   fdatasync not once, the values store's writer thread does, and the values file at the end holds
   the win: level 2 open, the score, 5 hearts.
2. One purchase (the coin shop's 250-coin pack) under strace -f: the frame thread's fsyncs are the
   store's own, of its file of kept charges, which the purchase waits for; the values file is
   flushed by the writer thread alone, and holds the credit.
3. The same win with a long wait after it, killed with SIGKILL 1.5 s after the win is judged while
   the program still runs: its values file already holds the win.
Without strace the first two report themselves skipped and the test exits with status 77 after the
third.
"""

import os
import plistlib
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

from data_files import game_environment, stored_values, text_of

TIMEOUT = 600  # seconds for one run: a sanitizer build under strace on a busy machine is slow
SKIPPED = 77  # ctest's skip status for this test
HERE = os.path.dirname(os.path.abspath(__file__))
GUIDE_SEEN = (b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n'
              b"<key>gl</key><integer>1</integer>\n</dict>\n</plist>\n")
# The purchase of bench/durability/purchase.script: the level map, the coin shop, the 250-coin pack
# approved a second later and credited while the shop is open, the shop closed.
PURCHASE = """frames 2
tap 160 202
frames 20
tap 290 454
frames 20
tap 160 228
jump 1
frames 3
expect log "Purchased: org.kelvorin.three.brisolade.coins3" 1
tap 281 396
frames 20
expect value coins 300
"""
STORE_CONFIG = '{"store": {"outcome": "approve", "delay": 1}}'


def prepare(work, script_text):
    """A fresh work folder with the guide-seen values file, the script and the store's answers."""
    shutil.rmtree(work, ignore_errors=True)
    data = os.path.join(work, "data")
    os.makedirs(data)
    with open(os.path.join(data, "UserDefaults.plist"), "wb") as handle:
        handle.write(GUIDE_SEEN)
    script = os.path.join(work, "run.script")
    with open(script, "w", encoding="utf-8") as handle:
        handle.write(script_text)
    config = os.path.join(work, "services.json")
    with open(config, "w", encoding="utf-8") as handle:
        handle.write(STORE_CONFIG)
    return data, script, config


def game_command(program, bundle, work, data, script, config):
    return [program, "--headless", "--virtual-clock", "--seed", "1", "--bundle", bundle, "--data", data,
            "--journal", os.path.join(work, "journal.jsonl"), "--services-config", config, "--script", script]


def traced_run(program, bundle, work, script_text):
    """Runs the script under strace -f: (failures, the data folder, {thread: [(call, fd path)]},
    the main thread's number)."""
    data, script, config = prepare(work, script_text)
    trace, output = os.path.join(work, "trace.txt"), os.path.join(work, "output.txt")
    command = ["strace", "-f", "-qq", "-y", "-o", trace, "-e", "trace=execve,fsync,fdatasync"] + \
        game_command(program, bundle, work, data, script, config)
    with open(output, "wb") as out:
        run = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, env=game_environment(traced=True),
                               stdin=subprocess.DEVNULL)
        try:
            status = run.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            run.kill()
            status = run.wait()
    if status != 0:
        return [f"the run ended with status {status}; see {output}"], data, {}, None
    text = text_of(trace)
    # The game's own execve (strace's child) names the process, whose main thread has its number.
    started = re.search(r"^(\d+) +execve\(", text, re.MULTILINE)
    calls = {}
    for thread, call, path in re.findall(r"^(\d+) +(fsync|fdatasync)\(\d+<([^>]*)>", text, re.MULTILINE):
        calls.setdefault(int(thread), []).append((call, path))
    return [], data, calls, int(started.group(1)) if started else None


def check_win_values(data, failures, when):
    try:
        stored = stored_values(data)
    except (OSError, plistlib.InvalidFileException, ValueError) as error:
        failures.append(f"{when}: the values file cannot be read: {error}")
        return
    wanted = {"ml": 2, "score1": 266, "life": 5}
    seen = {key: stored.get(key) for key in wanted}
    if seen != wanted:
        failures.append(f"{when}: the values file holds {seen}, not the win {wanted}")


def win_under_strace(program, bundle, work):
    failures, data, calls, main = traced_run(program, bundle, work, text_of(os.path.join(HERE, "values_win.script")))
    if failures:
        return failures
    frame = calls.get(main, [])
    others = sum(len(made) for thread, made in calls.items() if thread != main)
    print(f"values_writer: a win: the frame thread called fsync or fdatasync {len(frame)} times, the other "
          f"threads {others} times", flush=True)
    if frame:
        failures.append(f"a win: the frame thread waited for the disk {len(frame)} times: {frame}")
    if others == 0:
        failures.append("a win: no thread but the frame thread flushed the values to disk")
    check_win_values(data, failures, "a win")
    return failures


def purchase_under_strace(program, bundle, work):
    failures, data, calls, main = traced_run(program, bundle, work, PURCHASE)
    if failures:
        return failures
    frame = calls.get(main, [])
    folder = os.path.realpath(data)
    # The store's file of kept charges: its temporaries, and the folder they are renamed in.
    stores = [path for _, path in frame
              if path == folder or os.path.basename(path).startswith(".store-transactions.json.")]
    print(f"values_writer: a purchase: the frame thread called fsync {len(frame)} times, {len(stores)} of them "
          f"for the store's file of kept charges", flush=True)
    if len(stores) != len(frame):
        failures.append(f"a purchase: the frame thread flushed other files than the store's: {frame}")
    values_by = [thread for thread, made in calls.items()
                 if any("UserDefaults.plist" in path for _, path in made)]
    if main in values_by or not values_by:
        failures.append(f"a purchase: the values file was flushed by the threads {values_by}, the frame thread "
                        f"being {main}")
    try:
        if stored_values(data).get("coins") != 300:
            failures.append(f"a purchase: the values file holds {stored_values(data).get('coins')} coins, not 300")
    except (OSError, plistlib.InvalidFileException, ValueError) as error:
        failures.append(f"a purchase: the values file cannot be read: {error}")
    return failures


def killed_after_win(program, bundle, work):
    """The win, then a long wait: killed 1.5 s after the judging's log line while it still runs."""
    script_text = text_of(os.path.join(HERE, "values_win.script")) + "wait 3600\n"
    data, script, config = prepare(work, script_text)
    command = game_command(program, bundle, work, data, script, config) + ["-v"]
    run = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           env=game_environment(traced=True), stdin=subprocess.DEVNULL)
    judged = threading.Event()
    lines = []

    def read():
        for line in run.stdout:
            lines.append(line)
            if b"judgeFinish" in line:
                judged.set()

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    failures = []
    if not judged.wait(TIMEOUT):
        failures.append("the win was not judged in time")
    else:
        time.sleep(1.5)
        if run.poll() is not None:
            failures.append(f"the program ended (status {run.returncode}) before the kill, 1.5 s after the win")
    if run.poll() is None:
        run.send_signal(signal.SIGKILL)
    run.wait()
    reader.join(timeout=60)
    with open(os.path.join(work, "output.txt"), "wb") as out:
        out.writelines(lines)
    if not failures:
        check_win_values(data, failures, "killed 1.5 s after the win")
        if not failures:
            print("values_writer: killed 1.5 s after the win was judged: the values file holds the win", flush=True)
    return failures


def main():
    program, bundle, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    failures = []
    traced = shutil.which("strace") is not None
    if traced:
        failures += win_under_strace(program, bundle, os.path.join(work, "win"))
        failures += purchase_under_strace(program, bundle, os.path.join(work, "purchase"))
    else:
        print("values_writer: SKIPPED: counting the frame thread's fsyncs needs strace (scripts/setup.sh "
              "installs it)", flush=True)
    failures += killed_after_win(program, bundle, os.path.join(work, "killed"))
    for failure in failures:
        print(f"values_writer: {failure}", flush=True)
    if failures:
        return 1
    return 0 if traced else SKIPPED


if __name__ == "__main__":
    sys.exit(main())
