// The command line run as a program where the system refuses what it asks for: the error stream holds
// the program's own Polish line and nothing that a library printed.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/processes.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;

const fs::path kSample = fs::path(TERRAVID_TEST_DATA) / "sample" / "przyklad.gml";

TEST(CliProgram, UnderASystemLimitPrintsOnlyItsOwnPolishLine) {
  struct Case {
    const char* what;
    std::string limits;  // shell commands
    std::vector<std::string> args;
    std::string out, err;
  };
  const Case cases[] = {
      // A file-size limit fails the workbook's writes as a full disk does (EFBIG), for any user.
      {"the workbook on a full disk",
       "trap '' XFSZ && ulimit -f 4",
       {kSample.string(), "--export-xlsx", "wykaz.xlsx"},
       "Działek: 3 | JRG: 2 | ostrzeżeń: 0\n",
       "Nie można zapisać pliku „wykaz.xlsx\": brak miejsca na dysku.\n"},
      // Every thread's stack is larger than the whole address space allowed: no reading thread starts.
      {"a reading thread that cannot start",
       "ulimit -v 1000000 && ulimit -s 2000000 && export TERRAVID_THREADS=4",
       {kSample.string(), "--check"},
       "",
       "Za mało pamięci, aby dokończyć operację.\n"},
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
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // Nothing is left behind, not even a temporary file.
    EXPECT_TRUE(fs::is_empty(dir)) << fs::directory_iterator(dir)->path();
  }
}

}  // namespace
}  // namespace terravid
