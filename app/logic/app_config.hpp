#pragma once
// The window's settings record AppConfig and its file config.json. Knows nothing of Tk.
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace terravid::app {

// The header form "Dane do nagłówka wykazu": eight texts, kept exactly as typed, and the eIDAS box.
struct HeaderForm {
  std::string organ;
  std::string adres;  // address lines separated by "|" or line feeds
  std::string woj;
  std::string powiat;
  std::string zrodlo;
  std::string licencja;
  std::string sporzadzil;
  std::string stanowisko;
  bool eidas = false;

  bool operator==(const HeaderForm&) const = default;
};

// One text field of the form: its key (also its key in config.json), its label and its member.
struct HeaderField {
  std::string_view key;
  std::string_view label;
  std::string HeaderForm::*text;
};

// The eight fields in form order.
inline constexpr std::array<HeaderField, 8> HEADER_FIELDS{{
    {"organ", "Organ (np. Starosta Wierzbiński)", &HeaderForm::organ},
    {"adres", "Adres (linie po |)", &HeaderForm::adres},
    {"woj", "Województwo", &HeaderForm::woj},
    {"powiat", "Powiat", &HeaderForm::powiat},
    {"zrodlo", "Źródło danych (biernik, np. Starostę Wierzbińskiego)", &HeaderForm::zrodlo},
    {"licencja", "Nr licencji", &HeaderForm::licencja},
    {"sporzadzil", "Sporządził(a)", &HeaderForm::sporzadzil},
    {"stanowisko", "Stanowisko (czerwone)", &HeaderForm::stanowisko},
}};

// The settings that survive a restart; the defaults are those of a start without config.json.
struct AppConfig {
  HeaderForm form;
  bool auto_update_check = true;
  std::string update_skip_version;

  bool operator==(const AppConfig&) const = default;
};

// The exact content of config.json for `cfg`: UTF-8 without byte-order mark, non-ASCII characters as
// they are, one key a line in fixed order, 2 blanks of indentation, no line end after the closing brace.
// Throws nlohmann::json::type_error when a text is not valid UTF-8.
std::string config_bytes(const AppConfig& cfg);

// Applies the content of a config.json file to `cfg`: each known key that the object holds replaces its
// value (flags by their truth value), keys it lacks leave `cfg` as it was, unknown keys are ignored.
// Content that is not a JSON object (also one that begins with a byte-order mark) applies nothing and
// gives false.
bool apply_config(std::string_view bytes, AppConfig& cfg);

// Reads `file` into `cfg` as apply_config does; a missing or unreadable file applies nothing. Silent.
void load_config(const std::filesystem::path& file, AppConfig& cfg);

// Writes `cfg` to `file` through a temporary file beside it renamed over it, so that a failure or a crash
// leaves the old file whole. Silent: gives false when the file was not written (also when a text is not
// valid UTF-8: nothing is written then). `before_rename` runs
// between the write and the rename (tests stop the program there).
bool save_config(const std::filesystem::path& file, const AppConfig& cfg,
                 const std::function<void()>& before_rename = {});

// The full path of config.json: the folder that holds the running program, and the file name.
std::filesystem::path config_path();

}  // namespace terravid::app
