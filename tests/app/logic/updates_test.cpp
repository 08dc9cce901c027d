// Texts and decisions of the update windows.
#include "app/logic/updates.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace terravid::app {
namespace {

using updater::CheckResult;
using updater::UpdateInfo;
using Kind = updater::DownloadError::Kind;

constexpr std::uint64_t MB = 1048576;

TEST(UpdateTexts, ProgressLineInMegabytesWithOneDigitAfterAFullStop) {
  struct Case {
    std::uint64_t got;
    std::optional<std::uint64_t> total;
    std::string want;
  };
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
  EXPECT_DOUBLE_EQ(download_percent(7, 0), 0.0);
}

TEST(UpdateTexts, QuestionOfTheManualCheckHasNotesOnlyWhenThereAreAny) {
  const std::string tail =
      "\n\nPobrać i zainstalować teraz?\nProgram pobierze instalator, zamknie się i uruchomi aktualizację.\n"
      "(Nie — otworzę stronę pobierania w przeglądarce.)";
  EXPECT_EQ(update_question(UpdateInfo{"1.8.0", "https://h/x.exe", "Poprawki.\nNowy wydruk.", ""}, "1.7.0"),
            "Dostępna nowa wersja: 1.8.0\nMasz zainstalowaną: 1.7.0\n\nNowości:\nPoprawki.\nNowy wydruk." + tail);
  EXPECT_EQ(update_question(UpdateInfo{"2.0", "", "", ""}, "1.7.0"),
            "Dostępna nowa wersja: 2.0\nMasz zainstalowaną: 1.7.0" + tail);
}

TEST(UpdateTexts, InstallationTextsNameThePathInQuotes) {
  const std::filesystem::path p = "/tmp/terravid-update-Ab12Cd/Terravid-Setup-v1.8.0.exe";
  EXPECT_EQ(install_question("1.8.0", p),
            "Pobrano instalator wersji 1.8.0.\nPlik zweryfikowany sumą kontrolną z serwera.\n\nProgram zostanie teraz "
            "ZAMKNIĘTY i uruchomi się instalator.\nZapisz swoją pracę przed kontynuowaniem.\n\nPlik: "
            "„/tmp/terravid-update-Ab12Cd/Terravid-Setup-v1.8.0.exe\"");
  EXPECT_EQ(installer_kept_status(p), "Instalator pobrany: „/tmp/terravid-update-Ab12Cd/Terravid-Setup-v1.8.0.exe\"");
  EXPECT_EQ(install_failed_text(INSTALLER_NOT_STARTED, p),
            "Nie udało się uruchomić instalatora:\nten system nie uruchamia instalatorów systemu Windows\n\nUruchom "
            "ręcznie: „/tmp/terravid-update-Ab12Cd/Terravid-Setup-v1.8.0.exe\"");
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
    ASSERT_EQ(got.has_value(), c.offered.has_value());
    if (got) {
      EXPECT_EQ(got->version, *c.offered);
      EXPECT_EQ(got->url, c.result.info->url);
      EXPECT_EQ(got->sha256, c.result.info->sha256);
    }
  }
}

TEST(DownloadCancelled, TheFlagDecidesExceptForAChecksumMismatch) {
  struct Case {
    bool flag;
    std::optional<Kind> kind;
    bool want;
  };
  const Case cases[] = {
      {true, Kind::cancelled, true},   {true, Kind::transfer, true},   {true, Kind::empty, true},
      {true, Kind::address, true},     {true, std::nullopt, true},     {true, Kind::checksum, false},
      {false, Kind::cancelled, false}, {false, Kind::transfer, false}, {false, Kind::checksum, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flag) + " " + std::to_string(c.kind ? static_cast<int>(*c.kind) : -1));
    EXPECT_EQ(download_cancelled(c.flag, c.kind), c.want);
  }
}

}  // namespace
}  // namespace terravid::app
