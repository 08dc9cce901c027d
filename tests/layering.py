#!/usr/bin/env python3
"""Fails on any #include "..." that the module table of README.md does not allow.

    tests/layering.py [--root DIR] [--readme FILE]

The table is the first one under the heading "## Modules and layers": the first column names a module
folder ("terravid/base/") or a file pattern ("app/window/update_*"), the second what it may include. A
file's own folder must be a module; a pattern row adds to what its module allows. A module may always
include itself. Tests under tests/<m>/ may include the nearest module <m>, what <m> may include, the
tests/ folders of those, tests/support/ and the files directly in tests/; the second table there adds
what some tests reach beyond that. The table itself must hold no cycle.
"""
import argparse
import fnmatch
import os
import re
import sys

SOURCE_ROOTS = ["app", "terravid", "render_official", "pdf_layout", "validate_gml", "gml_inspector", "updater",
                "version", "tools", "bench", "tests"]
SOURCE_ENDINGS = (".cpp", ".hpp", ".h", ".c", ".cc", ".hpp.in")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
HEADING = "## Modules and layers"


class TableError(Exception):
    pass


def read_tables(readme):
    """The rows of the tables under HEADING: a list of tables, each a list of (keys, allowed, line)."""
    with open(readme, encoding="utf-8") as f:
        lines = f.read().split("\n")
    try:
        start = lines.index(HEADING)
    except ValueError:
        raise TableError(f"{readme}: no heading „{HEADING}\"")
    tables, current = [], None
    for number, line in enumerate(lines[start + 1:], start + 2):
        if line.startswith("## "):
            break
        if not line.startswith("|"):
            current = None
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if current is None:
            current = []
            tables.append(current)
            continue  # the header row
        if set(cells[0]) <= set("-: "):
            continue  # the rule under the header
        if len(cells) < 2:
            raise TableError(f"{readme}:{number}: a row needs at least two columns")
        keys = re.findall(r"`([^`]+)`", cells[0])
        allowed = re.findall(r"`([^`]+)`", cells[1])
        if not keys:
            raise TableError(f"{readme}:{number}: the first column names no module")
        current.append((keys, allowed, number))
    if not tables:
        raise TableError(f"{readme}: no table under „{HEADING}\"")
    return tables


def source_files(root):
    for top in SOURCE_ROOTS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def folder_of(path):
    return path.rsplit("/", 1)[0] + "/" if "/" in path else ""


class Rules:
    def __init__(self, tables, readme):
        self.modules = {}  # module folder -> set of module folders it may include
        self.patterns = []  # (pattern, set of module folders)
        self.test_extras = []  # (folder or pattern under tests/, set of folders)
        for keys, allowed, number in tables[0]:
            for key in keys:
                if key.endswith("/"):
                    if key in self.modules:
                        raise TableError(f"{readme}:{number}: {key} has two rows")
                    self.modules[key] = set(allowed)
                else:
                    self.patterns.append((key, set(allowed)))
        for table in tables[1:]:
            for keys, allowed, number in table:
                for key in keys:
                    if not key.startswith("tests/"):
                        raise TableError(f"{readme}:{number}: {key}: the second table holds tests only")
                    self.test_extras.append((key, set(allowed)))
        for key, allowed in list(self.modules.items()) + self.patterns:
            for target in allowed:
                # The tests' support code (the loopback servers) may serve a benchmark too.
                if target not in self.modules and target != "tests/support/":
                    raise TableError(f"{readme}: {key} may include {target}, which is no module of the table")
        for key, _ in self.patterns:
            if self.module_of_folder(folder_of(key)) is None:
                raise TableError(f"{readme}: the pattern {key} lies in no module")
        self._check_acyclic(readme)

    def _check_acyclic(self, readme):
        state = {}

        def visit(m, path):
            if state.get(m) == "done":
                return
            if state.get(m) == "open":
                cycle = path[path.index(m):] + [m]
                raise TableError(f"{readme}: the table holds a cycle: {' -> '.join(cycle)}")
            state[m] = "open"
            for n in sorted(self.modules[m] | self.pattern_reach(m)):
                if n != m and n in self.modules:
                    visit(n, path + [m])
            state[m] = "done"

        for m in sorted(self.modules):
            visit(m, [])

    def pattern_reach(self, module):
        return set().union(*[a for p, a in self.patterns if folder_of(p) == module]) if self.patterns else set()

    def module_of_folder(self, folder):
        return folder if folder in self.modules else None

    def nearest_module(self, folder):
        """The module folder that is `folder` or holds it, nearest first."""
        while folder:
            if folder in self.modules:
                return folder
            folder = folder_of(folder[:-1])
        return None

    def allowed_for(self, path):
        """(what `path` may include: module folders and test folders, the module it belongs to) or an error."""
        if path.startswith("tests/"):
            rest = path[len("tests/"):]
            allowed = {"tests/", "tests/support/"}
            module = self.nearest_module(folder_of(rest)) if "/" in rest else None
            if module is not None:
                reach = {module} | self.modules[module] | self.pattern_reach(module)
                allowed |= reach | {"tests/" + m for m in reach}
                allowed.add("tests/" + folder_of(rest))
            for key, extra in self.test_extras:
                if (key.endswith("/") and path.startswith(key)) or fnmatch.fnmatchcase(path, key):
                    allowed |= extra
            return allowed, "tests/" + (module or "")
        module = self.module_of_folder(folder_of(path))
        if module is None:
            return None, f"{folder_of(path)} is no module of the table"
        allowed = {module} | self.modules[module]
        for pattern, extra in self.patterns:
            if fnmatch.fnmatchcase(path, pattern):
                allowed |= extra
        return allowed, module

    def target_area(self, target):
        """The module or test folder that an included path belongs to."""
        if target.startswith("tests/"):
            rest = target[len("tests/"):]
            if "/" not in rest or rest.startswith("support/"):
                return "tests/support/" if rest.startswith("support/") else "tests/"
            module = self.nearest_module(folder_of(rest))
            return "tests/" + module if module else "tests/" + folder_of(rest)
        return self.module_of_folder(folder_of(target))


def resolve(root, path, name):
    """The included file as a path from the repository root, or None."""
    first = name.split("/", 1)[0]
    if first in SOURCE_ROOTS and "/" in name:
        return os.path.normpath(name).replace(os.sep, "/")
    beside = os.path.normpath(os.path.join(folder_of(path), name)).replace(os.sep, "/")
    if os.path.exists(os.path.join(root, beside)):
        return beside
    return None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="checks the includes against the README's module table")
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--readme")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    readme = args.readme or os.path.join(root, "README.md")
    try:
        rules = Rules(read_tables(readme), readme)
    except TableError as e:
        print(f"layering: {e}")
        return 1
    faults, files, includes = [], 0, 0
    for path in source_files(root):
        files += 1
        allowed, module = rules.allowed_for(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.read().split("\n")
        for number, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            includes += 1
            name = m.group(1)
            if allowed is None:
                faults.append(f"{path}:{number}: {module}")
                break
            target = resolve(root, path, name)
            if target is None:
                faults.append(f"{path}:{number}: #include \"{name}\" is found neither from the repository root "
                              "nor beside the file")
                continue
            area = rules.target_area(target)
            if area is None:
                faults.append(f"{path}:{number}: #include \"{name}\": {folder_of(target)} is no module of the table")
            elif area not in allowed:
                faults.append(f"{path}:{number}: #include \"{name}\": {module} may not include {area}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"layering: {len(faults)} include(s) against the module table of {os.path.relpath(readme, root)}")
        return 1
    print(f"layering: {includes} includes of {files} files, all allowed by the module table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
