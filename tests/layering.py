#!/usr/bin/env python3
"""Fails on any include of the project's own headers, and on any link of a CMake target to another of the
project's targets, that the module table of README.md does not allow.

    tests/layering.py [--root DIR] [--readme FILE]

The table is the first one under the heading "## Modules and layers": the first column names a module
folder ("terravid/base/") or a file pattern ("app/window/update_flow.*"), the second what it may include: module
folders, or single files of a module ("render_official/render_context.hpp"), which allow that file alone. A
file's own folder must be a module; a pattern row adds to what its module allows, except that a CMake target
made of one pattern row's files alone is held to that row: its files include, and it links, only what the
row names and its own files. A module may always include itself. Tests under tests/<m>/ may include the
nearest module <m>, what <m> may include, the tests/ folders of those, tests/support/ and the files directly
in tests/; the second table there adds what some tests reach beyond that. The table itself must hold no
cycle.

Both #include "..." and #include <...> count when the path starts with one of the project's top folders.
The targets are read from every CMakeLists.txt: add_library, add_executable and the tests' terravid_test
(<name> <sources>... LIBS <targets>...) define them, target_link_libraries and terravid_test's LIBS link
them. A target may link another when its sources (the CMakeLists.txt's folder for a target that lists none)
may include every source of the other.
"""
import argparse
import fnmatch
import os
import re
import sys

SOURCE_ROOTS = ["app", "terravid", "render_official", "pdf_layout", "validate_gml", "gml_inspector", "updater",
                "version", "tools", "bench", "tests"]
SOURCE_ENDINGS = (".cpp", ".hpp", ".h", ".c", ".cc", ".hpp.in")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
HEADING = "## Modules and layers"
# Link keywords of target_link_libraries, and the words of add_library / add_executable that name no source.
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES",
                 "debug", "optimized", "general"}
TARGET_KEYWORDS = {"STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE", "EXCLUDE_FROM_ALL", "WIN32",
                   "MACOSX_BUNDLE"}
# The tests' own function that makes a test binary: terravid_test(<name> <sources>... LIBS <targets>...).
TEST_FUNCTION, TEST_LIBS = "terravid_test", "LIBS"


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


def walk(root, pick):
    for top in SOURCE_ROOTS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if pick(name):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def source_files(root):
    return walk(root, lambda name: name.endswith(SOURCE_ENDINGS))


def folder_of(path):
    return path.rsplit("/", 1)[0] + "/" if "/" in path else ""


def module_entry(entry):
    """The module folder that an entry of the second column (a folder or one of its files) belongs to."""
    return entry if entry.endswith("/") else folder_of(entry)


class Rules:
    def __init__(self, tables, readme):
        self.modules = {}  # module folder -> set of module folders and files it may include
        self.patterns = []  # (pattern, set of module folders and files)
        self.test_extras = []  # (folder or pattern under tests/, set of folders)
        self.held = {}  # file -> what it may include: the files of a target held to one pattern row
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
                if module_entry(target) not in self.modules and target != "tests/support/":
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
            for n in sorted({module_entry(e) for e in self.modules[m] | self.pattern_reach(m)}):
                if n != m and n in self.modules:
                    visit(n, path + [m])
            state[m] = "done"

        for m in sorted(self.modules):
            visit(m, [])

    def pattern_reach(self, module):
        return set().union(*[a for p, a in self.patterns if folder_of(p) == module]) if self.patterns else set()

    def hold_targets(self, targets):
        """Holds each target made of one pattern row's files alone to that row."""
        for t in targets:
            files = [f for f in t.sources if not f.startswith("tests/")]
            if not files or len(files) != len(t.sources):
                continue
            for pattern, allowed in self.patterns:
                if all(fnmatch.fnmatchcase(f, pattern) for f in files):
                    for f in files:
                        self.held[f] = set(allowed) | set(files)
                    t.held = pattern
                    break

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
        """(what `path` may include: module folders, files and test folders, the module it belongs to) or an
        error."""
        if path.startswith("tests/"):
            rest = path[len("tests/"):]
            allowed = {"tests/", "tests/support/"}
            module = self.nearest_module(folder_of(rest)) if "/" in rest else None
            if module is not None:
                reach = {module} | self.modules[module] | self.pattern_reach(module)
                allowed |= reach | {"tests/" + m for m in reach if m.endswith("/")}
                allowed.add("tests/" + folder_of(rest))
            for key, extra in self.test_extras:
                if (key.endswith("/") and path.startswith(key)) or fnmatch.fnmatchcase(path, key):
                    allowed |= extra
            return allowed, "tests/" + (module or "")
        module = self.module_of_folder(folder_of(path))
        if module is None:
            return None, f"{folder_of(path)} is no module of the table"
        if path in self.held:
            return self.held[path], path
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

    def may_include(self, allowed, target):
        """True when a file that may include `allowed` may include `target`."""
        return self.target_area(target) in allowed or target in allowed


def resolve(root, path, name):
    """The included file as a path from the repository root, or None."""
    first = name.split("/", 1)[0]
    if first in SOURCE_ROOTS and "/" in name:
        return os.path.normpath(name).replace(os.sep, "/")
    beside = os.path.normpath(os.path.join(folder_of(path), name)).replace(os.sep, "/")
    if os.path.exists(os.path.join(root, beside)):
        return beside
    return None


def line_end(text, i):
    """Where the line that holds `i` ends: at its line feed, or at the end of `text`."""
    j = text.find("\n", i)
    return len(text) if j < 0 else j


def cmake_commands(text):
    """The commands of a CMake file: (name, arguments, line), comments dropped, quotes taken off."""
    commands, i, line, n = [], 0, 1, len(text)
    command = re.compile(r"[A-Za-z_][A-Za-z0-9_]*[ \t]*\(")
    while i < n:
        c = text[i]
        if c == "#":
            i = line_end(text, i)
            continue
        if c == "\n":
            line += 1
        m = command.match(text, i) if c.isalpha() or c == "_" else None
        if not m:
            i += 1
            continue
        name, start, i, depth, args, word = m.group(0).split("(")[0].strip(), line, m.end(), 1, [], ""
        while i < n and depth:
            c = text[i]
            if c == '"':
                i += 1
                while i < n and text[i] != '"':
                    if text[i] == "\\":
                        i += 1
                    line += text[i] == "\n"
                    word += text[i]
                    i += 1
                i += 1
                continue
            if c == "\\":
                word += text[i + 1:i + 2]
                i += 2
                continue
            if c == "#":
                i = line_end(text, i)
                continue
            if c == "(":
                depth += 1
            elif c == ")":
                depth -= 1
            if c.isspace() or depth == 0:
                if word:
                    args.append(word)
                word = ""
                line += c == "\n"
            else:
                word += c
            i += 1
        commands.append((name.lower(), args, start))
    return commands


class Target:
    def __init__(self, name, cmake):
        self.name, self.cmake = name, cmake
        self.sources, self.held = [], None  # held: the pattern row it is held to

    def files(self):
        """Its sources, or its CMakeLists.txt where it lists none."""
        return self.sources or [self.cmake]


def read_targets(root):
    """The project's CMake targets by name, and their links: (the linking target, the linked name, the line)."""
    targets, links = {}, []
    for cmake in walk(root, lambda name: name == "CMakeLists.txt"):
        folder = folder_of(cmake)
        values = {"PROJECT_SOURCE_DIR": root, "CMAKE_SOURCE_DIR": root, "CMAKE_CURRENT_SOURCE_DIR":
                  os.path.join(root, folder), "CMAKE_CURRENT_LIST_DIR": os.path.join(root, folder)}

        def path_of(arg):
            arg = re.sub(r"\$\{(\w+)\}", lambda m: values.get(m.group(1), m.group(0)), arg)
            if "${" in arg or "$<" in arg:
                return None
            full = os.path.normpath(arg if os.path.isabs(arg) else os.path.join(root, folder, arg))
            return os.path.relpath(full, root).replace(os.sep, "/")

        def define(name, sources):
            t = Target(name, cmake)
            t.sources = [p for p in map(path_of, sources) if p and p.endswith(SOURCE_ENDINGS)]
            if "${" not in name:
                targets[name] = t
            return t

        with open(os.path.join(root, cmake), encoding="utf-8") as f:
            text = f.read()
        for name, args, line in cmake_commands(text):
            if not args:
                continue
            if name in ("add_library", "add_executable"):
                if "IMPORTED" in args or "ALIAS" in args:
                    continue
                define(args[0], [a for a in args[1:] if a not in TARGET_KEYWORDS])
            elif name == TEST_FUNCTION:
                cut = args.index(TEST_LIBS) if TEST_LIBS in args else len(args)
                t = define(args[0], args[1:cut])
                links += [(t, lib, line) for lib in args[cut + 1:]]
            elif name == "target_sources" and args[0] in targets:
                targets[args[0]].sources += [p for p in map(path_of, args[1:])
                                             if p and p.endswith(SOURCE_ENDINGS)]
            elif name == "target_link_libraries":
                who = targets.get(args[0]) or Target(args[0], cmake)
                links += [(who, lib, line) for lib in args[1:] if lib not in LINK_KEYWORDS]
    return targets, links


def check_links(rules, targets, links):
    """The faults of the links between the project's targets, and how many links were checked."""
    faults, checked = [], 0
    for who, name, line in links:
        other = targets.get(name)
        if other is None:
            continue  # no target of the project: a system library, a package's target or a variable
        checked += 1
        allowed, module = set(), None
        for f in who.files():
            a, m = rules.allowed_for(f)
            if a is None:
                faults.append(f"{who.cmake}:{line}: {who.name}: {m}")
                break
            allowed |= a
            module = module or m
        else:
            refused = sorted({rules.target_area(f) or f"{folder_of(f)} (no module of the table)"
                              for f in other.files() if not rules.may_include(allowed, f)})
            if refused:
                holder = f"{who.name} (held to the row {who.held})" if who.held else who.name
                faults.append(f"{who.cmake}:{line}: {holder} links {name}: {module} may not include "
                              f"{', '.join(refused)}")
    return faults, checked


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="checks the includes and the links against the README's module table")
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
    targets, links = read_targets(root)
    rules.hold_targets(targets.values())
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
            name = m.group(1) or m.group(2)
            written = f'"{name}"' if m.group(1) else f"<{name}>"
            if m.group(2) and (name.split("/", 1)[0] not in SOURCE_ROOTS or "/" not in name):
                continue  # a header of the system or of a library
            includes += 1
            if allowed is None:
                faults.append(f"{path}:{number}: {module}")
                break
            target = resolve(root, path, name)
            if target is None:
                faults.append(f"{path}:{number}: #include {written} is found neither from the repository root "
                              "nor beside the file")
                continue
            area = rules.target_area(target)
            if area is None:
                faults.append(f"{path}:{number}: #include {written}: {folder_of(target)} is no module of the table")
            elif not rules.may_include(allowed, target):
                faults.append(f"{path}:{number}: #include {written}: {module} may not include {area}")
    link_faults, checked = check_links(rules, targets, links)
    faults += link_faults
    for fault in faults:
        print(fault)
    if faults:
        print(f"layering: {len(faults)} include(s) or link(s) against the module table of "
              f"{os.path.relpath(readme, root)}")
        return 1
    print(f"layering: {includes} includes of {files} files and {checked} links of {len(targets)} CMake targets, "
          "all allowed by the module table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
