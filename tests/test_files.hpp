#pragma once
// Small files written for one test, in the test's temporary folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace terravid {

// A folder of this test process, removed when it ends: CTest runs the tests of one binary side by side.
inline const std::filesystem::path& temp_dir() {
  static const struct Dir {
    std::filesystem::path path;
    Dir() : path(std::filesystem::path(testing::TempDir()) / ("terravid-" + std::to_string(getpid()))) {
      std::filesystem::create_directories(path);
    }
    ~Dir() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } dir;
  return dir.path;
}

inline std::filesystem::path write_temp(const std::string& name, const std::string& text) {
  std::filesystem::path p = temp_dir() / name;
  std::ofstream(p, std::ios::binary) << text;
  return p;
}

// A document of more than 70 000 lines (line numbers beyond 65 535) whose `tail` starts on line 70 002.
inline std::string past_short_lines(const std::string& head, const std::string& tail,
                                    const std::string& filler = "<a>x</a>") {
  std::string s = head + "\n";
  for (int i = 0; i < 70000; ++i) s += filler + "\n";
  return s + tail;
}

}  // namespace terravid
