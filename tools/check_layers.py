#!/usr/bin/env python3
"""Checks that the folders under a source root form a stack.

    check_layers.py [--header-must-not-reach FILE --above FOLDER] SRC_DIR FOLDER...

FOLDERs are the top-level folders of SRC_DIR from the bottom of the stack to the top. A file may
include files of its own folder and of folders below it; an include that goes up the stack, an
include of a folder missing from the stack, a folder missing from the stack and a cycle of
includes between files are each reported as FILE:LINE: message. With --header-must-not-reach,
a header of a folder above FOLDER that includes FILE, directly or through other headers, is
reported too (at the include that leads there). Exits 1 when anything was reported, else prints
a one-line summary and exits 0.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")


def source_files(root):
    for folder, _, names in os.walk(root):
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def read_includes(root, path):
    """(line number, included path) for each quoted include that names a file under root."""
    found = []
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match and os.path.isfile(os.path.join(root, match.group(1))):
                found.append((number, match.group(1)))
    return found


def find_cycles(graph):
    """Each include cycle once, as a list of (file, line, included) edges, found depth first."""
    cycles, state, stack = [], {}, []

    def visit(node):
        state[node] = "open"
        for number, target in graph.get(node, []):
            stack.append((node, number, target))
            if state.get(target) == "open":
                start = next(i for i, edge in enumerate(stack) if edge[0] == target)
                cycles.append(stack[start:])
            elif target not in state:
                visit(target)
            stack.pop()
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node)
    return cycles


def reaches(graph, start, target):
    """True when `target` is `start` or is included from it, directly or not."""
    seen, todo = set(), [start]
    while todo:
        node = todo.pop()
        if node == target:
            return True
        if node not in seen:
            seen.add(node)
            todo.extend(included for _, included in graph.get(node, []))
    return False


def check(root, stack, forbidden=None, above=None):
    rank = {folder: i for i, folder in enumerate(stack)}
    problems = []
    files = list(source_files(root))
    for folder in sorted({f.split("/")[0] for f in files if "/" in f} - set(stack)):
        problems.append(f"{root}/{folder}/: folder is not in the stack {' < '.join(stack)}; "
                        "add it at its place")

    graph = {}
    for path in files:
        own = path.split("/")[0]
        graph[path] = read_includes(root, path)
        for number, included in graph[path]:
            other = included.split("/")[0]
            where = f"{root}/{path}:{number}"
            if own not in rank:
                continue
            if other not in rank:
                problems.append(f'{where}: includes "{included}" from {other}/, which is not in '
                                "the stack")
            elif rank[other] > rank[own]:
                problems.append(f'{where}: includes "{included}": {other}/ is above {own}/')

    if forbidden:
        for path in files:
            own = path.split("/")[0]
            if not path.endswith((".h", ".hpp")) or own not in rank or rank[own] <= rank[above]:
                continue
            for number, included in graph[path]:
                if reaches(graph, included, forbidden):
                    problems.append(f'{root}/{path}:{number}: includes "{included}", which '
                                    f"brings in {forbidden}; a header above {above}/ must not")

    for cycle in find_cycles(graph):
        first_file, first_line, _ = cycle[0]
        chain = " -> ".join([cycle[0][0]] + [edge[2] for edge in cycle])
        problems.append(f"{root}/{first_file}:{first_line}: include cycle: {chain}")
    return files, problems


def main(argv):
    args = argv[1:]
    forbidden = above = None
    if args[:1] == ["--header-must-not-reach"]:
        if len(args) < 4 or args[2] != "--above":
            print(__doc__.strip(), file=sys.stderr)
            return 2
        forbidden, above, args = args[1], args[3], args[4:]
    if len(args) < 2 or (above is not None and above not in args[1:]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root, stack = args[0].rstrip("/"), args[1:]
    if not os.path.isdir(root):
        print(f"{root}: not a folder", file=sys.stderr)
        return 2
    files, problems = check(root, stack, forbidden, above)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} layering problem(s) in the stack {' < '.join(stack)}")
        return 1
    print(f"layers ok: {len(files)} files in {' < '.join(stack)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
