#!/usr/bin/python3
"""What the benchmarks write into the user's folders: user_folders_test.py <bench folder> <game> <bundle> <work>.

startup_bench, scene_load_bench and map_paging_bench hold no data folder, so they keep no services
journal there, and they need no sound device: unless the user chooses the sound drivers they play
into the silent ones, so the audio server's client makes none of its folders. Each runs once,
briefly, with no sound variable set, HOME, the XDG folders (data, config, cache, state) and the
temporary folder set to empty folders, and no runtime folder (XDG_RUNTIME_DIR), as in a session
without one: all stay empty but for the GL driver's shader cache (XDG_CACHE_HOME/mesa_shader_cache),
which any program that draws with Mesa fills (the audio server's client would make
XDG_CONFIG_HOME/pulse/<machine id>-runtime and a pulse-* folder in the temporary folder). Then the
game holds the data folder of those same folders (as a player starts it, with its journal in it)
and, while it is stopped at its title screen, a benchmark runs beside it: the game's folder,
journal included, is left as the game wrote it, and the game's journal goes on numbered from its
own first line. What each benchmark prints, run so, fits a terminal's 80 columns.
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
    wide = [line for line in result.stdout.splitlines() if len(line) > 80]
    if wide:
        failures.append(f"{name} printed {len(wide)} line(s) wider than 80 columns, the first of {len(wide[0])}: "
                        f"{wide[0]}")


# The folders a program may write into unasked, by the variable that names them, and what may
# appear there: the GL driver's shader cache.
FOLDERS = {
    "HOME": "home",
    "XDG_DATA_HOME": "data-home",
    "XDG_CONFIG_HOME": "config-home",
    "XDG_CACHE_HOME": "cache-home",
    "XDG_STATE_HOME": "state-home",
    "TMPDIR": "tmp",
}
ALLOWED = {"XDG_CACHE_HOME": ("mesa_shader_cache",)}
# The variables that choose sound drivers or speak to the audio server: none is set, as for a user
# who never set one.
SOUND_VARIABLES = ("ALSOFT_", "ALSA_", "PULSE_", "SDL_AUDIODRIVER", "AUDIODEV")


def main():
    bench, game, bundle, work = sys.argv[1:5]
    shutil.rmtree(work, ignore_errors=True)
    folders = {variable: os.path.join(work, name) for variable, name in FOLDERS.items()}
    for folder in folders.values():
        os.makedirs(folder, mode=0o700)
    data = folders["XDG_DATA_HOME"]
    env = {key: value for key, value in os.environ.items() if not key.startswith(SOUND_VARIABLES)}
    env.update(folders, ENGINE_HEADLESS="1")
    env.pop("ENGINE_SERVICES_JOURNAL", None)
    env.pop("XDG_RUNTIME_DIR", None)
    failures = []

    for name, arguments in BENCHMARKS:
        run_benchmark(bench, name, arguments, env, failures)
        for variable, folder in folders.items():
            written = sorted(entry for entry in tree(folder) if entry.split(os.sep)[0] not in ALLOWED.get(variable, ()))
            if written:
                failures.append(f"{name} wrote into {variable}: {written[:10]}")
            shutil.rmtree(folder)
            os.makedirs(folder, mode=0o700)

    # The game's run and the benchmark beside it play into the silent devices, as every test does.
    env.update(ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")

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
