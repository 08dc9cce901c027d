#pragma once
// The update check: reads the manifest latest.json from the update server and compares the version it
// names with the running one.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace terravid::updater {

// Time-out of the manifest fetch: it bounds the connection and each wait for data.
inline constexpr std::chrono::seconds DEFAULT_TIMEOUT{5};

// Longer than any real version: a manifest whose version has more characters is not a manifest.
inline constexpr std::size_t MAX_VERSION_CHARS = 64;

// https address of the update server without the closing slash: TERRAVID_UPDATE_BASE_URL in the
// environment when set, else the address the build was configured with.
std::string update_base_url();

// The manifest: the update server's address followed by "/Terravid/latest.json".
std::string MANIFEST_URL();

// The product's download page: the update server's address followed by "/Terravid/".
std::string DOWNLOAD_PAGE_URL();

// A newer release named by the manifest.
struct UpdateInfo {
  std::string version;  // as the manifest gives it
  std::string url;      // installer address; empty when the manifest has none
  std::string notes;    // release notes; empty when the manifest has none
  std::string sha256;   // expected checksum, trimmed and in lower case; empty when the manifest has none
};

// The outcome of a check: status "update" with the newer release, or "current" or "error" without one.
struct CheckResult {
  std::string status;
  std::optional<UpdateInfo> info;
};

// Returns the manifest body for (address, time-out); throws on any failure.
using Fetch = std::function<std::string(const std::string& url, std::chrono::seconds timeout)>;

// Reads the manifest at `url` through `fetch` (default_fetch when empty) and compares its version with
// `current_version`. Never throws: a manifest address with user information (has_user_info), a manifest
// that cannot be fetched or read, is not a JSON object, names no version or one over MAX_VERSION_CHARS
// characters, or has an unusable url (one with user information included), notes or sha256 gives
// "error"; an equal or older version "current".
CheckResult check_status(std::string_view current_version, const std::string& url = MANIFEST_URL(),
                         const Fetch& fetch = {}, std::chrono::seconds timeout = DEFAULT_TIMEOUT) noexcept;

}  // namespace terravid::updater
