#!/usr/bin/env python3
"""Plants each kind of fault that tests/layering.py must find into a copy of the repository and checks that
it fails with its message, naming the planted file and line; the copy as it is must pass.

    tests/layering_test.py [--root DIR]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LOGIC = "app/logic/CMakeLists.txt"
README = "README.md"
REFUSED_LINK = "app_logic links terravid_register: app/logic/ may not include terravid/register/"
LIBXML2_ONLY = "libxml2 is for terravid/xml/, validate_gml/, gml_inspector/scan.cpp, terravid/checks/census.cpp, " \
               "tests/terravid/register/reader_test.cpp alone"
TK_ONLY = "Tk is for app/tk/, app/window/preview.cpp alone"
BEFORE_LOGIC = "add_library(app_logic STATIC"

# (what is planted, [(file, text written in place of `old`, or added at its end where `old` is None)], the
# file that layering.py must name, what it must say there). A file that does not exist is made. Where the
# fault names a line, it is one of the lines planted in that file: a fault found elsewhere, for another
# reason, does not count.
CASES = [
    ("a link written out", [(LOGIC, None, "target_link_libraries(app_logic PRIVATE terravid_register)\n")],
     LOGIC, REFUSED_LINK),
    ("a link through a variable",
     [(LOGIC, None, "set(X terravid_register)\ntarget_link_libraries(app_logic PRIVATE ${X})\n")], LOGIC,
     REFUSED_LINK),
    ("a link through a list built in a parent folder",
     [("app/CMakeLists.txt", "add_subdirectory(logic)", "list(APPEND READERS terravid_register)\nadd_subdirectory(logic)"),
      (LOGIC, None, "target_link_libraries(app_logic PRIVATE ${READERS})\n")], LOGIC, REFUSED_LINK),
    ("a link through a variable set in one branch",
     [(LOGIC, None, "if(WIN32)\n  set(X terravid_register)\nelse()\n  set(X terravid_base)\nendif()\n"
                    "target_link_libraries(app_logic PRIVATE ${X})\n")], LOGIC, REFUSED_LINK),
    ("a link through a variable that holds CMake's own libraries too",
     [(LOGIC, None, "set(X ${CMAKE_DL_LIBS} terravid_register)\ntarget_link_libraries(app_logic PRIVATE ${X})\n")],
     LOGIC, REFUSED_LINK),
    ("a link through a loop",
     [(LOGIC, None, "foreach(lib terravid_base terravid_register)\n  target_link_libraries(app_logic PRIVATE ${lib})\n"
                    "endforeach()\n")], LOGIC, REFUSED_LINK),
    ("a link through a generator expression",
     [(LOGIC, None, "target_link_libraries(app_logic PRIVATE $<BUILD_INTERFACE:terravid_register>)\n")], LOGIC,
     REFUSED_LINK),
    ("a link through a condition",
     [(LOGIC, None, "target_link_libraries(app_logic PRIVATE \"$<$<CONFIG:Debug>:terravid_register>\")\n")], LOGIC,
     REFUSED_LINK),
    ("a link through a generator expression in a variable",
     [(LOGIC, None, "set(X \"$<LINK_ONLY:terravid_register>\")\ntarget_link_libraries(app_logic PRIVATE ${X})\n")],
     LOGIC, REFUSED_LINK),
    ("a link to another target's objects",
     [(LOGIC, None, "target_link_libraries(app_logic PRIVATE $<TARGET_OBJECTS:terravid_register>)\n")], LOGIC,
     REFUSED_LINK),
    ("another target's objects among the sources",
     [(LOGIC, None, "target_sources(app_logic PRIVATE $<TARGET_OBJECTS:terravid_register>)\n")], LOGIC,
     REFUSED_LINK),
    ("another target's objects among the sources of a new target",
     [(LOGIC, None, "add_library(app_logic_more STATIC $<TARGET_OBJECTS:terravid_register>)\n")], LOGIC,
     "app_logic_more links terravid_register: app/logic/ may not include terravid/register/"),
    ("a link through an alias",
     [("terravid/register/CMakeLists.txt", None, "add_library(terravid::register ALIAS terravid_register)\n"),
      (LOGIC, None, "target_link_libraries(app_logic PRIVATE terravid::register)\n")], LOGIC, REFUSED_LINK),
    ("a link through a target property",
     [(LOGIC, None, "set_property(TARGET app_logic APPEND PROPERTY LINK_LIBRARIES terravid_register)\n")], LOGIC,
     REFUSED_LINK),
    ("a link through link_libraries",
     [(LOGIC, BEFORE_LOGIC, "link_libraries(terravid_register)\n" + BEFORE_LOGIC)], LOGIC, REFUSED_LINK),
    ("a link through a variable the project does not set",
     [(LOGIC, None, "target_link_libraries(app_logic PRIVATE ${READER_FROM_OUTSIDE})\n")], LOGIC,
     "app_logic links „${READER_FROM_OUTSIDE}\": the test cannot read ${READER_FROM_OUTSIDE}"),
    ("a link through a generator expression that computes the name",
     [(LOGIC, None, "target_link_libraries(app_logic PRIVATE $<TARGET_PROPERTY:app_tk,READER>)\n")], LOGIC,
     "app_logic links „$<TARGET_PROPERTY:app_tk,READER>\": the test cannot read"),
    ("a link inside a function",
     [(LOGIC, None, "function(link_reader t)\n  target_link_libraries(${t} PRIVATE terravid_register)\nendfunction()\n"
                    "link_reader(app_logic)\n")], LOGIC, REFUSED_LINK),
    ("a link inside a function through its parsed arguments",
     [(LOGIC, None, "function(link_to t)\n  cmake_parse_arguments(L \"\" \"\" \"TARGETS\" ${ARGN})\n"
                    "  target_link_libraries(${t} PRIVATE ${L_TARGETS})\nendfunction()\n"
                    "link_to(app_logic TARGETS terravid_base terravid_register)\n")], LOGIC, REFUSED_LINK),
    ("a link inside a macro",
     [(LOGIC, None, "macro(link_reader)\n  target_link_libraries(${ARGV0} PRIVATE terravid_register)\nendmacro()\n"
                    "link_reader(app_logic)\n")], LOGIC, REFUSED_LINK),
    ("a link from a target that cannot be read",
     [(LOGIC, None, "function(link_reader t)\n  target_link_libraries(${t} PRIVATE terravid_register)\nendfunction()\n"
                    "link_reader(${NOWHERE_SET})\n")], LOGIC,
     "a link to terravid_register from a target that the test cannot read"),
    ("a target built from another module's source",
     [(LOGIC, None, "target_sources(app_logic PRIVATE ${PROJECT_SOURCE_DIR}/terravid/register/reader.cpp)\n")],
     LOGIC, "app_logic is built from terravid/register/reader.cpp: app/logic/ may not include terravid/register/"),
    ("a new target built from another module's source",
     [(LOGIC, None, "add_library(app_logic_more STATIC ../../terravid/register/reader.cpp)\n")], LOGIC,
     "app_logic_more is built from terravid/register/reader.cpp: app/logic/ may not include terravid/register/"),
    ("a new top folder",
     [("CMakeLists.txt", "add_subdirectory(tools)", "add_subdirectory(tools)\nadd_subdirectory(extras)"),
      ("extras/CMakeLists.txt", None,
       "add_library(extras STATIC extras.cpp)\ntarget_link_libraries(extras PRIVATE terravid_register)\n"),
      ("extras/extras.cpp", None, "#include \"terravid/register/reader.hpp\"\n")],
     "extras/extras.cpp", "extras/ is no module of the table"),
    ("a new top folder's link",
     [("CMakeLists.txt", "add_subdirectory(tools)", "add_subdirectory(tools)\nadd_subdirectory(extras)"),
      ("extras/CMakeLists.txt", None,
       "add_library(extras INTERFACE)\ntarget_link_libraries(extras INTERFACE terravid_register)\n")],
     "extras/CMakeLists.txt", "extras: extras/ is no module of the table"),
    ("a row that includes a higher line",
     [(README, "| `app/raster/` | — |", "| `app/raster/` | `terravid/model/` |")], README,
     "app/raster/ (line 0 of the layer diagram) may include terravid/model/ (line 1): a module includes only "
     "modules on lower lines"),
    ("a row that includes its own line",
     [(README, "| `app/raster/` | — |", "| `app/raster/` | `version/` |")], README,
     "app/raster/ (line 0 of the layer diagram) may include version/ (line 0)"),
    ("a module on no line of the diagram",
     [(README, "  tools/              app/tk/\n", "  app/tk/\n")], README, "tools/ stands on no line of the layer diagram"),
    ("a header of libxml2 beyond its modules",
     [("app/logic/licence.cpp", None, "#include <libxml/HTMLparser.h>\n")], "app/logic/licence.cpp",
     f"#include <libxml/HTMLparser.h>: {LIBXML2_ONLY}"),
    ("a header of libxml2 in a test beyond its modules",
     [("tests/app/logic/texts_test.cpp", None, "#include <libxml/parser.h>\n")], "tests/app/logic/texts_test.cpp",
     f"#include <libxml/parser.h>: {LIBXML2_ONLY}"),
    ("a header behind a comment in its #include",
     [("app/logic/licence.cpp", None, "#include /* the HTML parser */ <libxml/HTMLparser.h>\n")],
     "app/logic/licence.cpp", f"#include <libxml/HTMLparser.h>: {LIBXML2_ONLY}"),
    ("a header behind a comment before include",
     [("app/logic/licence.cpp", None, "#/**/include <libxml/HTMLparser.h>\n")], "app/logic/licence.cpp",
     f"#include <libxml/HTMLparser.h>: {LIBXML2_ONLY}"),
    ("a header on the next line of its #include",
     [("app/logic/licence.cpp", None, "#include \\\n  <libxml/HTMLparser.h>\n")], "app/logic/licence.cpp",
     f"#include <libxml/HTMLparser.h>: {LIBXML2_ONLY}"),
    ("a header named through a macro",
     [("app/logic/licence.cpp", None, "#define PARSER <libxml/HTMLparser.h>\n#include PARSER\n")],
     "app/logic/licence.cpp", "#include PARSER: the test cannot read the header's name"),
    ("a header included from an .inc file",
     [("app/logic/licence.cpp", None, "#include \"app/logic/licence_parts.inc\"\n"),
      ("app/logic/licence_parts.inc", None, "#include <libxml/HTMLparser.h>\n")], "app/logic/licence_parts.inc",
     f"#include <libxml/HTMLparser.h>: {LIBXML2_ONLY}"),
    ("a header of the project included from an .ipp file",
     [("app/logic/texts.hpp", None, "#include \"app/logic/texts.ipp\"\n"),
      ("app/logic/texts.ipp", None, "#include \"terravid/register/reader.hpp\"\n")], "app/logic/texts.ipp",
     "#include \"terravid/register/reader.hpp\": app/logic/ may not include terravid/register/"),
    ("a call of libxml2 through a header of the project",
     [("terravid/register/slownik.cpp", None, "void dump(const terravid::XmlDoc& d) { xmlDocDump(stdout, d.get()); }\n")],
     "terravid/register/slownik.cpp", f"xmlDocDump: {LIBXML2_ONLY}"),
    ("a call of Tcl through a header of app/tk",
     [("app/window/map.cpp", None, "void f() { Tcl_NewListObj(0, nullptr); }\n")], "app/window/map.cpp",
     f"Tcl_NewListObj: {TK_ONLY}"),
    ("a type of Tcl through a header of app/tk",
     [("app/window/list_rows.cpp", None, "std::vector<Tcl_Obj*> raw;\n")], "app/window/list_rows.cpp",
     f"Tcl_Obj: {TK_ONLY}"),
    ("a constant of Tk in a test beyond its modules",
     [("tests/app/window/map_test.cpp", None, "static_assert(TCL_OK == 0);\n")], "tests/app/window/map_test.cpp",
     f"TCL_OK: {TK_ONLY}"),
    ("a call of libcurl beyond its modules",
     [("app/logic/updates.cpp", None, "void f() { curl_global_cleanup(); }\n")], "app/logic/updates.cpp",
     "curl_global_cleanup: libcurl is for updater/ alone"),
    ("a call of cairo beyond its modules",
     [("render_official/layout.cpp", None, "void f(cairo_t* c) { cairo_save(c); }\n")], "render_official/layout.cpp",
     "cairo_t: cairo/pango is for pdf_layout/, app/raster/"),
    ("a link to libxml2 beyond its modules",
     [(LOGIC, None, "target_link_libraries(app_logic PRIVATE PkgConfig::LIBXML2)\n")], LOGIC,
     f"app_logic links PkgConfig::LIBXML2: {LIBXML2_ONLY}, not for app/logic/"),
    ("a link to libxml2 through pkg-config's variable",
     [(LOGIC, None, "target_link_libraries(app_logic PRIVATE ${LIBXML2_LINK_LIBRARIES})\n")], LOGIC,
     f"app_logic links PkgConfig::LIBXML2: {LIBXML2_ONLY}, not for app/logic/"),
    ("a link to libxml2 by its library's name",
     [(LOGIC, None, "target_link_libraries(app_logic PRIVATE xml2)\n")], LOGIC,
     f"app_logic links xml2: {LIBXML2_ONLY}, not for app/logic/"),
    ("a link to libxml2 through a package of its own",
     [(LOGIC, None, "pkg_check_modules(XML IMPORTED_TARGET libxml-2.0)\n"
                    "target_link_libraries(app_logic PRIVATE PkgConfig::XML)\n")], LOGIC,
     f"app_logic links PkgConfig::XML: {LIBXML2_ONLY}, not for app/logic/"),
    ("a link to libxml2 in the link options",
     [(LOGIC, None, "target_link_options(app_logic PRIVATE -lxml2)\n")], LOGIC,
     f"app_logic links -lxml2: {LIBXML2_ONLY}, not for app/logic/"),
    ("a link to libxml2 in the linker's options",
     [(LOGIC, None, "target_link_options(app_logic PRIVATE \"LINKER:--as-needed,-lxml2\")\n")], LOGIC,
     f"app_logic links -lxml2: {LIBXML2_ONLY}, not for app/logic/"),
    ("a link to libxml2 in the link options of the folder",
     [(LOGIC, BEFORE_LOGIC, "add_link_options(-Wl,-lxml2)\n" + BEFORE_LOGIC)], LOGIC,
     f"app_logic links -lxml2: {LIBXML2_ONLY}, not for app/logic/"),
    ("a link to libxml2 in CMake's linker flags",
     [(LOGIC, BEFORE_LOGIC, "string(APPEND CMAKE_STATIC_LINKER_FLAGS \" -lxml2\")\n" + BEFORE_LOGIC)], LOGIC,
     f"app_logic links -lxml2: {LIBXML2_ONLY}, not for app/logic/"),
    ("a link to libxml2 in a link-option property",
     [(LOGIC, None, "set_target_properties(app_logic PROPERTIES LINK_FLAGS \"-Wl,--as-needed -lxml2\")\n")], LOGIC,
     f"app_logic links -lxml2: {LIBXML2_ONLY}, not for app/logic/"),
    ("another target's objects in the link options",
     [(LOGIC, None, "target_link_options(app_logic PRIVATE $<TARGET_OBJECTS:terravid_register>)\n")], LOGIC,
     REFUSED_LINK),
    ("a link option through a variable the project does not set",
     [(LOGIC, None, "target_link_options(app_logic PRIVATE ${OPTIONS_FROM_OUTSIDE})\n")], LOGIC,
     "app_logic has the link option „${OPTIONS_FROM_OUTSIDE}\": the test cannot read ${OPTIONS_FROM_OUTSIDE}"),
    ("a header of cairo beyond its modules",
     [("render_official/layout.cpp", None, "#include <cairo.h>\n")], "render_official/layout.cpp",
     "#include <cairo.h>: cairo/pango is for pdf_layout/, app/raster/"),
    ("a header of Tk beyond its modules",
     [("app/logic/texts.cpp", None, "#include <tk.h>\n")], "app/logic/texts.cpp", f"#include <tk.h>: {TK_ONLY}"),
    ("a link to Tk beyond its modules",
     [("app/window/CMakeLists.txt", None, "target_link_libraries(app_window PRIVATE PkgConfig::TK)\n")],
     "app/window/CMakeLists.txt", f"app_window links PkgConfig::TK: {TK_ONLY}, not for app/window/"),
    ("a header of libcurl beyond its modules",
     [("app/window/feedback.cpp", None, "#include <curl/curl.h>\n")], "app/window/feedback.cpp",
     "#include <curl/curl.h>: libcurl is for updater/ alone"),
]

def read(path):
    """The text of `path`, or None when there is no such file."""
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        return f.read()


def layering(root):
    run = subprocess.run([sys.executable, os.path.join(ROOT, "tests", "layering.py"), "--root", root],
                         capture_output=True, text=True)
    return run.returncode, run.stdout + run.stderr


def found_at(said, root, where, lines, message):
    """True when a line of `said` names the file `where` (from the repository root or as a full path) and
    says `message` there; where it names a line, one of `lines`."""
    for fault in said.splitlines():
        fault = fault.removeprefix("layering: ")  # a fault of the tables themselves
        for name in (where, os.path.join(root, where)):
            if not fault.startswith(name + ":"):
                continue
            rest = fault[len(name) + 1:]
            at = re.match(r"(\d+): ", rest)
            if at and int(at.group(1)) not in lines:
                continue
            if message in rest:
                return True
    return False


class PlantedFaults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.root = os.path.join(cls.temp.name, "tree")
        shutil.copytree(SOURCE, cls.root, ignore=lambda folder, names: [
            n for n in names if os.path.samefile(folder, SOURCE) and (n == ".git" or n.startswith("build"))])

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def test_the_tree_as_it_is_passes(self):
        status, said = layering(self.root)
        self.assertEqual(status, 0, said)

    def test_each_planted_fault_fails_with_its_message(self):
        for what, edits, where, message in CASES:
            with self.subTest(what):
                kept, planted = {}, set()  # planted: the lines of `where` that the edits wrote
                try:
                    for name, old, new in edits:
                        path = os.path.join(self.root, name)
                        text = read(path)
                        kept.setdefault(path, text)
                        text = text or ""
                        if old is None:
                            text += "" if text.endswith("\n") or not text else "\n"
                            at = len(text)
                            text += new
                        else:
                            self.assertIn(old, text, f"{name}: the text to replace")
                            at = text.index(old)
                            text = text.replace(old, new, 1)
                        if name == where:
                            first = text.count("\n", 0, at) + 1
                            planted |= set(range(first, first + max(1, new.rstrip("\n").count("\n") + 1)))
                        os.makedirs(os.path.dirname(path), exist_ok=True)
                        with open(path, "w", encoding="utf-8") as f:
                            f.write(text)
                    status, said = layering(self.root)
                    self.assertEqual(status, 1, said)
                    self.assertTrue(found_at(said, self.root, where, planted, message),
                                    f"not said at {where}:{sorted(planted)}: {message}\n{said}")
                finally:
                    for path, text in kept.items():
                        if text is None:
                            os.remove(path)
                        else:
                            with open(path, "w", encoding="utf-8") as f:
                                f.write(text)
                    shutil.rmtree(os.path.join(self.root, "extras"), ignore_errors=True)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=ROOT)
    args, rest = parser.parse_known_args()
    SOURCE = os.path.abspath(args.root)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
