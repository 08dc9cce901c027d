// The settings file as the running window reads and writes it.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/app/window/window_harness.hpp"

namespace terravid::test {
namespace {

namespace fs = std::filesystem;

// Each test runs the program from Tcl scripts and compares what they read back with config.json on
// disk. read_form stores the fields and the three tick boxes under the names that the checks pass
// to get. It is put in front of a driver because Tcl must have run the definition before the
// driver calls it.
constexpr std::string_view READ_FORM = R"TCL(
proc read_form {} {
  foreach key {organ adres woj powiat zrodlo licencja sporzadzil stanowisko} {
    tv::test::put $key [set ::tv::form($key)]
  }
  tv::test::put eidas $::tv::eidas
  tv::test::put autoupdate $::tv::autoupdate
  tv::test::put zip $::tv::zip
}
)TCL";

// A value that would run if it ever became part of a script: typed key by key, saved, read back.
TEST(SettingsWindow, TypedTextsSurviveIntoConfigJsonAndBackAndRunNothing) {
  WindowSandbox box;
  // The order of the steps matters: read_form runs before the typing and so records the untouched
  // start, and the look for config.json comes after the typing and the eIDAS press, which shows
  // that neither of them saves. The press of autoupdate then writes the whole form.
  WindowRun first = box.run(std::string(READ_FORM) + R"TCL(
    tv::test::show
    read_form
    tv::test::type .form.e_organ "\[exit\] {x} \$y \"q\" \\"
    .form.e_adres insert end "ul. Długa 1|00-001 Zielonka\nII piętro"
    .form.e_zrodlo insert end "Starostę Wierzbińskiego — „PODGiK”"
    .form.e_sporzadzil insert end "  Jan"
    .form.e_stanowisko insert end "Geodeta 📨"
    tv::test::press .form.eidas
    tv::test::put "typed" [.form.e_organ get]
    tv::test::put "before save" [file exists [file join [file dirname [info nameofexecutable]] config.json]]
    tv::test::press .actions.autoupdate
    tv::test::put "y" [info exists ::y]
    tv::test::finish
  )TCL");
  ASSERT_EQ(first.status, 0) << first.dump();
  EXPECT_EQ(first.err, "");
  // A start without config.json: empty form, eIDAS unticked, both other boxes ticked, nothing written.
  for (const char* key : {"organ", "adres", "woj", "powiat", "zrodlo", "licencja", "sporzadzil", "stanowisko"}) {
    EXPECT_EQ(first.get(key), "") << key;
  }
  EXPECT_EQ(first.get("eidas"), "0");
  EXPECT_EQ(first.get("autoupdate"), "1");
  EXPECT_EQ(first.get("zip"), "1");
  EXPECT_EQ(first.get("before save"), "0");
  EXPECT_EQ(first.get("typed"), R"([exit] {x} $y "q" \)");
  EXPECT_EQ(first.get("y"), "0");

  // Compared as exact text, so key order, indentation and the absence of a final line feed count.
  // The \n in adres is a backslash and an n here, the JSON escape, while the second run's check
  // has a real line feed.
  const std::string want = R"({
  "organ": "[exit] {x} $y \"q\" \\",
  "adres": "ul. Długa 1|00-001 Zielonka\nII piętro",
  "woj": "",
  "powiat": "",
  "zrodlo": "Starostę Wierzbińskiego — „PODGiK”",
  "licencja": "",
  "sporzadzil": "  Jan",
  "stanowisko": "Geodeta 📨",
  "eidas": true,
  "auto_update_check": false,
  "update_skip_version": ""
})";
  EXPECT_EQ(box.read_config(), want);

  // The same sandbox, so this fresh start can take the typed values only from the file that the
  // first run left.
  WindowRun second = box.run(std::string(READ_FORM) + R"TCL(
    tv::test::show
    read_form
    tv::test::finish
  )TCL");
  ASSERT_EQ(second.status, 0) << second.dump();
  EXPECT_EQ(second.get("organ"), R"([exit] {x} $y "q" \)");
  EXPECT_EQ(second.get("adres"), "ul. Długa 1|00-001 Zielonka\nII piętro");
  EXPECT_EQ(second.get("zrodlo"), "Starostę Wierzbińskiego — „PODGiK”");
  EXPECT_EQ(second.get("sporzadzil"), "  Jan");
  EXPECT_EQ(second.get("stanowisko"), "Geodeta 📨");
  EXPECT_EQ(second.get("woj"), "");
  EXPECT_EQ(second.get("eidas"), "1");
  EXPECT_EQ(second.get("autoupdate"), "0");
  // "spakuj do ZIP" is no setting.
  EXPECT_EQ(second.get("zip"), "1");
  // Starting and closing write nothing.
  EXPECT_EQ(box.read_config(), want);
}

TEST(SettingsWindow, FileWithByteOrderMarkAppliesNothing) {
  WindowSandbox box;
  // Each value differs from its default, so a single one applied would show. The brace also ends
  // the last hex escape, which would otherwise swallow any hex digit after it.
  box.write_config("\xEF\xBB\xBF{\"licencja\": \"L-1\", \"auto_update_check\": false, \"eidas\": true}");
  WindowRun run = box.run(std::string(READ_FORM) + R"TCL(
    tv::test::show
    read_form
    tv::test::finish
  )TCL");
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.get("licencja"), "");
  EXPECT_EQ(run.get("eidas"), "0");
  EXPECT_EQ(run.get("autoupdate"), "1");
}

// Where config.json cannot be replaced (a folder stands at its name) every write fails unseen.
TEST(SettingsWindow, UnwritableSettingsFailSilently) {
  WindowSandbox box;
  // A file cannot be renamed over a folder, not even by root, whom missing write permission would
  // not stop.
  fs::create_directory(box.config());
  WindowRun run = box.run(R"TCL(
    tv::test::show
    tv::test::press .actions.autoupdate
    tv::test::press .actions.autoupdate
    tv::test::put status [.actions.status cget -text]
    tv::test::put windows [winfo children .]
    tv::test::put autoupdate $::tv::autoupdate
    tv::test::finish
  )TCL");
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.get("status"), "Gotowe.");
  // Tk names its message boxes with this prefix, so its absence means that no error box was
  // opened.
  EXPECT_EQ(run.get("windows").find("__tk__"), std::string::npos) << run.get("windows");
  EXPECT_EQ(run.get("autoupdate"), "1");
  EXPECT_TRUE(fs::is_directory(box.config()));
  EXPECT_TRUE(fs::is_empty(box.config()));
  for (const auto& entry : fs::directory_iterator(box.dir())) {
    // A temporary file written beside config.json must not stay behind when the replacement fails.
    EXPECT_FALSE(entry.path().filename().string().starts_with(".config.json")) << entry.path();
  }
}

}  // namespace
}  // namespace terravid::test
