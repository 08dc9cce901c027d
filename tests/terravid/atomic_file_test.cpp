/*
 * Checks that a file is replaced through a temporary one: new content goes to the path
 * AtomicOutput hands out, and the target changes at commit(). The fixture gives a test its own
 * folder, so counting the folder's entries shows whether a temporary file stayed behind. A
 * separate test covers same_file().
 */
#include "terravid/atomic_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "terravid/error.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class AtomicOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("terravid-atomic-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(AtomicOutputTest, CommitReplacesTheTargetAndLeavesNoTemporaryFile) {
  fs::path out = dir_ / "wykaz.pdf";
  std::ofstream(out) << "stary";
  {
    AtomicOutput o(out);
    EXPECT_EQ(o.temp_path().parent_path(), dir_);
    // The unnamed stream closes at the end of the statement, so the text is in the file before
    // commit() runs.
    std::ofstream(o.temp_path()) << "nowy";
    EXPECT_EQ(slurp(out), "stary");
    o.commit();
  }
  EXPECT_EQ(slurp(out), "nowy");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(AtomicOutputTest, AFailureBeforeCommitKeepsTheOldFile) {
  fs::path out = dir_ / "wykaz.pdf";
  std::ofstream(out) << "stary";
  try {
    AtomicOutput o(out);
    std::ofstream(o.temp_path()) << "pół";
    throw std::runtime_error("przerwane");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(slurp(out), "stary");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(AtomicOutputTest, AMissingFolderIsAPolishError) {
  EXPECT_THROW(AtomicOutput(dir_ / "brak" / "x.pdf"), Error);
}

TEST(SameFile, TellsWhetherTwoPathsNameOneFile) {
  fs::path p = fs::temp_directory_path() / ("terravid-same-" + std::to_string(::getpid()));
  std::ofstream(p) << "x";
  EXPECT_TRUE(same_file(p, p.parent_path() / "." / p.filename()));
  // The second path names no existing file; the answer must be false, not an exception.
  EXPECT_FALSE(same_file(p, p.string() + ".pdf"));
  fs::remove(p);
}

}  // namespace
}  // namespace terravid
