/*
 * Builds the printed block of one registration unit as a list of flowables and wraps it so that it
 * stays together. Each table has its own builder, which collects rows of cells and then adds the
 * rules, spans and padding. The builders share one piece of state, the legend map: the parcels
 * table fills it while it writes its rows, and the legend table prints it afterwards, so the
 * parcels table has to be built first.
 */
#include <map>
#include <string>
#include <vector>

#include "pdf_layout/document.hpp"
#include "render_official/layout.hpp"
#include "terravid/model/values.hpp"

namespace terravid {

namespace {

using pdf_layout::Align;
using pdf_layout::Cell;
using pdf_layout::FlowablePtr;
using pdf_layout::mm;
using pdf_layout::RichText;
namespace pl = pdf_layout;

// Paragraph settings the block uses again and again.
constexpr Para kHeading{.size = 8.5, .align = Align::center, .ital = true};
// Slightly smaller than kHeading, for the headings of the narrow area and symbol columns.
constexpr Para kSmallHeading{.size = 7.8, .align = Align::center, .ital = true};
constexpr Para kCentred{.size = 8.5, .align = Align::center};
constexpr Para kBody{.size = 8.5};
constexpr Para kCount{.size = 11, .bold = true};

// `lines` joined by line breaks.
RichText lines_of(const std::vector<RichText>& lines) {
  RichText out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Breaks go between lines only: three lines get two breaks, and an empty list gives empty
    // text.
    if (i) out.br();
    out += lines[i];
  }
  return out;
}

// The map sheet as the row prints it: the piece after the last "_".
std::string sheet_part(const std::string& arkusz) {
  // "AR_2_5" gives "5", a text without "_" is printed whole, and one that ends in "_" gives an
  // empty piece.
  const std::size_t us = arkusz.rfind('_');
  return us == std::string::npos ? arkusz : arkusz.substr(us + 1);
}

// One row per share. The left cell stacks the prefix, if there is one, the share and the form of
// holding; the right cell lists all subjects of that share, so joint holders stay in one row.
FlowablePtr owners_table(const JrgEntry& e, const Paragraphs& para, const pl::TableCommand& grid_thin) {
  std::vector<std::vector<Cell>> rows;
  rows.push_back({{para.paragraph(RichText("Udział").br() + "Forma władania", kHeading)},
                  {para.paragraph("Dane osoby fizycznej / instytucji", kHeading)}});
  for (const Share& s : e.wlasc) {
    std::vector<RichText> left;
    if (!s.prefix.empty()) left.emplace_back(s.prefix);
    left.emplace_back(s.udzial);
    left.emplace_back(s.forma);
    std::vector<RichText> right;
    for (const SubjectRef& o : s.osoby) {
      // Each subject takes two lines, the name and then its label with the address; a blank or
      // absent address shows the missing-value marker.
      right.push_back(RichText(o->nazwa).br() + (o->label() + ": ") + _lub_brak(o->adres));
    }
    Cell right_cell;
    // A share without subjects leaves the right cell with no content, but the row still has its
    // two cells.
    if (!right.empty()) right_cell.push_back(para.paragraph(lines_of(right), kBody));
    rows.push_back({{para.paragraph(lines_of(left), kCentred)}, std::move(right_cell)});
  }
  return pl::table({mm(55), mm(123)}, std::move(rows),
                   {grid_thin, pl::box({}, THIN, BLACK), pl::line_below({{0, 0}, {-1, 0}}, HEAVY, BLACK),
                    pl::valign({}, pl::VAlign::middle), pl::top_padding({}, 3), pl::bottom_padding({}, 3)});
}

// The parcels table; fills `legenda` with the described land uses of its rows.
FlowablePtr parcels_table(const JrgEntry& e, const Paragraphs& para, const pl::TableCommand& grid_thin,
                          std::map<std::string, std::string>& legenda) {
  // Rows 0 and 1 are both headings. The empty cells in them are placeholders that the spans below
  // cover, so every row must keep six cells for the column numbers to fit.
  std::vector<std::vector<Cell>> rows;
  rows.push_back({{para.paragraph(pl::bold("Numer działki") + pl::br() + pl::italic("Identyfikator"),
                                  {.size = 8, .align = Align::center})},
                  {para.paragraph("Adres", kHeading)},
                  {para.paragraph(RichText("Powierzchnia").br() + "[ha]", kSmallHeading)},
                  {para.paragraph("Użytek i klasa bonitacyjna", kHeading)},
                  {},
                  {para.paragraph("Nr KW lub inne dokumenty", kHeading)}});
  rows.push_back(
      {{}, {}, {}, {para.paragraph("Oznaczenie", kSmallHeading)}, {para.paragraph("Pow. [ha]", kSmallHeading)}, {}});
  for (const ExtractRow& r : e.dzialki) {
    // Number "12/3" on sheet "AR_5" with an issue prints as "12/3 ark. 5 ⚠"; without sheet or
    // issue it stays "12/3".
    std::string number = r.nr;
    if (r.arkusz) number += " ark. " + sheet_part(*r.arkusz);
    if (r.flag) number += " ⚠";
    // The two lists grow in step, one line per land use, so that a symbol and its area stand at
    // the same height in neighbouring columns.
    std::vector<RichText> syms, areas;
    for (const ExtractLandUse& u : r.uzytki) {
      syms.emplace_back(u.sym);
      areas.emplace_back(u.pow);
      // Keyed by symbol, so a land use found on several parcels is listed once, with the
      // description met last. Land uses without a description stay out of the legend.
      if (!u.opis.empty()) legenda[u.sym] = u.opis;
    }
    rows.push_back({{para.paragraph(pl::bold(number) + pl::br() + pl::sized(r.id, 7), kCentred)},
                    {para.paragraph(_lub_brak(r.adres), {.size = 8})},
                    {para.paragraph(r.pole, kCentred)},
                    {para.paragraph(lines_of(syms), kCentred)},
                    {para.paragraph(lines_of(areas), kCentred)},
                    {para.paragraph(_lub_brak(r.kw), kCentred)}});
  }
  // Spans name column first, then row: columns 0, 1, 2 and 5 join their two heading cells
  // downwards, while columns 3 and 4 share the heading in row 0. The heavy rule therefore lies
  // under row 1, not row 0.
  return pl::table(
      {mm(31), mm(33), mm(26), mm(23), mm(21), mm(44)}, std::move(rows),
      {grid_thin, pl::box({}, THIN, BLACK), pl::span({{0, 0}, {0, 1}}), pl::span({{1, 0}, {1, 1}}),
       pl::span({{2, 0}, {2, 1}}), pl::span({{3, 0}, {4, 0}}), pl::span({{5, 0}, {5, 1}}),
       pl::line_below({{0, 1}, {-1, 1}}, HEAVY, BLACK), pl::valign({}, pl::VAlign::middle), pl::left_padding({}, 2),
       pl::right_padding({}, 2), pl::top_padding({}, 3), pl::bottom_padding({}, 3)});
}

// Two rows of three columns. The words of the second row run across columns 1 and 2, 22 + 86 = 108
// mm, because the area in words needs far more room than the figure.
FlowablePtr totals_table(const JrgEntry& e, const Paragraphs& para, const pl::TableCommand& grid_thin) {
  // The figure comes from the entry's compensated total, the same number its words were made from.
  std::vector<std::vector<Cell>> rows = {
      {{para.paragraph("Razem powierzchnia działek [ha]:", {.size = 8.5, .align = Align::right, .ital = true})},
       {para.paragraph(ha(e.suma), kCentred)},
       {para.paragraph("ha", kBody)}},
      {{para.paragraph("Słownie:", {.size = 8.5, .align = Align::right, .ital = true})},
       {para.paragraph(e.slownie, kBody)},
       {}},
  };
  return pl::table({mm(70), mm(22), mm(86)}, std::move(rows),
                   {pl::box({}, THIN, BLACK), grid_thin, pl::span({{1, 1}, {2, 1}}), pl::valign({}, pl::VAlign::middle),
                    pl::top_padding({}, 3), pl::bottom_padding({}, 3)});
}

// Expects at least one entry, which unit_block checks; an empty map would give a table with
// nothing but its heading.
FlowablePtr legend_table(const std::map<std::string, std::string>& legenda, const Paragraphs& para,
                         const pl::TableCommand& grid_thin) {
  std::vector<std::vector<Cell>> rows;
  rows.push_back({{para.paragraph("Oznaczenia użytków i klas", kHeading)}});
  // std::map orders UTF-8 keys bytewise, which is code-point order: "Ł..." after every Latin letter.
  for (const auto& [sym, opis] : legenda) rows.push_back({{para.paragraph(sym + " - " + opis, kBody)}});
  return pl::table({mm(96)}, std::move(rows),
                   {pl::box({}, THIN, BLACK), grid_thin, pl::line_below({{0, 0}, {-1, 0}}, HEAVY, BLACK),
                    pl::top_padding({}, 3), pl::bottom_padding({}, 3)});
}

}  // namespace

// The pushes below are the print order, and the spacers are part of the block, so the distances
// hold wherever it lands.
FlowablePtr unit_block(const JrgEntry& e, const Paragraphs& para, const pl::TableCommand& grid_thin) {
  std::vector<FlowablePtr> block;
  block.push_back(para.paragraph(pl::italic("Nr jednostki rejestrowej:") + " " + pl::bold(e.nr), {.size = 12.5}));
  block.push_back(pl::spacer(2));
  // Counts shares, the rows of the owners table below it: a share with two subjects adds one.
  block.push_back(para.paragraph("Osoby: " + std::to_string(e.wlasc.size()), kCount));
  block.push_back(pl::spacer(2));
  block.push_back(owners_table(e, para, grid_thin));
  block.push_back(pl::spacer(4));
  block.push_back(para.paragraph("Działki ewidencyjne: " + std::to_string(e.dzialki.size()), kCount));
  // The line above counts the parcels in this extract, this note those of the whole unit: with 3
  // rows and n_all of 5 the reader sees both. An absent or zero count prints no note.
  if (e.n_all && *e.n_all != 0) {
    block.push_back(para.paragraph(
        pl::italic("UWAGA: Liczba wszystkich działek w tej jednostce rejestrowej wynosi: " + std::to_string(*e.n_all)),
        kBody));
  }
  block.push_back(pl::spacer(1));
  std::map<std::string, std::string> legenda;
  // Fills legenda as a side effect; the test for an empty legend further down depends on this call
  // having run.
  block.push_back(parcels_table(e, para, grid_thin, legenda));
  block.push_back(totals_table(e, para, grid_thin));
  // Follows the totals table because that one covers just the rows printed here, while this area
  // is that of the whole unit.
  if (e.pole_all && !e.pole_all->empty()) {
    block.push_back(para.paragraph("Powierzchnia całej jednostki rejestrowej: " +
                                       pl::bold(*e.pole_all + " (" + e.pole_all_slownie.value_or("") + ")"),
                                   kBody));
  }
  block.push_back(pl::spacer(6));
  if (!legenda.empty()) block.push_back(legend_table(legenda, para, grid_thin));
  // Closing space inside the block, which sets it off from the next unit or from whatever ends the
  // section.
  block.push_back(pl::spacer(14));
  return pl::keep_together(std::move(block));
}

}  // namespace terravid
