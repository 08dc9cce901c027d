#pragma once
// Small files written for one test, in the test's temporary folder; reading and writing whole files;
// waiting for a condition.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

namespace terravid {

// A folder of this test process, removed when it ends: CTest runs the tests of one binary side by side.
inline const std::filesystem::path& temp_dir() {
  static const struct Dir {
    std::filesystem::path path;
    Dir() : path(std::filesystem::path(::testing::TempDir()) / ("terravid-" + std::to_string(getpid()))) {
      std::filesystem::create_directories(path);
    }
    ~Dir() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } dir;
  return dir.path;
}

// The bytes of the file at `p`; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes `bytes` to the file at `p`, replacing what it held.
inline void spill(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// True once `done()` holds, checked every 10 ms; false when it still does not after 10 seconds.
template <class Pred>
bool eventually(Pred done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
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
