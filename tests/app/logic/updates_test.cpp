// Texts and decisions of the update windows.
#include "app/logic/updates.hpp"

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scoped_env.hpp"

namespace terravid::app {
namespace {

using updater::CheckResult;
using updater::UpdateInfo;

constexpr std::uint64_t MB = 1048576;

TEST(UpdateTexts, ProgressLineInMegabytesWithOneDigitAfterAFullStop) {
  struct Case {
    std::uint64_t got;
    std::optional<std::uint64_t> total;
    std::string want;
  };
  // The sizes sit on both sides of a rounding step: 52428 bytes are just under 0.05 MB and show as
  // 0.0, while 104858 are just over 0.1. One byte short of a megabyte rounds up to 1.0, and one
  // byte above 123.5 changes nothing. Without a total the second half of the line is left out.
  const std::vector<Case> cases = {
      {0, std::nullopt, "0.0 MB"},
      {262144, 3 * MB / 2, "0.2 MB z 1.5 MB"},  // 0.25 rounds to the even digit
      {3 * MB / 2, 3 * MB / 2, "1.5 MB z 1.5 MB"},
      {MB - 1, std::nullopt, "1.0 MB"},
      {52428, 10 * MB, "0.0 MB z 10.0 MB"},
      {52429 * 2, 123 * MB + MB / 2 + 1, "0.1 MB z 123.5 MB"},
      {UINT64_C(5) << 40, std::nullopt, "5242880.0 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(download_progress_text(c.got, c.total), c.want);
  }
  EXPECT_DOUBLE_EQ(download_percent(262144, 4 * 262144), 25.0);
  // A total of 0 gives 0 percent instead of a division by zero.
  EXPECT_DOUBLE_EQ(download_percent(7, 0), 0.0);
}

TEST(UpdateTexts, QuestionOfTheManualCheckHasNotesOnlyWhenThereAreAny) {
  // The tail begins with its own blank line, so it joins on in the same way whether the notes or
  // the installed version come before it.
  const std::string tail =
      "\n\nPobrać instalator teraz?\nProgram pobierze instalator, sprawdzi jego sumę kontrolną i wskaże plik do "
      "uruchomienia.\n(Nie — otworzę stronę pobierania w przeglądarce.)";
  EXPECT_EQ(update_question(UpdateInfo{"1.8.0", "https://h/x.exe", "Poprawki.\nNowy wydruk.", ""}, "1.7.0"),
            "Dostępna nowa wersja: 1.8.0\nMasz zainstalowaną: 1.7.0\n\nNowości:\nPoprawki.\nNowy wydruk." + tail);
  // Empty notes take their heading and its blank line with them.
  EXPECT_EQ(update_question(UpdateInfo{"2.0", "", "", ""}, "1.7.0"),
            "Dostępna nowa wersja: 2.0\nMasz zainstalowaną: 1.7.0" + tail);
}

TEST(UpdateTexts, InstallationTextsNameThePathInQuotes) {
  // The path is only put into texts, so no such file has to exist. The quotes are a low opening
  // mark and a straight closing one.
  const std::filesystem::path p = "/tmp/terravid-update-Ab12Cd/Terravid-Setup-v1.8.0.exe";
  EXPECT_EQ(installer_ready_text("1.8.0", p),
            "Pobrano instalator wersji 1.8.0.\nPlik zweryfikowany sumą kontrolną z serwera.\n\nProgram nie uruchamia "
            "instalatora (to program dla systemu Windows) — uruchom go sam.\n\nPlik: "
            "„/tmp/terravid-update-Ab12Cd/Terravid-Setup-v1.8.0.exe\"");
  EXPECT_EQ(installer_kept_status(p), "Instalator pobrany: „/tmp/terravid-update-Ab12Cd/Terravid-Setup-v1.8.0.exe\"");
  EXPECT_EQ(download_failed_question("Serwer zwrócił pusty plik."),
            "Serwer zwrócił pusty plik.\n\nOtworzyć stronę pobierania w przeglądarce?");
}

TEST(SilentOffer, OffersOnlyANewerVersionThatIsNotTheSilencedText) {
  const UpdateInfo v18{"1.8", "https://h/a.exe", "n", "ab"};
  const UpdateInfo empty_version{"", "", "", ""};
  struct Case {
    std::string name;
    CheckResult result;
    std::string skip;
    std::optional<std::string> offered;
  };
  // An offer needs both the status "update" and the info; either one alone gives nothing. The
  // silenced version is compared as plain text, so 1.8 and 1.8.0 differ although they may rank as
  // equal versions. An empty skip text means that nothing is silenced, which is why an empty
  // version is still offered against it.
  const std::vector<Case> cases = {
      {"newer, nothing silenced", {"update", v18}, "", "1.8"},
      {"newer, silenced", {"update", v18}, "1.8", std::nullopt},
      {"silenced 1.8.0 is another text", {"update", v18}, "1.8.0", "1.8"},
      {"silenced with a blank is another text", {"update", v18}, "1.8 ", "1.8"},
      {"empty version is never silenced", {"update", empty_version}, "", ""},
      {"update without info", {"update", std::nullopt}, "", std::nullopt},
      {"current", {"current", std::nullopt}, "", std::nullopt},
      {"error", {"error", std::nullopt}, "", std::nullopt},
      {"another status with info", {"later", v18}, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<UpdateInfo> got = silent_offer(c.result, c.skip);
    // A mismatch ends the test here, so below both optionals hold a value or neither does, and
    // c.offered can be dereferenced once got is known to be set.
    ASSERT_EQ(got.has_value(), c.offered.has_value());
    if (got) {
      EXPECT_EQ(got->version, *c.offered);
      EXPECT_EQ(got->url, c.result.info->url);
      EXPECT_EQ(got->sha256, c.result.info->sha256);
    }
  }
}

TEST(UpdateTexts, VersionAndNotesFromTheServerAreShownCut) {
  struct Case {
    std::string name;
    std::string in;
    std::string want;
  };
  const std::string v32(32, '9');
  // The limit is 32 characters, with the mark added after them. The last case has 16 + 17 = 33
  // characters, of which 16 + 16 remain; a limit in bytes would cut it much earlier.
  const std::vector<Case> versions = {
      {"real version", "1.8.0", "1.8.0"},
      {"32 characters", v32, v32},
      {"33 characters", v32 + "1", v32 + "…"},
      {"two-byte characters count once", std::string(16, 'a') + "ąćęłńóśźżąćęłńóśź",
       std::string(16, 'a') + "ąćęłńóśźżąćęłńóś…"},
  };
  for (const Case& c : versions) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown_version(c.in), c.want);
  }

  std::string ten_lines, eleven_lines;
  // The tenth line gets no line feed, so the text is exactly ten lines long and eleven_lines can
  // add its own break.
  for (int i = 0; i < 10; ++i) ten_lines += "linia " + std::to_string(i) + (i < 9 ? "\n" : "");
  eleven_lines = ten_lines + "\nlinia 10";
  // Two limits apply, ten lines and 400 characters, and the one reached first cuts. Ten lines hold
  // nine line feeds between them, so 5000 line feeds shrink to nine and the mark stands on the
  // tenth, empty line.
  const std::vector<Case> notes = {
      {"short", "Poprawki.\nNowy wydruk.", "Poprawki.\nNowy wydruk."},
      {"ten lines", ten_lines, ten_lines},
      {"eleven lines", eleven_lines, ten_lines + "…"},
      {"400 characters", std::string(400, 'x'), std::string(400, 'x')},
      {"one long line", std::string(200000, 'x'), std::string(400, 'x') + "…"},
      {"many empty lines", std::string(5000, '\n'), std::string(9, '\n') + "…"},
  };
  for (const Case& c : notes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(question_notes(c.in), c.want);
  }

  // Here the limit of 5000 characters holds for a single line: a cut line gets its mark and the
  // lines after it are still shown. A line feed at the end is kept.
  const std::vector<Case> offered = {
      {"short lines", "Poprawki.\n\nNowy wydruk.\n", "Poprawki.\n\nNowy wydruk.\n"},
      {"a line of 5000 characters", std::string(5000, 'x') + "\nb", std::string(5000, 'x') + "\nb"},
      {"a line of 5001 characters", "a\n" + std::string(5001, 'x') + "\nb", "a\n" + std::string(5000, 'x') + "…\nb"},
      {"two-byte characters count once",
       [] {
         std::string s;
         for (int i = 0; i < 5001; ++i) s += "ż";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 5000; ++i) s += "ż";
         return s + "…";
       }()},
  };
  for (const Case& c : offered) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(offer_notes(c.in), c.want);
  }

  // The number of lines is bounded too; the mark of a cut line serves for both cuts.
  const std::string lines_max(OFFER_NOTES_LINES - 1, '\n');
  // OFFER_NOTES_LINES - 1 line feeds make OFFER_NOTES_LINES lines, the last one empty. One more
  // opens a line too many, and the mark takes the place of that line feed. When the last line
  // shown is itself cut, its mark also stands for the dropped line b, so there is one mark and not
  // two.
  const std::vector<Case> many = {
      {"as many lines as shown", lines_max, lines_max},
      {"one line more", lines_max + "\n", lines_max + "…"},
      {"500 000 line feeds", std::string(500000, '\n'), lines_max + "…"},
      {"last line shown cut", lines_max + std::string(5001, 'x') + "\nb", lines_max + std::string(5000, 'x') + "…"},
  };
  for (const Case& c : many) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(offer_notes(c.in), c.want);
  }

  // The limits must also hold inside the whole question: 35 characters of version become 32 and
  // 5000 line feeds become nine, so the question itself still follows shortly after.
  const std::string question = update_question(UpdateInfo{v32 + "123", "", std::string(5000, '\n'), ""}, "1.7.0");
  EXPECT_TRUE(question.starts_with("Dostępna nowa wersja: " + v32 + "…\nMasz zainstalowaną: 1.7.0\n\nNowości:\n" +
                                   std::string(9, '\n') + "…\n\nPobrać instalator teraz?"))
      << question;
}

// A manifest's texts show as what they hold: a control, format or separator character becomes the mark
// that the installer's file name has in its place, in every copy of the version and the notes a window
// shows; a CR LF is one line break, a carriage return alone is a control like any other.
TEST(UpdateTexts, VersionAndNotesShowNoControlOrFormatCharacter) {
  struct Case {
    std::string name;
    std::string in;
    std::string want;
  };
  const std::string hostile = "10.0.0-beta+\u202eexe.txt\a";
  // A version is a single line, so CR and LF each become a mark here, unlike in the notes. A byte
  // that is no valid UTF-8 becomes U+FFFD and not an underscore. Cleaning comes before cutting: 31
  // nines and two bells are 33 characters, so one underscore is kept as the 32nd and the cut mark
  // follows. The explicit length 6 carries the NUL into the string, which would otherwise end
  // before it.
  const std::vector<Case> versions = {
      {"direction override and bell", hostile, "10.0.0-beta+_exe.txt_"},
      {"escape sequence", "1.8.0\x1b[31m", "1.8.0_[31m"},
      {"line breaks and a tab", "1.8\r\n.0\t", "1.8__.0_"},
      {"NUL", std::string("1.8\0.0", 6), "1.8_.0"},
      {"zero width, soft hyphen and line separator", "1.8\u200b.0\u00ad\u2028", "1.8_.0__"},
      {"a broken byte", "1.8.\xC5", "1.8.\uFFFD"},
      {"cut after cleaning", std::string(31, '9') + "\a\a", std::string(31, '9') + "_…"},
      {"letters and signs stay", "2.0 „Żółw” / próba:1", "2.0 „Żółw” / próba:1"},
  };
  for (const Case& c : versions) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown_version(c.in), c.want);
  }
  // The box names the file that the version was shown as.
  EXPECT_EQ(updater::installer_file_name(hostile), "Terravid-Setup-v" + shown_version(hostile) + ".exe");

  // The NUL is added as a string of its own, because a literal joined to a std::string is read
  // only up to its first NUL.
  const std::string notes = "\x1b[31mczerwony\x1b[0m\r\nNUL:" + std::string(1, '\0') + "koniec\r\n\r\nCR\rsam";
  const std::string shown = "_[31mczerwony_[0m\nNUL:_koniec\n\nCR_sam";
  std::string eleven_crlf;
  // Ten of these lines are far below 400 characters, so it is the line limit that cuts. Were CR LF
  // counted as two breaks, only about half of the lines would be left.
  for (int i = 0; i < 11; ++i) eleven_crlf += "linia " + std::to_string(i) + "\r\n";
  std::string ten_shown;
  for (int i = 0; i < 10; ++i) ten_shown += "linia " + std::to_string(i) + (i < 9 ? "\n" : "…");
  // A CR is dropped only when an LF follows it; at the very end there is none, so it turns into a
  // mark. In the last case the replaced character is the 400th and stays, and the 401st gives way
  // to the cut mark.
  const std::vector<Case> question = {
      {"escape, NUL, CR LF and a lone CR", notes, shown},
      {"CR LF counts as one line", eleven_crlf, ten_shown},
      {"CR LF at the end", "a\r\n", "a\n"},
      {"a CR at the very end is no line break", "a\r", "a_"},
      {"a format character at the cut", std::string(399, 'x') + "\u202e\u202e", std::string(399, 'x') + "_…"},
  };
  for (const Case& c : question) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(question_notes(c.in), c.want);
  }
  // Controls count as the one character they are shown as, so 5001 bells become 5000 underscores
  // and the cut mark. The line's own CR LF still ends it, and b follows on the next line.
  const std::vector<Case> offered = {
      {"escape, NUL, CR LF and a lone CR", notes, shown},
      {"CR LF at the end", "a\r\nb\r\n", "a\nb\n"},
      {"a line of controls cut", "a\r\n" + std::string(5001, '\a') + "\r\nb", "a\n" + std::string(5000, '_') + "…\nb"},
      {"CR LF counts once toward the lines shown",
       [] {
         std::string s;
         for (std::size_t i = 0; i < OFFER_NOTES_LINES; ++i) s += "\r\n";
         return s;
       }(),
       std::string(OFFER_NOTES_LINES - 1, '\n') + "…"},
  };
  for (const Case& c : offered) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(offer_notes(c.in), c.want);
  }

  // The question cleans both texts itself, so callers may pass the manifest's version and notes as
  // they came.
  EXPECT_EQ(update_question(UpdateInfo{hostile, "https://h/x.exe", notes, ""}, "1.7.0"),
            "Dostępna nowa wersja: 10.0.0-beta+_exe.txt_\nMasz zainstalowaną: 1.7.0\n\nNowości:\n" + shown +
                "\n\nPobrać instalator teraz?\nProgram pobierze instalator, sprawdzi jego sumę kontrolną i wskaże "
                "plik do uruchomienia.\n(Nie — otworzę stronę pobierania w przeglądarce.)");
}

using terravid::test::ScopedEnv;

TEST(DownloadLimits, LoweredOnlyForATestRun) {
  using std::chrono::seconds;
  struct Case {
    std::string name;
    std::optional<std::string> driver, timeout, max_bytes;
    seconds want_timeout;
    std::uint64_t want_max;
  };
  const seconds t = updater::DOWNLOAD_TIMEOUT;
  const std::uint64_t m = updater::DOWNLOAD_MAX_BYTES;
  // The two limits are read only while the driver variable holds a non-empty text. A value must be
  // a whole positive number: "2s" is not read as 2, and "-5" and "0" are refused as well. A
  // refused or absent value leaves the built-in limit in place.
  const std::vector<Case> cases = {
      {"no test run", std::nullopt, "2", "1000", t, m},
      {"empty driver", "", "2", "1000", t, m},
      {"test run", "/tmp/driver.tcl", "2", "1000", seconds(2), 1000},
      {"test run without limits", "/tmp/driver.tcl", std::nullopt, std::nullopt, t, m},
      {"not numbers", "/tmp/driver.tcl", "2s", "-5", t, m},
      {"zero", "/tmp/driver.tcl", "0", "0", t, m},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The three objects live until the end of the loop body, so download_limits() runs while all
    // of the case's settings are in place.
    ScopedEnv driver("TERRAVID_TEST_DRIVER", c.driver);
    ScopedEnv timeout("TERRAVID_TEST_DOWNLOAD_TIMEOUT", c.timeout);
    ScopedEnv max_bytes("TERRAVID_TEST_DOWNLOAD_MAX_BYTES", c.max_bytes);
    const DownloadLimits limits = download_limits();
    EXPECT_EQ(limits.timeout, c.want_timeout);
    EXPECT_EQ(limits.max_bytes, c.want_max);
  }
}

}  // namespace
}  // namespace terravid::app
