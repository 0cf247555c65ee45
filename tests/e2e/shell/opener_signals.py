#!/usr/bin/python3
"""A link the player opens starts its opener as a shell would: opener_signals.py <game> <bundle> <work folder>.

The game ignores SIGPIPE for itself and catches the stops (SIGTERM, SIGINT, SIGHUP, SIGQUIT). With
the services set to open links, the player rates the game from the free-coins dialog: xdg-open, a
stand-in first on PATH, notes the signals that a program it runs is ignoring and blocking, and what
`yes | head -n 1` says there. None of those signals is ignored or blocked, and the pipe ends
quietly, as for a program started from a shell (the game itself is started with each at its
default, nothing blocked).
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import time

from data_files import game_environment, text_of

TIMEOUT = 300  # seconds for the run: a sanitizer build on a busy machine starts slowly
OPENER_TIMEOUT = 60  # seconds for the opener, started and not waited for by the game, to finish
SIGNALS = ("SIGPIPE", "SIGTERM", "SIGINT", "SIGHUP", "SIGQUIT")
# The level map, its coin shop, the free-coins dialog, and its rating button.
SCRIPT = """frames 2
tap 160 202
frames 2
tap 290 454
frames 2
tap 160 116
frames 2
tap 160 228
frames 2
expect log "onRateClicked" 1
expect journal "action=write-review\\",\\"allowed\\":true,\\"launched\\":true" 1
"""
CONFIG = {"urls": {"open": True}, "analytics": {"onlineConfig": {"showRate": "5"}}}


def started_from_a_shell():
    """The game's own start: the signals it handles at their default, nothing blocked."""
    for name in SIGNALS:
        signal.signal(getattr(signal, name), signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_SETMASK, [])


def main():
    game, bundle, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    opener_folder = os.path.join(work, "path")
    os.makedirs(opener_folder)
    noted = os.path.join(work, "opener.txt")
    # Bash passes on the ignored signals and the mask it was started with (dash clears the mask).
    opener = os.path.join(opener_folder, "xdg-open")
    with open(opener, "w") as handle:
        handle.write(f"#!/bin/bash\ngrep '^Sig' /proc/self/status > '{noted}.part'\n"
                     f"yes 2>> '{noted}.part' | head -n 1 > /dev/null\nmv '{noted}.part' '{noted}'\n")
    os.chmod(opener, 0o755)
    script, config = os.path.join(work, "rate.script"), os.path.join(work, "services.json")
    with open(script, "w") as handle:
        handle.write(SCRIPT)
    with open(config, "w") as handle:
        json.dump(CONFIG, handle)
    env = game_environment(PATH=opener_folder + os.pathsep + os.environ.get("PATH", ""))
    command = [game, "--headless", "--virtual-clock", "--seed", "1", "--bundle", bundle,
               "--data", os.path.join(work, "data"), "--journal", os.path.join(work, "journal.jsonl"),
               "--services-config", config, "--script", script]
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env,
                         stdin=subprocess.DEVNULL, timeout=TIMEOUT, preexec_fn=started_from_a_shell)
    print(f"--- status {run.returncode}; output:\n{run.stdout}---")

    failures = []
    if run.returncode != 0:
        failures.append(f"the run ended with status {run.returncode}")
    # The game does not wait for its opener: the note is awaited here.
    deadline = time.monotonic() + OPENER_TIMEOUT
    while not os.path.exists(noted) and time.monotonic() < deadline and run.returncode == 0:
        time.sleep(0.05)
    text = text_of(noted)
    print(f"--- the opener's note:\n{text}---")
    masks = dict(line.split(":\t", 1) for line in text.splitlines() if line.startswith("Sig"))
    if "SigIgn" not in masks or "SigBlk" not in masks:
        failures.append("the opener did not run, or noted no signal masks")
    else:
        ignored = int(masks["SigIgn"], 16)
        failures += [f"{name} is ignored in the opener" for name in SIGNALS
                     if ignored >> (getattr(signal, name) - 1) & 1]
        if int(masks["SigBlk"], 16) != 0:
            failures.append(f"signals are blocked in the opener: {masks['SigBlk']}")
    if "Broken pipe" in text:
        failures.append("`yes | head -n 1` said \"Broken pipe\" in the opener")
    for failure in failures:
        print("opener_signals: " + failure)
    print("opener_signals: " + ("passed" if not failures else f"{len(failures)} failure(s)"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
