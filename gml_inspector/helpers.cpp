/*
 * Sorts type and field names into the groups the tool treats specially, reads metadata from the
 * start of a file and shortens values to samples. Names are compared with lower-case tables
 * without any conversion, so callers must pass them in lower case. Header text goes from
 * read_header_comment to header_from_text, which looks up each key with value_after and tidies the
 * hit with clean. value_after and strip32 return views into the caller's text, which must outlive
 * them.
 */
#include "gml_inspector/helpers.hpp"

#include <array>

#include "terravid/base/file_head.hpp"
#include "terravid/base/text.hpp"

namespace gml_inspector {

namespace {

constexpr std::array<std::string_view, 9> kMetaFields = {"koniecwersjiobiektu",
                                                         "startobiekt",
                                                         "startwersjaobiekt",
                                                         "wersjaid",
                                                         "idiip",
                                                         "podstawautworzeniawersjiobiektu",
                                                         "przestrzennazw",
                                                         "egb_identyfikatoriip",
                                                         "lokalnyid"};

constexpr std::array<std::string_view, 15> kKeyTypes = {"egb_dzialkaewidencyjna",
                                                        "egb_jednostkarejestrowagruntow",
                                                        "egb_klasouzytek",
                                                        "egb_udzialwewlasnosci",
                                                        "egb_udzialwewladaniu",
                                                        "egb_osobafizyczna",
                                                        "egb_instytucja",
                                                        "egb_malzenstwo",
                                                        "egb_jednostkaewidencyjna",
                                                        "egb_obrebewidencyjny",
                                                        "egb_konturklasyfikacyjny",
                                                        "egb_konturuzytkugruntowego",
                                                        "egb_budynek",
                                                        "egb_lokalsamodzielny",
                                                        "egb_adresnieruchomosci"};

constexpr std::array<std::string_view, 4> kSensitiveTypes = {"egb_osobafizyczna", "egb_instytucja", "egb_malzenstwo",
                                                             "egb_adresnieruchomosci"};

// Fragments, not whole names: "imie" also matches a field such as "drugieimie". A short new entry
// can therefore mask more fields than intended.
constexpr std::array<std::string_view, 10> kSensitiveFields = {
    "imie", "nazwisk", "pesel", "regon", "nazwa", "adres", "ulica", "miejscowosc", "siedziba", "czlonnazwiska"};

constexpr std::size_t kHeadChars = 2000;
constexpr std::size_t kSampleChars = 48;

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& table, std::string_view s) {
  for (auto t : table)
    if (t == s) return true;
  return false;
}

std::u32string_view strip32(std::u32string_view s) {
  while (!s.empty() && terravid::is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && terravid::is_space(s.back())) s.remove_suffix(1);
  return s;
}

// The value of the first `key` followed by blanks, a colon, blanks and at least one character on the
// line; blanks include line ends, so a key whose line ends after the colon takes the next non-blank line.
std::optional<std::u32string_view> value_after(std::u32string_view head, std::u32string_view key) {
  // A key without a colon after it is passed over and the search goes on one character later. In
  // "Dane osobowe", then "Dane: EGiB" on the next line, the first hit fails at "o" and the second
  // gives "EGiB".
  for (std::size_t at = head.find(key); at != std::u32string_view::npos; at = head.find(key, at + 1)) {
    std::size_t i = at + key.size();
    while (i < head.size() && terravid::is_space(head[i])) ++i;
    if (i >= head.size() || head[i] != U':') continue;
    // `p` marks the first character after the colon, the lower limit for the backward search
    // below.
    std::size_t p = ++i;
    while (i < head.size() && terravid::is_space(head[i])) ++i;
    std::size_t start = i;
    if (i == head.size()) {
      // Blanks run to the end: the last blank that is not a line end is the whole value.
      start = std::u32string_view::npos;
      // With ": ", a tab and a line end closing the text, the line end is skipped and the tab
      // becomes the value. clean then makes it empty, so the key is still listed, with no text.
      for (std::size_t r = head.size(); r > p; --r)
        if (head[r - 1] != U'\n') {
          start = r - 1;
          break;
        }
      // Nothing but line ends follows the colon, so this occurrence has no value.
      if (start == std::u32string_view::npos) continue;
    }
    std::size_t end = head.find(U'\n', start);
    // The last line of the head may have no line end; the value then runs to the end of the text.
    if (end == std::u32string_view::npos) end = head.size();
    return head.substr(start, end - start);
  }
  return std::nullopt;
}

std::string clean(std::u32string_view v) {
  // Blanks go first so that trailing hyphens are exposed, and the second strip removes the blank
  // left before them: "EGiB -- " becomes "EGiB". Hyphens inside the value stay.
  v = strip32(v);
  while (!v.empty() && v.back() == U'-') v.remove_suffix(1);
  return terravid::encode_utf8(strip32(v));
}

}  // namespace

bool is_meta_field(std::string_view name) { return contains(kMetaFields, name); }

bool is_key_type(std::string_view type) { return contains(kKeyTypes, type); }

TextMap header_from_text(std::u32string_view head) {
  TextMap meta;
  static constexpr std::array<std::pair<std::string_view, std::u32string_view>, 4> kKeys = {{
      {"Eksporter", U"Eksporter"},
      {"Czas eksportu", U"Czas eksportu"},
      {"Dane", U"Dane"},
      {"Kod licencji", U"Kod licencji"},
  }};
  // Rows follow the order of this table, whatever the order in the file, and a key that is not
  // found adds no row.
  for (const auto& [name, key] : kKeys)
    if (auto v = value_after(head, key)) meta.insert_or_assign(std::string(name), clean(*v));

  static constexpr std::u32string_view kSrs = U"srsName=\"";
  for (std::size_t at = head.find(kSrs); at != std::u32string_view::npos; at = head.find(kSrs, at + 1)) {
    std::size_t start = at + kSrs.size();
    std::size_t end = head.find(U'"', start);
    // Without a further quote no later srsName=" can match either, so the search ends. This also
    // happens when the head is cut off in the middle of the value.
    if (end == std::u32string_view::npos) break;
    // An empty srsName="" is skipped in favour of the next one that has text.
    if (end == start) continue;
    meta.insert_or_assign("CRS (pierwszy)", terravid::encode_utf8(head.substr(start, end - start)));
    break;
  }
  return meta;
}

TextMap read_header_comment(const std::filesystem::path& path) {
  return header_from_text(terravid::read_text_head(path, kHeadChars));
}

bool redactable(std::string_view typ, std::string_view field) {
  // For these types the whole object is personal, so the field name no longer matters; for other
  // types the field fragments decide.
  if (contains(kSensitiveTypes, typ)) return true;
  for (auto fragment : kSensitiveFields)
    if (field.find(fragment) != std::string_view::npos) return true;
  return false;
}

std::string sample_val(std::string_view v, bool mask) {
  std::string_view s = terravid::strip(v);
  // Tested before the mask, so a blank value gives an empty sample and not the redaction mark.
  if (s.empty()) return {};
  if (mask) return "«[zredagowano]»";
  // The limit counts code points, not bytes: 48 letters "ą" take 96 bytes and are kept whole,
  // while 49 are cut to 48 plus "…". Cutting the decoded text also keeps a multi-byte letter from
  // being split.
  if (terravid::cp_len(s) <= kSampleChars) return std::string(s);
  std::u32string cut = terravid::decode_utf8_lossy(s).substr(0, kSampleChars);
  return terravid::encode_utf8(cut) + "…";
}

}  // namespace gml_inspector
