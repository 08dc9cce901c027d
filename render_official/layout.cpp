/*
 * Turns the precinct sections into one flat list of flowables and hands it to the PDF writer. The
 * entry point settles the font name and the date text once, then appends the sections in order:
 * heading table, title, date, provenance, unit blocks, optional signature clause and signature
 * table. All text goes through one paragraph factory, so the font chosen at the start holds for
 * the whole body, and the page callback gets the same name for the running texts.
 */
#include "render_official/layout.hpp"

#include <string>
#include <vector>

#include "render_official/fonts.hpp"
#include "render_official/page_decoration.hpp"
#include "render_official/pdf_output.hpp"
#include "render_official/render_official.hpp"
#include "terravid/base/text.hpp"

namespace terravid {

namespace pl = pdf_layout;
using pl::Align;
using pl::Cell;
using pl::FlowablePtr;
using pl::mm;
using pl::RichText;

pl::ParagraphStyle Paragraphs::style(const Para& p) const {
  pl::ParagraphStyle st;
  st.font = font_;
  st.size = p.size;
  st.leading = p.lead.value_or(p.size + 2);
  st.align = p.align;
  st.color = p.color;
  return st;
}

FlowablePtr Paragraphs::paragraph(const RichText& txt, const Para& p) const {
  RichText t = txt;
  // Bold and italics wrap a copy of the text, so the caller's rich text stays as it was and can
  // carry its own bold parts.
  if (p.bold) t = pl::bold(t);
  if (p.ital) t = pl::italic(t);
  return pl::paragraph(std::move(t), style(p));
}

namespace {

// What every section of one rendering shares.
struct Rendering {
  // These are references to locals and arguments of render_official, so a Rendering must not
  // outlive that call.
  const RenderContext& ctx;
  const Paragraphs& para;
  const pl::TableCommand& grid_thin;
  const std::string& today;
};

// The authority stands left and the location right in a single table row. The columns add up to 88
// + 90 = 178 mm, the same width as the signature, owners, parcels and totals tables; change them
// together or the edges no longer line up.
FlowablePtr header_table(const JrgGroup& g, const Rendering& s) {
  const Paragraphs& para = s.para;
  Cell org;
  for (const std::string& line : s.ctx.authority_lines()) {
    org.push_back(para.paragraph(line, {.size = 14, .align = Align::center, .bold = true, .color = RED}));
  }
  org.push_back(para.paragraph(std::string(60, '.'), {.size = 7, .align = Align::center, .color = GREY}));
  org.push_back(
      para.paragraph("(nazwa organu wydającego dokument)", {.size = 7.5, .align = Align::center, .ital = true}));

  const Para right{.size = 11, .align = Align::right};
  Cell obreb;
  obreb.push_back(para.paragraph("Województwo: " + pl::bold(g.woj), right));
  obreb.push_back(para.paragraph("Powiat: " + pl::bold(g.powiat), right));
  obreb.push_back(para.paragraph("Jednostka ewidencyjna: " + pl::bold(g.je + ", " + g.je_nazwa),
                                 {.size = 10.5, .align = Align::right}));
  obreb.push_back(para.paragraph("Obręb ewidencyjny: " + pl::bold(g.obreb + ", " + g.obreb_nazwa), right));

  return pl::table({mm(88), mm(90)}, {{std::move(org), std::move(obreb)}},
                   {pl::valign({}, pl::VAlign::middle), pl::left_padding({}, 0), pl::right_padding({}, 0)});
}

std::string provenance(const RenderContext& ctx) {
  std::string s =
      "Sporządzono na podstawie pliku GML (zbiór danych bazy danych EGiB) udostępnionego przez " + ctx.source_text();
  // The date is nested under the number, so a date alone prints nothing. With number "7" and no
  // date the sentence ends in "; licencja nr 7."
  if (!ctx.licencja.empty()) {
    s += "; licencja nr " + ctx.licencja;
    if (!ctx.licencja_data.empty()) s += " z dnia " + ctx.licencja_data;
  }
  return s + ".";
}

FlowablePtr eidas_box(const Paragraphs& para) {
  return pl::table({mm(150)}, {{{para.paragraph(std::string(EIDAS), {.size = 8, .align = Align::center})}}},
                   {pl::box({}, THIN, BLACK), pl::top_padding({}, 4), pl::bottom_padding({}, 4),
                    pl::left_padding({}, 6), pl::right_padding({}, 6)});
}

FlowablePtr signature_table(const Rendering& s) {
  const Paragraphs& para = s.para;
  const RenderContext& ctx = s.ctx;
  // Without a preparer an empty paragraph still fills the left cell, and the right column keeps
  // its place.
  Cell left{
      para.paragraph(ctx.sporzadzil.empty() ? RichText() : RichText("Sporządził(a): " + ctx.sporzadzil), {.size = 11})};

  const Para red{.size = 11, .align = Align::center, .bold = true, .color = RED};
  Cell right;
  // Position and name are left out one by one when empty, so the right cell may begin directly
  // with the spacer.
  if (!ctx.stanowisko.empty()) right.push_back(para.paragraph(ctx.stanowisko, red));
  if (!ctx.sporzadzil.empty()) right.push_back(para.paragraph(ctx.sporzadzil, red));
  right.push_back(pl::spacer(18));
  // When the context gives no date, date_text also writes the clock time; taking the first word
  // leaves the day-month-year part for the signature line. If there are no words, the day stays
  // empty, as front() must not be called on an empty vector.
  const std::vector<std::string_view> words = split_ws(s.today);
  const std::string day = words.empty() ? std::string() : std::string(words.front());
  // A nested one-cell table carries the signature line: its lower rule runs 80 mm under the day,
  // inside the 90 mm column.
  right.push_back(pl::table({mm(80)}, {{{para.paragraph(day, {.size = 10, .align = Align::center, .bold = true})}}},
                            {pl::line_below({}, THIN, BLACK), pl::bottom_padding({}, 2)}));
  right.push_back(
      para.paragraph("(data i podpis osoby sporządzającej)", {.size = 8.5, .align = Align::center, .ital = true}));

  return pl::table({mm(88), mm(90)}, {{std::move(left), std::move(right)}},
                   {pl::valign({}, pl::VAlign::bottom), pl::left_padding({}, 0), pl::right_padding({}, 0)});
}

// Adds one complete section, so every precinct repeats the title, date, provenance and signature
// and can stand as a separate document. The order of the pushes is the print order.
void append_section(std::vector<FlowablePtr>& flow, const JrgGroup& g, const Rendering& s) {
  const Paragraphs& para = s.para;
  flow.push_back(header_table(g, s));
  flow.push_back(pl::spacer(10));
  flow.push_back(para.paragraph(s.ctx.title_text(), {.size = 17, .align = Align::center, .bold = true}));
  flow.push_back(para.paragraph("sporządzono dnia: " + s.today, {.size = 11, .align = Align::center}));
  flow.push_back(pl::spacer(3));
  flow.push_back(para.paragraph(provenance(s.ctx), {.size = 8.5, .align = Align::center, .ital = true, .color = GREY}));
  flow.push_back(pl::spacer(8));
  for (const JrgEntry& e : g.jrg) flow.push_back(unit_block(e, para, s.grid_thin));
  if (s.ctx.eidas) flow.push_back(eidas_box(para));
  flow.push_back(pl::spacer(26));
  flow.push_back(signature_table(s));
}

}  // namespace

void render_official(const std::vector<JrgGroup>& jrg_groups, const RenderContext& ctx,
                     const std::filesystem::path& out, std::unique_ptr<AtomicOutput>* hold) {
  const Paragraphs para(_register_fonts());
  const std::string znak = ctx.znak;
  // Read once for the whole run: with no date given, date_text asks the clock, and separate calls
  // could print different seconds in different sections.
  const std::string today = ctx.date_text();
  auto on_page = make_on_page(para.font(), PageTexts{znak, ctx.licencja, ctx.stopka});

  const pl::TableCommand grid_thin = pl::grid({}, THIN, BLACK);
  const Rendering rendering{ctx, para, grid_thin, today};
  std::vector<FlowablePtr> flow;
  for (std::size_t i = 0; i < jrg_groups.size(); ++i) {
    // The break goes before each section except the first, so no blank page opens or closes the
    // document.
    if (i) flow.push_back(pl::page_break());
    append_section(flow, jrg_groups[i], rendering);
  }
  // The suffix " (roboczy)" goes into the document's title property; the heading printed in each
  // section comes from title_text without it.
  write_pdf(out, extract_template(ctx.title_text() + " (roboczy)", std::move(on_page)), std::move(flow),
            pl::FontRegistry::global(), hold);
}

}  // namespace terravid
