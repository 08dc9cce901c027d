/*
 * Renders one finished Inspection twice, as Markdown text and as a JSON document, and writes each
 * to its file. build_markdown collects pieces of text and joins them with line ends; json_doc
 * builds a tree that dump serialises. Both walk `key_types` to look up links and fields and share
 * coverage, so the two reports agree on those figures. The Inspection is only read, and its
 * checklist must already be filled, because the Markdown conclusions depend on its rows.
 */
#include "gml_inspector/report.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <utility>

#include <nlohmann/json.hpp>

#include "terravid/base/atomic_file.hpp"
#include "terravid/base/error.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"

namespace gml_inspector {

namespace {

// A value inside a table cell: "|" escaped and line breaks as blanks, so the row stays one row.
std::string cell(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '|') {
      out += "\\|";
    } else if (c == '\r') {
      out += ' ';
      // CR LF counts as one break, so "a", CR LF, "b" becomes "a b" with a single blank.
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// row({"a", "b"}) gives "| a | b |". The views may point to temporaries such as std::to_string
// results, since those live until the call's full expression ends. Table headings do not go
// through here, as their "|" must not be escaped.
std::string row(std::initializer_list<std::string_view> cells) {
  std::string out = "|";
  for (auto c : cells) out += " " + cell(c) + " |";
  return out;
}

std::string coverage(long long n, const Inspection& in, const std::string& type) {
  // find gives null for a type without a total, and the text then ends in "/0". A field present in
  // 3 of 5 objects gives "3/5".
  const long long* total = in.stats.obj_total.find(type);
  return std::to_string(n) + "/" + std::to_string(total ? *total : 0);
}

std::string targets_text(const Counter& targets) {
  std::vector<std::string> parts;
  for (const auto& [type, n] : most_common(targets)) parts.push_back(type + " (" + std::to_string(n) + ")");
  return terravid::join(parts, ", ");
}

std::string file_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

std::string format_stamp(const std::tm& t) {
  char buf[32];
  // With a four-digit year the stamp takes 16 characters plus the terminator, for example
  // "2000-01-02 03:04", so the buffer has room to spare.
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &t);
  return buf;
}

std::string build_markdown(const Inspection& in, const std::string& gml, const std::string& stamp) {
  const Statistics& st = in.stats;
  // Items are joined with one line end each. A trailing "\n" in an item or an empty item therefore
  // gives a blank line, which Markdown needs around headings and tables; rows of one table must
  // follow each other without one.
  std::vector<std::string> items;
  items.push_back("# Wytyczne z pliku EGiB GML\n");
  items.push_back("_Plik:_ `" + file_name(gml) + "`  •  _Wygenerowano:_ " + stamp + "\n");

  items.push_back("## 1. Metadane pliku\n");
  for (const auto& [title, text] : in.meta) items.push_back("- **" + title + ":** " + text);
  items.emplace_back();

  items.push_back("## 2. Dostępność danych (checklista do wypisu)\n");
  items.push_back("| Cecha | Stan |\n|---|---|");
  for (const auto& [label, value] : in.checklist) items.push_back(row({label, value}));
  items.emplace_back();

  items.push_back("## 3. Inwentarz obiektów\n");
  items.push_back("| Typ obiektu | Liczba |\n|---|---:|");
  // Sorted by count here, while the JSON report keeps the first-seen order.
  for (const auto& [type, n] : most_common(st.type_counts)) items.push_back(row({type, std::to_string(n)}));
  items.emplace_back();

  items.push_back("## 4. Powiązania (xlink:href)\n");
  // The heading is printed even when no type has links, which leaves a table without rows.
  items.push_back("| Obiekt | Pole | Pokrycie | Wskazuje na |\n|---|---|---:|---|");
  for (const auto& t : st.key_types)
    if (const LinkMap* links = st.rel_stats.find(t))
      for (const auto& [field, rec] : *links)
        items.push_back(row({t, field, coverage(rec.n, in, t), targets_text(rec.targets)}));
  items.emplace_back();

  items.push_back("## 5. Pola obiektów kluczowych (pokrycie + przykłady)\n");
  for (const auto& t : st.key_types) {
    const FieldMap* fields = st.field_stats.find(t);
    // A key type without value fields gets no subsection at all.
    if (!fields || fields->empty()) continue;
    // Relies on `obj_total` holding an entry for each key type that has fields; unlike coverage,
    // this lookup has no fallback for a missing one.
    items.push_back("### " + t + "  (n=" + std::to_string(*st.obj_total.find(t)) + ")\n");
    items.push_back("| Pole | Pokrycie | Atrybuty | Przykłady |\n|---|---:|---|---|");
    for (const auto& [field, rec] : *fields) {
      // Copying from the set keeps its order, so the notes come out sorted.
      std::vector<std::string> attrs(rec.attrs.begin(), rec.attrs.end());
      items.push_back(
          row({field, coverage(rec.n, in, t), terravid::join(attrs, ", "), terravid::join(rec.samples, "; ")}));
    }
    items.emplace_back();
  }

  items.push_back("## 6. Wykryte anomalie\n");
  if (st.anomalie.empty()) {
    items.push_back("_Brak._");
  } else {
    items.push_back("Łącznie: **" + std::to_string(st.anomalie.size()) + "**\n");
    // These are list items and not table cells, so the message is not passed through cell and a
    // "|" in it stays as it is.
    for (const auto& [nr, message] : st.anomalie) items.push_back("- dz. `" + nr + "`: " + message);
  }
  items.emplace_back();

  items.push_back("## 7. Wnioski dla szablonu wypisu\n");
  items.push_back("- Grupowanie: po **jednostce rejestrowej** (" + std::to_string(in.n_jrg) +
                  " JRG); nagłówek per **obręb**.");
  items.push_back("- Rozbicie użytków: z zagnieżdżonych `EGB_Klasouzytek` (OFU/OZU + OZK + powierzchnia).");
  items.push_back("- Powierzchnie w **" + st.uom + "** — przeliczać na ha w wypisie.");
  items.push_back("- Właściciele: z `EGB_UdzialWeWlasnosci`/`UdzialWeWladaniu` → podmiot + JRG (xlink).");
  if (in.anon)
    items.push_back(
        "- Dane osobowe **zanonimizowane** — w wypisie pojawią się placeholdery; na realnym pliku wypełnią się "
        "automatycznie.");
  // Searching backwards from position 0 tests the prefix alone: "NIE" and "NIE / pusty" match,
  // "TAK" does not. A label missing from the checklist gives false, so a renamed row would
  // silently drop its conclusion.
  auto starts_nie = [&](const char* label) {
    const std::string* v = in.checklist.find(label);
    return v && v->rfind("NIE", 0) == 0;
  };
  if (starts_nie("Numer KW w pliku"))
    items.push_back("- **Brak numeru KW** w pliku — kolumna „Nr KW” pozostanie pusta (eksport bez KW).");
  if (starts_nie("Adres działki/nieruchomości (niepusty)"))
    items.push_back("- Adres działki pusty/nieobecny — kolumna „Adres” zwykle pusta.");
  // The last empty item makes the text end with a line end.
  items.emplace_back();

  return terravid::join(items, "\n");
}

namespace {

// ordered_json keeps keys in insertion order, so the file follows the order of the gathered data;
// the plain json type would sort them. The six top-level keys are written even when their content
// is empty.
nlohmann::ordered_json json_doc(const Inspection& in) {
  using nlohmann::ordered_json;
  const Statistics& st = in.stats;
  ordered_json doc = ordered_json::object();

  ordered_json meta = ordered_json::object();
  for (const auto& [k, v] : in.meta) meta[k] = v;
  doc["metadane"] = std::move(meta);

  ordered_json checklist = ordered_json::object();
  for (const auto& [k, v] : in.checklist) checklist[k] = v;
  doc["checklista"] = std::move(checklist);

  ordered_json types = ordered_json::object();
  for (const auto& [t, n] : st.type_counts) types[t] = n;
  doc["typy"] = std::move(types);

  ordered_json links = ordered_json::object();
  for (const auto& t : st.key_types) {
    const LinkMap* map = st.rel_stats.find(t);
    // Types without links are left out, so a reader must expect a missing key and not an empty
    // object.
    if (!map || map->empty()) continue;
    ordered_json fields = ordered_json::object();
    for (const auto& [field, rec] : *map) {
      ordered_json targets = ordered_json::object();
      // Targets keep their first-seen order and numeric counts, whereas the Markdown table sorts
      // them and joins them into one text.
      for (const auto& [target, n] : rec.targets) targets[target] = n;
      // A braced list made up of pairs that start with a string becomes a JSON object, not an
      // array. Adding an entry of another shape would turn the whole value into an array.
      fields[field] = {{"pokrycie", coverage(rec.n, in, t)}, {"cele", std::move(targets)}};
    }
    links[t] = std::move(fields);
  }
  doc["powiazania"] = std::move(links);

  ordered_json pola = ordered_json::object();
  for (const auto& t : st.key_types) {
    const FieldMap* map = st.field_stats.find(t);
    if (!map || map->empty()) continue;
    ordered_json fields = ordered_json::object();
    for (const auto& [field, rec] : *map) {
      ordered_json attrs = ordered_json::array();
      for (const auto& a : rec.attrs) attrs.push_back(a);
      ordered_json samples = ordered_json::array();
      for (const auto& s : rec.samples) samples.push_back(s);
      fields[field] = {
          {"pokrycie", coverage(rec.n, in, t)}, {"atrybuty", std::move(attrs)}, {"przyklady", std::move(samples)}};
    }
    pola[t] = std::move(fields);
  }
  doc["pola"] = std::move(pola);

  ordered_json anomalies = ordered_json::array();
  // The doubled braces append one object with two keys for each anomaly.
  for (const auto& [nr, message] : st.anomalie) anomalies.push_back({{"dzialka", nr}, {"opis", message}});
  doc["anomalie"] = std::move(anomalies);
  return doc;
}

std::string dump(const nlohmann::ordered_json& doc) {
  // The serializer checks every string as it escapes it: text that is not UTF-8 stops it.
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
}

// The first key or string of `j` that is not valid UTF-8, with the offset of its fault.
std::optional<std::pair<std::string, std::size_t>> first_invalid(const nlohmann::ordered_json& j) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (std::size_t at = terravid::invalid_utf8_at(s); at != std::string::npos) return std::pair(s, at);
    return std::nullopt;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (j.is_object())
      if (std::size_t at = terravid::invalid_utf8_at(it.key()); at != std::string::npos) return std::pair(it.key(), at);
    if (auto found = first_invalid(*it)) return found;
  }
  return std::nullopt;
}

}  // namespace

void write_report_file(const std::filesystem::path& path, std::string_view text) {
  terravid::AtomicOutput file(path);
  file.write_text(text, "tekst raportu");
  // Comes last: an exception from write_text leaves the function before the commit.
  file.commit();
}

void write_json_report(const std::filesystem::path& path, const Inspection& in) {
  terravid::AtomicOutput file(path);
  const nlohmann::ordered_json doc = json_doc(in);
  // The whole document is serialised in memory before the first write, so text that cannot be
  // encoded stops the run before any of it reaches `file`.
  std::string text;
  try {
    text = dump(doc);
  } catch (const nlohmann::json::type_error&) {
    auto found = first_invalid(doc);
    if (!found)
      throw terravid::Error("Nie można zapisać pliku " + terravid::quoted(path.string()) + ": błąd zapisu JSON.");
    throw terravid::Error(terravid::invalid_text_error(path, "tekst raportu JSON", found->first, found->second));
  }
  file.write(text);
  file.commit();
}

}  // namespace gml_inspector
