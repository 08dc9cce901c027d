#include "app/logic/app_config.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "terravid/base/atomic_file.hpp"

namespace terravid::app {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

#ifdef _WIN32
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

// A text that is not valid UTF-8 stops the serializer: such a record is never written.
std::string quoted(const std::string& text) { return json(text).dump(-1, ' ', false, json::error_handler_t::strict); }

const char* flag(bool b) { return b ? "true" : "false"; }

// false, null, zero, "", [] and {} are false; everything else, "false" and "0" included, is true.
bool truthy(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return false;
    case json::value_t::boolean:
      return v.get<bool>();
    case json::value_t::number_integer:
      return v.get<std::int64_t>() != 0;
    case json::value_t::number_unsigned:
      return v.get<std::uint64_t>() != 0;
    case json::value_t::number_float:
      return v.get<double>() != 0.0;
    case json::value_t::string:
      return !v.get_ref<const std::string&>().empty();
    case json::value_t::array:
    case json::value_t::object:
      return !v.empty();
    case json::value_t::binary:
    case json::value_t::discarded:
      return false;
  }
  return false;
}

// A stored value as a field's text: a text as it is, any other value as its JSON text.
std::string as_text(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::string config_bytes(const AppConfig& cfg) {
  std::string out = "{";
  auto member = [&](std::string_view key, const std::string& value, bool last) {
    out += kLineEnd;
    out += "  \"";
    out += key;
    out += "\": ";
    out += value;
    if (!last) out += ",";
  };
  for (const HeaderField& f : HEADER_FIELDS) member(f.key, quoted(cfg.form.*f.text), false);
  member("eidas", flag(cfg.form.eidas), false);
  member("auto_update_check", flag(cfg.auto_update_check), false);
  member("update_skip_version", quoted(cfg.update_skip_version), true);
  out += kLineEnd;
  out += "}";
  return out;
}

bool apply_config(std::string_view bytes, AppConfig& cfg) {
  // The JSON reader would skip a byte-order mark; such a file counts as invalid.
  if (bytes.starts_with("\xEF\xBB\xBF")) return false;
  json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return false;
  for (const HeaderField& f : HEADER_FIELDS) {
    auto it = doc.find(std::string(f.key));
    if (it != doc.end()) cfg.form.*f.text = as_text(*it);
  }
  auto flag_of = [&](const char* key, bool absent) {
    auto it = doc.find(key);
    return it == doc.end() ? absent : truthy(*it);
  };
  cfg.form.eidas = flag_of("eidas", false);
  cfg.auto_update_check = flag_of("auto_update_check", true);
  auto skip = doc.find("update_skip_version");
  cfg.update_skip_version = (skip != doc.end() && truthy(*skip)) ? as_text(*skip) : std::string();
  return true;
}

void load_config(const fs::path& file, AppConfig& cfg) {
  std::string bytes;
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return;
  } catch (...) {
    return;  // unreadable (a folder, an I/O error): nothing applies
  }
  apply_config(bytes, cfg);
}

bool save_config(const fs::path& file, const AppConfig& cfg, const std::function<void()>& before_rename) {
  try {
    AtomicOutput out(file);
    out.write(config_bytes(cfg));
    if (before_rename) before_rename();
    out.commit();
    return true;
  } catch (...) {
    return false;
  }
}

fs::path config_path() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  fs::path folder = ec ? fs::current_path(ec) : exe.parent_path();
  return folder / "config.json";
}

}  // namespace terravid::app
