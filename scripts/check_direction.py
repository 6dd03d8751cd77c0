#!/usr/bin/env python3
"""Fails on any #include under src/ that points against the direction of the top folders.

The folders are layers, lowest first. A file may include its own folder and the folders of
the layers below it; never a folder of a layer above it, nor a peer of its own layer (the two
front ends, and files, search and syntax, do not use each other). Every include that breaks
this is named with its file and line; the exit status is 1 when there is one.

    scripts/check_direction.py [--root DIR] [--rooms]

The same order is in CMakeLists.txt (the libraries and what each links) and in the README's
layout table; a change of the order changes all three.
"""

import argparse
import pathlib
import re
import sys

# Lowest first; folders in one layer are peers.
LAYERS = [
    ["platform"],
    ["storage"],
    ["files", "search", "syntax"],
    ["hex"],
    ["engine"],
    ["keys"],
    ["frontend/term", "frontend/qt"],
    ["startup"],
]

# The rooms of src/engine in the order they are to take, lowest first (state and tables, then
# the screen and undo, the editing rooms, the command rooms, the dispatch of commands on top).
# Not yet checked by CI: `--rooms` lists the includes that still point against it. The files
# of core that dispatch commands count as the room "dispatch" they are to move to.
ENGINE_ROOMS = [
    ["core"],
    ["screen"],
    ["undo"],
    ["navigation", "typing", "blocks"],
    ["files", "search", "hex", "print", "learn", "compare", "emergency"],
    ["dispatch"],
]
DISPATCH_FILES = {
    "engine/core/dispatch_table.cpp",
    "engine/core/execute_command.cpp",
    "engine/core/execute_command.hpp",
    "engine/core/run_loop.cpp",
    "engine/core/run_loop.hpp",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".cc", ".inc"}


def folder_of(relative, folders):
    """The folder (of `folders`) that holds `relative`, a path below src/; None if none."""
    best = None
    for folder in folders:
        if relative == folder or relative.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def resolve(src, including, name):
    """The path below src/ of an included file that is part of the sources; None otherwise."""
    for candidate in (src / name, including.parent / name):
        try:
            resolved = candidate.resolve()
            relative = resolved.relative_to(src.resolve())
        except (OSError, ValueError):
            continue
        if resolved.is_file():
            return relative.as_posix()
    return None


def engine_room(relative):
    """The folder a path below src/ counts in when the engine's rooms are checked."""
    if relative in DISPATCH_FILES:
        return "engine/dispatch"
    return relative


def check(src, layers, under="", rename=lambda relative: relative):
    layer = {folder: index for index, names in enumerate(layers) for folder in names}
    folders = list(layer)
    order = " <- ".join(", ".join(names) for names in layers)
    problems = []
    for path in sorted((src / under).rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = rename(path.relative_to(src).as_posix())
        shown = f"src/{path.relative_to(src).as_posix()}"
        own = folder_of(relative, folders)
        if own is None:
            problems.append(f"{shown}:1: the folder of this file has no place in the order ({order})")
            continue
        with open(path, encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                # A name that begins with a folder of the order counts as that folder's
                # even when no such file is there (the compiler then says more).
                included = rename(resolve(src, path, match.group(1)) or match.group(1))
                other = folder_of(included, folders)
                if other is None or other == own:
                    continue  # a system or library header, or the file's own folder
                if layer[other] > layer[own]:
                    why = f"{other} sits above {own}"
                elif layer[other] == layer[own]:
                    why = f"{other} and {own} are peers"
                else:
                    continue
                problems.append(
                    f"{shown}:{number}: includes \"{match.group(1)}\" against the direction: "
                    f"{why} ({order})")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent,
                        type=pathlib.Path, help="the clone to check (default: this one)")
    parser.add_argument("--rooms", action="store_true",
                        help="list the includes between the engine's rooms against ENGINE_ROOMS")
    arguments = parser.parse_args()
    src = arguments.root / "src"
    if not src.is_dir():
        print(f"check_direction: no sources in {src}", file=sys.stderr)
        return 2
    if arguments.rooms:
        rooms = [[f"engine/{room}" for room in names] for names in ENGINE_ROOMS]
        problems = check(src, rooms, "engine", engine_room)
    else:
        problems = check(src, LAYERS)
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_direction: {len(problems)} include(s) against the direction",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
