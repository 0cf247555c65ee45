#!/usr/bin/python3
"""The benchmarks write nothing into the user's folders: user_folders_test.py <bench folder> <game> <bundle> <work>.

startup_bench, scene_load_bench and map_paging_bench hold no data folder, so they keep no services
journal there. Each runs once, briefly, with HOME and XDG_DATA_HOME set to empty folders: both stay
empty. Then the game holds the data folder of those same folders (as a player starts it, with its
journal in it) and, while it is stopped at its title screen, a benchmark runs beside it: the game's
folder, journal included, is left as the game wrote it, and the game's journal goes on numbered
from its own first line.
"""

import json
import os
import shutil
import subprocess
import sys

# A folder's entries, a file's text, and a game run stopped at its title screen, as the end-to-end
# check of the journal's folder has them (no bytecode is written beside it: tests write only under
# the build folder).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "shell"))
from journal_stays import stopped_at_title, text_of, tree, went_on  # noqa: E402

TIMEOUT = 600  # seconds for one run: a sanitizer build on a busy machine
BENCHMARKS = (
    ("startup_bench", ["--runs", "1"]),
    ("scene_load_bench", ["--runs", "1"]),
    ("map_paging_bench", ["--rest", "5", "--sweeps", "1", "--pages", "1"]),
)


def run_benchmark(folder, name, arguments, env, failures):
    result = subprocess.run([os.path.join(folder, name), *arguments], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT, text=True,
                            errors="replace")
    print(f"--- {name}: status {result.returncode}; output:\n{result.stdout}---")
    if result.returncode != 0:
        failures.append(f"{name} ended with status {result.returncode}")


def main():
    bench, game, bundle, work = sys.argv[1:5]
    shutil.rmtree(work, ignore_errors=True)
    home, data = os.path.join(work, "home"), os.path.join(work, "data-home")
    os.makedirs(home)
    os.makedirs(data)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=data, ENGINE_HEADLESS="1", ALSOFT_DRIVERS="null",
               SDL_AUDIODRIVER="dummy")
    env.pop("ENGINE_SERVICES_JOURNAL", None)
    failures = []

    for name, arguments in BENCHMARKS:
        run_benchmark(bench, name, arguments, env, failures)
        for label, folder in (("HOME", home), ("XDG_DATA_HOME", data)):
            if os.listdir(folder):
                failures.append(f"{name} wrote into {label}: {sorted(tree(folder))}")
                shutil.rmtree(folder)
                os.makedirs(folder)

    # The game holds the data folder of the same XDG_DATA_HOME; its script waits at the title
    # screen, where it is stopped while a benchmark runs.
    script, output = os.path.join(work, "game.script"), os.path.join(work, "game.txt")
    with open(script, "w") as handle:
        handle.write("frames 2\nwait 3\n")
    folder = os.path.join(data, "match-three")
    log = os.path.join(folder, "game.log")
    game_run = stopped_at_title([game, "--headless", "--seed", "1", "--bundle", bundle, "--script", script], env,
                                log, output)
    try:
        before = tree(folder)
        if "services-journal.jsonl" not in before:
            failures.append(f"the game wrote no journal in its folder before the benchmark ran: {sorted(before)}")
        run_benchmark(bench, *BENCHMARKS[0], env, failures)
        after = tree(folder)
        if after != before:
            changed = sorted(name for name in set(before) | set(after) if before.get(name) != after.get(name))
            failures.append(f"the benchmark changed the held folder: {changed}")
    finally:
        status = went_on("game", game_run, output)
    if status != 0:
        failures.append(f"the game ended with status {status}")
    numbers = [json.loads(line).get("seq") for line in text_of(os.path.join(folder, "services-journal.jsonl")).splitlines()]
    if not numbers or numbers != list(range(1, len(numbers) + 1)):
        failures.append(f"the game's journal is not numbered 1 to {len(numbers)} in order: {numbers}")

    for failure in failures:
        print(f"user_folders_test: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
