#include "updater/manifest.hpp"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "updater/https.hpp"
#include "updater/versions.hpp"

namespace terravid::updater {

namespace {

using nlohmann::json;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A text entry of the manifest: empty when absent or null, nothing when of another JSON type.
std::optional<std::string> text_entry(const json& manifest, const char* key) {
  auto it = manifest.find(key);
  if (it == manifest.end() || it->is_null()) return std::string();
  if (!it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Characters of a UTF-8 text: the bytes that begin one.
std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

std::string update_base_url() {
  const char* env = std::getenv("TERRAVID_UPDATE_BASE_URL");
  std::string base = env && *env ? env : TERRAVID_UPDATE_BASE_URL;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string MANIFEST_URL() { return update_base_url() + "/Terravid/latest.json"; }

std::string DOWNLOAD_PAGE_URL() { return update_base_url() + "/Terravid/"; }

CheckResult check_status(std::string_view current_version, const std::string& url, const Fetch& fetch,
                         std::chrono::seconds timeout) noexcept {
  const auto error = [] { return CheckResult{"error", std::nullopt}; };
  try {
    // The check sends no header but the user agent: an address with user information would send it in
    // an Authorization header, whoever fetches it.
    if (has_user_info(url)) return error();
    std::string body = fetch ? fetch(url, timeout) : default_fetch(url, timeout);
    // A byte-order mark is not JSON; the parser would skip it silently.
    if (body.starts_with("\xEF\xBB\xBF")) return error();
    json manifest = json::parse(body, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) return error();

    auto version = text_entry(manifest, "version");
    if (!version || version->empty() || char_count(*version) > MAX_VERSION_CHARS) return error();
    if (!is_newer(*version, current_version)) return {"current", std::nullopt};

    auto link = text_entry(manifest, "url");
    auto notes = text_entry(manifest, "notes");
    auto sha256 = text_entry(manifest, "sha256");
    if (!link || !notes || !sha256 || has_user_info(*link)) return error();
    std::string_view sum = *sha256;
    while (!sum.empty() && is_blank(sum.front())) sum.remove_prefix(1);
    while (!sum.empty() && is_blank(sum.back())) sum.remove_suffix(1);
    std::string lower(sum);
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return {"update", UpdateInfo{*version, *link, *notes, lower}};
  } catch (...) {
    return error();
  }
}

}  // namespace terravid::updater
