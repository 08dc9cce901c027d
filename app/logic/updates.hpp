#pragma once
// Texts and decisions of the window's update checks, offer, download and installation; no Tk.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "updater/download.hpp"
#include "updater/manifest.hpp"

namespace terravid::app {

// Bytes in MB of 1048576 bytes with one digit after a full stop, whatever the locale: "0.2".
std::string megabytes(std::uint64_t bytes);

// The text line of the progress window: "x.x MB z y.y MB" with a total, "x.x MB" without one.
std::string download_progress_text(std::uint64_t got, std::optional<std::uint64_t> total);

// The value of the progress bar (0 to 100) for `got` of `total` bytes.
double download_percent(std::uint64_t got, std::uint64_t total);

// Characters of an offered version that the windows show; a manifest may name up to
// updater::MAX_VERSION_CHARS.
inline constexpr std::size_t SHOWN_VERSION_CHARS = 32;

// The offered version as the windows show it: cleaned as updater::cleaned_text cleans it, so that a
// control or format character shows as the installer's name has it, then its first SHOWN_VERSION_CHARS
// characters, "…" when cut.
std::string shown_version(std::string_view version);

// Characters of one line of the release notes in the offer's notes box: the box scrolls through any
// number of lines, but Tk lays out a long line anew whenever it is scrolled.
inline constexpr std::size_t OFFER_NOTES_LINE_CHARS = 5000;
// Lines of the release notes in the offer's notes box: Tk takes milliseconds for this many and seconds,
// and about 90 MB, for the half a million line feeds that a manifest's megabyte can hold.
inline constexpr std::size_t OFFER_NOTES_LINES = 10000;

// The release notes as the offer shows them: their first OFFER_NOTES_LINES lines (a line feed or CR LF
// ends one), each cleaned as shown_version is and cut to OFFER_NOTES_LINE_CHARS characters, "…" where
// cut; the lines beyond are not looked at.
std::string offer_notes(std::string_view notes);

// Bounds of the release notes in the manual check's question, whose box grows with its text.
inline constexpr std::size_t QUESTION_NOTES_CHARS = 400;
inline constexpr std::size_t QUESTION_NOTES_LINES = 10;

// The release notes as the question shows them: at most QUESTION_NOTES_LINES lines (a line feed or
// CR LF ends one), each cleaned as shown_version is, and QUESTION_NOTES_CHARS characters, "…" when cut.
std::string question_notes(std::string_view notes);

// The question of the manual check for a newer version, with the version and the notes cut as above.
std::string update_question(const updater::UpdateInfo& info, std::string_view app_version);

// What the silent start-up check hands to the window: the newer version unless it is the silenced one
// (compared as texts; an empty silenced version silences nothing); nothing for any other result.
std::optional<updater::UpdateInfo> silent_offer(const updater::CheckResult& result, std::string_view skip_version);

// The time-out and the size ceiling that the window's download uses: updater::download's defaults,
// lowered only for a test run (TERRAVID_TEST_DRIVER set) by TERRAVID_TEST_DOWNLOAD_TIMEOUT (seconds) and
// TERRAVID_TEST_DOWNLOAD_MAX_BYTES.
struct DownloadLimits {
  std::chrono::seconds timeout = updater::DOWNLOAD_TIMEOUT;
  std::uint64_t max_bytes = updater::DOWNLOAD_MAX_BYTES;
};
DownloadLimits download_limits();

// The question after a failed download: the failure's message and whether to open the download page.
std::string download_failed_question(std::string_view err);

// What the window says after the verified installer `path` of version `ver` was downloaded: this
// system does not start it, so the user is told to and given the file.
std::string installer_ready_text(std::string_view ver, const std::filesystem::path& path);

// The status line for an installer that was downloaded and not started.
std::string installer_kept_status(const std::filesystem::path& path);

}  // namespace terravid::app
