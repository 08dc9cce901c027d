/*
 * Builds a Word document as five XML parts in memory and packs them with libzip. The text parts
 * grow by appending to one string: document_xml calls put_row for each table row, which calls
 * put_paragraph for each cell, which calls put_run for the text. Texts are checked for UTF-8
 * before they are appended, and the output file is opened only after that, so a bad text stops the
 * export before anything is written. The archive goes to a temporary path and takes its final name
 * in the last step.
 */
#include "terravid/exports/docx.hpp"

#include <array>
#include <functional>
#include <memory>

#include <zip.h>

#include "terravid/base/atomic_file.hpp"
#include "terravid/base/error.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"
#include "terravid/base/zip_reason.hpp"
#include "terravid/model/values.hpp"

namespace terravid {

namespace {

// Put in front of every part; XML allows nothing before the declaration, not even a space.
constexpr std::string_view kXmlDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Bound to the prefix w in both the document and the styles part. Word matches the URI character
// by character, so the two must stay identical.
constexpr std::string_view kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The xml default covers any part without an entry of its own; the document and the styles need an
// Override, since Word would not recognise them as plain application/xml.
constexpr std::string_view kContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "</Types>";

// The entry point of the package: Word finds the main document through this relationship, not by
// its file name.
constexpr std::string_view kPackageRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "</Relationships>";

// The target is relative to the folder of the document part, so styles.xml here means
// word/styles.xml, whereas the package relationships count from the root.
constexpr std::string_view kDocumentRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// "Normal" in Arial 9 pt, a level-1 heading and the grid table style; the element order within each
// style follows the WordprocessingML schema, which Word enforces.
constexpr std::string_view kStylesBody =
    "<w:docDefaults>"
    "<w:rPrDefault><w:rPr><w:lang w:val=\"pl-PL\" w:eastAsia=\"en-US\" w:bidi=\"ar-SA\"/></w:rPr></w:rPrDefault>"
    "<w:pPrDefault><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>"
    "</w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
    "<w:name w:val=\"Normal\"/><w:qFormat/>"
    "<w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:eastAsia=\"Arial\" w:cs=\"Arial\"/>"
    "<w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/></w:rPr>"
    "</w:style>"
    "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
    "<w:name w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/><w:unhideWhenUsed/>"
    "</w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\">"
    "<w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/>"
    "<w:uiPriority w:val=\"9\"/><w:qFormat/>"
    "<w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before=\"240\" w:after=\"120\"/><w:outlineLvl w:val=\"0\"/>"
    "</w:pPr>"
    "<w:rPr><w:b/><w:bCs/><w:color w:val=\"365F91\"/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/></w:rPr>"
    "</w:style>"
    "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\">"
    "<w:name w:val=\"Normal Table\"/><w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/>"
    "<w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/>"
    "<w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/>"
    "<w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar>"
    "</w:tblPr>"
    "</w:style>"
    "<w:style w:type=\"table\" w:styleId=\"LightGrid-Accent1\">"
    "<w:name w:val=\"Light Grid Accent 1\"/><w:basedOn w:val=\"TableNormal\"/><w:uiPriority w:val=\"62\"/>"
    "<w:tblPr><w:tblStyleRowBandSize w:val=\"1\"/><w:tblStyleColBandSize w:val=\"1\"/>"
    "<w:tblBorders>"
    "<w:top w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"4F81BD\"/>"
    "<w:left w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"4F81BD\"/>"
    "<w:bottom w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"4F81BD\"/>"
    "<w:right w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"4F81BD\"/>"
    "<w:insideH w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"4F81BD\"/>"
    "<w:insideV w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"4F81BD\"/>"
    "</w:tblBorders></w:tblPr>"
    "<w:tblStylePr w:type=\"firstRow\">"
    "<w:rPr><w:b/><w:bCs/></w:rPr>"
    "<w:tcPr><w:tcBorders>"
    "<w:bottom w:val=\"single\" w:sz=\"18\" w:space=\"0\" w:color=\"4F81BD\"/>"
    "</w:tcBorders></w:tcPr>"
    "</w:tblStylePr>"
    "<w:tblStylePr w:type=\"band1Horz\">"
    "<w:tcPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"D3DFEE\"/></w:tcPr>"
    "</w:tblStylePr>"
    "</w:style>";

// A4 with 2 cm margins leaves 9638 twentieths of a point for the six columns.
constexpr std::array<int, 6> kColumnWidths = {1000, 2400, 2000, 2738, 1000, 500};

// The page width of 11906 less two margins of 1134 gives the 9638 that kColumnWidths adds up to,
// so a change to one needs a change to the other. In the body this element has to come last, after
// the table.
constexpr std::string_view kSection =
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
    "<w:pgMar w:top=\"1134\" w:right=\"1134\" w:bottom=\"1134\" w:left=\"1134\" w:header=\"709\" "
    "w:footer=\"709\" w:gutter=\"0\"/></w:sectPr>";

// Shown in the first column for a parcel without a number.
const std::string kDash = "—";
const std::string kWarn = "⚠";

// One run holding `text`; a tab becomes a tab and a CR or LF a line break, as Word keeps them.
void put_run(std::string& out, std::string_view text) {
  out += "<w:r>";
  std::size_t start = 0;
  // The index runs one past the end so that the end of the text closes the last piece just as a
  // separator does. For "a\tb", i = 1 writes "a" and a tab, and i = 3 writes "b" with no break
  // after it.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') continue;
    // Skips the empty piece between two adjacent separators, or before a leading one.
    if (i > start) {
      out += "<w:t xml:space=\"preserve\">";
      out += xml_escaped(text.substr(start, i - start), XmlUse::text);
      out += "</w:t>";
    }
    if (i < text.size()) out += text[i] == '\t' ? "<w:tab/>" : "<w:br/>";
    start = i + 1;
  }
  out += "</w:r>";
}

// An empty text still gives a paragraph, only without a run: Word requires at least one paragraph
// in each table cell. The style is written unescaped and must be a styleId defined in kStylesBody;
// without one the paragraph falls back to Normal.
void put_paragraph(std::string& out, std::string_view text, std::string_view style = {}) {
  out += "<w:p>";
  if (!style.empty()) {
    out += "<w:pPr><w:pStyle w:val=\"";
    out += style;
    out += "\"/></w:pPr>";
  }
  if (!text.empty()) put_run(out, text);
  out += "</w:p>";
}

// A header row is marked to repeat at the top of each page that the table runs on to. Cell i takes
// the width of column i, matching the grid that document_xml declares.
void put_row(std::string& out, const std::array<std::string, 6>& cells, bool header) {
  out += header ? "<w:tr><w:trPr><w:tblHeader/></w:trPr>" : "<w:tr>";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    out += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(kColumnWidths[i]) + "\" w:type=\"dxa\"/></w:tcPr>";
    put_paragraph(out, cells[i]);
    out += "</w:tc>";
  }
  out += "</w:tr>";
}

// Joins symbol and area pairs with commas in the parcel's own order; a parcel without land uses
// gives an empty string and so an empty cell.
std::string land_uses(const Parcel& d) {
  std::string s;
  for (const LandUse& u : d.uzytki) {
    if (!s.empty()) s += ", ";
    s += u.sym + " " + ha(u.pole_m2);
  }
  return s;
}

// The summary table's titles, which users' documents rely on: a change is a change of the format.
constexpr std::array<std::string_view, 6> kTitles = {"Działka", "Identyfikator", "JRG", "Użytki", "Pow. [ha]", "⚠"};

// Refuses a text that is not valid UTF-8, naming it as `what`.
void check_text(const std::filesystem::path& out, std::string_view text, const std::function<std::string()>& what) {
  // The label comes as a function so that it is put together only on failure, not for every cell
  // of every parcel.
  if (std::size_t at = invalid_utf8_at(text); at != std::string_view::npos)
    throw Error(invalid_text_error(out, what(), text, at));
}

// `target` serves the error messages alone; nothing is written to it here.
std::string document_xml(const std::vector<Parcel>& dzialki, const RegisterMeta& meta, const std::string& organ,
                         const ProblemSet& problem, const std::filesystem::path& target) {
  check_text(target, organ, [] { return std::string("nazwa organu"); });
  std::string out(kXmlDecl);
  out += "<w:document xmlns:w=\"";
  out += kNsW;
  out += "\"><w:body>";
  put_paragraph(out, "Zestawienie działek z rejestru gruntów (robocze)", "Heading1");
  put_paragraph(out, "Organ: " + organ);

  out +=
      "<w:tbl><w:tblPr><w:tblStyle w:val=\"LightGrid-Accent1\"/><w:tblW w:w=\"0\" w:type=\"auto\"/>"
      "<w:tblLook w:val=\"04A0\"/></w:tblPr><w:tblGrid>";
  for (int w : kColumnWidths) out += "<w:gridCol w:w=\"" + std::to_string(w) + "\"/>";
  out += "</w:tblGrid>";
  put_row(out,
          {std::string(kTitles[0]), std::string(kTitles[1]), std::string(kTitles[2]), std::string(kTitles[3]),
           std::string(kTitles[4]), kWarn},
          true);
  for (const Parcel& d : dzialki) {
    // Stays null both when the parcel names no unit and when the register has no such unit; either
    // way, as with a unit lacking a number, the JRG cell is left empty.
    const RegistrationUnit* info = d.jrg_g ? meta.jrg.find(*d.jrg_g) : nullptr;
    const std::array<std::string, 6> cells = {
        d.nr ? *d.nr : kDash, d.id.value_or(""), info && info->nr ? *info->nr : std::string(),
        land_uses(d),         ha(d.pole_m2),     problem.contains(d) ? kWarn : std::string()};
    // All six cells are checked before the row is appended, from left to right, so the first bad
    // column is the one reported.
    for (std::size_t i = 0; i < cells.size(); ++i)
      check_text(target, cells[i], [&] {
        std::string what = "pole " + quoted(kTitles[i]);
        // Adds the parcel's identifier unless that is the failing field itself. Its own validity
        // is tested again because the number in column 0 is checked before the identifier in
        // column 1, and a bad identifier must not end up in the message.
        if (i != 1 && d.id && invalid_utf8_at(*d.id) == std::string::npos) what += " działki " + quoted(*d.id);
        return what;
      });
    put_row(out, cells, false);
  }
  out += "</w:tbl>";
  out += kSection;
  out += "</w:body></w:document>";
  return out;
}

// kStylesBody has no root element of its own; this supplies it together with the namespace that
// its w: names need.
std::string styles_xml() {
  std::string out(kXmlDecl);
  out += "<w:styles xmlns:w=\"";
  out += kNsW;
  out += "\">";
  out += kStylesBody;
  out += "</w:styles>";
  return out;
}

// The message is taken first, because zip_discard frees the archive along with the error it holds.
// Discarding drops all pending entries without writing them.
[[noreturn]] void zip_abandon(const std::filesystem::path& out, zip_t* za) {
  std::string msg = zip_write_error(out, zip_get_error(za));
  zip_discard(za);
  throw Error(msg);
}

}  // namespace

void build_docx(const std::vector<Parcel>& dzialki, const RegisterMeta& meta, const std::filesystem::path& out,
                const std::string& organ, const ProblemSet& problem) {
  // Built first: an exception inside the array's initialisation would destroy its parts twice (GCC 12).
  std::string document = document_xml(dzialki, meta, organ, problem, out);
  // Pairs of entry name and content. The names must agree with the part names in kContentTypes and
  // the targets in the two relationship parts, or Word cannot open the document.
  const std::string parts[][2] = {
      {"[Content_Types].xml", std::string(kXmlDecl) + std::string(kContentTypes)},
      {"_rels/.rels", std::string(kXmlDecl) + std::string(kPackageRels)},
      {"word/_rels/document.xml.rels", std::string(kXmlDecl) + std::string(kDocumentRels)},
      {"word/document.xml", std::move(document)},
      {"word/styles.xml", styles_xml()},
  };

  AtomicOutput file(out);
  int code = 0;
  // ZIP_TRUNCATE makes libzip start from an empty archive instead of reading what the temporary
  // file holds. On failure there is no archive to ask for the reason, hence the separate code; the
  // message names the final path.
  zip_t* za = zip_open(file.temp_path().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!za) throw Error(zip_write_error(out, code));
  for (const auto& [name, content] : parts) {
    // The buffers outlive zip_close, which is when libzip reads them.
    zip_source_t* src = zip_source_buffer(za, content.data(), content.size(), 0);
    if (!src) zip_abandon(out, za);
    // On success the archive owns the source and frees it; on failure it is still ours, so it must
    // be freed before the archive is discarded.
    if (zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(src);
      zip_abandon(out, za);
    }
  }
  // The entries are compressed and written only here, so a full disk shows up at this point. A
  // failed zip_close leaves the archive open, which is why it still has to be discarded.
  if (zip_close(za) < 0) zip_abandon(out, za);
  // Must follow a successful zip_close, as the temporary file is incomplete until then.
  file.commit();
}

}  // namespace terravid
