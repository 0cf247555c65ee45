"""Lines within a terminal's 80 columns, for every Python program of the sources, as the built
programs keep theirs: a sentence carried on over lines of its own where its figures, names and
paths would pass the edge, and a command carried on with backslashes, so that it can still be
copied whole."""
import re
import sys
import textwrap

WIDTH = 80  # a terminal's columns: every line printed fits them, but a word (a path) longer than a line


def wrapped(text, first="", rest=""):
    """The text in lines within WIDTH columns, the first after `first`, the others after `rest`; a
    path is never broken."""
    return textwrap.wrap(text, WIDTH, initial_indent=first, subsequent_indent=rest, break_long_words=False,
                         break_on_hyphens=False) or [first.rstrip()]


def command(words):
    """A shell command in lines within WIDTH columns, carried on with backslashes (it can be copied
    whole), after two spaces."""
    lines = ["  " + words[0]]
    for word in words[1:]:
        if len(lines[-1]) + 1 + len(word) + 2 > WIDTH:
            lines[-1] += " \\"
            lines.append("      " + word)
        else:
            lines[-1] += " " + word
    return "\n".join(lines)


def clauses(text, further=2):
    """A line of text in lines within WIDTH columns, its own leading spaces kept, the lines it is
    carried on over `further` spaces further in. A line ends, where it can, after the last comma or
    semicolon outside parentheses and double quotes, else before the last opening parenthesis (so
    long as it is left a quarter of a line wide), else at the last space that fits, so that a figure
    stays with its unit; a word wider than a line (a path) stays whole. The spaces inside a line are
    kept, so that figures padded into columns stay in them."""
    lead = text[:len(text) - len(text.lstrip(" "))]
    found = re.findall(r"( *)(\S+)", text)
    gaps, words = [gap for gap, _ in found], [word for _, word in found]
    breaks = []  # before each word: 2 after a clause, 1 before a parenthesis, 0 elsewhere
    depth, quoted = 0, False
    for i, word in enumerate(words):
        outside = depth == 0 and not quoted
        breaks.append(0 if i == 0 or not outside else 2 if words[i - 1][-1] in ",;" else 1 if word[0] == "(" else 0)
        depth = max(0, depth + word.count("(") - word.count(")"))
        quoted ^= word.count('"') % 2 == 1

    def line(start, first, end):
        return start + words[first] + "".join(gaps[k] + words[k] for k in range(first + 1, end)) if end > first else start

    lines, start, first = [], lead, 0
    for i in range(1, len(words)):
        if len(line(start, first, i + 1)) <= WIDTH:
            continue
        end = i
        for kind in (2, 1):
            j = next((j for j in range(i, first, -1) if breaks[j] == kind), None)
            if j is not None and len(line(start, first, j)) >= WIDTH // 4:
                end = j
                break
        lines.append(line(start, first, end))
        start, first = lead + " " * further, end
    lines.append(line(start, first, len(words)))
    return lines


def say(text, file=None, flush=False, further=2):
    """Prints a line of text within WIDTH columns, as clauses() lays it out."""
    print("\n".join(clauses(text, further)), file=file or sys.stdout, flush=flush)
