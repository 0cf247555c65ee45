"""The two kinds of description in content/fonts/, told apart as the content build tells them: a
bitmap font's (with "fonts", drawn by make_bmfont.py) and a character map's (with "cell", drawn by
make_charmap.py). Each tool reads its own kind here, before it imports what it draws with: a file
that is no description, or one of the other kind, ends the tool with one sentence that names what
it takes (and which tool takes the file), carried on within 80 columns, and status 2, before
anything is drawn or written.
"""
import json
import os
import sys

from terminal_lines import say

# Each kind: the key that tells it, its name in a message, the keys it needs, the tool that draws it.
KINDS = {
    "fonts": ("a bitmap font's description", ("file", "size", "fonts"), "make_bmfont.py"),
    "cell": ("a character map", ("file", "cell", "chars", "size", "font"), "make_charmap.py"),
}


def _listed(keys):
    quoted = [f'"{key}"' for key in keys]
    return quoted[0] if len(quoted) == 1 else ", ".join(quoted[:-1]) + " and " + quoted[-1]


def _refuse(line):
    # One sentence, carried on within 80 columns where it would pass them (it names the file as given).
    say(line, file=sys.stderr)
    sys.exit(2)


def read(path, kind):
    """The description at `path`, of the kind whose telling key is `kind` ("fonts" or "cell")."""
    name, needed, _ = KINDS[kind]
    program = os.path.basename(sys.argv[0])
    takes = f"it takes {name}, a JSON object with {_listed(needed)}"
    try:
        with open(path, encoding="utf-8") as handle:
            description = json.load(handle)
    except OSError as error:
        _refuse(f"{program}: cannot read {path}: {error.strerror}")
    except (ValueError, UnicodeDecodeError) as error:
        # json's own messages name the line and column.
        _refuse(f"{program}: {path} is not JSON ({error}); {takes}")
    if not isinstance(description, dict):
        _refuse(f"{program}: {path} is not {name}; {takes}")
    for other, (other_name, _, tool) in KINDS.items():
        if other != kind and other in description and kind not in description:
            _refuse(f'{program}: {path} is {other_name} (it has "{other}"), not {name}: {tool} draws it')
    missing = [key for key in needed if key not in description]
    if missing:
        _refuse(f"{program}: {path} is not {name}: it has no {_listed(missing)}; {takes}")
    return description
