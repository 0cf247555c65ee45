#!/usr/bin/env python3
"""Self-test of tools/mutate: which faults it plants in a piece of C++, and a run on a tiny project
whose test catches one planted fault and lets another through, reported in lines within 80
columns."""

import contextlib
import hashlib
import io
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, os.path.join(ROOT, "tools", "mutate"))
import mutate  # noqa: E402


def faults(code, **kw):
    return [(m.line, m.function, m.kind, m.description, mutate.apply(code, m.edits))
            for m in mutate.mutants_of("x.cpp", code, **kw)]


class PlantedFaults(unittest.TestCase):
    def test_operators_written_as_binary_are_swapped_and_nothing_else(self):
        code = ('int f(std::vector<int>* v, int a) {\n'
                '    const char* s = "a < b";  // a > b\n'
                '    return static_cast<int>(a * 2) < v->size() ? -a : a;\n'
                '}\n')
        descriptions = [d for _, _, _, d, _ in faults(code)]
        self.assertEqual(descriptions, [
            "* -> /", "2 -> 3", "2 -> 1", "< -> <=", "< -> >",
            "?: sides swapped: -a : a",
        ])

    def test_conditions_lose_operands_and_branches_swap(self):
        code = ('void g(bool a, bool b) {\n'
                '    if (a && !b) {\n'
                '        x();\n'
                '    } else {\n'
                '        y();\n'
                '    }\n'
                '}\n')
        mutated = {d: text for _, _, _, d, text in faults(code)}
        self.assertIn("if (true) {", mutated["condition removed: if (a && !b)"])
        self.assertIn("if (!b) {", mutated["operand removed: a"])
        self.assertIn("if (a) {", mutated["operand removed: !b"])
        self.assertIn("if (a && b) {", mutated["negation removed: !b"])
        swapped = mutated["if/else branches swapped: if (a && !b)"]
        self.assertLess(swapped.index("y();"), swapped.index("x();"))

    def test_functions_constants_and_filters(self):
        code = ('namespace {\n'
                'constexpr float kSpeed = 280.0f;\n'
                'int helper(int n) { return n + 1; }\n'
                '}  // namespace\n'
                'int Board::stars() const {\n'
                '    return 3;\n'
                '}\n')
        found = {(f, d) for _, f, _, d, _ in faults(code)}
        self.assertIn(("kSpeed", "kSpeed = 280.0f -> 140.0f"), found)
        self.assertIn(("helper", "+ -> -"), found)
        self.assertIn(("Board::stars", "3 -> 2"), found)
        self.assertEqual({f for _, f, _, _, _ in faults(code, func_filter=["stars"])}, {"Board::stars"})
        self.assertEqual({l for l, _, _, _, _ in faults(code, line_range=(2, 3))}, {2, 3})


class RunOnAFixture(unittest.TestCase):
    def test_caught_and_surviving_faults_are_told_apart(self):
        fixture = os.path.join(HERE, "fixture")
        source = os.path.join(fixture, "rules.cpp")
        with open(source, "rb") as f:
            before = hashlib.sha256(f.read()).hexdigest()
        with tempfile.TemporaryDirectory() as tmp:
            build = os.path.join(tmp, "build")
            subprocess.run(["cmake", "-S", fixture, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug"],
                           check=True, stdout=subprocess.DEVNULL)
            results = os.path.join(tmp, "results.json")
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = mutate.main([source, "-B", build, "-t", "rules_test", "-j", "2", "--json", results])
            with open(results) as f:
                got = {(r["line"], r["fault"]): r["status"] for r in json.load(f)}
        self.assertEqual(status, 1, out.getvalue())
        for line in out.getvalue().splitlines():
            self.assertLessEqual(len(line), 80, f"wider than 80 columns: {line}")
        self.assertEqual(got[(5, "kShortestRun = 3 -> 4")], "caught")
        self.assertEqual(got[(9, ">= -> >")], "caught")
        self.assertEqual(got[(13, "4 -> 5")], "survived")
        self.assertEqual(got[(13, "condition removed: if (length == 4)")], "survived")
        said = " ".join(out.getvalue().split())  # its words, whatever lines carry them
        self.assertIn("tests/tools/mutate/fixture/rules.cpp:13: badge [const] 4 -> 5", said)
        self.assertRegex(said, r"planted \d+ \(compiled\), caught \d+, surviving \d+")
        with open(source, "rb") as f:
            self.assertEqual(hashlib.sha256(f.read()).hexdigest(), before)


if __name__ == "__main__":
    unittest.main()
