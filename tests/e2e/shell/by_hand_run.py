#!/usr/bin/env python3
"""The end-to-end scripts' run by hand, as tests/e2e/README.md writes it: by_hand_run.py <build>
<sources>.

The command is taken from the README itself (the backquoted command after "The same run by hand:"),
so that the README and this test cannot part. It runs as a person runs it from the sources: in a
folder of its own where `build/test` is the build given and the script the README calls my.script
is tests/e2e/acceptance/first_win.script (a new player's first level, whose moves win the board of
the tests' seed), the README's /tmp/ folders moved into that folder. The run must end with status 0, the whole log in game.log of
its data folder and the script's pictures in its screenshots folder, as the README says, every line
it printed within 80 columns.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

TIMEOUT = 600  # seconds: a level played under the sanitizers on a busy machine
PROGRAM = "build/test/bin/game"
SCRIPT = "my.script"


def readme_command(sources):
    """The words of the README's command for the run by hand."""
    with open(os.path.join(sources, "tests", "e2e", "README.md"), encoding="utf-8") as handle:
        match = re.search(r"The same run by hand: `([^`]*)`", handle.read())
    if match is None:
        sys.exit("by_hand_run: tests/e2e/README.md has no command after 'The same run by hand:'")
    return shlex.split(match.group(1))


def main():
    build, sources = (os.path.abspath(path) for path in sys.argv[1:3])
    words = readme_command(sources)
    print("the README's command: " + " ".join(words))
    if words[0] != PROGRAM or SCRIPT not in words:
        sys.exit(f"by_hand_run: the README's command does not run {PROGRAM} with {SCRIPT}; mend this test with it")
    failures = []
    with tempfile.TemporaryDirectory(prefix="by-hand-") as here:
        os.makedirs(os.path.join(here, "build"))
        os.symlink(build, os.path.join(here, "build", "test"))
        shutil.copyfile(os.path.join(sources, "tests", "e2e", "acceptance", "first_win.script"),
                        os.path.join(here, SCRIPT))
        # The README's temporary folders, in this run's own.
        words = [here + word if word.startswith("/tmp/") else word for word in words]
        options = dict(zip(words, words[1:]))
        data, shots = options.get("--data"), options.get("--screenshots")
        # The tests' silent sound driver: sound is not what the run shows, and a sound server's client
        # would leave its folders outside this one.
        env = {key: value for key, value in os.environ.items() if not key.startswith(("ALSOFT_", "ENGINE_"))}
        env.update(ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")
        run = subprocess.run(words, cwd=here, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, timeout=TIMEOUT)
        print(f"--- status {run.returncode}; output:\n{run.stdout}---")
        if run.returncode != 0:
            failures.append(f"the run ended with status {run.returncode}, not 0")
        if data is None or not os.path.isfile(os.path.join(data, "game.log")):
            failures.append("the whole log is not in game.log of the data folder")
        pictures = sorted(os.listdir(shots)) if shots and os.path.isdir(shots) else []
        if "first_win.png" not in pictures:
            failures.append(f"the screenshots folder holds {pictures or 'nothing'}, not the script's first_win.png")
        failures += [f"{len(line)} columns: {line}" for line in run.stdout.splitlines() if len(line) > 80]
    for failure in failures:
        print(f"by_hand_run: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
