#!/usr/bin/python3
"""A new player's first level won on a machine without a sound device: no_sound_device.py <game> <bundle> <script> <ALSA configuration> <work folder>.

OpenAL's ALSA driver is given an ALSA configuration whose default output is on a card no machine
has, so every try to open the device fails as on a machine without a sound card, whatever the
machine running the test has. The game tries at start and again each time music starts (four
tracks in this script): the absence is said once, ALSA's lines of the first try in the log and one
warning on the terminal, and no track adds a line of its own. Every line on the terminal fits 80
columns.
"""

import os
import shutil
import subprocess
import sys
from collections import Counter

from data_files import text_of

TIMEOUT = 600  # seconds: a level played under the sanitizers on a busy machine
ABSENT = "audio: cannot open the default OpenAL output device; sound stays off"
EFFECTS_SILENT = "audio: OpenAL did not come up; sound effects stay silent"


def main():
    game, bundle, script, alsa_config, work = sys.argv[1:6]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    data, log, journal, shots = (os.path.join(work, name) for name in ("data", "game.log", "journal.jsonl", "shots"))
    # The user's own choices for the sound libraries would change what they do and say.
    env = {key: value for key, value in os.environ.items() if not key.startswith(("ALSOFT_", "ALSA_"))}
    env.update(ENGINE_HEADLESS="1", SDL_AUDIODRIVER="dummy", ALSOFT_DRIVERS="alsa", ALSA_CONFIG_PATH=alsa_config)
    # As a player runs it: warnings on the terminal, the whole log in a file.
    command = [game, "--headless", "--virtual-clock", "--seed", "1", "--bundle", bundle, "--data", data,
               "--journal", journal, "--screenshots", shots, "--log", log, "--script", script]
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env,
                         stdin=subprocess.DEVNULL, timeout=TIMEOUT)
    print(f"--- status {run.returncode}; output:\n{run.stdout}--- errors:\n{run.stderr}---")

    failures = []
    if run.returncode != 0:
        failures.append(f"the script ended with status {run.returncode}")
    lines = [line.removeprefix("Engine: ") for line in text_of(log).splitlines()]
    tracks = sum(line == "playMusic isOn: 1" for line in lines)
    if tracks < 3:
        failures.append(f"music started {tracks} time(s), not the script's four: the tries were not repeated")
    said = Counter(line for line in lines if line.startswith("audio: "))
    library = [line for line in said if line.startswith("audio: ALSA: ")]
    if not library:
        failures.append("the log holds no line of ALSA: the device was not missing, or its lines were lost")
    expected = dict.fromkeys(library + [ABSENT, EFFECTS_SILENT], 1)
    if said != expected:
        failures.append("the audio lines of the log are not ALSA's of one try, the warning and the effects' line, "
                        "each once:\n" + "".join(f"  {count}x {line}\n" for line, count in said.items()))
    warnings = [line for line in run.stderr.splitlines() if "audio" in line]
    if warnings != ["warning: " + ABSENT]:
        failures.append(f"the terminal's audio warnings are not the one absence: {warnings}")
    # A player's terminal of 80 columns shows each line whole.
    failures += [f"{len(line)} columns on the terminal: {line}" for line in (run.stdout + run.stderr).splitlines()
                 if len(line) > 80]
    for failure in failures:
        print("no_sound_device: " + failure)
    print("no_sound_device: " + ("passed" if not failures else f"{len(failures)} failure(s)"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
