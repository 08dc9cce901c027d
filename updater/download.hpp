#pragma once
// The verified installer download: blocks go into a partial file beside the target and into SHA-256 as
// they arrive; the file takes its final name only after every check, and every failure removes it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "terravid/base/error.hpp"
#include "updater/https.hpp"

namespace terravid::updater {

inline constexpr std::chrono::seconds DOWNLOAD_TIMEOUT{30};
inline constexpr std::size_t DOWNLOAD_CHUNK = 262144;
// More than any installer: a body without an end fails here instead of filling the disk.
inline constexpr std::uint64_t DOWNLOAD_MAX_BYTES = std::uint64_t{1} << 30;

// The one failure of download; the message is Polish and ready to show (failure_message gives it as it
// is). The kind tells the caller what happened without reading the message.
class DownloadError : public terravid::Error {
 public:
  enum class Kind { address, cancelled, empty, checksum, transfer };
  DownloadError(Kind kind, const std::string& message) : terravid::Error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

struct DownloadResult {
  std::filesystem::path path;  // the final file, dest
  std::string sha256;          // of the bytes received: 64 lower-case hexadecimal digits
  std::uint64_t size = 0;      // bytes received and written
  bool verified = false;       // an expected checksum was given (and matched)
};

// Called after each written block with the bytes received so far and the announced total, if any.
using Progress = std::function<void(std::uint64_t got, std::optional<std::uint64_t> total)>;
// Asked before each read and, through the opener, while the reply waits for the server; true stops the
// download.
using CancelTest = StopTest;

// Downloads the https address `url` to `dest` through dest + ".part" (created with mode 0600, never
// through a symbolic link), checking the bytes against `sha256` when it is not empty. A body longer than
// its Content-Length or than `max_bytes` fails. Throws only DownloadError; an existing `dest` changes
// only on success.
DownloadResult download(std::string_view url, const std::filesystem::path& dest, std::string_view sha256 = {},
                        const Progress& progress = {}, const CancelTest& cancel = {}, const Opener& opener = {},
                        std::chrono::seconds timeout = DOWNLOAD_TIMEOUT, std::size_t chunk = DOWNLOAD_CHUNK,
                        std::uint64_t max_bytes = DOWNLOAD_MAX_BYTES);

// A new folder for one download in the system's temporary folder, open to its owner alone.
// Throws DownloadError.
std::filesystem::path make_download_dir();

// What stands in the installer's file name for a character of the version that may not be there, and
// in every text of the manifest that a window shows for one that would not show as itself.
inline constexpr char INSTALLER_NAME_REPLACEMENT = '_';

// A text of the manifest as a window shows it or a file name holds it: every control, format, line or
// paragraph separator character (is_control_or_format) and every ASCII character of `also` turned into
// INSTALLER_NAME_REPLACEMENT, each broken byte into U+FFFD. The windows thus show the version as the
// installer's name has it.
std::string cleaned_text(std::string_view text, std::string_view also = {});

// The installer's file name: "Terravid-Setup-v", the version and ".exe", with every character that a
// Windows file name may not hold and every character that cleaned_text replaces turned into
// INSTALLER_NAME_REPLACEMENT, so that the name never leaves its folder and shows as what it is.
std::string installer_file_name(std::string_view version);

}  // namespace terravid::updater
