#!/usr/bin/python3
"""values_frame_bench run as bench/README.md gives it, on a machine without a sound card and with no
sound driver chosen: values_frame_bench_test.py <program> <bundle> <script> <ALSA configuration> <work>.

ALSA is given a configuration whose default output is on a card no machine has, and the audio
server's client a server that is not there, so OpenAL's own choice of driver finds no device, as on a
machine without a sound card. Like every benchmark, it plays into the silent drivers unless the user
chose others, and keeps its terminal for its figures: its standard output is its three lines of
figures, each within 80 columns, and its standard error is empty (no warning that sound stays off,
no line of the engine's log or of the program's own).
"""

import os
import re
import shutil
import subprocess
import sys

TIMEOUT = 600  # seconds: a level played under the sanitizers on a busy machine
FIGURES = [
    r"values frames: first swap: longest [\d.]+ ms \([\d.]+ off the processor\)",
    r"values frames: win judged: longest [\d.]+ ms \([\d.]+ off the processor\)",
    r"values frames: board median [\d.]+ ms \([\d.]+ off the processor\) over \d+ frames",
]
# The values file of the README's command: the guide marked seen, so that no value is set by the
# script itself.
VALUES = ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n'
          '<key>gl</key><integer>1</integer>\n</dict>\n</plist>\n')


def main():
    program, bundle, script, alsa_config, work = sys.argv[1:6]
    shutil.rmtree(work, ignore_errors=True)
    data = os.path.join(work, "data")
    os.makedirs(data)
    with open(os.path.join(data, "UserDefaults.plist"), "w", encoding="utf-8") as handle:
        handle.write(VALUES)
    # No sound driver chosen by the user, and none of the machine's own reachable.
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("ALSOFT_", "ALSA_", "PULSE_")) and key != "SDL_AUDIODRIVER"}
    env.update(ALSA_CONFIG_PATH=alsa_config, PULSE_SERVER="unix:" + os.path.join(work, "no-server"),
               LP_NUM_THREADS="0", ENGINE_HEADLESS="1")
    command = [program, "--play", script, "--headless", "--virtual-clock", "--seed", "1", "--bundle", bundle,
               "--data", data, "--journal", os.path.join(data, "journal.jsonl")]
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env,
                         stdin=subprocess.DEVNULL, timeout=TIMEOUT)
    print(f"--- status {run.returncode}; output:\n{run.stdout}--- errors:\n{run.stderr}---")
    failures = []
    if run.returncode != 0:
        failures.append(f"the benchmark ended with status {run.returncode}")
    lines = run.stdout.splitlines()
    if len(lines) != len(FIGURES) or not all(re.fullmatch(f, line) for f, line in zip(FIGURES, lines)):
        failures.append("standard output is not the three lines of figures")
    failures += [f"{len(line)} columns: {line}" for line in lines if len(line) > 80]
    if run.stderr:
        failures.append("standard error is not empty")
    for failure in failures:
        print("values_frame_bench_runs: " + failure)
    print("values_frame_bench_runs: " + ("passed" if not failures else f"{len(failures)} failure(s)"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
