/*
 * Turns a licence document into header fields. read_license_odt unpacks content.xml,
 * odt_plain_text reduces it to text with a line feed at each paragraph end, and parse_license_text
 * picks the fields out by pattern; apply_licence then merges the record into the form and writes
 * the report. The line feeds matter between the steps, because the issuer is read up to the end of
 * its line. A missing value travels as an empty string.
 */
#include "app/logic/licence.hpp"

#include <memory>
#include <optional>
#include <vector>

#include <zip.h>

#include "app/logic/gml_texts.hpp"
#include "terravid/base/regex.hpp"
#include "terravid/base/text.hpp"
#include "terravid/xml/html_references.hpp"

namespace terravid::app {

namespace {

std::string trimmed(std::string_view s) { return std::string(strip(s)); }

// Offset of `part`, a view into `whole`, from the start of `whole`.
std::size_t offset_in(std::string_view whole, std::string_view part) {
  // Holds only while `part` points into the buffer of `whole`, so a match must be measured against
  // the very string that was searched.
  return static_cast<std::size_t>(part.data() - whole.data());
}

}  // namespace

DataLicenceInfo parse_license_text(std::string_view text) {
  static const Regex kNumber(R"(Licencja\s+nr\s+(\S+))");
  static const Regex kDate(R"(dnia\s+(\d{2}\.\d{2}\.\d{4}))");
  // The blanks after the colon may include line feeds, so an issuer that stands in the next
  // paragraph is found too.
  static const Regex kIssuer(R"(Nazwa organu wydającego licencję:\s*([^\n]+))");
  static const Regex kTaxNumber(R"(\s*NIP:.*$)");
  static const Regex kPostcode(R"((\d{2}-\d{3}\s+.+)$)");
  static const Regex kStreet(R"(((?:ul\.|al\.|pl\.|os\.|Rynek)\s*.+)$)");

  DataLicenceInfo info;
  if (auto m = kNumber.search(text, 1)) info.licencja = std::string(*m);
  if (auto m = kDate.search(text, 1)) {
    info.data_licencji = std::string(*m);
    // "01.02.2024" becomes "01-02-2024". The pattern checks digits only, not whether such a day
    // exists.
    for (char& c : info.data_licencji) {
      if (c == '.') c = '-';
    }
  }
  auto issuer_match = kIssuer.search(text, 1);
  if (!issuer_match) return info;
  const std::string raw = trimmed(*issuer_match);
  // Only this copy is shortened; the parts below are cut from the full line, so an address beyond
  // 120 characters is still found.
  info.organ_txt = first_code_points(raw, 120);

  // The line is taken apart from its end: tax number, postcode with town, street, and what remains
  // is the name. The postcode and street patterns both run to the end of the text, so each part
  // must be removed before the next is sought. A street written after the postcode stays in the
  // postcode part.
  std::string issuer = raw;
  if (auto m = kTaxNumber.search(issuer)) {
    issuer = trimmed(std::string_view(issuer).substr(0, offset_in(issuer, *m)));
  }

  std::string postcode;
  std::string remainder = issuer;
  if (auto m = kPostcode.search(issuer, 1)) {
    postcode = trimmed(*m);
    remainder = trimmed(std::string_view(issuer).substr(0, offset_in(issuer, *m)));
  }
  std::string street;
  std::string name = trimmed(remainder);
  if (auto m = kStreet.search(remainder, 1)) {
    street = trimmed(*m);
    name = trimmed(std::string_view(remainder).substr(0, offset_in(remainder, *m)));
  }

  // Seven characters cover "powiat" and its blank in either case; counting code points keeps
  // Polish letters whole. "Powiat Wierzbiński" gives organ "Starosta Wierzbiński" and powiat
  // "wierzbiński"; other names become organ unchanged and leave powiat empty.
  const std::u32string name32 = decode_utf8_lossy(name);
  if (to_lower(encode_utf8(name32.substr(0, 7))) == "powiat ") {
    const std::string adjective = trimmed(encode_utf8(name32.substr(7)));
    info.organ = "Starosta " + adjective;
    info.powiat = to_lower(adjective);
  } else {
    info.organ = name;
  }
  info.adres = join_nonempty({postcode.empty() ? std::nullopt : std::optional<std::string_view>(postcode),
                              street.empty() ? std::nullopt : std::optional<std::string_view>(street)},
                             "|");
  return info;
}

std::string odt_plain_text(std::string_view content_xml) {
  // Each step drops its input once the next step holds the text, so a large document is not held five times.
  std::string paragraphs;
  {
    const std::string decoded = encode_utf8(decode_utf8_lossy(content_xml));
    static constexpr std::string_view kParagraphEnd = "</text:p>";
    paragraphs.reserve(decoded.size());
    // Paragraph ends go first, because the tag loop below would turn them into blanks and the
    // issuer line would then run on into the next paragraph.
    for (std::size_t i = 0; i < decoded.size();) {
      if (decoded.compare(i, kParagraphEnd.size(), kParagraphEnd) == 0) {
        paragraphs.push_back('\n');
        i += kParagraphEnd.size();
      } else {
        paragraphs.push_back(decoded[i++]);
      }
    }
  }
  // Every other tag: "<", one or more characters other than ">", and ">".
  std::string text;
  text.reserve(paragraphs.size());
  for (std::size_t i = 0; i < paragraphs.size();) {
    const char c = paragraphs[i];
    if (c == '<') {
      // Without a later ">" the rest is plain text and is copied as it is. In "<>" there is
      // nothing between the signs, so the "<" is kept as a character.
      const std::size_t close = paragraphs.find('>', i + 1);
      if (close == std::string::npos) {
        text.append(paragraphs, i, std::string::npos);
        break;
      }
      if (close > i + 1) {
        text.push_back(' ');
        i = close + 1;
        continue;
      }
    }
    text.push_back(c);
    ++i;
  }
  std::string().swap(paragraphs);

  // References are resolved only after the tags are gone; otherwise "&lt;" would become a "<" that
  // the tag loop could take for markup.
  const std::string unescaped = html_unescaped(text);
  std::string().swap(text);
  std::string out;
  out.reserve(unescaped.size());
  for (char c : unescaped) {
    // Line feeds are not merged, so the paragraphs stay apart.
    if (c == ' ' || c == '\t') {
      // Every blank written so far ends a run of blanks and tabs: the run goes on.
      if (!out.empty() && out.back() == ' ') continue;
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

namespace {

struct ZipClose {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// content.xml of the archive, or none when it cannot be read whole within MAX_ODT_CONTENT.
std::optional<std::string> read_content_xml(const std::filesystem::path& path) {
  int err = 0;
  std::unique_ptr<zip_t, ZipClose> za(zip_open(path.c_str(), ZIP_RDONLY, &err));
  if (!za) return std::nullopt;
  const zip_int64_t idx = zip_name_locate(za.get(), "content.xml", 0);
  if (idx < 0) return std::nullopt;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(idx), 0, &st) != 0) return std::nullopt;
  if ((st.valid & ZIP_STAT_SIZE) != 0 && st.size > MAX_ODT_CONTENT) return std::nullopt;
  // Declared after `za`, so it is closed before the archive it belongs to is discarded.
  std::unique_ptr<zip_file_t, ZipFileClose> f(zip_fopen_index(za.get(), static_cast<zip_uint64_t>(idx), 0));
  if (!f) return std::nullopt;
  // The stated size is the archive's word only: the cap holds for what is actually unpacked.
  std::string data;
  std::vector<char> block(1 << 16);
  for (;;) {
    const zip_int64_t n = zip_fread(f.get(), block.data(), block.size());
    // An error midway drops the blocks already read, so half a document never yields a partial
    // record.
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    if (data.size() + static_cast<std::size_t>(n) > MAX_ODT_CONTENT) return std::nullopt;
    data.append(block.data(), static_cast<std::size_t>(n));
  }
  return data;
}

}  // namespace

// Exceptions from unpacking or parsing end here as well, so the caller cannot tell a failure from
// a document without any known field.
DataLicenceInfo read_license_odt(const std::filesystem::path& path) {
  try {
    std::optional<std::string> content = read_content_xml(path);
    if (!content) return {};
    return parse_license_text(odt_plain_text(*content));
  } catch (...) {
    return {};
  }
}

std::string apply_licence(const DataLicenceInfo& info, HeaderForm& form, std::string& lic_date) {
  if (!info.data_licencji.empty()) lic_date = info.data_licencji;
  std::vector<std::string> filled;
  std::string organ_filled;
  struct Field {
    const char* key;
    std::string HeaderForm::*field;
    const std::string DataLicenceInfo::*value;
  };
  static constexpr Field kFields[] = {{"licencja", &HeaderForm::licencja, &DataLicenceInfo::licencja},
                                      {"organ", &HeaderForm::organ, &DataLicenceInfo::organ},
                                      {"adres", &HeaderForm::adres, &DataLicenceInfo::adres},
                                      {"powiat", &HeaderForm::powiat, &DataLicenceInfo::powiat}};
  for (const Field& f : kFields) {
    const std::string& value = info.*f.value;
    std::string& field = form.*f.field;
    // A field holding anything, blanks included, is the user's.
    if (value.empty() || !field.empty()) continue;
    field = value;
    filled.emplace_back(f.key);
    // Remembered only when organ was really filled, so the closing hint about cities does not
    // appear over a value the user typed.
    if (f.field == &HeaderForm::organ) organ_filled = value;
  }
  // The date counts as filled whenever the document has one, since it replaces the old one
  // unconditionally.
  if (!info.data_licencji.empty()) filled.emplace_back("data licencji");

  std::string report = "Nr licencji: " + (info.licencja.empty() ? std::string("—") : info.licencja);
  if (!info.data_licencji.empty()) report += "\nData licencji: " + info.data_licencji;
  if (!info.organ_txt.empty()) report += "\nOrgan licencji: " + info.organ_txt;
  if (!filled.empty()) report += "\n\nUzupełniono z licencji: " + join(filled, ", ");
  if (!organ_filled.empty()) {
    report += "\n(Organ wypisu ustawiono na: " + organ_filled +
              " — popraw, jeśli to miasto na prawach powiatu, np. Prezydent Miasta)";
  }
  return report;
}

}  // namespace terravid::app
