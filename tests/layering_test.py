#!/usr/bin/env python3
"""Plants each kind of fault that tests/layering.py must find into a copy of the repository and checks that
it fails with its message; the copy as it is must pass.

    tests/layering_test.py [--root DIR]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LOGIC = "app/logic/CMakeLists.txt"
REFUSED_LINK = "app_logic links terravid_register: app/logic/ may not include terravid/register/"
LIBXML2_ONLY = "libxml2 is for terravid/xml/, validate_gml/ alone"

# (what is planted, [(file, text written in place of `old`, or added at its end where `old` is None)], what
# layering.py must say). A file that does not exist is made.
CASES = [
    ("a link written out", [(LOGIC, None, "target_link_libraries(app_logic PRIVATE terravid_register)\n")],
     REFUSED_LINK),
    ("a link through a variable",
     [(LOGIC, None, "set(X terravid_register)\ntarget_link_libraries(app_logic PRIVATE ${X})\n")], REFUSED_LINK),
    ("a link through a list built in a parent folder",
     [("app/CMakeLists.txt", "add_subdirectory(logic)", "list(APPEND READERS terravid_register)\nadd_subdirectory(logic)"),
      (LOGIC, None, "target_link_libraries(app_logic PRIVATE ${READERS})\n")], REFUSED_LINK),
    ("a link through a variable set in one branch",
     [(LOGIC, None, "if(WIN32)\n  set(X terravid_register)\nelse()\n  set(X terravid_base)\nendif()\n"
                    "target_link_libraries(app_logic PRIVATE ${X})\n")], REFUSED_LINK),
    ("a link through a variable that holds CMake's own libraries too",
     [(LOGIC, None, "set(X ${CMAKE_DL_LIBS} terravid_register)\ntarget_link_libraries(app_logic PRIVATE ${X})\n")],
     REFUSED_LINK),
    ("a link through a loop",
     [(LOGIC, None, "foreach(lib terravid_base terravid_register)\n  target_link_libraries(app_logic PRIVATE ${lib})\n"
                    "endforeach()\n")], REFUSED_LINK),
    ("a link through a generator expression",
     [(LOGIC, None, "target_link_libraries(app_logic PRIVATE $<BUILD_INTERFACE:terravid_register>)\n")],
     REFUSED_LINK),
    ("a link through a condition",
     [(LOGIC, None, "target_link_libraries(app_logic PRIVATE \"$<$<CONFIG:Debug>:terravid_register>\")\n")],
     REFUSED_LINK),
    ("a link through a generator expression in a variable",
     [(LOGIC, None, "set(X \"$<LINK_ONLY:terravid_register>\")\ntarget_link_libraries(app_logic PRIVATE ${X})\n")],
     REFUSED_LINK),
    ("a link through an alias",
     [("terravid/register/CMakeLists.txt", None, "add_library(terravid::register ALIAS terravid_register)\n"),
      (LOGIC, None, "target_link_libraries(app_logic PRIVATE terravid::register)\n")], REFUSED_LINK),
    ("a link through a target property",
     [(LOGIC, None, "set_property(TARGET app_logic APPEND PROPERTY LINK_LIBRARIES terravid_register)\n")],
     REFUSED_LINK),
    ("a link through link_libraries",
     [(LOGIC, "add_library(app_logic STATIC", "link_libraries(terravid_register)\nadd_library(app_logic STATIC")],
     REFUSED_LINK),
    ("a link through a variable the project does not set",
     [(LOGIC, None, "target_link_libraries(app_logic PRIVATE ${READER_FROM_OUTSIDE})\n")],
     "app_logic links „${READER_FROM_OUTSIDE}\": the test cannot read ${READER_FROM_OUTSIDE}"),
    ("a link through a generator expression that computes the name",
     [(LOGIC, None, "target_link_libraries(app_logic PRIVATE $<TARGET_PROPERTY:app_tk,READER>)\n")],
     "app_logic links „$<TARGET_PROPERTY:app_tk,READER>\": the test cannot read"),
    ("a link inside a function",
     [(LOGIC, None, "function(link_reader t)\n  target_link_libraries(${t} PRIVATE terravid_register)\nendfunction()\n"
                    "link_reader(app_logic)\n")], REFUSED_LINK),
    ("a link inside a function through its parsed arguments",
     [(LOGIC, None, "function(link_to t)\n  cmake_parse_arguments(L \"\" \"\" \"TARGETS\" ${ARGN})\n"
                    "  target_link_libraries(${t} PRIVATE ${L_TARGETS})\nendfunction()\n"
                    "link_to(app_logic TARGETS terravid_base terravid_register)\n")], REFUSED_LINK),
    ("a link inside a macro",
     [(LOGIC, None, "macro(link_reader)\n  target_link_libraries(${ARGV0} PRIVATE terravid_register)\nendmacro()\n"
                    "link_reader(app_logic)\n")], REFUSED_LINK),
    ("a link from a target that cannot be read",
     [(LOGIC, None, "function(link_reader t)\n  target_link_libraries(${t} PRIVATE terravid_register)\nendfunction()\n"
                    "link_reader(${NOWHERE_SET})\n")],
     "a link to terravid_register from a target that the test cannot read"),
    ("a new top folder",
     [("CMakeLists.txt", "add_subdirectory(tools)", "add_subdirectory(tools)\nadd_subdirectory(extras)"),
      ("extras/CMakeLists.txt", None,
       "add_library(extras STATIC extras.cpp)\ntarget_link_libraries(extras PRIVATE terravid_register)\n"),
      ("extras/extras.cpp", None, "#include \"terravid/register/reader.hpp\"\n")],
     "extras/extras.cpp:1: extras/ is no module of the table"),
    ("a new top folder's link",
     [("CMakeLists.txt", "add_subdirectory(tools)", "add_subdirectory(tools)\nadd_subdirectory(extras)"),
      ("extras/CMakeLists.txt", None,
       "add_library(extras INTERFACE)\ntarget_link_libraries(extras INTERFACE terravid_register)\n")],
     "extras: extras/ is no module of the table"),
    ("a row that includes a higher line",
     [("README.md", "| `app/raster/` | — |", "| `app/raster/` | `terravid/model/` |")],
     "app/raster/ (line 0 of the layer diagram) may include terravid/model/ (line 1): a module includes only "
     "modules on lower lines"),
    ("a row that includes its own line",
     [("README.md", "| `app/raster/` | — |", "| `app/raster/` | `version/` |")],
     "app/raster/ (line 0 of the layer diagram) may include version/ (line 0)"),
    ("a module on no line of the diagram",
     [("README.md", "  tools/              app/tk/\n", "  app/tk/\n")], "tools/ stands on no line of the layer diagram"),
    ("a header of libxml2 beyond its modules",
     [("app/logic/licence.cpp", None, "#include <libxml/HTMLparser.h>\n")],
     f"app/logic/licence.cpp:{{n}}: #include <libxml/HTMLparser.h>: {LIBXML2_ONLY}"),
    ("a header of libxml2 in a test beyond its modules",
     [("tests/app/logic/texts_test.cpp", None, "#include <libxml/parser.h>\n")],
     f"tests/app/logic/texts_test.cpp:{{n}}: #include <libxml/parser.h>: {LIBXML2_ONLY}"),
    ("a link to libxml2 beyond its modules",
     [(LOGIC, None, "target_link_libraries(app_logic PRIVATE PkgConfig::LIBXML2)\n")],
     f"app_logic links PkgConfig::LIBXML2: {LIBXML2_ONLY}, not for app/logic/"),
    ("a link to libxml2 through pkg-config's variable",
     [(LOGIC, None, "target_link_libraries(app_logic PRIVATE ${LIBXML2_LINK_LIBRARIES})\n")],
     f"app_logic links PkgConfig::LIBXML2: {LIBXML2_ONLY}, not for app/logic/"),
    ("a link to libxml2 by its library's name",
     [(LOGIC, None, "target_link_libraries(app_logic PRIVATE xml2)\n")],
     f"app_logic links xml2: {LIBXML2_ONLY}, not for app/logic/"),
    ("a link to libxml2 through a package of its own",
     [(LOGIC, None, "pkg_check_modules(XML IMPORTED_TARGET libxml-2.0)\n"
                    "target_link_libraries(app_logic PRIVATE PkgConfig::XML)\n")],
     f"app_logic links PkgConfig::XML: {LIBXML2_ONLY}, not for app/logic/"),
    ("a header of cairo beyond its modules",
     [("render_official/layout.cpp", None, "#include <cairo.h>\n")],
     "render_official/layout.cpp:{n}: #include <cairo.h>: cairo/pango is for pdf_layout/, app/raster/"),
    ("a header of Tk beyond its modules",
     [("app/logic/texts.cpp", None, "#include <tk.h>\n")],
     "app/logic/texts.cpp:{n}: #include <tk.h>: Tk is for app/tk/, app/window/preview.cpp alone"),
    ("a link to Tk beyond its modules",
     [("app/window/CMakeLists.txt", None, "target_link_libraries(app_window PRIVATE PkgConfig::TK)\n")],
     "app_window links PkgConfig::TK: Tk is for app/tk/, app/window/preview.cpp alone, not for app/window/"),
    ("a header of libcurl beyond its modules",
     [("app/window/feedback.cpp", None, "#include <curl/curl.h>\n")],
     "app/window/feedback.cpp:{n}: #include <curl/curl.h>: libcurl is for updater/ alone"),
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
        for what, edits, message in CASES:
            with self.subTest(what):
                kept, lines = {}, 0
                try:
                    for name, old, new in edits:
                        path = os.path.join(self.root, name)
                        text = read(path)
                        kept.setdefault(path, text)
                        text = text or ""
                        if old is None:
                            text += "" if text.endswith("\n") or not text else "\n"
                            lines = text.count("\n") + 1
                            text += new
                        else:
                            self.assertIn(old, text, f"{name}: the text to replace")
                            text = text.replace(old, new, 1)
                        os.makedirs(os.path.dirname(path), exist_ok=True)
                        with open(path, "w", encoding="utf-8") as f:
                            f.write(text)
                    status, said = layering(self.root)
                    self.assertEqual(status, 1, said)
                    self.assertIn(message.replace("{n}", str(lines)), said)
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
