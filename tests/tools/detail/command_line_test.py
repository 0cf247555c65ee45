#!/usr/bin/env python3
"""The Python programs' command line: a bad one is answered in one line that names the fault, an
unknown option before what is missing, with status 2; a good one parses as argparse parses it,
required options still required; a module beyond the standard library that cannot be imported is
said within 80 columns."""
import contextlib
import io
import os
import sys
import unittest
from unittest import mock

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "detail"))
import command_line  # noqa: E402


def runner_parser():
    """Options as the kill runner has them: some required, one a whole number."""
    parser = command_line.ArgumentParser(prog="runner")
    parser.add_argument("--game", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--kills", type=int, default=20)
    parser.add_argument("--verbose", action="store_true")
    return parser


def builder_parser():
    """Folders as the content tools take them: positional, all required."""
    parser = command_line.ArgumentParser(prog="builder")
    parser.add_argument("art_dir")
    parser.add_argument("bundle_dir")
    return parser


def answer(parser, args):
    """(status, standard output, standard error) of parsing args; status None when it parsed."""
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        try:
            parser.parse_args(args)
            status = None
        except SystemExit as exit:
            status = exit.code
    return status, out.getvalue(), err.getvalue()


class Refusals(unittest.TestCase):
    def test_each_bad_command_line_is_one_line_that_names_its_fault(self):
        cases = [
            # An unknown option comes first, before the required options that are missing.
            (runner_parser, ["--bogus"], "runner: unknown option '--bogus'"),
            (runner_parser, ["--game", "g", "--bogus=1", "--work", "w"], "runner: unknown option '--bogus=1'"),
            (builder_parser, ["--bogus"], "builder: unknown option '--bogus'"),
            (builder_parser, ["a", "b", "c"], "builder: unexpected argument 'c'"),
            # A value the program cannot take is said as argparse says it.
            (runner_parser, ["--kills", "many", "--bogus"], "runner: argument --kills: invalid int value: 'many'"),
            (runner_parser, ["--game", "g", "--work"], "runner: argument --work: expected one argument"),
            # Still required once the unknown options were looked for.
            (runner_parser, ["--game", "g"], "runner: the following arguments are required: --work"),
            (builder_parser, ["a"], "builder: the following arguments are required: bundle_dir"),
        ]
        for make, args, said in cases:
            with self.subTest(args=args):
                status, out, err = answer(make(), args)
                self.assertEqual((status, out, err), (2, "", said + " (--help lists the options)\n"))

    def test_a_good_command_line_parses_as_argparse_parses_it(self):
        parser = runner_parser()
        options = parser.parse_args(["--ga", "g", "--work=w", "--kills", "3", "--verbose"])
        self.assertEqual(vars(options), {"game": "g", "work": "w", "kills": 3, "verbose": True})
        # Twice with one parser, as a test calls a program's main() again.
        self.assertEqual(parser.parse_args(["--game", "h", "--work", "v"]).game, "h")
        self.assertEqual(answer(parser, ["--game", "h"])[0], 2)

    def test_help_wins_over_a_missing_required_option(self):
        status, out, err = answer(runner_parser(), ["--help"])
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.startswith("usage: runner "), out)


class MissingModules(unittest.TestCase):
    def said(self, executable):
        with mock.patch.object(sys, "executable", executable), mock.patch.object(sys, "argv", ["/x/build_art.py"]):
            with self.assertRaises(SystemExit) as exit:
                with command_line.system_modules():
                    import no_such_module_anywhere  # noqa: F401
        return exit.exception.code

    def test_the_module_and_the_interpreters_are_named_within_80_columns(self):
        said = self.said("/home/someone/.pyenv/versions/3.12.1/bin/python3")
        self.assertTrue(" ".join(said.split()).startswith(
            "build_art.py: cannot import no_such_module_anywhere with /home/someone/.pyenv/versions/3.12.1/bin/python3; "
            "run it with /usr/bin/python3"), said)
        self.assertEqual([line for line in said.splitlines() if len(line) > 80], [])

    def test_a_long_interpreter_path_is_kept_whole(self):
        executable = "/opt/" + "a-very-long-folder-name/" * 4 + "python3"
        said = self.said(executable)
        self.assertIn(executable + ";", said.splitlines())
        self.assertEqual([line for line in said.splitlines() if len(line) > 80 and executable not in line], [])


if __name__ == "__main__":
    unittest.main()
