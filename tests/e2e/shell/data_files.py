"""What the shell tests read of a folder (a file's text, every entry below a folder, the values file)
and the environment their headless runs of the game take."""

import os
import plistlib

VALUES_FILE = "UserDefaults.plist"


def game_environment(traced=False, **settings):
    """The environment of a headless run of the game: no window, the silent sound drivers, no services
    journal but the one the command names, and `settings` besides. A run under strace (`traced`)
    goes without the leak check, which cannot run under a tracer."""
    env = dict(os.environ, ENGINE_HEADLESS="1", ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy", **settings)
    env.pop("ENGINE_SERVICES_JOURNAL", None)
    if traced:
        env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    return env


def stored_values(data):
    """The values file of the data folder `data`, as a dict; what plistlib or open raise when it is
    missing or cannot be read."""
    with open(os.path.join(data, VALUES_FILE), "rb") as handle:
        return plistlib.load(handle)


def text_of(path):
    """The file's text, or "" when it is not there."""
    if not os.path.exists(path):
        return ""
    with open(path, encoding="utf-8", errors="replace") as handle:
        return handle.read()


def tree(folder):
    """Every entry below folder, by relative name, with its bytes (None for a folder or a link)."""
    entries = {}
    for root, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(root, name)
            with_bytes = None
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as handle:
                    with_bytes = handle.read()
            entries[os.path.relpath(path, folder)] = with_bytes
    return entries
