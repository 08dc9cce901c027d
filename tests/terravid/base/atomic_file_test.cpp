#include "terravid/base/atomic_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "terravid/base/error.hpp"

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

TEST_F(AtomicOutputTest, CommitAllReplacesEveryTargetAndLeavesNoOtherFile) {
  std::ofstream(dir_ / "a.csv") << "stary a";
  {
    AtomicOutput a(dir_ / "a.csv"), b(dir_ / "b.csv");
    std::ofstream(a.temp_path()) << "nowy a";
    std::ofstream(b.temp_path()) << "nowy b";
    AtomicOutput::commit_all({&a, &b});
  }
  EXPECT_EQ(slurp(dir_ / "a.csv"), "nowy a");
  EXPECT_EQ(slurp(dir_ / "b.csv"), "nowy b");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(AtomicOutputTest, CommitAllPutsEveryOldFileBackWhenOneTargetCannotBeReplaced) {
  std::ofstream(dir_ / "a.csv") << "stary a";
  std::ofstream(dir_ / "c.csv") << "stary c";
  for (bool b_first : {false, true}) {
    SCOPED_TRACE(b_first);
    AtomicOutput a(dir_ / "a.csv"), b(dir_ / "b.csv"), c(dir_ / "c.csv"), d(dir_ / "d.csv");
    for (AtomicOutput* o : {&a, &b, &c, &d}) std::ofstream(o->temp_path()) << "nowy";
    // A folder takes the second file's place while the files are written: no file can replace it.
    fs::create_directories(dir_ / "b.csv" / "w środku");
    std::vector<AtomicOutput*> all =
        b_first ? std::vector<AtomicOutput*>{&b, &a, &c, &d} : std::vector<AtomicOutput*>{&a, &c, &d, &b};
    EXPECT_THROW(AtomicOutput::commit_all(all), Error);
    EXPECT_EQ(slurp(dir_ / "a.csv"), "stary a");
    EXPECT_EQ(slurp(dir_ / "c.csv"), "stary c");
    EXPECT_FALSE(fs::exists(dir_ / "d.csv"));
    EXPECT_TRUE(fs::is_directory(dir_ / "b.csv" / "w środku"));
    fs::remove_all(dir_ / "b.csv");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(AtomicOutputTest, CommitAllUndoesTheRenamesDoneBeforeOneFails) {
  std::ofstream(dir_ / "a.csv") << "stary a";
  std::ofstream(dir_ / "c.csv") << "stary c";
  {
    AtomicOutput a(dir_ / "a.csv"), b(dir_ / "b.csv"), c(dir_ / "c.csv");
    for (AtomicOutput* o : {&a, &b, &c}) std::ofstream(o->temp_path()) << "nowy";
    // The third content is gone by the time it is to be renamed.
    fs::remove(c.temp_path());
    EXPECT_THROW(AtomicOutput::commit_all({&a, &b, &c}), Error);
  }
  EXPECT_EQ(slurp(dir_ / "a.csv"), "stary a");
  EXPECT_EQ(slurp(dir_ / "c.csv"), "stary c");
  EXPECT_FALSE(fs::exists(dir_ / "b.csv"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST(SameFile, TellsWhetherTwoPathsNameOneFile) {
  fs::path p = fs::temp_directory_path() / ("terravid-same-" + std::to_string(::getpid()));
  std::ofstream(p) << "x";
  EXPECT_TRUE(same_file(p, p.parent_path() / "." / p.filename()));
  EXPECT_FALSE(same_file(p, p.string() + ".pdf"));
  fs::remove(p);
}

}  // namespace
}  // namespace terravid
