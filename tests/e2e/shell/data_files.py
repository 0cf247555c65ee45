"""What the shell tests read of a folder: a file's text, and every entry below a folder."""

import os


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
