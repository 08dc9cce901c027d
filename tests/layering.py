#!/usr/bin/env python3
"""Fails on any include of the project's own headers, and on any link of a CMake target to another of the
project's targets, that the module table of README.md does not allow; on any use of an outside library
that its table does not allow; and on a table that disagrees with the layer diagram above it.

    tests/layering.py [--root DIR] [--readme FILE]

Under the heading "## Modules and layers" stand the layer diagram (the first block of lines there: a line
number, then module folders) and three kinds of table, told apart by the first cell of their header row.

The module table (header "Module"): the first column names a module folder ("terravid/base/") or a file
pattern ("app/window/update_flow.*"), the second what it may include: module folders, or single files of a
module ("render_official/render_context.hpp"), which allow that file alone. A file's own folder must be a
module; a pattern row adds to what its module allows, except that a CMake target made of one pattern row's
files alone is held to that row: its files include, and it links, only what the row names and its own
files. A module may always include itself. Every module stands on one line of the diagram and includes only
modules on lower lines; the table holds no cycle.

The tests' table (header "Tests"): tests under tests/<m>/ may include the nearest module <m>, what <m> may
include, the tests/ folders of those, tests/support/ and the files directly in tests/; this table adds what
some tests reach beyond that.

The table of outside libraries (header "Outside library"): a library, its headers (patterns of the name in
#include), its names in code (patterns of the identifiers it declares: functions, types, constants), its link
names (pkg-config packages, which PkgConfig::<prefix> targets and <prefix>_* variables resolve to through
pkg_check_modules, library names and imported targets), and who may use it: module folders (and the tests of
those modules), files or patterns, tests/ folders. Any other file that includes one of its headers or writes
one of its names outside comments and literals (a use through a header of the project that includes the
library's), or target that links it, is a fault.

Both #include "..." and #include <...> of the project count when the path starts with one of the project's
top folders; comments do not hide an #include, and an #include of a name the test cannot read (a macro) is a
fault. The CMake files are those that the top CMakeLists.txt adds (add_subdirectory, include), read
as far as a link goes: set(), list(APPEND), option(), foreach, the project's functions and macros at each
call (with cmake_parse_arguments), aliases, and generator expressions that only wrap a name
($<BUILD_INTERFACE:...>, $<LINK_ONLY:...>, conditions) are resolved, and every branch of an if() counts. A
link that cannot be read so (through a variable that the project does not set, other than CMake's own and
the <prefix>_* of pkg_check_modules, or a generator expression that computes the name) is a fault.
add_library and add_executable define the targets (the tests' terravid_test through them);
target_link_libraries, link_libraries and the LINK_LIBRARIES properties link them, and so do
$<TARGET_OBJECTS:...> and $<TARGET_FILE:...> among its sources or links, and -l..., library files and those
generator expressions among its link options (target_link_options, add_link_options, the LINK_OPTIONS and
LINK_FLAGS properties, CMake's CMAKE_*_LINKER_FLAGS and CMAKE_*_STANDARD_LIBRARIES). A target may link another
when its sources (the CMakeLists.txt's folder for a target that lists none) may include every source of the
other; a source of another module is one that the module of the target's CMakeLists.txt must be allowed to
include. The files checked are those under the top folders that the CMake files are in, and every source a
target names.
"""
import argparse
import fnmatch
import os
import re
import sys

SOURCE_ENDINGS = (".cpp", ".hpp", ".h", ".c", ".cc", ".cxx", ".c++", ".hh", ".hxx", ".h++", ".inc", ".inl", ".ipp",
                  ".tpp", ".tcc", ".ixx", ".cppm", ".hpp.in", ".h.in")
# A directive at the start of a line, after comments are blanked; its operand as written.
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include(?:_next)?(?![A-Za-z0-9_])(.*)$', re.M)
OPERAND = re.compile(r'(?:"([^"]+)"|<([^>]+)>)')
# Comments, and string and character literals (raw strings too), in the order C and C++ read them.
SPECIAL = re.compile(r'//(?:[^\n\\]|\\.)*|/\*.*?(?:\*/|\Z)'
                     r'|(?<![A-Za-z0-9_])(?:u8|[uUL])?R"([^()\\\s]{0,16})\(.*?\)\1"'
                     r'|"(?:[^"\\\n]|\\.)*"'
                     r'|(?:(?<![A-Za-z0-9_])(?:u8|[uUL])|(?<![A-Za-z0-9_]))\'(?:[^\'\\\n]|\\.)*\'', re.S)
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
HEADING = "## Modules and layers"
DIAGRAM_LINE = re.compile(r"^\s*(\d+)\s+(.*)$")
# Link keywords of target_link_libraries, and the words of add_library / add_executable that name no source.
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES",
                 "debug", "optimized", "general"}
TARGET_KEYWORDS = {"STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE", "EXCLUDE_FROM_ALL", "WIN32",
                   "MACOSX_BUNDLE", "UNKNOWN", "IMPORTED", "GLOBAL"}
SOURCE_KEYWORDS = {"PRIVATE", "PUBLIC", "INTERFACE", "FILE_SET", "TYPE", "BASE_DIRS", "FILES", "HEADERS"}
LINK_PROPERTIES = {"LINK_LIBRARIES", "INTERFACE_LINK_LIBRARIES", "INTERFACE_LINK_LIBRARIES_DIRECT"}
OPTION_PROPERTIES = {"LINK_OPTIONS", "INTERFACE_LINK_OPTIONS", "LINK_FLAGS", "STATIC_LIBRARY_OPTIONS",
                     "STATIC_LIBRARY_FLAGS"}
OPTION_KEYWORDS = {"PRIVATE", "PUBLIC", "INTERFACE", "BEFORE"}
# CMake's variables whose link options every target of the directory gets.
OPTION_VARIABLE = re.compile(r"CMAKE_\w*(?:LINKER_FLAGS|STANDARD_LIBRARIES)\w*")
# Generator expressions that give their argument as it is, or give it under a condition: a link through
# one of them links its argument.
GENEX_PASS = {"BUILD_INTERFACE", "BUILD_LOCAL_INTERFACE", "INSTALL_INTERFACE", "LINK_ONLY", "COMPILE_ONLY",
              "TARGET_NAME", "DEVICE_LINK", "HOST_LINK", "1"}
GENEX_LISTS = {"LINK_LIBRARY", "LINK_GROUP"}  # $<LINK_LIBRARY:feature,library-list>
# Generator expressions that give a target's files: among sources or links they stand for the target.
GENEX_TARGET = {"TARGET_OBJECTS", "TARGET_FILE", "TARGET_LINKER_FILE", "TARGET_SONAME_FILE", "TARGET_IMPORT_FILE",
                "TARGET_LINKER_LIBRARY_FILE", "TARGET_LINKER_IMPORT_FILE"}
BUILD_DIR = "<build>"  # what the binary folders stand for: never a source


class TableError(Exception):
    pass


def backticked(cell):
    return re.findall(r"`([^`]+)`", cell)


def read_readme(readme):
    """The tables under HEADING, each (header cells, [(cells, line)]), and the layer diagram: module folder
    -> (its line of the diagram, the README's line)."""
    with open(readme, encoding="utf-8") as f:
        lines = f.read().split("\n")
    try:
        start = lines.index(HEADING)
    except ValueError:
        raise TableError(f"{readme}: no heading „{HEADING}\"")
    tables, current, diagram, fence = [], None, {}, None
    for number, line in enumerate(lines[start + 1:], start + 2):
        if line.startswith("## "):
            break
        if line.startswith("```"):
            fence = "open" if fence is None else "closed"
            continue
        if fence == "open":
            m = DIAGRAM_LINE.match(line)
            for folder in re.findall(r"(?<!\S)(\S+/)(?!\S)", m.group(2)) if m else []:
                if folder in diagram:
                    raise TableError(f"{readme}:{number}: {folder} stands twice in the layer diagram")
                diagram[folder] = (int(m.group(1)), number)
            continue
        if not line.startswith("|"):
            current = None
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if current is None:
            current = (cells, [])
            tables.append(current)
            continue  # the header row
        if set(cells[0]) <= set("-: "):
            continue  # the rule under the header
        if len(cells) < 2:
            raise TableError(f"{readme}:{number}: a row needs at least two columns")
        current[1].append((cells, number))
    if not tables:
        raise TableError(f"{readme}: no table under „{HEADING}\"")
    if not diagram:
        raise TableError(f"{readme}: no layer diagram under „{HEADING}\"")
    return tables, diagram


def blank(text):
    """(`text` with its comments blanked, `text` with its comments and literals blanked): every character
    of them but the line feeds becomes a blank, so that offsets and lines stay where they were."""
    def blanked(m):
        return re.sub(r"[^\n]", " ", m.group(0))

    without_comments, bare, at = [], [], 0
    for m in SPECIAL.finditer(text):
        before = text[at:m.start()]
        without_comments.append(before)
        bare.append(before)
        literal = not m.group(0).startswith(("//", "/*"))
        without_comments.append(m.group(0) if literal else blanked(m))
        bare.append(blanked(m))
        at = m.end()
    without_comments.append(text[at:])
    bare.append(text[at:])
    return "".join(without_comments), "".join(bare)


def includes_of(text, bare):
    """The #include directives of a source: (line, operand as written, after comments), where `text` is
    the source with its comments blanked and `bare` with its literals too. A directive continued over
    backslash-newlines is read whole."""
    out = []
    for m in INCLUDE.finditer(bare):
        start, end = m.start(1), m.end(1)
        while end < len(text) and text[end - 1:end] == "\\":
            nxt = text.find("\n", end + 1)
            end = len(text) if nxt < 0 else nxt
        operand = re.sub(r"\\\n", "", text[start:end]).strip()
        out.append((text.count("\n", 0, m.start()) + 1, operand))
    return out


def walk(root, tops, pick):
    for top in sorted(tops):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if pick(name):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def folder_of(path):
    return path.rsplit("/", 1)[0] + "/" if "/" in path else ""


def module_entry(entry):
    """The module folder that an entry of the second column (a folder or one of its files) belongs to."""
    return entry if entry.endswith("/") else folder_of(entry)


class Library:
    def __init__(self, name, headers, names, links, users, line):
        self.name, self.headers, self.links, self.users, self.line = name, headers, set(links), users, line
        self.names = re.compile("|".join(fnmatch.translate(n) for n in names)) if names else None

    def owns(self, identifier):
        """True when `identifier` is one of the library's names in code."""
        return self.names is not None and self.names.match(identifier) is not None


class Rules:
    def __init__(self, tables, diagram, readme):
        self.modules = {}  # module folder -> set of module folders and files it may include
        self.patterns = []  # (pattern, set of module folders and files)
        self.test_extras = []  # (folder or pattern under tests/, set of folders)
        self.libraries = []  # Library
        self.held = {}  # file -> what it may include: the files of a target held to one pattern row
        rows = []  # (key, allowed, line) of the module table
        (header, module_rows), others = tables[0], tables[1:]
        for cells, number in module_rows:
            keys, allowed = backticked(cells[0]), backticked(cells[1])
            if not keys:
                raise TableError(f"{readme}:{number}: the first column names no module")
            for key in keys:
                rows.append((key, allowed, number))
                if key.endswith("/"):
                    if key in self.modules:
                        raise TableError(f"{readme}:{number}: {key} has two rows")
                    self.modules[key] = set(allowed)
                else:
                    self.patterns.append((key, set(allowed)))
        for header, table in others:
            kind = header[0].strip("` ").lower()
            for cells, number in table:
                if kind == "tests":
                    for key in backticked(cells[0]):
                        if not key.startswith("tests/"):
                            raise TableError(f"{readme}:{number}: {key}: the tests' table holds tests only")
                        self.test_extras.append((key, set(backticked(cells[1]))))
                elif kind == "outside library":
                    columns = [h.strip("` ").lower() for h in header]
                    wanted = ["headers", "names in code", "link names", "used by"]
                    if not set(wanted) <= set(columns) or len(cells) < len(columns):
                        raise TableError(f"{readme}:{number}: a library's row needs its headers, its names in "
                                         "code, its link names and who may use it")
                    at = [columns.index(w) for w in wanted]
                    self.libraries.append(Library(cells[0].strip("` "), *(backticked(cells[i]) for i in at),
                                                  number))
                else:
                    raise TableError(f"{readme}:{number}: a table under „{HEADING}\" of no known kind "
                                     f"(„{header[0]}\")")
        for key, allowed in list(self.modules.items()) + self.patterns:
            for target in allowed:
                # The tests' support code (the loopback servers) may serve a benchmark too.
                if module_entry(target) not in self.modules and target != "tests/support/":
                    raise TableError(f"{readme}: {key} may include {target}, which is no module of the table")
        for key, _ in self.patterns:
            if self.module_of_folder(folder_of(key)) is None:
                raise TableError(f"{readme}: the pattern {key} lies in no module")
        for lib in self.libraries:
            for user in lib.users:
                if not user.startswith("tests/") and self.module_of_folder(module_entry(user)) is None:
                    raise TableError(f"{readme}:{lib.line}: {lib.name} may be used by {user}, which lies in no "
                                     "module of the table")
        self._check_acyclic(readme)
        self._check_lines(rows, diagram, readme)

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

    def _check_lines(self, rows, diagram, readme):
        """Every module on one line of the diagram, and every row's arrows pointing to lower lines."""
        for folder, (_, number) in sorted(diagram.items()):
            if folder not in self.modules:
                raise TableError(f"{readme}:{number}: the layer diagram's {folder} has no row in the table")
        for m in sorted(self.modules):
            if m not in diagram:
                raise TableError(f"{readme}: {m} stands on no line of the layer diagram")
        for key, allowed, number in rows:
            own = module_entry(key)
            for target in sorted(allowed):
                other = module_entry(target)
                if other in (own, "tests/support/"):
                    continue
                if diagram[other][0] >= diagram[own][0]:
                    raise TableError(f"{readme}:{number}: {key} (line {diagram[own][0]} of the layer diagram) may "
                                     f"include {target} (line {diagram[other][0]}): a module includes only "
                                     "modules on lower lines")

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

    def libraries_of_header(self, name):
        return [lib for lib in self.libraries if any(fnmatch.fnmatchcase(name, h) for h in lib.headers)]

    def libraries_of_link(self, name, packages):
        """The outside libraries that a link name stands for; PkgConfig::<prefix> through its packages."""
        if name.startswith("PkgConfig::"):
            names = packages.get(name[len("PkgConfig::"):], set())
        else:
            base = name[2:] if name.startswith("-l") else name
            if "/" in base or re.search(r"\.(so(\.\d+)*|a)$", base):
                base = re.sub(r"\.(so(\.\d+)*|a)$", "", base.rsplit("/", 1)[-1])
                base = base[3:] if base.startswith("lib") else base
            names = {name, base}
        return [lib for lib in self.libraries if lib.links & names]

    def may_use(self, path, lib):
        """True when the file `path` (a source, or the CMakeLists.txt of a target without sources) may use
        `lib`."""
        for user in lib.users:
            if not user.endswith("/"):
                if fnmatch.fnmatchcase(path, user):
                    return True
            elif path.startswith("tests/"):
                rest = path[len("tests/"):]
                if path.startswith(user) or ("/" in rest and self.nearest_module(folder_of(rest)) == user):
                    return True
            elif self.module_of_folder(folder_of(path)) == user:
                return True
        return False


def resolve(root, tops, path, name):
    """The included file as a path from the repository root, or None."""
    first = name.split("/", 1)[0]
    if first in tops and "/" in name:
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
        quoted = False  # an empty "" is an argument too
        while i < n and depth:
            c = text[i]
            if c == '"':
                quoted = True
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
                if word or quoted:
                    args.append(word)
                word, quoted = "", False
                line += c == "\n"
            else:
                word += c
            i += 1
        commands.append((name.lower(), args, start))
    return commands


class Unreadable(Exception):
    """A name that the test cannot read: a variable the project does not set, or a generator expression
    that computes it."""


def split_top(text, sep):
    """`text` cut at each `sep` outside generator expressions."""
    parts, depth, start, i = [], 0, 0, 0
    while i < len(text):
        if text.startswith("$<", i):
            depth, i = depth + 1, i + 2
            continue
        c = text[i]
        if c == ">" and depth:
            depth -= 1
        elif c == sep and not depth:
            parts.append(text[start:i])
            start = i + 1
        i += 1
    return parts + [text[start:]]


def genex_values(text):
    """Every value that `text` may give once its generator expressions are evaluated, each condition taken
    as true (an over-reading: the link is checked whichever branch the build takes)."""
    i = text.find("$<")
    if i < 0:
        return [text]
    depth, j = 0, i
    while j < len(text):
        if text.startswith("$<", j):
            depth, j = depth + 1, j + 2
            continue
        if text[j] == ">":
            depth -= 1
            if depth == 0:
                break
        j += 1
    if depth:
        raise Unreadable(text)
    inner, before, after = text[i + 2:j], text[:i], text[j + 1:]
    cut = split_top(inner, ":")
    head, body = cut[0], ":".join(cut[1:])
    if len(cut) == 1:
        raise Unreadable(text)  # $<CONFIG>, $<SEMICOLON>, …: no name
    if head.startswith("$<"):
        values = genex_values(body)  # a condition (0 or 1), taken as true
    elif head == "0":
        values = []
    elif head in GENEX_PASS or head in GENEX_TARGET:
        values = genex_values(body)
    elif head in GENEX_LISTS:
        values = [v for part in split_top(body, ",")[1:] for v in genex_values(part)]
    elif head == "IF":
        branches = split_top(body, ",")
        if len(branches) != 3:
            raise Unreadable(text)
        values = genex_values(branches[1]) + genex_values(branches[2])
    else:
        raise Unreadable(text)
    return [before + v + rest for v in values or [""] for rest in genex_values(after)]


class Target:
    def __init__(self, name, cmake, line=0):
        self.name, self.cmake, self.line = name, cmake, line
        self.sources, self.held = [], None  # held: the pattern row it is held to
        self.added_at = {}  # source -> the line of the CMake file that added it

    def files(self):
        """Its sources, or its CMakeLists.txt where it lists none."""
        return self.sources or [self.cmake]


class Scope:
    """The variables of a directory or a function: name -> every value it may hold, None when unknown."""

    def __init__(self, parent=None, values=None):
        self.parent = parent
        self.values = dict(values or {})
        self.dir_links = list(parent.dir_links) if parent else []  # link_libraries() of this directory
        self.dir_options = list(parent.dir_options) if parent else []  # its add_link_options() and the like


VARIABLE = re.compile(r"\$(?:ENV)?\{([^${}]*)\}")


class CMakeProject:
    """The project's CMake files as far as its targets and links go, from the top CMakeLists.txt down."""

    def __init__(self, root):
        self.root = root
        self.targets, self.aliases = {}, {}
        self.links = []  # (linking target, linked name, line)
        self.faults = []  # links that cannot be read
        self.packages = {}  # pkg_check_modules prefix -> its packages
        self.folders, self.cache = [], {}
        self.functions, self.depth = {}, 0  # name -> ("function" or "macro", parameters, body)
        self.read_folder("", Scope())

    # The values of a variable and of an argument.
    def value(self, name, scope):
        if name in scope.values:
            return scope.values[name]
        if name in self.cache:
            return self.cache[name]
        prefix = next((p for p in self.packages if name.startswith(p + "_")), None)
        if prefix is not None:
            return [f"PkgConfig::{prefix}"]  # <prefix>_LIBRARIES and the like: the package's libraries
        if name.startswith("CMAKE_"):
            return [""]  # CMake's own: the system's libraries and folders
        return None

    def expand(self, arg, scope):
        """Every string that `arg` may stand for once its variables are read; raises Unreadable with the
        variable's name when one is unknown."""
        pending, done = [(arg, 0)], []
        while pending:
            text, depth = pending.pop()
            m = VARIABLE.search(text)
            if not m:
                done.append(text)
                continue
            values = None if m.group(0).startswith("$ENV") else self.value(m.group(1), scope)
            if values is None or depth > 32 or len(done) + len(pending) > 4096:
                raise Unreadable(m.group(1))
            for v in values or [""]:
                pending.append((text[:m.start()] + v + text[m.end():], depth + 1))
        return done[::-1]

    def items(self, args, scope):
        """The list items that arguments stand for; unknown variables drop the argument."""
        out = []
        for a in args:
            try:
                out += [i for v in self.expand(a, scope) for i in v.split(";") if i]
            except Unreadable:
                pass
        return out

    def path_of(self, item, folder):
        if "$<" in item or BUILD_DIR in item:
            return None
        full = os.path.normpath(item if os.path.isabs(item) else os.path.join(self.root, folder, item))
        return os.path.relpath(full, self.root).replace(os.sep, "/")

    @staticmethod
    def assign(scope, name, values):
        """Adds `values` to what `name` may hold: every branch and every setting counts."""
        scope.values[name] = list(dict.fromkeys((scope.values.get(name) or []) + values))

    # Targets and links.
    def define(self, name, sources, line, cmake, folder, scope):
        t = Target(name, cmake, line)
        self.targets[name] = t
        self.add_sources(t, sources, line, cmake, folder)
        for arg, at, where in scope.dir_links:
            self.link(t, [arg], at, scope, where)
        for arg, at, where in scope.dir_options:
            self.link_options(t, [arg], at, scope, where)
        return t

    def add_sources(self, t, sources, line, cmake, folder):
        """Adds the source files among `sources` to `t`; a generator expression among them that names a
        target ($<TARGET_OBJECTS:...>) links it."""
        for item in sources:
            if "$<" not in item:
                p = self.path_of(item, folder)
                if p and p.endswith(SOURCE_ENDINGS):
                    t.sources.append(p)
                    t.added_at.setdefault(p, line)
                continue
            try:
                values = genex_values(item)
            except Unreadable:
                self.faults.append(f"{cmake}:{line}: {t.name} is built from „{item}\": the test cannot read it; "
                                   "name the sources or the target itself")
                continue
            for v in values:
                p = self.path_of(v, folder) if v.endswith(SOURCE_ENDINGS) else None
                if p:
                    t.sources.append(p)
                    t.added_at.setdefault(p, line)
                elif v and "." not in v and "/" not in v:
                    self.links.append((t, v, line))

    def link_options(self, who, args, line, scope, cmake):
        """Records the libraries that link options of `who` name: -l..., library files and targets'
        files."""
        for arg in args:
            if arg in OPTION_KEYWORDS:
                continue
            try:
                try:
                    expanded = self.expand(arg, scope)
                except Unreadable as e:
                    raise Unreadable(f"${{{e}}}")
                values = [v for text in expanded for v in genex_values(text)]
            except Unreadable as e:
                self.faults.append(f"{cmake}:{line}: {who.name if who else 'a target'} has the link option „{arg}\": "
                                   f"the test cannot read {e}; write the option itself")
                continue
            for value in values:
                for piece in re.split(r"[\s;]+", value):
                    piece = re.sub(r"^(?:LINKER:|SHELL:|-Wl,|-Xlinker,)", "", piece)
                    for word in piece.split(",") if "," in piece else [piece]:
                        name = None
                        if word.startswith("-l") and len(word) > 2:
                            name = "-l" + word[2:].lstrip(":")
                        elif word.startswith("--library="):
                            name = "-l" + word[len("--library="):].lstrip(":")
                        elif word and not word.startswith("-"):
                            name = word  # a file the linker takes in, or a target's file
                        if name is None:
                            continue
                        if who is None:
                            self.faults.append(f"{cmake}:{line}: a link to {name} from a target that the test "
                                               "cannot read; name the linking target itself")
                        else:
                            self.links.append((who, name, line))

    def link(self, who, args, line, scope, cmake):
        """Records the links of `who` (a Target, or None when the test cannot tell which target links)."""
        for arg in args:
            if arg in LINK_KEYWORDS:
                continue
            try:
                names = []
                try:
                    expanded = self.expand(arg, scope)
                except Unreadable as e:
                    raise Unreadable(f"${{{e}}}")
                for text in expanded:
                    for value in genex_values(text):
                        names += [n for n in value.split(";") if n and n not in LINK_KEYWORDS]
            except Unreadable as e:
                self.faults.append(f"{cmake}:{line}: {who.name if who else 'a target'} links „{arg}\": the test "
                                   f"cannot read {e}; name the linked target itself")
                continue
            for name in names:
                if who is None:
                    self.faults.append(f"{cmake}:{line}: a link to {name} from a target that the test cannot "
                                       "read; name the linking target itself")
                else:
                    self.links.append((who, name, line))

    def linkers(self, arg, scope, cmake):
        """The targets that `arg` names as the linking one: [None] when the test cannot read it."""
        try:
            names = [n for v in self.expand(arg, scope) for n in v.split(";") if n]
        except Unreadable:
            return [None]
        return [self.targets.get(self.aliases.get(n, n)) or Target(n, cmake) for n in names]

    # The files.
    def read_folder(self, folder, scope):
        cmake = folder + "CMakeLists.txt"
        if cmake in self.folders or not os.path.isfile(os.path.join(self.root, cmake)):
            return
        self.folders.append(cmake)
        here = os.path.join(self.root, folder).rstrip("/")
        scope.values.update({"CMAKE_CURRENT_SOURCE_DIR": [here], "CMAKE_CURRENT_LIST_DIR": [here],
                             "CMAKE_CURRENT_BINARY_DIR": [BUILD_DIR], "CMAKE_BINARY_DIR": [BUILD_DIR],
                             "PROJECT_BINARY_DIR": [BUILD_DIR], "PROJECT_SOURCE_DIR": [self.root],
                             "CMAKE_SOURCE_DIR": [self.root]})
        self.read_file(cmake, folder, scope)

    def read_file(self, cmake, folder, scope):
        with open(os.path.join(self.root, cmake), encoding="utf-8") as f:
            self.run(cmake_commands(f.read()), cmake, folder, scope)

    def run(self, commands, cmake, folder, scope):
        i = 0
        while i < len(commands):
            name, args, line = commands[i]
            if name in ("function", "macro", "foreach", "while"):
                end = self.block_end(commands, i)
                body = commands[i + 1:end]
                if name in ("function", "macro") and args:
                    self.functions[args[0].lower()] = (name, args[1:], body)
                elif name == "foreach" and args:
                    saved = scope.values.get(args[0])
                    for item in self.foreach_items(args, scope):
                        scope.values[args[0]] = [item] if item is not None else None
                        self.run(body, cmake, folder, scope)
                    scope.values[args[0]] = saved
                else:
                    self.run(body, cmake, folder, scope)
                i = end + 1
                continue
            if name in self.functions:
                self.call(name, args, line, cmake, folder, scope)
            else:
                self.command(name, args, line, cmake, folder, scope)
            i += 1

    def call(self, name, args, line, cmake, folder, scope):
        """Runs a function's body for one call, its parameters bound to the call's arguments. What the body
        does is told at the call, and its paths are the caller's, as CMake takes them."""
        kind, params, body = self.functions[name]
        if self.depth > 16:
            self.faults.append(f"{cmake}:{line}: {name}() calls itself too deep for the test to read")
            return
        values = []
        for a in args:
            try:
                values += [i for v in self.expand(a, scope) for i in v.split(";")]
            except Unreadable:
                values.append(a)  # read, or refused, where a link uses it
        inner = scope if kind == "macro" else Scope(scope, scope.values)
        bound = {p: [v] for p, v in zip(params, values)}
        bound.update({p: None for p in params[len(values):]})
        bound.update({"ARGN": values[len(params):], "ARGV": values, "ARGC": [str(len(values))]})
        bound.update({f"ARGV{k}": [v] for k, v in enumerate(values)})
        saved = {k: inner.values.get(k) for k in bound} if kind == "macro" else {}
        inner.values.update(bound)
        self.depth += 1
        self.run([(n, a, line) for n, a, _ in body], cmake, folder, inner)
        self.depth -= 1
        inner.values.update(saved)

    @staticmethod
    def block_end(commands, i):
        opening = commands[i][0]
        closing = {"function": "endfunction", "macro": "endmacro", "foreach": "endforeach", "while": "endwhile"}
        depth = 0
        for j in range(i, len(commands)):
            if commands[j][0] == opening:
                depth += 1
            elif commands[j][0] == closing[opening]:
                depth -= 1
                if depth == 0:
                    return j
        return len(commands)

    def foreach_items(self, args, scope):
        rest = args[1:]
        if rest[:1] == ["IN"]:
            rest = rest[1:]
            lists, items, mode = [], [], None
            for a in rest:
                if a in ("LISTS", "ITEMS", "ZIP_LISTS"):
                    mode = a
                elif mode == "LISTS":
                    lists.append(a)
                elif mode == "ITEMS":
                    items += self.items([a], scope)
                else:
                    return [None]
            for name in lists:
                values = self.value(name, scope)
                if values is None:
                    return [None]
                items += [i for v in values for i in v.split(";") if i]
            return items
        if rest[:1] == ["RANGE"]:
            return [None]
        return self.items(rest, scope)

    def command(self, name, args, line, cmake, folder, scope):
        if not args:
            return
        variable = args[1] if name == "string" and len(args) > 1 and args[0] in ("APPEND", "PREPEND") else \
            args[0] if name == "set" else None
        if variable is not None and OPTION_VARIABLE.fullmatch(variable):
            values = args[2:] if name == "string" else args[1:]
            cut = [i for i, a in enumerate(values) if a in ("CACHE", "PARENT_SCOPE")]
            scope.dir_options += [(a, line, cmake) for a in values[:cut[0] if cut else len(values)]]
        if name in ("set", "list", "option", "pkg_check_modules", "pkg_search_module"):
            self.variable_command(name, args, scope)
        elif name == "add_subdirectory":
            for sub in self.items(args[:1], scope):
                path = self.path_of(sub, folder)
                if path and not path.startswith(".."):
                    self.read_folder("" if path == "." else path + "/", Scope(scope, scope.values))
        elif name == "include":
            for item in self.items(args[:1], scope):
                path = self.path_of(item, folder)
                if path and not path.startswith("..") and os.path.isfile(os.path.join(self.root, path)):
                    self.read_file(path, folder, scope)
        elif name in ("add_library", "add_executable"):
            names = self.items(args[:1], scope)
            if "ALIAS" in args:
                for n in names:
                    self.aliases[n] = args[-1]
                return
            for n in names:
                self.define(n, self.items([a for a in args[1:] if a not in TARGET_KEYWORDS], scope), line, cmake,
                            folder, scope)
        elif name == "target_sources":
            for who in self.linkers(args[0], scope, cmake):
                if who is not None and who.name in self.targets:
                    self.add_sources(who, self.items([a for a in args[1:] if a not in SOURCE_KEYWORDS], scope),
                                     line, cmake, folder)
        elif name == "target_link_libraries":
            for who in self.linkers(args[0], scope, cmake):
                self.link(who, args[1:], line, scope, cmake)
        elif name == "cmake_parse_arguments":
            self.parse_arguments(args, scope)
        elif name == "link_libraries":
            scope.dir_links += [(a, line, cmake) for a in args]
        elif name == "target_link_options":
            for who in self.linkers(args[0], scope, cmake):
                self.link_options(who, args[1:], line, scope, cmake)
        elif name == "add_link_options":
            scope.dir_options += [(a, line, cmake) for a in args]

        elif name == "set_target_properties" and "PROPERTIES" in args:
            cut = args.index("PROPERTIES")
            pairs = args[cut + 1:]
            values = [v for k, v in zip(pairs[::2], pairs[1::2]) if k in LINK_PROPERTIES]
            options = [v for k, v in zip(pairs[::2], pairs[1::2]) if k in OPTION_PROPERTIES]
            for arg in args[:cut]:
                for who in self.linkers(arg, scope, cmake):
                    self.link(who, values, line, scope, cmake)
                    self.link_options(who, options, line, scope, cmake)
        elif name == "set_property" and args[0] == "TARGET" and "PROPERTY" in args:
            cut = args.index("PROPERTY")
            if cut + 1 < len(args) and args[cut + 1] in LINK_PROPERTIES | OPTION_PROPERTIES:
                record = self.link if args[cut + 1] in LINK_PROPERTIES else self.link_options
                for arg in args[1:cut]:
                    if arg in ("APPEND", "APPEND_STRING"):
                        continue
                    for who in self.linkers(arg, scope, cmake):
                        record(who, args[cut + 2:], line, scope, cmake)

    def parse_arguments(self, args, scope):
        """cmake_parse_arguments: <prefix>_<keyword> and <prefix>_UNPARSED_ARGUMENTS of the arguments."""
        if args[0] == "PARSE_ARGV" and len(args) >= 6:
            argv = scope.values.get("ARGV")
            first = int(args[1]) if args[1].isdigit() else 0
            prefix, keywords, values = args[2], args[3:6], None if argv is None else argv[first:]
        elif len(args) >= 4:
            prefix, keywords, values = args[0], args[1:4], []
            for a in args[4:]:
                try:
                    values += [i for v in self.expand(a, scope) for i in v.split(";")]
                except Unreadable:
                    values.append(a)
        else:
            return
        options, single, multi = (self.items([words], scope) for words in keywords)
        parsed, rest, current = {}, [], None
        for v in values or []:
            if v in options:
                parsed[v], current = ["TRUE"], None
            elif v in single or v in multi:
                parsed[v], current = [], v
            elif current is not None:
                parsed[current].append(v)
                current = None if current in single else current
            else:
                rest.append(v)
        for keyword in options + single + multi:
            default = ["FALSE"] if keyword in options else []
            scope.values[f"{prefix}_{keyword}"] = None if values is None else parsed.get(keyword, default)
        scope.values[f"{prefix}_UNPARSED_ARGUMENTS"] = None if values is None else rest

    def variable_command(self, name, args, scope):
        if name == "set":
            values = args[1:]
            for word in ("CACHE", "PARENT_SCOPE"):
                if word in values:
                    values = values[:values.index(word)]
            try:
                items = [i for a in values for v in self.expand(a, scope) for i in v.split(";") if i]
            except Unreadable:
                items = values  # kept as written: a link through it is read, or refused, where it is made
            if "CACHE" in args:
                self.cache[args[0]] = list(dict.fromkeys(self.cache.get(args[0], []) + items))
            if "PARENT_SCOPE" in args and scope.parent is not None:
                self.assign(scope.parent, args[0], items)
            self.assign(scope, args[0], items)
        elif name == "list" and len(args) >= 2 and args[0] in ("APPEND", "PREPEND", "INSERT"):
            values = args[3:] if args[0] == "INSERT" else args[2:]
            try:
                items = [i for a in values for v in self.expand(a, scope) for i in v.split(";") if i]
            except Unreadable:
                items = values
            self.assign(scope, args[1], items)
        elif name == "option":
            self.assign(scope, args[0], [args[2] if len(args) > 2 else "OFF"])
        elif name in ("pkg_check_modules", "pkg_search_module"):
            words = {"REQUIRED", "QUIET", "NO_CMAKE_PATH", "NO_CMAKE_ENVIRONMENT_PATH", "IMPORTED_TARGET",
                     "GLOBAL"}
            packages = {re.split(r"[<>=]", a, 1)[0] for a in self.items(args[1:], scope) if a not in words}
            self.packages.setdefault(args[0], set()).update(packages)


def check_links(rules, project):
    """The faults of the links between the project's targets and to the outside libraries, and of targets
    built from another module's sources, and how many links were checked."""
    faults, checked = list(project.faults), 0
    for t in project.targets.values():
        allowed, module = rules.allowed_for(t.cmake)
        if allowed is None:
            continue  # told where its links are checked
        for f in t.sources:
            area = rules.target_area(f)
            if area != module and not rules.may_include(allowed, f):
                faults.append(f"{t.cmake}:{t.added_at.get(f, t.line)}: {t.name} is built from {f}: {module} may not include "
                              f"{area or folder_of(f) + ' (no module of the table)'}")
    for who, name, line in project.links:
        seen = set()
        while name in project.aliases and name not in seen:
            seen.add(name)
            name = project.aliases[name]
        for lib in rules.libraries_of_link(name, project.packages):
            checked += 1
            refused = [f for f in who.files() if not rules.may_use(f, lib)]
            if refused:
                faults.append(f"{who.cmake}:{line}: {who.name} links {name}: {lib.name} is for "
                              f"{', '.join(lib.users)} alone, not for {refused[0]}")
        other = project.targets.get(name)
        if other is None:
            continue  # no target of the project: a system library or a package's target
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
        rules = Rules(*read_readme(readme), readme)
    except TableError as e:
        print(f"layering: {e}")
        return 1
    project = CMakeProject(root)
    rules.hold_targets(project.targets.values())
    named = {f for t in project.targets.values() for f in t.sources}
    # The top folders: those the CMake files are in, and those of every source a target names.
    tops = {f.split("/", 1)[0] for f in project.folders + sorted(named) if "/" in f}
    sources = sorted(set(walk(root, tops, lambda name: name.endswith(SOURCE_ENDINGS))) |
                     {f for f in named if os.path.isfile(os.path.join(root, f))})
    faults, includes, uses = [], 0, 0
    owners = {}  # identifier -> the libraries whose name it is
    for path in sources:
        allowed, module = rules.allowed_for(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text, bare = blank(f.read())
        seen = set()  # the libraries whose names this file was found to use
        for m in IDENTIFIER.finditer(bare):
            word = m.group(0)
            libs = owners.get(word)
            if libs is None:
                libs = owners[word] = [lib for lib in rules.libraries if lib.owns(word)]
            for lib in libs:
                uses += 1
                if lib.name not in seen and not rules.may_use(path, lib):
                    seen.add(lib.name)
                    faults.append(f"{path}:{bare.count(chr(10), 0, m.start()) + 1}: {word}: {lib.name} is for "
                                  f"{', '.join(lib.users)} alone")
        for number, operand in includes_of(text, bare):
            m = OPERAND.fullmatch(operand)
            if not m and IDENTIFIER.fullmatch(operand) and owners.get(operand):
                continue  # a library's own macro for its header (FT_FREETYPE_H): a use of its names, read above
            if not m:
                faults.append(f"{path}:{number}: #include {operand}: the test cannot read the header's name; "
                              "write the header itself")
                continue
            name = m.group(1) or m.group(2)
            written = f'"{name}"' if m.group(1) else f"<{name}>"
            for lib in rules.libraries_of_header(name):
                includes += 1
                if not rules.may_use(path, lib):
                    faults.append(f"{path}:{number}: #include {written}: {lib.name} is for "
                                  f"{', '.join(lib.users)} alone")
            if m.group(2) and (name.split("/", 1)[0] not in tops or "/" not in name):
                continue  # a header of the system or of a library
            includes += 1
            if allowed is None:
                faults.append(f"{path}:{number}: {module}")
                break
            target = resolve(root, tops, path, name)
            if target is None:
                faults.append(f"{path}:{number}: #include {written} is found neither from the repository root "
                              "nor beside the file")
                continue
            area = rules.target_area(target)
            if area is None:
                faults.append(f"{path}:{number}: #include {written}: {folder_of(target)} is no module of the table")
            elif not rules.may_include(allowed, target):
                faults.append(f"{path}:{number}: #include {written}: {module} may not include {area}")
    link_faults, checked = check_links(rules, project)
    faults += link_faults
    for fault in faults:
        print(fault)
    if faults:
        print(f"layering: {len(faults)} include(s), use(s) or link(s) against the module table of "
              f"{os.path.relpath(readme, root)}")
        return 1
    print(f"layering: {includes} includes and {uses} uses of outside libraries' names in {len(sources)} files and "
          f"{checked} links of {len(project.targets)} CMake targets, all allowed by the module table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
