"""The command line of every Python program of the sources, as the built programs have theirs.

A bad command line gets one line on standard error that names what is wrong, and status 2: an
option the program does not know is named before anything else (argparse would first say which
required arguments are missing, and then never name it). --help and a refusal need nothing but the
standard library: a program imports the modules beyond it (Pillow, NumPy, and its own modules that
import them) once its options are read, inside `system_modules()`, which says in a few lines of at
most 80 columns which interpreter has them.
"""
import argparse
import contextlib
import os
import sys
import textwrap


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
        # One line, as the built programs answer (argparse's usage would come first and push the
        # fault below it), short enough for 80 columns with most faults.
        self.exit(2, f"{self.prog}: {message} (--help lists the options)\n")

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


@contextlib.contextmanager
def system_modules():
    """Around the imports of the modules scripts/setup.sh installs for /usr/bin/python3: an
    interpreter without them (a version manager's python3 first on the PATH) is named, with the one
    to use, and the program ends with status 1."""
    try:
        yield
    except ImportError as missing:
        program = os.path.basename(sys.argv[0])
        said = (f"{program}: cannot import {missing.name or missing} with {sys.executable}; run it with "
                f"/usr/bin/python3, for which scripts/setup.sh installs python3-pil and python3-numpy")
        # The interpreter's path is not broken: it can be copied from the message whole.
        sys.exit(textwrap.fill(said, 80, break_long_words=False, break_on_hyphens=False))
