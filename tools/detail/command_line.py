"""The command line of every Python program of the sources, as the built programs have theirs.

A bad command line gets one sentence on standard error that names what is wrong first, within 80
columns, and status 2: an option the program does not know is named before anything else (argparse
would first say which required arguments are missing, and then never name it). --help and a
refusal need nothing but the standard library: a program imports the modules beyond it (Pillow,
NumPy, and its own modules that import them) once its options are read, inside `system_modules()`,
which says in a few lines of at most 80 columns which interpreter has them.
"""
import argparse
import contextlib
import os
import subprocess
import sys
import textwrap

from terminal_lines import clauses


class _Refused(Exception):
    """A fault found while looking for an unknown argument; the real parse reports it."""


class ArgumentParser(argparse.ArgumentParser):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self._looking = False

    def parse_args(self, args=None, namespace=None):
        args = sys.argv[1:] if args is None else list(args)
        stray = self._first_stray(args)
        if stray is not None:
            known = "unknown option" if len(stray) > 1 and stray[0] in self.prefix_chars else "unexpected argument"
            self.error(f"{known} '{stray}'")
        return super().parse_args(args, namespace)

    def error(self, message):
        if self._looking:
            raise _Refused(message)
        # One sentence, as the built programs answer (argparse's usage would come first and push the
        # fault below it), the fault first; where it would pass 80 columns (a long option), the hint
        # is carried on over a line of its own.
        self.exit(2, "\n".join(clauses(f"{self.prog}: {message} (--help lists the options)")) + "\n")

    def _first_stray(self, args):
        """The first argument that is neither an option of the program nor a value it takes, or None.
        Every argument is read as the real parse would, but nothing required is asked for yet."""
        required = [action for action in self._actions if action.required]
        for action in required:
            action.required = False
        self._looking = True
        try:
            _, extras = super().parse_known_args(args, argparse.Namespace())
        except _Refused:
            return None
        finally:
            self._looking = False
            for action in required:
                action.required = True
        return extras[0] if extras else None


# The interpreter's options that change what it can import, as sys.flags holds them (-I takes in -E
# and -s).
_IMPORT_OPTIONS = (("isolated", "-I"), ("no_site", "-S"), ("no_user_site", "-s"), ("ignore_environment", "-E"))


def _running_interpreter():
    """The interpreter running this program, as a command: its path and the options it was given
    that change what it imports (a python3 on the PATH may be a wrapper that adds them)."""
    options = [option for name, option in _IMPORT_OPTIONS if getattr(sys.flags, name)]
    if "-I" in options:
        options = [option for option in options if option not in ("-s", "-E")]
    return [sys.executable or "python3"] + options


def _other_interpreters(running):
    """The interpreters a person could run the program with instead, each once: this one without
    its options, the one scripts/setup.sh installs the modules for, then every python3 on the PATH."""
    found = []
    seen = {os.path.realpath(running[0])} if len(running) == 1 else set()
    candidates = [sys.executable] if len(running) > 1 and sys.executable else []
    candidates.append("/usr/bin/python3")
    candidates += [os.path.join(folder or os.curdir, "python3")
                   for folder in os.environ.get("PATH", "").split(os.pathsep)]
    for path in candidates:
        real = os.path.realpath(path)
        if real not in seen and os.path.isfile(path) and os.access(path, os.X_OK):
            seen.add(real)
            found.append(path)
    return found


def _imports(interpreter, module):
    """Whether the interpreter, run as a person would run it, can import the module."""
    try:
        return subprocess.run([interpreter, "-c", f"import {module}"], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60).returncode == 0
    except (OSError, subprocess.SubprocessError):
        return False


@contextlib.contextmanager
def system_modules():
    """Around the imports of the modules scripts/setup.sh installs for /usr/bin/python3: the
    interpreter that cannot import one is named as it runs (with the options that keep the module
    out of its reach), with one that can import it where there is one, and the program ends with
    status 1."""
    try:
        yield
    except ImportError as missing:
        program = os.path.basename(sys.argv[0])
        module = missing.name or str(missing)
        running = _running_interpreter()
        usable = next((path for path in _other_interpreters(running)
                       if missing.name and _imports(path, missing.name)), None)
        if usable:
            said = f"{program}: cannot import {module} with {' '.join(running)}; run it with {usable}"
        else:
            said = (f"{program}: cannot import {module} with {' '.join(running)}"
                    + (", nor with another python3 here" if missing.name else "")
                    + "; scripts/setup.sh installs python3-pil and python3-numpy for /usr/bin/python3")
        # The interpreters' paths are not broken: each can be copied from the message whole.
        sys.exit(textwrap.fill(said, 80, break_long_words=False, break_on_hyphens=False))
