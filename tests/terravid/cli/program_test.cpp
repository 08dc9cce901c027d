// The command line run as a program where the system refuses what it asks for: the error stream holds
// the program's own Polish line and nothing that a library printed.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terravid/base/failure.hpp"
#include "tests/processes.hpp"
#include "tools/egib_generator.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;

const fs::path kSample = fs::path(TERRAVID_TEST_DATA) / "sample" / "przyklad.gml";
// The sample with owners' names, addresses and a document in Cyrillic, Greek, Hebrew, Arabic, Chinese,
// Korean, Thai, Devanagari, runes, Armenian and Georgian: pango sets each script in a language and
// fontset of its own, and draws what no font has as boxes.
const fs::path kOtherScripts = fs::path(TERRAVID_TEST_DATA) / "regress" / "inne-pisma.gml";

TEST(CliProgram, UnderASystemLimitPrintsOnlyItsOwnPolishLine) {
  struct Case {
    const char* what;
    std::string limits;  // shell commands
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      // A file-size limit fails the workbook's writes as a full disk does (EFBIG), for any user.
      {"the workbook on a full disk",
       "trap '' XFSZ && ulimit -f 4",
       {kSample.string(), "--export-xlsx", "wykaz.xlsx"},
       1,
       "Działek: 3 | JRG: 2 | ostrzeżeń: 0\n",
       "Nie można zapisać pliku „wykaz.xlsx\": brak miejsca na dysku.\n"},
      // Every thread's stack is larger than the whole address space allowed: no reading thread starts,
      // and the calling thread reads the file alone.
      {"a reading thread that cannot start",
       "ulimit -v 1000000 && ulimit -s 2000000 && export TERRAVID_THREADS=4",
       {kSample.string(), "--check"},
       0,
       "Działek: 3 | JRG: 2 | ostrzeżeń: 0\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow memory does not fit under an address-space limit.
    if (c.limits.find("ulimit -v") != std::string::npos) continue;
#endif
    const fs::path dir = temp_dir() / ("program-" + std::to_string(&c - cases));
    fs::create_directories(dir);
    const ProgramRun r = run_program(dir, TERRAVID_BIN, c.args, "{ " + c.limits + "; } || exit 77");
    if (r.status == 77) {
      std::cout << "[ skipped  ] " << c.what << ": the limits cannot be set here\n";
      continue;
    }
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // Nothing is left behind, not even a temporary file.
    EXPECT_TRUE(fs::is_empty(dir)) << fs::directory_iterator(dir)->path();
  }
}

// The files under `dir` (folders end in "/"), sorted, as one text.
std::string tree(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
    names.push_back(fs::relative(e.path(), dir).string() + (e.is_directory() ? "/" : ""));
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += n + "\n";
  return out;
}

// How the limits are put on the program: the user's thread limit binds no root, so root runs it as a
// user id of the test's own. Empty when it cannot be done here.
std::string limited_launcher(const fs::path& dir) {
  if (std::system("command -v prlimit >/dev/null 2>&1") != 0) return "";
  if (::geteuid() != 0) return "prlimit";
  const std::string as_limited = as_limited_user_words();
  // The program, the sample and the folder must be within the user's reach.
  const std::string probe = as_limited + "sh -c " +
                            shell_quote("test -x " + shell_quote(TERRAVID_BIN) + " && test -r " +
                                        shell_quote(kSample.string()) + " && test -w " + shell_quote(dir.string())) +
                            " 2>/dev/null";
  return std::system(probe.c_str()) == 0 ? as_limited + "prlimit" : "";
}

// The folder `root` made within the limited user's reach, and the launcher for it (empty when limits
// cannot be put here). The sanitizer's leak check at exit runs on a thread of its own, which the thread
// limit refuses: it is turned off for the runs.
std::string prepare_limited_runs(const fs::path& root) {
  fs::create_directories(root);
  fs::permissions(temp_dir(), fs::perms::all);
  fs::permissions(root, fs::perms::all);
#if defined(__SANITIZE_ADDRESS__)
  const char* asan = std::getenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
#endif
  return limited_launcher(root);
}

// Runs the program with `args` in `dir` through `launcher`, under a thread limit of `nproc` unless it is
// empty, after the shell commands `before`.
ProgramRun run_limited(const fs::path& dir, const std::string& launcher, const std::string& nproc,
                       const std::vector<std::string>& args, const std::string& before) {
  std::vector<std::string> words;
  std::istringstream in(launcher);
  for (std::string w; in >> w;) words.push_back(w);
  if (!nproc.empty()) words.push_back("--nproc=" + nproc + ":" + nproc);
  words.push_back(TERRAVID_BIN);
  words.insert(words.end(), args.begin(), args.end());
  const std::string program = words.front();
  words.erase(words.begin());
  return run_program(dir, program, words, before);
}

// The extract's fonts are the program's own files: a font configuration of the system that cannot be read
// changes nothing, and fontconfig's English about it does not reach the error stream.
TEST(CliProgram, AFontConfigurationThatCannotBeReadPrintsNothing) {
  const fs::path dir = temp_dir() / "font-configuration";
  fs::create_directories(dir);
  spill(dir / "zepsuty.conf", "<fontconfig><dir>");
  struct Case {
    const char* what;
    std::string config;
    std::vector<std::string> args;
    std::string out;
  };
  const std::string summary = "Działek: 3 | JRG: 2 | ostrzeżeń: 0\n";
  const Case cases[] = {
      {"no such file", "/nonexistent.conf", {kSample.string(), "-o", "wypis.pdf"}, summary + "OK -> wypis.pdf\n"},
      {"no XML", (dir / "zepsuty.conf").string(), {kSample.string(), "-o", "wypis.pdf"}, summary + "OK -> wypis.pdf\n"},
      {"a split",
       "/nonexistent.conf",
       {kSample.string(), "--split", "jrg", "--outdir", "zestaw"},
       summary + "  -> zestaw/jrg_0003_G12.pdf\n  -> zestaw/jrg_0003_G40.pdf\nOK -> 2 PDF w zestaw\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun r = run_program(dir, TERRAVID_BIN, c.args, "export FONTCONFIG_FILE=" + shell_quote(c.config));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

// The PDF, the split set and the check under a thread limit or an address-space limit end either with
// their whole output, or with the one Polish line of what the limit refused (threads, or memory) and
// what was done before it; never on a signal, with a library's text or with a temporary file left. So do
// they for texts in other scripts, for which pango matches fonts of other languages.
TEST(CliProgram, UnderThreadAndMemoryLimitsEndsWholeOrWithTheOnePolishLine) {
  struct Input {
    const char* what;
    fs::path gml;
  };
  const Input inputs[] = {{"the sample", kSample}, {"texts in other scripts", kOtherScripts}};
  struct Mode {
    const char* what;
    std::vector<std::string> args;
    std::string out;    // the whole output
    std::string files;  // what the whole run leaves in its folder
  };
  const std::string summary = "Działek: 3 | JRG: 2 | ostrzeżeń: 0\n";
  const Mode modes[] = {
      {"the extract", {"-o", "t.pdf"}, summary + "OK -> t.pdf\n", "t.pdf\n"},
      {"the split set with its archive",
       {"--split", "dzialka", "--zip", "--outdir", "s"},
       summary + "  -> s/dz_0003_152-7.pdf\n  -> s/dz_0003_153.pdf\n  -> s/dz_0003_201.pdf\n  ZIP -> s.zip (3 "
                 "plików)\nOK -> 3 PDF w s\n",
       "s.zip\ns/\ns/dz_0003_152-7.pdf\ns/dz_0003_153.pdf\ns/dz_0003_201.pdf\n"},
      {"the check", {"--check"}, summary, ""},
  };
  struct Limit {
    const char* shell;  // before the program
    std::string nproc;  // the thread limit, empty for none
  };
  const Limit limits[] = {{"", "1"},
                          {"", "2"},
                          {"", "3"},
                          {"", "6"},
                          {"", "10"},
                          {"ulimit -v 120000", ""},
                          {"ulimit -v 200000", ""},
                          {"ulimit -v 1500000", ""}};
  const fs::path root = temp_dir() / "limits";
  const std::string launcher = prepare_limited_runs(root);
  if (launcher.empty()) GTEST_SKIP() << "prlimit, or a user without root's exemption from the thread limit, is missing";
  for (const Input& in : inputs) {
    for (const Mode& m : modes) {
      for (const Limit& l : limits) {
        const std::string what =
            std::string(in.what) + ", " + m.what + ", " + (l.nproc.empty() ? l.shell : "nproc " + l.nproc);
        SCOPED_TRACE(what);
#if defined(__SANITIZE_ADDRESS__)
        if (*l.shell != '\0') {
          std::cout << "[ skipped  ] " << what << ": the sanitizer's shadow memory does not fit under the limit\n";
          continue;
        }
#endif
        const fs::path dir =
            root / std::to_string(&in - inputs) / std::to_string(&m - modes) / std::to_string(&l - limits);
        fs::create_directories(dir);
        for (fs::path up = dir; up != root; up = up.parent_path()) fs::permissions(up, fs::perms::all);
        std::vector<std::string> args = {in.gml.string()};
        args.insert(args.end(), m.args.begin(), m.args.end());
        const ProgramRun r = run_limited(dir, launcher, l.nproc, args, l.shell);
        if (r.status == 0) {
          EXPECT_EQ(r.out, m.out);
          EXPECT_EQ(r.err, "");
          EXPECT_EQ(tree(dir), m.files);
        } else {
          EXPECT_EQ(r.status, 1);
          EXPECT_EQ(r.err, std::string(l.nproc.empty() ? OUT_OF_MEMORY_TEXT : THREAD_LIMIT_TEXT) + "\n");
          EXPECT_TRUE(m.out.starts_with(r.out)) << r.out;
          // The files the failed run said it wrote stay, and nothing else: no temporary file, no folder it
          // made and left empty.
          std::istringstream files(tree(dir));
          for (std::string name; std::getline(files, name);) {
            const std::string told = name.ends_with("/") ? "-> " + name : "-> " + name + "\n";
            EXPECT_NE(r.out.find(told), std::string::npos) << name;
          }
        }
      }
    }
  }
}

// Two threads for a user who runs nothing else leave none for the text engine's helpers beside the
// program's own: the extract and the split say that threads were refused, not memory, while the check and
// the exports, which need no such helper, run whole.
TEST(CliProgram, UnderTwoThreadsTheExtractNamesTheThreadsItCouldNotStart) {
  const fs::path root = temp_dir() / "two-threads";
  const std::string launcher = prepare_limited_runs(root);
  if (launcher.empty()) GTEST_SKIP() << "prlimit, or a user without root's exemption from the thread limit, is missing";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string refused = std::string(THREAD_LIMIT_TEXT) + "\n";
  const Case cases[] = {
      {"the extract", {"-o", "t.pdf"}, 1, refused},
      {"the split set", {"--split", "jrg", "--outdir", "s"}, 1, refused},
      {"the check", {"--check"}, 0, ""},
      {"the workbook", {"--export-xlsx", "t.xlsx"}, 0, ""},
      {"the CSV set", {"--export-csv", "t.csv"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = root / std::to_string(&c - cases);
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::all);
    std::vector<std::string> args = {kSample.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun r = run_limited(dir, launcher, "2", args, "");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
}

// A split of more files than workers, with eight workers asked for, under a thread limit that leaves room
// for only a few of them beside the font matching that each worker's first page needs: the split runs on
// the workers that leave that room (or on the calling thread) and ends whole, as it does without a limit.
TEST(CliProgram, ASplitUnderAFewThreadsStartsTheWorkersThatLeaveRoomAndEndsWhole) {
  const fs::path root = temp_dir() / "many";
  const std::string launcher = prepare_limited_runs(root);
  if (launcher.empty()) GTEST_SKIP() << "prlimit, or a user without root's exemption from the thread limit, is missing";
  const fs::path gml = root / "dzialki.gml";
  {
    std::ofstream out(gml, std::ios::binary);
    egib_gen::write_egib(out, {.parcels = 40, .seed = 5});
  }
  fs::permissions(gml, fs::perms::all);
  const std::vector<std::string> split = {gml.string(), "--split", "dzialka", "--zip", "--outdir", "s"};
  const fs::path free_dir = root / "free";
  fs::create_directories(free_dir);
  const ProgramRun free = run_program(free_dir, TERRAVID_BIN, split);
  ASSERT_EQ(free.status, 0) << free.err;
  ASSERT_NE(free.out.find("OK -> 40 PDF w s\n"), std::string::npos) << free.out;
  for (const char* nproc : {"3", "4", "10"}) {
    SCOPED_TRACE(std::string("nproc ") + nproc);
    const fs::path dir = root / nproc;
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::all);
    const ProgramRun r = run_limited(dir, launcher, nproc, split, "export TERRAVID_THREADS=8");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, free.out);
    EXPECT_EQ(r.err, free.err);
    EXPECT_EQ(tree(dir), tree(free_dir));
  }
}

}  // namespace
}  // namespace terravid
