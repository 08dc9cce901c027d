/*
 * Runs expect_golden through a table of cases, each starting from a freshly prepared folder. The
 * switch is set per case and the failures it raises are caught rather than reported. Their number,
 * their text and the bytes left on disk are then checked against the table.
 */
#include "tests/golden.hpp"

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/scoped_env.hpp"
#include "tests/test_files.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;

TEST(Golden, ComparesOrUnderTheSwitchWritesWhatTheTestMade) {
  // Holds a CRLF inside quotes and one at the end, so any translation of line ends shows as a
  // difference.
  const std::string made = "a;\"b\r\nc\"\r\n";
  struct Case {
    const char* name;
    std::optional<std::string> env;     // TERRAVID_UPDATE_GOLDEN; none: unset
    std::optional<std::string> before;  // the golden file's bytes; none: no file
    bool folder = true;                 // false: the golden file's folder is missing
    bool fails = false;
    std::optional<std::string> after;  // the file's bytes afterwards; none: no file
  };
  const Case cases[] = {
      {"the same bytes", std::nullopt, made, true, false, made},
      {"other bytes fail and stay", std::nullopt, "a;b\n", true, true, "a;b\n"},
      {"a missing file fails and is not made", std::nullopt, std::nullopt, true, true, std::nullopt},
      {"the switch replaces other bytes", "1", "a;b\n", true, false, made},
      {"the switch makes a missing file", "1", std::nullopt, true, false, made},
      {"the switch fails where nothing can be written", "1", std::nullopt, false, true, std::nullopt},
      {"another value compares", "0", "a;b\n", true, true, "a;b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = temp_dir() / "golden";
    // Clears what the previous case left; otherwise a missing-file case would find a file.
    fs::remove_all(folder);
    if (c.folder) fs::create_directories(folder);
    const fs::path golden = folder / "lista.csv";
    if (c.before) spill(golden, *c.before);

    ::testing::TestPartResultArray failures;
    {
      // This block ends before the checks, so that their own failures reach the real reporter
      // instead of `failures`.
      test::ScopedEnv env("TERRAVID_UPDATE_GOLDEN", c.env);
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      expect_golden(golden, made);
    }
    // Stops here on a wrong count, since GetTestPartResult(0) needs an entry.
    ASSERT_EQ(failures.size(), c.fails ? 1 : 0);
    if (c.fails) {
      const std::string message = failures.GetTestPartResult(0).message();
      EXPECT_NE(message.find(golden.string()), std::string::npos) << message;
      // True for an unset variable too: both comparing failures name the switch, the failed write
      // does not.
      if (c.env != "1") {
        EXPECT_NE(message.find("TERRAVID_UPDATE_GOLDEN=1"), std::string::npos) << message;
      }
    }
    EXPECT_EQ(fs::exists(golden), c.after.has_value());
    if (c.after) {
      EXPECT_EQ(slurp(golden), *c.after);
    }
  }
}

}  // namespace
}  // namespace terravid
