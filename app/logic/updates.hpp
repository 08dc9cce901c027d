#pragma once
// Texts and decisions of the window's update checks, offer, download and installation; no Tk.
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

// The question of the manual check for a newer version.
std::string update_question(const updater::UpdateInfo& info, std::string_view app_version);

// What the silent start-up check hands to the window: the newer version unless it is the silenced one
// (compared as texts; an empty silenced version silences nothing); nothing for any other result.
std::optional<updater::UpdateInfo> silent_offer(const updater::CheckResult& result, std::string_view skip_version);

// Whether a failed download counts as cancelled: the cancel flag was set when the failure is handled,
// unless the file failed its checksum, which is always reported. `kind` is none for a failure that was
// no DownloadError.
bool download_cancelled(bool cancel_flag, std::optional<updater::DownloadError::Kind> kind);

// The question after a failed download: the failure's message and whether to open the download page.
std::string download_failed_question(std::string_view err);

// The confirmation before the verified installer `path` of version `ver` is started.
std::string install_question(std::string_view ver, const std::filesystem::path& path);

// The status line for an installer that was downloaded and not started.
std::string installer_kept_status(const std::filesystem::path& path);

// Why this system does not start the downloaded installer.
inline constexpr std::string_view INSTALLER_NOT_STARTED = "ten system nie uruchamia instalatorów systemu Windows";

// The error box for an installer that could not be started, for `reason`.
std::string install_failed_text(std::string_view reason, const std::filesystem::path& path);

}  // namespace terravid::app
