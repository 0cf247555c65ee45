#!/usr/bin/env python3
"""The Python programs' command line: a bad one is answered in one line that names the fault, an
unknown option before what is missing, with status 2 (the hint carried on over a line of its own
where the line would pass 80 columns); a good one parses as argparse parses it,
required options still required; a module beyond the standard library that cannot be imported is
said within 80 columns, with the interpreter that failed and one that has the module."""
import contextlib
import io
import os
import subprocess
import sys
import sysconfig
import tempfile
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
    def test_each_bad_command_line_is_one_sentence_that_names_its_fault_first(self):
        one_line = " (--help lists the options)\n"
        # Where the sentence would pass 80 columns, the hint goes on over a line of its own.
        carried = "\n  (--help lists the options)\n"
        long_option = "--an-option-that-another-program-takes-not-this"
        cases = [
            # An unknown option comes first, before the required options that are missing.
            (runner_parser, ["--bogus"], "runner: unknown option '--bogus'", one_line),
            (runner_parser, ["--game", "g", "--bogus=1", "--work", "w"], "runner: unknown option '--bogus=1'",
             one_line),
            (runner_parser, [long_option], f"runner: unknown option '{long_option}'", carried),
            (builder_parser, ["--bogus"], "builder: unknown option '--bogus'", one_line),
            (builder_parser, ["a", "b", "c"], "builder: unexpected argument 'c'", one_line),
            (builder_parser, ["a", "b", "c" * 45], f"builder: unexpected argument '{'c' * 45}'", carried),
            # A value the program cannot take is said as argparse says it.
            (runner_parser, ["--kills", "many", "--bogus"], "runner: argument --kills: invalid int value: 'many'",
             one_line),
            (runner_parser, ["--game", "g", "--work"], "runner: argument --work: expected one argument", one_line),
            # Still required once the unknown options were looked for.
            (runner_parser, ["--game", "g"], "runner: the following arguments are required: --work", one_line),
            (builder_parser, ["a"], "builder: the following arguments are required: bundle_dir", carried),
        ]
        for make, args, said, hint in cases:
            with self.subTest(args=args):
                status, out, err = answer(make(), args)
                self.assertEqual((status, out, err), (2, "", said + hint))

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
        # The other interpreters tried are the system's only.
        with mock.patch.object(sys, "executable", executable), mock.patch.object(sys, "argv", ["/x/build_art.py"]), \
                mock.patch.dict(os.environ, PATH="/usr/bin:/bin"):
            with self.assertRaises(SystemExit) as exit:
                with command_line.system_modules():
                    import no_such_module_anywhere  # noqa: F401
        return exit.exception.code

    def test_the_module_and_the_interpreters_are_named_within_80_columns(self):
        said = self.said("/home/someone/.pyenv/versions/3.12.1/bin/python3")
        self.assertTrue(" ".join(said.split()).startswith(
            "build_art.py: cannot import no_such_module_anywhere with /home/someone/.pyenv/versions/3.12.1/bin/python3, "
            "nor with another python3 here; scripts/setup.sh installs python3-pil and python3-numpy for "
            "/usr/bin/python3"), said)
        self.assertEqual([line for line in said.splitlines() if len(line) > 80], [])

    def test_a_long_interpreter_path_is_kept_whole(self):
        executable = "/opt/" + "a-very-long-folder-name/" * 4 + "python3"
        said = self.said(executable)
        self.assertIn(executable + ",", said.splitlines())
        self.assertEqual([line for line in said.splitlines() if len(line) > 80 and executable not in line], [])


def write_program(path, text):
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)
    os.chmod(path, 0o755)


class InterpretersAsAPersonHasThem(unittest.TestCase):
    """A program run by python3 as a person runs it, the module it needs installed for one interpreter
    and not for another: the message names the interpreter that failed as it ran (the options that
    kept the module out of its reach included), and one that can import the module where there is
    one. The modules are made here: one in the user's site folder of an interpreter (which -S leaves
    out), one only on the search path a wrapper on the PATH gives."""

    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.root = scratch.name
        self.tool = os.path.join(self.root, "tool.py")
        detail = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "detail")
        write_program(self.tool, f"import sys\nsys.path.insert(0, {os.path.abspath(detail)!r})\n"
                                 "import command_line\nwith command_line.system_modules():\n"
                                 "    import importlib\n    importlib.import_module(sys.argv[1])\n")
        self.user_base = os.path.join(self.root, "user")
        user_site = sysconfig.get_path("purelib", scheme="posix_user", vars={"userbase": self.user_base})
        os.makedirs(user_site)
        open(os.path.join(user_site, "in_the_user_site.py"), "w").close()
        modules = os.path.join(self.root, "modules")
        os.makedirs(modules)
        open(os.path.join(modules, "on_a_wrappers_path.py"), "w").close()
        # A python3 that runs without the site folders, and one that sees the folder of modules.
        self.no_site = os.path.join(self.root, "no-site")
        self.with_modules = os.path.join(self.root, "with-modules")
        for folder, line in ((self.no_site, f'exec {sys.executable} -S "$@"'),
                             (self.with_modules, f'PYTHONPATH={modules} exec {sys.executable} "$@"')):
            os.makedirs(folder)
            write_program(os.path.join(folder, "python3"), f"#!/bin/sh\n{line}\n")

    def run_tool(self, command, module, path):
        env = {key: value for key, value in os.environ.items()
               if key not in ("PYTHONPATH", "PYTHONNOUSERSITE", "PYTHONUSERBASE", "PYTHONSTARTUP")}
        env.update(PATH=os.pathsep.join(path + ["/usr/bin", "/bin"]), PYTHONUSERBASE=self.user_base)
        return subprocess.run(command + [self.tool, module], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True, env=env, timeout=120)

    def test_the_interpreter_that_failed_and_one_that_has_the_module(self):
        exe = sys.executable
        cases = [
            # python3 on the PATH runs with -S: the same interpreter without it has the module.
            (["python3"], "in_the_user_site", [self.no_site],
             f"tool.py: cannot import in_the_user_site with {exe} -S; run it with {exe}"),
            # This interpreter lacks it; a python3 further on the PATH has it.
            ([exe], "on_a_wrappers_path", [self.no_site, self.with_modules],
             f"tool.py: cannot import on_a_wrappers_path with {exe}; run it with {self.with_modules}/python3"),
            # None has it: nobody is sent to an interpreter that fails as well.
            (["python3"], "in_no_folder_at_all", [self.no_site, self.with_modules],
             f"tool.py: cannot import in_no_folder_at_all with {exe} -S, nor with another python3 here; "
             f"scripts/setup.sh installs python3-pil and python3-numpy for /usr/bin/python3"),
        ]
        for command, module, path, said in cases:
            with self.subTest(module=module):
                result = self.run_tool(command, module, path)
                self.assertEqual((result.returncode, result.stdout), (1, ""), result.stderr)
                self.assertEqual(" ".join(result.stderr.split()), said)
                self.assertEqual([line for line in result.stderr.splitlines() if len(line) > 80 and "/" not in line],
                                 [])


if __name__ == "__main__":
    unittest.main()
