// The settings record and config.json: the bytes written, the rules of reading, and the file's safety.
#include "app/logic/app_config.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace terravid::app {
namespace {

namespace fs = std::filesystem;

// The record that most tests below save, load or compare. Its texts mix the characters that are
// hard to store: a line break, a tab, quotes, a backslash, a control character, a leading space,
// Polish letters and an emoji. Both flags and update_skip_version differ from a new record's, so a
// load that skips one of them fails the comparison.
AppConfig sample() {
  AppConfig c;
  c.form.organ = "Starosta Wierzbiński";
  c.form.adres = "ul. Długa 1|00-001 Zielonka\nII piętro";
  c.form.woj = "mazowieckie";
  c.form.powiat = " wierzbiński";
  c.form.zrodlo = R"(Starostę „Wierzbińskiego” — [exit] {x} $y "q" \)";
  c.form.licencja = "GK.6642.1.2025\t📨";
  c.form.sporzadzil = "Jan \x01 Kowalski";
  c.form.stanowisko = "";
  c.form.eidas = true;
  c.auto_update_check = false;
  c.update_skip_version = "1.8.0";
  return c;
}

TEST(ConfigBytes, SavedRecordIsExact) {
  const std::string want =
      "{\n"
      "  \"organ\": \"Starosta Wierzbiński\",\n"
      "  \"adres\": \"ul. Długa 1|00-001 Zielonka\\nII piętro\",\n"
      "  \"woj\": \"mazowieckie\",\n"
      "  \"powiat\": \" wierzbiński\",\n"
      "  \"zrodlo\": \"Starostę „Wierzbińskiego” — [exit] {x} $y \\\"q\\\" \\\\\",\n"
      "  \"licencja\": \"GK.6642.1.2025\\t📨\",\n"
      "  \"sporzadzil\": \"Jan \\u0001 Kowalski\",\n"
      "  \"stanowisko\": \"\",\n"
      "  \"eidas\": true,\n"
      "  \"auto_update_check\": false,\n"
      "  \"update_skip_version\": \"1.8.0\"\n"
      "}";
  EXPECT_EQ(config_bytes(sample()), want);
}

TEST(ConfigBytes, DefaultRecordHoldsElevenKeys) {
  // Empty texts are written out and not left out. The two flags have different defaults: eidas is
  // off, auto_update_check is on.
  EXPECT_EQ(config_bytes(AppConfig{}),
            "{\n  \"organ\": \"\",\n  \"adres\": \"\",\n  \"woj\": \"\",\n  \"powiat\": \"\",\n  \"zrodlo\": \"\",\n"
            "  \"licencja\": \"\",\n  \"sporzadzil\": \"\",\n  \"stanowisko\": \"\",\n  \"eidas\": false,\n"
            "  \"auto_update_check\": true,\n  \"update_skip_version\": \"\"\n}");
}

TEST(ApplyConfig, RoundTripsTheWrittenRecord) {
  AppConfig back;
  ASSERT_TRUE(apply_config(config_bytes(sample()), back));
  EXPECT_EQ(back, sample());
}

// What a stored value of eidas, auto_update_check and update_skip_version turns into.
TEST(ApplyConfig, FlagsTakeTheTruthValueOfTheStoredValue) {
  struct Case {
    // For the two flags this is the value they take; for update_skip_version it says whether any
    // text is left.
    std::string_view json;
    bool truth;
  };
  // Null, a zero of either sign, and an empty text, array or object count as false. A text is
  // judged by its length and not by what it says, so "false" and "0" are true. The last number is
  // 2^64 - 1, which no signed 64-bit integer holds.
  constexpr Case cases[] = {
      {"false", false},    {"null", false},      {"0", false},
      {"0.0", false},      {"-0.0", false},      {"\"\"", false},
      {"[]", false},       {"{}", false},        {"true", true},
      {"1", true},         {"-1", true},         {"0.5", true},
      {"\"false\"", true}, {"\"0\"", true},      {"\" \"", true},
      {"[0]", true},       {"{\"a\": 0}", true}, {"18446744073709551615", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    for (const char* key : {"eidas", "auto_update_check"}) {
      AppConfig cfg;
      // Each flag starts opposite to the expected value, so a call that leaves it alone fails.
      // Only the key under test is looked at, because the other one is absent and falls back to
      // its default.
      cfg.form.eidas = !c.truth;
      cfg.auto_update_check = !c.truth;
      ASSERT_TRUE(apply_config("{\"" + std::string(key) + "\": " + std::string(c.json) + "}", cfg));
      EXPECT_EQ(std::string(key) == "eidas" ? cfg.form.eidas : cfg.auto_update_check, c.truth) << key;
    }
    AppConfig cfg;
    // A false value has to clear the earlier text: 0 gives an empty version, not "0".
    cfg.update_skip_version = "stale";
    ASSERT_TRUE(apply_config("{\"update_skip_version\": " + std::string(c.json) + "}", cfg));
    EXPECT_EQ(cfg.update_skip_version.empty(), !c.truth);
  }
}

TEST(ApplyConfig, MissingKeysKeepFieldsAndTakeFlagDefaults) {
  // The sample's flags and version are the opposite of the defaults, so their reset shows: eidas
  // goes from true to false, auto_update_check from false to true, and "1.8.0" to empty. The
  // absent texts keep the sample's values, and unknown keys change nothing.
  AppConfig cfg = sample();
  ASSERT_TRUE(apply_config(R"({"licencja": "L-7", "nieznany": [1, 2], "zip": false})", cfg));
  AppConfig want = sample();
  want.form.licencja = "L-7";
  want.form.eidas = false;
  want.auto_update_check = true;
  want.update_skip_version = "";
  EXPECT_EQ(cfg, want);

  AppConfig fresh;
  // Null is not the same as absent: an absent auto_update_check becomes true, a null one false.
  ASSERT_TRUE(apply_config(R"({"auto_update_check": null})", fresh));
  EXPECT_FALSE(fresh.auto_update_check);
  EXPECT_EQ(fresh.form, HeaderForm{});
}

TEST(ApplyConfig, OtherTypesInTextKeysShowAsJsonText) {
  AppConfig cfg;
  ASSERT_TRUE(apply_config(
      R"({"organ": 12, "adres": [1, "a"], "woj": null, "powiat": true, "update_skip_version": 1.5})", cfg));
  // The value is written out again as compact JSON, so the array loses the space after its comma.
  // A null text field shows the word null, whereas a null update_skip_version becomes empty.
  EXPECT_EQ(cfg.form.organ, "12");
  EXPECT_EQ(cfg.form.adres, R"([1,"a"])");
  EXPECT_EQ(cfg.form.woj, "null");
  EXPECT_EQ(cfg.form.powiat, "true");
  EXPECT_EQ(cfg.update_skip_version, "1.5");
}

TEST(ApplyConfig, ContentThatIsNoJsonObjectAppliesNothing) {
  // Acceptable on its own, with an organ unlike the sample's, so applying even part of a refused
  // document would show in the comparison.
  const std::string valid = R"({"organ": "X", "eidas": true, "auto_update_check": false})";
  const std::string cases[] = {
      "\xEF\xBB\xBF" + valid,   // byte-order mark
      "",                       // empty file
      "{\"organ\": \"X\",}",    // trailing comma
      valid + " x",             // trailing text
      "{\"organ\": \"\xC5\"}",  // invalid UTF-8
      "[" + valid + "]",        // array
      "\"organ\"",              // text
      "42",                     // number
      "null",                   // null
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    AppConfig cfg = sample();
    EXPECT_FALSE(apply_config(bytes, cfg));
    EXPECT_EQ(cfg, sample());
  }
}

// Gives each test a new folder of its own, removed afterwards with all that the test left in it.
class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the name must be a writable array and not a string
    // literal.
    char name[] = "/tmp/terravid-config-XXXXXX";
    dir_ = mkdtemp(name);
    file_ = dir_ / "config.json";
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A missing file reads as empty text, the same as an empty one.
  std::string read() const {
    std::ifstream in(file_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file before the test goes on.
  void write(const std::string& bytes) const { std::ofstream(file_, std::ios::binary) << bytes; }
  // Names in the folder other than config.json (left-over temporary files).
  std::vector<std::string> others() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename() != "config.json") out.push_back(e.path().filename().string());
    }
    return out;
  }
  fs::path dir_;
  fs::path file_;
};

TEST_F(ConfigFile, SaveReplacesTheFileAndLoadReadsItBack) {
  write("old content");
  ASSERT_TRUE(save_config(file_, sample()));
  EXPECT_EQ(read(), config_bytes(sample()));
  EXPECT_TRUE(others().empty());
  AppConfig back;
  load_config(file_, back);
  EXPECT_EQ(back, sample());
}

TEST_F(ConfigFile, MissingOrUnreadableFileAppliesNothing) {
  AppConfig cfg = sample();
  load_config(file_, cfg);
  EXPECT_EQ(cfg, sample());
  // Now the name exists but is a folder, which cannot be read as a file.
  fs::create_directory(file_);
  load_config(file_, cfg);
  EXPECT_EQ(cfg, sample());
}

TEST_F(ConfigFile, UnwritableFolderFailsSilently) {
  const fs::path not_a_folder = dir_ / "file";
  write("{}");
  fs::copy_file(file_, not_a_folder);
  // These places fail for different reasons: the parent is a regular file, the parent does not
  // exist, and /proc takes no new files. None of them relies on permission bits, which would not
  // stop a test run as root.
  const fs::path places[] = {not_a_folder / "config.json", dir_ / "missing" / "config.json",
                             "/proc/terravid-config.json"};
  for (const fs::path& p : places) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(save_config(p, sample()));
    EXPECT_FALSE(fs::exists(p));
  }
  // A folder standing at the file's name.
  fs::remove(file_);
  fs::create_directory(file_);
  EXPECT_FALSE(save_config(file_, sample()));
  EXPECT_TRUE(fs::is_directory(file_));
  // "file" is the copy made above; any further name would be a temporary file left by the failed
  // save.
  EXPECT_EQ(others(), std::vector<std::string>{"file"});
}

TEST_F(ConfigFile, TextThatIsNotUtf8IsNotWritten) {
  write(config_bytes(AppConfig{}));
  AppConfig bad = sample();
  // The byte ff never occurs in UTF-8, and c3 needs a continuation byte where "(" stands.
  bad.form.organ = "Starosta \xff\xfe\xc3(";
  EXPECT_FALSE(save_config(file_, bad));
  EXPECT_EQ(read(), config_bytes(AppConfig{}));
  EXPECT_TRUE(others().empty());
}

TEST_F(ConfigFile, FailureBetweenWriteAndRenameKeepsTheOldFile) {
  write(config_bytes(AppConfig{}));
  // The third argument runs once the new content is written but before it takes the file's name.
  // Its exception does not reach the caller: save_config turns it into false and leaves no
  // temporary file.
  EXPECT_FALSE(save_config(file_, sample(), [] { throw std::runtime_error("stop"); }));
  EXPECT_EQ(read(), config_bytes(AppConfig{}));
  EXPECT_TRUE(others().empty());
}

TEST_F(ConfigFile, CrashBetweenWriteAndRenameKeepsTheOldFile) {
  write(config_bytes(AppConfig{}));
  // The save runs in a child process, and _Exit ends that without destructors or exit handlers, so
  // no cleanup code can help. Exit code 3 shows that the child got as far as the callback.
  EXPECT_EXIT(save_config(file_, sample(), [] { std::_Exit(3); }), ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(read(), config_bytes(AppConfig{}));
  // The new content had no name yet: the crash leaves nothing beside the old file.
  EXPECT_TRUE(others().empty());
}

}  // namespace
}  // namespace terravid::app
