#!/usr/bin/env python3
"""Plants one fault at a time in a C++ source file, rebuilds the test programs
that use it and runs them; lists the faults that no test caught (the
survivors), with file and line.

The source tree is never written: each fault is compiled from a copy of the file in a work folder,
with the build's own compile command, and linked into private copies of the test programs (the
object is put ahead of the library that holds the original, so the linker never takes the
original's member). Several faults are tried at once (-j), each in its own slot folder. See
README.md beside this file.
"""

import argparse
import collections
import concurrent.futures
import fnmatch
import json
import os
import random
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

sys.path.insert(0, os.path.join(ROOT, "tools", "detail"))
import command_line  # noqa: E402
from terminal_lines import say  # noqa: E402

# The rules of the game: the board, its map and pieces, the guide and the game state.
DEFAULT_FILES = [
    "game/model/BoardModel.cpp",
    "game/model/BoardMap.cpp",
    "game/model/BoardMapLoader.cpp",
    "game/model/BoardPiece.cpp",
    "game/model/GuideSteps.cpp",
    "game/model/GameData.cpp",
]
DEFAULT_TARGETS = ["game_model_tests", "game_board_screen_tests"]

# ------------------------------------------------------------------------------------------------
# Reading C++: tokens with their offsets, comments and literals kept whole.

Token = collections.namedtuple("Token", "kind text start end line")

PUNCTUATORS = sorted(
    "->* ->  <<= >>= ... :: ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= "
    "{ } [ ] ( ) ; : , . ? ~ ! + - * / % & | ^ = < > #".split(),
    key=len,
    reverse=True,
)
NUMBER = re.compile(r"(?:\d+\.\d*|\.\d+|\d+)(?:[eE][+-]?\d+)?[fFuUlL]*|0[xX][0-9a-fA-F]+[uUlL]*")
IDENT = re.compile(r"[A-Za-z_]\w*")


def tokenize(text):
    tokens = []
    i, n, line = 0, len(text), 1
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
            at_line_start = True
            continue
        if c.isspace():
            i += 1
            continue
        if c == "#" and at_line_start:
            # A preprocessor line (with its continuations) is one token: nothing in it is mutated.
            j = i
            while j < n and (text[j] != "\n" or text[j - 1] == "\\"):
                j += 1
            tokens.append(Token("pp", text[i:j], i, j, line))
            line += text.count("\n", i, j)
            i = j
            continue
        at_line_start = False
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            line += text.count("\n", i, j)
            i = j
            continue
        if c in "\"'" or (c == "R" and text.startswith('R"', i)):
            j = string_end(text, i)
            tokens.append(Token("str", text[i:j], i, j, line))
            line += text.count("\n", i, j)
            i = j
            continue
        m = NUMBER.match(text, i)
        if c.isdigit() or (c == "." and m):
            tokens.append(Token("num", m.group(), i, m.end(), line))
            i = m.end()
            continue
        m = IDENT.match(text, i)
        if m:
            tokens.append(Token("id", m.group(), i, m.end(), line))
            i = m.end()
            continue
        for p in PUNCTUATORS:
            if text.startswith(p, i):
                tokens.append(Token("op", p, i, i + len(p), line))
                i += len(p)
                break
        else:
            i += 1
    return tokens


def string_end(text, i):
    if text[i] == "R":
        m = re.compile(r'R"([^(]*)\(').match(text, i)
        close = ")" + m.group(1) + '"'
        return text.index(close, m.end()) + len(close)
    quote = text[i]
    j = i + 1
    while text[j] != quote:
        j += 2 if text[j] == "\\" else 1
    return j + 1


# ------------------------------------------------------------------------------------------------
# Functions: the name and token range of each function body, found by brace depth.


def functions(tokens):
    """(name, first body token index, last body token index) of each function defined in the file."""
    out = []
    depth = 0
    scopes = []  # per open brace: ("ns"|"body"|"other")
    header_start = 0
    i = 0
    while i < len(tokens):
        t = tokens[i]
        if t.kind == "op" and t.text == "{":
            kind = "other"
            if not any(s == "body" for s in scopes):
                head = tokens[header_start:i]
                texts = [h.text for h in head]
                if "namespace" in texts or (texts[:1] == ["extern"]):
                    kind = "ns"
                elif any(s == "other" for s in scopes):
                    kind = "other"
                else:
                    name = function_name(head)
                    if name:
                        close = matching(tokens, i, "{", "}")
                        out.append((name, i, close))
                        i = close + 1
                        header_start = i
                        continue
            scopes.append(kind)
            depth += 1
            header_start = i + 1
        elif t.kind == "op" and t.text == "}":
            if scopes:
                scopes.pop()
            header_start = i + 1
        elif t.kind == "op" and t.text == ";" or t.kind == "pp":
            header_start = i + 1
        i += 1
    return out


def function_name(head):
    # The qualified name before the parameter list: `int BoardModel::stars() const {`.
    for k, h in enumerate(head):
        if h.text == "(" and k > 0 and head[k - 1].kind == "id":
            name = head[k - 1].text
            j = k - 2
            while j >= 1 and head[j].text == "::" and head[j - 1].kind == "id":
                name = head[j - 1].text + "::" + name
                j -= 2
            if name in ("if", "while", "for", "switch", "return", "sizeof", "decltype"):
                return None
            return name
    return None


def matching(tokens, i, open_, close):
    depth = 0
    for j in range(i, len(tokens)):
        if tokens[j].text == open_:
            depth += 1
        elif tokens[j].text == close:
            depth -= 1
            if depth == 0:
                return j
    raise ValueError("unbalanced %s at line %d" % (open_, tokens[i].line))


# ------------------------------------------------------------------------------------------------
# Faults. Each is (line, kind, [(start, end, replacement)...], description).

Mutant = collections.namedtuple("Mutant", "file function line kind edits description")

SWAPS = {
    "<": ["<=", ">"], "<=": ["<", ">"], ">": [">=", "<"], ">=": [">", "<="],
    "==": ["!="], "!=": ["=="], "&&": ["||"], "||": ["&&"],
    "+": ["-"], "-": ["+"], "*": ["/"], "/": ["*"], "%": ["*"],
    "+=": ["-="], "-=": ["+="], "++": ["--"], "--": ["++"],
}
KIND_OF = {"<": "compare", "<=": "compare", ">": "compare", ">=": "compare", "==": "compare",
           "!=": "compare", "&&": "logic", "||": "logic"}


def is_binary(text, t):
    # The house style writes binary operators with a space on each side and template brackets,
    # unary signs and pointer stars without: that tells `a < b` from `vector<int>` and `a * b`
    # from `Piece* p`.
    before = text[t.start - 1] if t.start > 0 else " "
    after = text[t.end] if t.end < len(text) else " "
    return before in " \t\n" and after in " \t\n"


def number_variants(lit):
    m = re.match(r"^(\d+\.\d*|\.\d+|\d+)([eE][+-]?\d+)?([fFuUlL]*)$", lit)
    if not m:
        return []
    body, exp, suffix = m.group(1), m.group(2) or "", m.group(3)
    is_float = "." in body or exp or "f" in suffix.lower() and "." in body
    if is_float:
        v = float(body + exp)
        out = []
        for nv in (v + 1, v - 1, v / 2):
            if nv < 0:
                continue
            s = repr(nv)
            if "e" in s:
                continue
            out.append(s + ("f" if "f" in suffix.lower() else ""))
        return [o for o in dict.fromkeys(out) if o != lit]
    v = int(body)
    out = []
    for nv in (v + 1, v - 1, v // 2):
        if nv >= 0 and nv != v:
            out.append(str(nv) + suffix)
    return list(dict.fromkeys(out))


def statement_end(tokens, i):
    """Index of the last token of the statement that starts at tokens[i]."""
    t = tokens[i]
    if t.text == "{":
        return matching(tokens, i, "{", "}")
    if t.text in ("if", "while", "for", "switch"):
        close = matching(tokens, i + 1, "(", ")")
        end = statement_end(tokens, close + 1)
        if t.text == "if" and end + 1 < len(tokens) and tokens[end + 1].text == "else":
            end = statement_end(tokens, end + 2)
        return end
    depth = 0
    for j in range(i, len(tokens)):
        x = tokens[j].text
        if x in "([{":
            depth += 1
        elif x in ")]}":
            depth -= 1
        elif x == ";" and depth == 0:
            return j
    return len(tokens) - 1


def split_top(tokens, lo, hi, ops):
    """Operands of the top-level `ops` chain between tokens lo..hi (inclusive), as index ranges."""
    parts, depth, start = [], 0, lo
    joined = None
    for j in range(lo, hi + 1):
        x = tokens[j].text
        if x in "([{":
            depth += 1
        elif x in ")]}":
            depth -= 1
        elif x == "?" and depth == 0:
            return []
        elif x in ops and depth == 0:
            if joined not in (None, x):
                return []  # a mix of && and || at one level: left alone
            joined = x
            parts.append((start, j - 1))
            start = j + 1
    parts.append((start, hi))
    return parts if len(parts) > 1 else []


def mutants_of(path, text, func_filter=None, line_range=None):
    tokens = tokenize(text)
    out = []
    bodies = functions(tokens)
    found = [(name, body_mutants(path, name, text, tokens, lo, hi)) for name, lo, hi in bodies]
    found += constant_mutants(path, tokens, bodies)
    for name, ms in found:
        if func_filter and not any(fnmatch.fnmatchcase(name, f) or fnmatch.fnmatchcase(name.split("::")[-1], f)
                                   for f in func_filter):
            continue
        out += [m for m in ms if not line_range or line_range[0] <= m.line <= line_range[1]]
    out.sort(key=lambda m: (m.line, m.edits[0][0]))
    return out


def constant_mutants(path, tokens, bodies):
    """The values of named constants outside functions: `constexpr float kSlideSpeed = 280.0f;`."""
    inside = set()
    for _, lo, hi in bodies:
        inside.update(range(lo, hi + 1))
    out = []
    i = 0
    while i < len(tokens):
        t = tokens[i]
        if i not in inside and t.kind == "id" and t.text in ("constexpr", "const") and \
                (i == 0 or tokens[i - 1].text in (";", "{", "}") or tokens[i - 1].kind == "pp"):
            j = i
            while j < len(tokens) and tokens[j].text not in ("=", ";", "(", "{"):
                j += 1
            if j < len(tokens) and tokens[j].text == "=" and tokens[j - 1].kind == "id":
                name = tokens[j - 1].text
                ms = []
                k = j + 1
                while k < len(tokens) and tokens[k].text != ";":
                    if tokens[k].kind == "num":
                        for r in number_variants(tokens[k].text):
                            ms.append(Mutant(path, name, tokens[k].line, "const",
                                             [(tokens[k].start, tokens[k].end, r)],
                                             "%s = %s -> %s" % (name, tokens[k].text, r)))
                    k += 1
                out.append((name, ms))
                i = k
        i += 1
    return out


def body_mutants(path, name, text, tokens, lo, hi):
    out = []

    def add(tok, kind, edits, desc):
        out.append(Mutant(path, name, tok.line, kind, edits, desc))

    in_subscript_decl = False
    for i in range(lo + 1, hi):
        t = tokens[i]
        prev = tokens[i - 1]
        if t.kind == "op" and t.text in SWAPS:
            binary = is_binary(text, t)
            if t.text in ("++", "--"):
                for r in SWAPS[t.text]:
                    add(t, "arith", [(t.start, t.end, r)], "%s -> %s" % (t.text, r))
            elif binary:
                kind = KIND_OF.get(t.text, "arith")
                for r in SWAPS[t.text]:
                    add(t, kind, [(t.start, t.end, r)], "%s -> %s" % (t.text, r))
        elif t.kind == "num":
            # Array sizes in declarations (`char text[128]`) change nothing a test could see.
            if prev.text == "[" and tokens[i - 2].kind == "id" and tokens[i + 1].text == "]" and \
                    tokens[i - 3].kind in ("id", "op") and tokens[i - 3].text not in ("=", "(", ",", "return"):
                continue
            for r in number_variants(t.text):
                add(t, "const", [(t.start, t.end, r)], "%s -> %s" % (t.text, r))
        elif t.kind == "id" and t.text in ("true", "false"):
            r = "false" if t.text == "true" else "true"
            add(t, "const", [(t.start, t.end, r)], "%s -> %s" % (t.text, r))
        elif t.kind == "id" and t.text in ("if", "while") and tokens[i + 1].text == "(":
            open_ = i + 1
            close = matching(tokens, open_, "(", ")")
            cond = text[tokens[open_ + 1].start:tokens[close - 1].end]
            if t.text == "if":
                add(t, "cond", [(tokens[open_ + 1].start, tokens[close - 1].end, "true")],
                    "condition removed: if (%s)" % short(cond))
            for a, b in split_top(tokens, open_ + 1, close - 1, ("&&", "||")):
                # Drop one operand with the operator that joins it to its neighbour.
                if a == open_ + 1:
                    s, e = tokens[a].start, tokens[b + 2].start
                else:
                    s, e = tokens[a - 2].end, tokens[b].end
                add(tokens[a], "cond", [(s, e, "")],
                    "operand removed: %s" % short(text[tokens[a].start:tokens[b].end]))
            if t.text == "if":
                body = close + 1
                body_end = statement_end(tokens, body)
                if body_end + 1 < hi and tokens[body_end + 1].text == "else" and tokens[body_end + 2].text != "if":
                    else_start = body_end + 2
                    else_end = statement_end(tokens, else_start)
                    a = text[tokens[body].start:tokens[body_end].end]
                    b = text[tokens[else_start].start:tokens[else_end].end]
                    add(t, "branch", [(tokens[body].start, tokens[body_end].end, b),
                                      (tokens[else_start].start, tokens[else_end].end, a)],
                        "if/else branches swapped: if (%s)" % short(cond))
        elif t.kind == "op" and t.text == "!" and tokens[i + 1].text != "=":
            add(t, "cond", [(t.start, t.end, "")], "negation removed: !%s" % operand_text(text, tokens, i + 1, hi))
        elif t.kind == "op" and t.text == "?":
            # c ? a : b -> c ? b : a, when both sides end inside this expression.
            colon = stop_at(tokens, i + 1, hi, ("?", ":"))
            if colon is None or tokens[colon].text != ":":
                continue
            after = stop_at(tokens, colon + 1, hi, (";", ",", "?", ":"))
            if after is None or tokens[after].text in ("?", ":"):
                continue
            end = after - 1
            a = text[tokens[i + 1].start:tokens[colon - 1].end]
            b = text[tokens[colon + 1].start:tokens[end].end]
            add(t, "branch", [(tokens[i + 1].start, tokens[colon - 1].end, b),
                              (tokens[colon + 1].start, tokens[end].end, a)],
                "?: sides swapped: %s : %s" % (short(a), short(b)))
    return out


def stop_at(tokens, lo, hi, stops):
    """Index of the first of `stops` at the depth of tokens[lo], or of the bracket that closes that
    depth; None when neither comes before hi."""
    depth = 0
    for j in range(lo, hi):
        x = tokens[j].text
        if x in "([{":
            depth += 1
        elif x in ")]}":
            depth -= 1
            if depth < 0:
                return j
        elif x in stops and depth == 0:
            return j
    return None


def operand_text(text, tokens, i, hi):
    # The operand of a unary operator: names joined by -> . :: and a call's parentheses.
    j = i
    while j + 1 < hi:
        nxt = tokens[j + 1].text
        if nxt in ("->", ".", "::"):
            j += 2
        elif nxt in ("(", "["):
            j = matching(tokens, j + 1, nxt, ")" if nxt == "(" else "]")
        else:
            break
    return short(text[tokens[i].start:tokens[j].end])


def short(s, n=60):
    s = " ".join(s.split())
    return s if len(s) <= n else s[: n - 3] + "..."


def apply(text, edits):
    for s, e, r in sorted(edits, reverse=True):
        text = text[:s] + r + text[e:]
    return text


# ------------------------------------------------------------------------------------------------
# The build: compile and link commands read from ninja, test commands read from ctest.


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


class Build:
    def __init__(self, build_dir, targets):
        self.dir = os.path.abspath(build_dir)
        self.targets = targets
        r = run(["ninja", "-C", self.dir] + targets)
        if r.returncode != 0:
            sys.exit("mutate: the build of %s failed:\n%s" % (" ".join(targets), r.stdout[-4000:]))
        self.links = {}
        self.compiles = {}
        for target in targets:
            lines = run(["ninja", "-C", self.dir, "-t", "commands", target]).stdout.splitlines()
            for line in lines:
                if " -c " in line and " -o " in line:
                    words = shlex.split(line)
                    src = words[words.index("-c") + 1]
                    self.compiles[os.path.realpath(os.path.join(self.dir, src))] = words
            link = shlex.split(lines[-1])
            self.links[target] = link
        self.tests = self.read_tests()
        self.inputs = self.link_inputs()

    def link_inputs(self):
        """The objects and libraries the programs are linked from, with their modification times."""
        found = {}
        for words in self.links.values():
            for w in words:
                if w.endswith((".o", ".a", ".so")):
                    path = os.path.join(self.dir, w)
                    if os.path.isfile(path):
                        found[path] = os.stat(path).st_mtime_ns
        return found

    def changed_inputs(self):
        """Link inputs rebuilt since the run began: the faults would no longer meet the same tests."""
        return [p for p, t in self.inputs.items() if not os.path.isfile(p) or os.stat(p).st_mtime_ns != t]

    def check_unmutated(self, timeout):
        """The test programs as built must pass, or every fault would look caught."""
        for target in self.targets:
            command, env, cwd = self.tests[target]
            r = run(command, env=dict(os.environ, **env), cwd=cwd, timeout=timeout)
            if r.returncode != 0:
                sys.exit("mutate: %s fails without any fault (%s); mend it first" % (target, failed_tests(r.stdout)))

    def read_tests(self):
        r = run(["ctest", "--test-dir", self.dir, "--show-only=json-v1"])
        data = json.loads(r.stdout[r.stdout.index("{"):])
        tests = {}
        for t in data["tests"]:
            env = {}
            cwd = self.dir
            for p in t.get("properties", []):
                if p["name"] == "ENVIRONMENT":
                    env.update(dict(v.split("=", 1) for v in p["value"]))
                if p["name"] == "WORKING_DIRECTORY":
                    cwd = p["value"]
            tests[t["name"]] = (t["command"], env, cwd)
        missing = [x for x in self.targets if x not in tests]
        if missing:
            sys.exit("mutate: no ctest test named %s in %s" % (", ".join(missing), self.dir))
        return tests

    def compile_command(self, source, mutated_src, obj):
        words = self.compiles.get(os.path.realpath(source))
        if not words:
            sys.exit("mutate: %s is not compiled into %s" % (source, " ".join(self.targets)))
        out = []
        skip = 0
        for k, w in enumerate(words):
            if skip:
                skip -= 1
                continue
            if w in ("-MT", "-MF"):
                skip = 1
                continue
            if w in ("-MD", "-MMD"):
                continue
            if w == "-o":
                out += ["-o", obj]
                skip = 1
                continue
            if w == "-c":
                out += ["-iquote", os.path.dirname(os.path.realpath(source)), "-c", mutated_src]
                skip = 1
                continue
            out.append(w)
        # The launcher (ccache) would only fill the shared cache with faults.
        while out and (os.path.basename(out[0]) in ("env", "ccache") or "=" in out[0]):
            out.pop(0)
        return out

    def link_command(self, target, source, obj, exe):
        words = list(self.links[target])
        if words[:2] == [":", "&&"]:
            words = words[2:]
        if words[-2:] == ["&&", ":"]:
            words = words[:-2]
        k = words.index("-o")
        words[k + 1] = exe
        original = self.compiles[os.path.realpath(source)]
        original = original[original.index("-o") + 1]
        if original in words:
            # A source of the program itself: its object is replaced.
            words[words.index(original)] = obj
        else:
            # A source of a library: the fault's object comes first, so the library's member that
            # holds the original is never taken.
            words.insert(k + 2, obj)
        return words


# ------------------------------------------------------------------------------------------------
# Running the faults.

Result = collections.namedtuple("Result", "mutant status detail seconds")


class Runner:
    def __init__(self, build, targets, test_timeout, work):
        self.build = build
        self.targets = targets
        self.test_timeout = test_timeout
        self.work = work
        self.procs = set()
        self.lock = threading.Lock()
        self.stopping = False
        self.slots = collections.deque(range(1000))

    def popen(self, cmd, **kw):
        p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             start_new_session=True, **kw)
        with self.lock:
            self.procs.add(p)
        try:
            out, _ = p.communicate(timeout=self.test_timeout)
            return p.returncode, out
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.communicate()
            return None, "timed out after %d s" % self.test_timeout
        finally:
            with self.lock:
                self.procs.discard(p)

    def stop_all(self):
        self.stopping = True
        with self.lock:
            for p in list(self.procs):
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass

    def run_one(self, m, original):
        t0 = time.time()
        with self.lock:
            slot = self.slots.popleft()
        d = os.path.join(self.work, "slot%d" % slot)
        os.makedirs(d, exist_ok=True)
        try:
            src = os.path.join(d, os.path.basename(m.file))
            with open(src, "w") as f:
                f.write(apply(original, m.edits))
            obj = os.path.join(d, os.path.basename(m.file) + ".o")
            env = dict(os.environ, CCACHE_DISABLE="1")
            code, out = self.popen(self.build.compile_command(m.file, src, obj), env=env)
            if self.stopping:
                return Result(m, "stopped", "", time.time() - t0)
            if code != 0:
                return Result(m, "uncompilable", first_error(out), time.time() - t0)
            changed = self.build.changed_inputs()
            if changed:
                self.stopping = True
                return Result(m, "stopped", "the build folder changed during the run: %s" % rel(changed[0]),
                              time.time() - t0)
            for target in self.targets:
                exe = os.path.join(d, target)
                code, out = self.popen(self.build.link_command(target, m.file, obj, exe), env=env,
                                       cwd=self.build.dir)
                if code != 0:
                    return Result(m, "uncompilable", first_error(out), time.time() - t0)
                command, tenv, cwd = self.build.tests[target]
                command = [exe] + command[1:]
                code, out = self.popen(command, env=dict(os.environ, **tenv), cwd=cwd)
                if self.stopping:
                    return Result(m, "stopped", "", time.time() - t0)
                if code is None:
                    return Result(m, "caught", "%s: %s" % (target, out), time.time() - t0)
                if code != 0:
                    return Result(m, "caught", "%s: %s" % (target, failed_tests(out)), time.time() - t0)
            return Result(m, "survived", "", time.time() - t0)
        finally:
            shutil.rmtree(d, ignore_errors=True)
            with self.lock:
                self.slots.append(slot)


def first_error(out):
    for line in out.splitlines():
        if "error" in line:
            return short(line, 160)
    return short(out, 160)


def failed_tests(out):
    failed = re.findall(r"^\[  FAILED  \] (\S+\.\S+)", out, re.M)
    if failed:
        return ", ".join(sorted(set(failed))[:4]) + (" ..." if len(set(failed)) > 4 else "")
    tail = [l for l in out.splitlines() if l.strip()][-1:] or ["exit status"]
    return short(tail[0], 160)


def parse_lines(s):
    if not s:
        return None
    a, _, b = s.partition("-")
    return (int(a), int(b or a))


def main(argv=None):
    ap = command_line.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("files", nargs="*", help="sources to plant faults in (default: the rules, %s)"
                    % ", ".join(os.path.basename(f) for f in DEFAULT_FILES))
    ap.add_argument("-B", "--build-dir", default=os.path.join(ROOT, "build", "mutate"),
                    help="a configured build folder of its own (default build/mutate)")
    ap.add_argument("-t", "--target", action="append", dest="targets",
                    help="test program (ninja target and ctest name), repeatable; default: %s"
                    % " ".join(DEFAULT_TARGETS))
    ap.add_argument("-f", "--function", action="append",
                    help="only in these functions (glob on Class::name or name), repeatable")
    ap.add_argument("-l", "--lines", help="only on lines A-B (or one line A)")
    kinds = ["compare", "logic", "arith", "const", "cond", "branch"]
    ap.add_argument("-k", "--kind", action="append", choices=kinds, metavar="KIND",
                    help="only faults of this kind, repeatable: " + ", ".join(kinds))
    ap.add_argument("-n", "--sample", type=int, help="try a random sample of N faults")
    ap.add_argument("--seed", type=int, default=1, help="seed of the sample (default 1)")
    ap.add_argument("--budget", type=float, help="stop starting faults after this many minutes")
    ap.add_argument("-j", "--jobs", type=int, default=2, help="faults tried at once (default 2)")
    ap.add_argument("--timeout", type=int, default=300,
                    help="seconds a test program may run before the fault counts as caught (default 300)")
    ap.add_argument("--rerun", metavar="JSON",
                    help="only the faults that survived in an earlier run's --json file (after new tests)")
    ap.add_argument("--list", action="store_true", help="list the faults and stop")
    ap.add_argument("--json", help="write every result to this file")
    ap.add_argument("-q", "--quiet", action="store_true", help="print only the survivors and the figures")
    args = ap.parse_args(argv)

    files = args.files or [os.path.join(ROOT, f) for f in DEFAULT_FILES]
    files = [os.path.abspath(f) for f in files]
    lines = parse_lines(args.lines)
    mutants = []
    originals = {}
    for f in files:
        with open(f) as fh:
            originals[f] = fh.read()
        mutants += mutants_of(f, originals[f], args.function, lines)
    if args.kind:
        mutants = [m for m in mutants if m.kind in args.kind]
    if args.rerun:
        with open(args.rerun) as f:
            wanted = {(r["file"], r["line"], r.get("column"), r["fault"]) for r in json.load(f)
                      if r["status"] == "survived"}
        mutants = [m for m in mutants if (rel(m.file), m.line, column(originals[m.file], m), m.description) in wanted
                   or (rel(m.file), m.line, None, m.description) in wanted]
    total = len(mutants)
    if args.sample and args.sample < len(mutants):
        mutants = random.Random(args.seed).sample(mutants, args.sample)
        mutants.sort(key=lambda m: (m.file, m.line))
    if args.list:
        # Each fault a line as a compiler names a place (FILE:LINE: first), carried on within 80
        # columns four spaces further in.
        for m in mutants:
            say("%s:%d: %s [%s] %s" % (rel(m.file), m.line, m.function, m.kind, m.description), further=4)
        print("%d faults (of %d)" % (len(mutants), total))
        return 0
    if not mutants:
        print("no faults to plant")
        return 0

    targets = args.targets or DEFAULT_TARGETS
    # The sanitizers' settings of the test command (scripts/test.sh), where the caller has none.
    supp = os.path.join(ROOT, "tests", "lsan.supp")
    os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1")
    if os.path.isfile(supp):
        os.environ.setdefault("LSAN_OPTIONS", "suppressions=%s:print_suppressions=0" % supp)
    os.environ.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    build = Build(args.build_dir, targets)
    build.check_unmutated(args.timeout)
    work = tempfile.mkdtemp(prefix="mutate-")
    runner = Runner(build, targets, args.timeout, work)
    deadline = time.time() + args.budget * 60 if args.budget else None
    results = []
    started = time.time()

    def interrupted(signum, frame):
        runner.stop_all()
        raise KeyboardInterrupt

    old = signal.signal(signal.SIGTERM, interrupted)
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs))
    pending = collections.deque(mutants)
    running = set()
    try:
        while pending or running:
            while pending and len(running) < args.jobs and not (deadline and time.time() > deadline):
                m = pending.popleft()
                running.add(pool.submit(runner.run_one, m, originals[m.file]))
            if not running:
                break
            done, _ = concurrent.futures.wait(running, return_when=concurrent.futures.FIRST_COMPLETED)
            for fut in done:
                running.discard(fut)
                r = fut.result()
                if r.status == "stopped":
                    if r.detail:
                        say("mutate: " + r.detail, file=sys.stderr)
                    pending.clear()
                    continue
                results.append(r)
                if not args.quiet or r.status == "survived":
                    say("%-12s %s:%d: %s [%s] %s%s" % (r.status, rel(r.mutant.file), r.mutant.line,
                                                       r.mutant.function, r.mutant.kind, r.mutant.description,
                                                       ("  (" + r.detail + ")") if r.detail and not args.quiet else ""),
                        flush=True, further=4)
    except KeyboardInterrupt:
        runner.stop_all()
        print("mutate: interrupted", file=sys.stderr)
    finally:
        pool.shutdown(wait=True, cancel_futures=True)
        signal.signal(signal.SIGTERM, old)
        shutil.rmtree(work, ignore_errors=True)

    return report(results, total, len(mutants), time.time() - started, args.json, originals)


def column(text, m):
    start = m.edits[0][0]
    return start - text.rfind("\n", 0, start)


def rel(path):
    try:
        return os.path.relpath(path, ROOT)
    except ValueError:
        return path


def report(results, total, chosen, seconds, json_path, originals):
    by = collections.Counter(r.status for r in results)
    survivors = sorted((r for r in results if r.status == "survived"),
                       key=lambda r: (r.mutant.file, r.mutant.line))
    print()
    print("Survivors:")
    for r in survivors:
        m = r.mutant
        say("  %s:%d: %s [%s] %s" % (rel(m.file), m.line, m.function, m.kind, m.description), further=4)
    planted = by["caught"] + by["survived"]
    print()
    print("faults: %d in the chosen code, %d chosen, %d tried in %.0f s" % (total, chosen, len(results), seconds))
    say("planted %d (compiled), caught %d, surviving %d; %d did not compile%s" % (
        planted, by["caught"], by["survived"], by["uncompilable"],
        ("; caught %.0f%%" % (100.0 * by["caught"] / planted)) if planted else ""))
    if json_path:
        with open(json_path, "w") as f:
            json.dump([{"file": rel(r.mutant.file), "line": r.mutant.line,
                        "column": column(originals[r.mutant.file], r.mutant), "function": r.mutant.function,
                        "kind": r.mutant.kind, "fault": r.mutant.description, "status": r.status,
                        "detail": r.detail, "seconds": round(r.seconds, 1)} for r in results], f, indent=1)
    return 1 if survivors else 0


if __name__ == "__main__":
    sys.exit(main())
