/*
 * Loads possession labels from JSON into the shared table RODZAJ_WLAD, and reports which
 * possession and ownership codes a GML file uses. Loading walks a list of places and stops at the
 * first file that can be applied. The report streams the file through CodeReport, which gathers
 * subject names and share counts side by side and joins them only when writing. Since the report
 * reads its labels from RODZAJ_WLAD, overrides show up in it only if they were loaded first.
 */
#include "terravid/register/slownik.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "terravid/base/error.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"
#include "terravid/model/code_tables.hpp"
#include "terravid/xml/object_stream.hpp"
#include "terravid/xml/xml.hpp"

#ifndef TERRAVID_DATA_DIR
#define TERRAVID_DATA_DIR ""
#endif

namespace terravid {

namespace {

constexpr std::string_view kFileName = "slownik.json";

// Returns the bytes unchanged, or throws an Error that holds only the reason; load_slownik_from
// adds the path to it.
std::string read_whole(const std::filesystem::path& path) {
  std::error_code ec;
  // On Linux a folder can be opened for reading and fails only at the read, so it is tested first
  // to give a clear reason.
  if (std::filesystem::is_directory(path, ec)) throw Error(io_reason(IoCause::folder_at_name, false));
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(io_reason(io_cause(errno, false), false, errno));
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Error(io_reason(io_cause(errno, false), false, errno));
  return data;
}

// The (code, label) pairs of the file's "wladanie" object; throws on anything that is not a valid file.
std::vector<std::pair<std::string, std::string>> read_labels(const std::filesystem::path& path) {
  std::string data = read_whole(path);
  // The JSON reader would skip a byte-order mark without a word; the file must not have one.
  if (data.rfind("\xEF\xBB\xBF", 0) == 0)
    throw Error("plik zaczyna się znacznikiem BOM (zapisz go jako UTF-8 bez BOM)");
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(data);
  } catch (const nlohmann::json::parse_error& e) {
    throw Error("niepoprawny JSON (bajt " + std::to_string(e.byte) + ")");
  }
  // Valid JSON may also be an array or a bare value, and the lookup by key below needs an object.
  if (!doc.is_object()) throw Error("plik nie zawiera obiektu JSON");
  std::vector<std::pair<std::string, std::string>> out;
  auto it = doc.find("wladanie");
  // A file without this key is valid and yields no pairs, so load_slownik_from counts it as
  // applied and looks no further.
  if (it == doc.end()) return out;
  if (!it->is_object()) throw Error("„wladanie\" nie jest obiektem JSON");
  for (const auto& [code, label] : it->items()) {
    if (!label.is_string()) throw Error("etykieta kodu " + quoted(code) + " nie jest tekstem JSON");
    out.emplace_back(code, label.get<std::string>());
  }
  return out;
}

}  // namespace

std::vector<std::filesystem::path> slownik_candidates() {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  // This link exists on Linux; where it cannot be read, the program folder is left out of the list
  // instead of failing.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) out.push_back(exe.parent_path() / kFileName);
  if (std::string_view data_dir = TERRAVID_DATA_DIR; !data_dir.empty())
    out.push_back(std::filesystem::path(data_dir) / kFileName);
  return out;
}

// Returns at the first file that is applied, so files are not merged: a later candidate is reached
// only when the earlier ones are missing or faulty.
bool load_slownik_from(const std::vector<std::filesystem::path>& candidates, std::ostream& err) {
  for (const auto& path : candidates) {
    std::error_code ec;
    // A place with no file is passed over without a message, also when it is the single path given
    // to load_slownik.
    if (!std::filesystem::exists(path, ec)) continue;
    try {
      // All labels are read and checked before the first one is stored, so a bad entry late in the
      // file leaves RODZAJ_WLAD as it was.
      auto labels = read_labels(path);
      for (auto& [code, label] : labels) RODZAJ_WLAD.insert_or_assign(code, std::move(label));
      return true;
    } catch (const std::exception& e) {
      err << "[uwaga] nie wczytano " << path.string() << ": " << e.what() << "\n";
    }
  }
  return false;
}

bool load_slownik(const std::filesystem::path& path, std::ostream& err) {
  if (!path.empty()) return load_slownik_from({path}, err);
  return load_slownik_from(slownik_candidates(), err);
}

namespace {

// Numbering starts at 1 because kind() returns 0 for an object the report does not use.
enum DumpKind : int { kPerson = 1, kInstitution, kMarriage, kPossession, kOwnership };

struct Row {
  long n = 0;
  std::vector<std::string> subjects;  // subject links of the first share with the code, in order
};

// One half of the report. The rows are keyed by the code as text, so "7" and "07" are counted
// apart.
struct Section {
  std::string_view header;
  std::string_view code_field;
  std::map<std::string, Row> rows;
};

// Sort key of a code: its value when it is all digits (any length), else 0; then the code itself.
struct CodeOrder {
  static std::string_view value(std::string_view code) {
    if (code.empty() || !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) return "0";
    // Without leading zeros a longer digit string is the larger number, so "9" sorts before "10"
    // and no code can overflow an integer. Codes "07" and "7" tie here and are settled by the
    // plain text comparison.
    std::size_t nz = code.find_first_not_of('0');
    return nz == std::string_view::npos ? "0" : code.substr(nz);
  }
  bool operator()(const std::string& a, const std::string& b) const {
    std::string_view va = value(a), vb = value(b);
    if (va.size() != vb.size()) return va.size() < vb.size();
    if (va != vb) return va < vb;
    return a < b;  // UTF-8 byte order is code-point order
  }
};

// Pads by the length cp_len gives, not by bytes; a text already at the width or over it comes back
// whole.
std::string pad_left(std::string_view s, std::size_t width) {
  std::size_t n = cp_len(s);
  return std::string(n < width ? width - n : 0, ' ') + std::string(s);
}

std::string pad_right(std::string_view s, std::size_t width) {
  std::size_t n = cp_len(s);
  return std::string(s) + std::string(n < width ? width - n : 0, ' ');
}

class CodeReport final : public ObjectSink {
 public:
  int kind(std::string_view local) const override {
    if (iequals(local, "egb_osobafizyczna")) return kPerson;
    if (iequals(local, "egb_instytucja")) return kInstitution;
    if (iequals(local, "egb_malzenstwo")) return kMarriage;
    if (iequals(local, "egb_udzialwewladaniu")) return kPossession;
    if (iequals(local, "egb_udzialwewlasnosci")) return kOwnership;
    return 0;
  }

  void object(Node el, int kind) override {
    switch (kind) {
      case kPerson: {
        // The slots follow the order of the name lists: the identifier, two surname parts, then
        // two given names.
        std::optional<std::string> f[5];
        ctexts(el, {{"lokalnyid"}, {"pierwszyczlonnazwiska"}, {"drugiczlonnazwiska"}, {"pierwszeimie"}, {"drugieimie"}},
               f);
        // The strip removes the joining space when the surname or the given names are missing, and
        // an empty result falls back to a general label.
        std::string nazwa(strip(join_nonempty({f[1], f[2]}, " ") + " " + join_nonempty({f[3], f[4]}, " ")));
        name(f[0], nazwa.empty() ? "Osoba fizyczna" : nazwa);
        break;
      }
      case kInstitution: {
        std::optional<std::string> f[2];
        ctexts(el, {{"lokalnyid"}, {"nazwapelna", "nazwa"}}, f);
        name(f[0], f[1].value_or("Instytucja"));
        break;
      }
      case kMarriage:
        name(ctext(el, {"lokalnyId"}), "(małżeństwo — wspólność ustawowa)");
        break;
      case kPossession:
      case kOwnership:
        count(el, sections_[kind == kPossession ? 0 : 1]);
        break;
    }
  }

  void write(std::ostream& out) const {
    for (std::size_t i = 0; i < 2; ++i) {
      const Section& s = sections_[i];
      out << "=== " << s.header << " ===\n";
      if (s.rows.empty()) out << "  (brak takich udziałów w pliku)\n";
      // The map holds its codes in byte order, with "10" before "9", so pointers to the rows are
      // sorted by CodeOrder without copying them.
      std::vector<const std::pair<const std::string, Row>*> rows;
      for (const auto& r : s.rows) rows.push_back(&r);
      std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return CodeOrder{}(a->first, b->first); });
      for (const auto* r : rows) {
        std::string label;
        if (i == 0) {
          const std::string* l = RODZAJ_WLAD.find(r->first);
          label = l ? *l : "???";
        } else {
          label = "(własność/współwłasność wg ułamka)";
        }
        out << "  kod " << pad_left(r->first, 4) << "  x" << pad_right(std::to_string(r->second.n), 4) << "  -> "
            << terravid::quoted(label) << "   np.: " << example(r->second) << "\n";
      }
      out << "\n";
    }
    out << "Etykiety rodzajWladania można nadpisać w slownik.json: {\"wladanie\": {\"<kod>\": \"<etykieta>\"}}\n";
  }

 private:
  void name(const std::optional<std::string>& id, std::string display) {
    // The identifier is put in upper case because deep_href returns GUIDs in upper case; otherwise
    // example() would not find the name. Objects without an identifier are dropped, and a repeated
    // one keeps the last name.
    std::string key = id ? to_upper(*id) : std::string();
    if (!key.empty()) names_[key] = std::move(display);
  }

  static void count(Node el, Section& s) {
    // Shares with no code are still counted, under a row of their own.
    std::string code = ctext(el, {s.code_field}).value_or("(brak)");
    auto [it, fresh] = s.rows.try_emplace(code);
    ++it->second.n;
    // Only the first share with a code supplies subject links; later ones just raise the count,
    // which keeps memory small on large files.
    if (!fresh) return;
    // 1.9 wraps the subject link in EGB_Podmiot; deep_href reads both forms.
    for (Node c = first_child(el); c; c = next_sibling(c)) {
      // The 14 characters compared are the length of the prefix, so longer element names that
      // begin with it match too.
      if (!is_element(c) || LowerName(c).view().substr(0, 14) != "podmiotudzialu") continue;
      if (auto g = deep_href(c)) it->second.subjects.push_back(std::move(*g));
    }
  }

  // Runs only after the whole file has been streamed, because a subject may stand after the share
  // that links to it. The first link with a known name wins.
  std::string example(const Row& row) const {
    for (const std::string& g : row.subjects)
      if (auto it = names_.find(g); it != names_.end()) return it->second;
    return "(podmiot nieznany)";
  }

  std::unordered_map<std::string, std::string> names_;
  Section sections_[2] = {{"WŁADANIE (rodzajWladania)", "rodzajWladania", {}},
                          {"WŁASNOŚĆ (rodzajPrawa)", "rodzajPrawa", {}}};
};

}  // namespace

void slownik_dump(const std::filesystem::path& path, std::ostream& out) {
  CodeReport report;
  // Streaming ends before the first write, so an exception leaves `out` untouched.
  stream_objects(path, report);
  report.write(out);
}

}  // namespace terravid
