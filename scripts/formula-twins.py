#!/usr/bin/env python3
"""Formula twins: statements holding two or more non-trivial numeric constants (not 0, 0.5, 1 or
2, nor a whole number up to 16) whose constants
(the same values, in the same order) also make up a statement in another file. A formula
written twice is one that can drift apart; this lists them.

    scripts/formula-twins.py [FOLDER]     (default: engine)

Prints each twin's statement and both places, then the count of statements that have a twin.
"""
import os
import re
import sys
from collections import defaultdict

TRIVIAL = {0.0, 0.5, 1.0, 2.0}
NUMBER = re.compile(r"(?<![\w.])(\d+\.\d*|\.\d+|\d+)(?:[eE][+-]?\d+)?[fFuUlL]*(?![\w.])")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r'"(?:\\.|[^"\\])*"', '""', text)


def statements(path):
    text = strip_comments(open(path, encoding="utf-8").read())
    line = 1
    start = 0
    for i, ch in enumerate(text):
        if ch in ";{}":
            body = text[start:i]
            yield line + body[: len(body) - len(body.lstrip())].count("\n"), " ".join(body.split())
            line += body.count("\n")
            start = i + 1


def constants(statement):
    if statement.startswith("#"):
        return ()
    values = []
    for match in NUMBER.finditer(statement):
        literal = re.sub(r"[fFuUlL]+$", "", match.group(0))
        try:
            value = float(literal)
        except ValueError:
            continue
        # Small whole numbers are counts, indices and case labels, not a formula's constants.
        if value not in TRIVIAL and not (value.is_integer() and abs(value) <= 16):
            values.append(value)
    return tuple(values)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "engine"
    places = defaultdict(list)
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                path = os.path.join(folder, name)
                for line, statement in statements(path):
                    key = constants(statement)
                    if len(key) >= 2:
                        places[key].append((path, line, statement))

    twins = 0
    for key, found in sorted(places.items(), key=lambda item: item[1][0][:2]):
        files = {path for path, _, _ in found}
        if len(files) < 2:
            continue
        twins += len(found)
        print(" ".join(repr(v) for v in key))
        for path, line, statement in found:
            print(f"    {path}:{line}: {statement[:110]}")
    print(f"{twins} statements with a twin in another file")


if __name__ == "__main__":
    main()
