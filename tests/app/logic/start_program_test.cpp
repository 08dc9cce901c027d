// Starting a program with its arguments as given, without waiting for it.
#include "app/logic/start_program.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "terravid/base/error.hpp"
#include "tests/support/refused_threads.hpp"
#include "tests/test_files.hpp"

namespace terravid::app {
namespace {

namespace fs = std::filesystem;

// A fake xdg-open first in PATH: it notes its pid, waits for a release file, then writes its arguments
// (each followed by NUL) and ends; it also ends when its folder is gone, so a failed test leaves no process.
class StartProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/terravid-start-XXXXXX";
    dir_ = mkdtemp(name);
    std::ofstream(dir_ / "xdg-open") << "#!/bin/sh\n"
                                        "echo $$ > \""
                                     << (dir_ / "pid.tmp").string()
                                     << "\"\n"
                                        "mv \""
                                     << (dir_ / "pid.tmp").string() << "\" \"" << (dir_ / "pid").string()
                                     << "\"\n"
                                        "while [ ! -e \""
                                     << (dir_ / "release").string()
                                     << "\" ]; do\n"
                                        "  [ -d \""
                                     << dir_.string()
                                     << "\" ] || exit 1\n"
                                        "  sleep 0.01\n"
                                        "done\n"
                                        "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \""
                                     << (dir_ / "args.tmp").string()
                                     << "\"\n"
                                        "mv \""
                                     << (dir_ / "args.tmp").string() << "\" \"" << (dir_ / "args").string() << "\"\n";
    fs::permissions(dir_ / "xdg-open", fs::perms::owner_all);
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::string old_path_;
};

TEST_F(StartProgram, PassesTheArgumentAsGivenAndDoesNotWait) {
  const std::string path = "/tmp/a b/$(touch x); `id` \"q\" 'z' * żółć|.pdf";
  start_program({"xdg-open", path});
  // Returned while the program still waits for its release.
  ASSERT_TRUE(eventually([&] { return fs::exists(dir_ / "pid"); }));
  EXPECT_FALSE(fs::exists(dir_ / "args"));
  const pid_t pid = std::stoi(slurp(dir_ / "pid"));

  std::ofstream(dir_ / "release") << "";
  ASSERT_TRUE(eventually([&] { return fs::exists(dir_ / "args"); }));
  EXPECT_EQ(slurp(dir_ / "args"), path + std::string(1, '\0'));
  EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
  // Reaped once it ended: no zombie stays behind.
  EXPECT_TRUE(eventually([&] { return !fs::exists("/proc/" + std::to_string(pid)); }));
}

// Without a thread to wait for it, the program is started all the same, and nothing is reported.
TEST_F(StartProgram, StartsTheProgramWhenNoThreadCanWaitForIt) {
  {
    const test::RefusedThreads refused;
    EXPECT_NO_THROW(start_program({"xdg-open", "wykaz.pdf"}));
  }
  ASSERT_TRUE(eventually([&] { return fs::exists(dir_ / "pid"); }));
  std::ofstream(dir_ / "release") << "";
  ASSERT_TRUE(eventually([&] { return fs::exists(dir_ / "args"); }));
  EXPECT_EQ(slurp(dir_ / "args"), std::string("wykaz.pdf") + '\0');
}

TEST_F(StartProgram, AProgramThatCannotStartIsAnErrorThatSaysWhy) {
  std::ofstream(dir_ / "terravid-not-executable") << "#!/bin/sh\n";
  fs::permissions(dir_ / "terravid-not-executable", fs::perms::owner_read | fs::perms::owner_write);
  struct Case {
    const char* program;
    const char* want;
  };
  const Case cases[] = {
      {"terravid-no-such-program", "Nie można uruchomić programu „terravid-no-such-program\": nie ma go w systemie."},
      {"terravid-not-executable",
       "Nie można uruchomić programu „terravid-not-executable\": brak uprawnień do jego uruchomienia."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    try {
      start_program({c.program, "x"});
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.want);
    }
  }
}

}  // namespace
}  // namespace terravid::app
