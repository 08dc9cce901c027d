/*
 * Checks read_license, which returns the code that follows "Kod licencji:" near the start of a
 * file, or empty text when there is none. The fixture writes the bytes of each case to a new file
 * in a temporary folder, because the function takes a path, and removes the folder after the test.
 */
#include "terravid/register/license.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace terravid {
namespace {

class ReadLicense : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& bytes) {
    std::filesystem::path p = dir_ / ("f" + std::to_string(n_++) + ".gml");
    // Binary mode keeps line ends and malformed bytes as the case gives them.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  void SetUp() override {
    // The test's name in the folder name keeps the tests of this fixture apart when they run at
    // the same time.
    dir_ = std::filesystem::temp_directory_path() /
           ("terravid-license-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
  int n_ = 0;
};

TEST_F(ReadLicense, FindsTheCodeAfterTheWords) {
  using namespace std::string_literals;
  struct Case {
    std::string text, want;
  };
  // The code ends at white space, at "<" or at a double hyphen, so 12-3 stays whole while 123-->
  // gives 123. Words without a colon are passed over in favour of a later match. The UTF-16 case
  // needs the s suffix, because a plain literal would end at its first NUL.
  const Case cases[] = {
      {"<?xml version=\"1.0\"?>\n<!--\nKod licencji: 737603356\nProjekt : 1-->", "737603356"},
      {"Kod licencji\n:\t ABC/12", "ABC/12"},
      {"Kod licencji \t:  X1\r\n", "X1"},
      {"<!--Kod licencji: 123-->", "123"},
      {"Kod licencji:123<r/>", "123"},
      {"Kod licencji:12-3", "12-3"},
      {"kod licencji: 1", ""},
      {"KOD LICENCJI: 1", ""},
      {"Kod licencji: 1\nKod licencji: 2", "1"},
      {"Kod licencji brak\nKod licencji: 7", "7"},
      {"\xEF\xBB\xBFKod licencji:\xC2\xA0 Z9", "Z9"},                    // BOM, no-break space
      {"\xff\xfe Kod licencji: 42 \xff", "42"},                          // undecodable bytes elsewhere
      {"Kod licencji: TV\xff\xfe\xc3(3 -->", "TV\uFFFD\uFFFD\uFFFD(3"},  // and in the code: one U+FFFD each
      {"K\0o\0d\0 \0l\0i\0c\0e\0n\0c\0j\0i\0:\0 \0\x31\0"s, ""},         // UTF-16, its NUL bytes kept
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_license(write(c.text)), c.want);
  }
}

TEST_F(ReadLicense, LooksAtTheFirst2000CharactersOnly) {
  std::string pad(1980, 'x');
  // The padding and the 14 characters up to the code fill 1994 places, which leaves room for six
  // digits.
  EXPECT_EQ(read_license(write(pad + "Kod licencji: 1234567890")), "123456");  // cut at character 2000
  EXPECT_EQ(read_license(write(std::string(1990, 'x') + "Kod licencji: 1")), "");
  // Multi-byte characters count once each.
  std::string wide;
  // The padding takes 3960 bytes but only 1980 characters, so a limit counted in bytes would miss
  // the words.
  for (int i = 0; i < 1980; ++i) wide += "ł";
  EXPECT_EQ(read_license(write(wide + "Kod licencji: 99")), "99");
  // CR LF counts as one character.
  std::string crlf;
  for (int i = 0; i < 990; ++i) crlf += "\r\n";
  EXPECT_EQ(read_license(write(crlf + "Kod licencji: 5")), "5");
}

TEST_F(ReadLicense, GivesEmptyTextForMissingFileFolderAndEmptyPath) {
  EXPECT_EQ(read_license(dir_ / "brak.gml"), "");
  // A path that can't be read as a file gives empty text, not an exception.
  EXPECT_EQ(read_license(dir_), "");
  EXPECT_EQ(read_license(""), "");
}

}  // namespace
}  // namespace terravid
