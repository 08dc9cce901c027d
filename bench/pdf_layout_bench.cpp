// Lays out and writes extract-like documents of 100 and 1000 pages of tables with the PDF layer and
// prints the times, beside an anchor: the same texts shaped and drawn with pango alone, one line per
// text, no layout. Usage: pdf_layout_bench [pages]
#include <fontconfig/fontconfig.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <cairo-pdf.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "pdf_layout/pdf_layout.hpp"

namespace {

namespace fs = std::filesystem;
using namespace pdf_layout;

// Both the measured layout and the pango anchor load their fonts from here, so the machine needs
// the DejaVu files in this directory.
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

struct Parcel {
  std::string nr, id, adres, pole, kw;
  std::vector<std::pair<std::string, std::string>> uzytki;
};
// Subject lines come in pairs, name and then address, so a share held by two people has four.
struct Unit {
  std::string nr;
  std::vector<std::pair<std::string, std::vector<std::string>>> owners;  // share, subject lines
  std::vector<Parcel> parcels;
};

// The generator restarts from the same seed on each call, and units are drawn one after another. A
// shorter list is therefore the beginning of a longer one, and the calibration, small and large
// documents share their first units.
std::vector<Unit> make_units(std::size_t n) {
  std::mt19937 rng(42);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* names[] = {"Kowalski Jan",    "Nowak Anna",    "Wiśniewska Małgorzata",
                         "Gmina Żółkiewka", "Skarb Państwa", "Dąbrowski Łukasz"};
  const char* streets[] = {"ul. Długa", "ul. Źródlana", "ul. Świętokrzyska", "Kolonia Łączna"};
  const char* syms[] = {"RIVa", "RIIIb", "PsIV", "Ł", "B", "dr", "W-RIVa"};
  std::vector<Unit> units(n);
  for (std::size_t u = 0; u < n; ++u) {
    Unit& unit = units[u];
    unit.nr = "G" + std::to_string(100 + u);
    for (int s = pick(1, 4); s > 0; --s) {
      std::vector<std::string> subjects;
      for (int k = pick(1, 2); k > 0; --k) {
        subjects.push_back(names[pick(0, 5)] + std::string(" (") + std::to_string(pick(1950, 2000)) + ")");
        subjects.push_back("adres: " + std::string(streets[pick(0, 3)]) + " " + std::to_string(pick(1, 120)) + ", 21-" +
                           std::to_string(pick(100, 999)) + " Łęczna");
      }
      unit.owners.emplace_back("1/" + std::to_string(pick(1, 4)), subjects);
    }
    for (int p = pick(1, 8); p > 0; --p) {
      Parcel parcel;
      parcel.nr = std::to_string(pick(1, 999)) + "/" + std::to_string(pick(1, 30));
      parcel.id = "061003_2.0001." + parcel.nr;
      parcel.adres = std::string(streets[pick(0, 3)]) + " " + std::to_string(pick(1, 99));
      parcel.pole = "0." + std::to_string(pick(1000, 9999));
      parcel.kw = "LU1I/000" + std::to_string(pick(10000, 99999)) + "/" + std::to_string(pick(0, 9));
      for (int k = pick(1, 3); k > 0; --k)
        parcel.uzytki.emplace_back(syms[pick(0, 6)], "0." + std::to_string(pick(1000, 9999)));
      unit.parcels.push_back(parcel);
    }
  }
  return units;
}

ParagraphStyle st(double size, Align align = Align::left) {
  ParagraphStyle s;
  s.font = "Body";
  s.size = size;
  s.leading = size + 2;
  s.align = align;
  return s;
}

// Turns each unit into one block: headings, a table of owners, a table of parcels and a table of
// the total. The texts must stay the same as those in `texts_of`, or the ratio to the anchor
// compares different work.
std::vector<FlowablePtr> make_flow(const std::vector<Unit>& units) {
  const TableCommand thin = grid({}, 0.5, BLACK);
  std::vector<FlowablePtr> flow;
  for (const Unit& u : units) {
    std::vector<FlowablePtr> block;
    block.push_back(paragraph(italic("Nr jednostki rejestrowej:") + " " + bold(u.nr), st(12.5)));
    block.push_back(spacer(2));
    block.push_back(paragraph(bold("Osoby: " + std::to_string(u.owners.size())), st(11)));
    std::vector<std::vector<Cell>> owt{
        {{paragraph(italic(RichText("Udział").br().add("Forma władania")), st(8.5, Align::center))},
         {paragraph(italic("Dane osoby fizycznej / instytucji"), st(8.5, Align::center))}}};
    for (const auto& [share, subjects] : u.owners) {
      RichText who;
      for (std::size_t i = 0; i < subjects.size(); ++i) {
        // The break goes before each line but the first, so the cell does not end in an empty
        // line.
        if (i) who.br();
        who.add(subjects[i]);
      }
      owt.push_back(
          {{paragraph(RichText(share).br().add("własność"), st(8.5, Align::center))}, {paragraph(who, st(8.5))}});
    }
    // The widths add up to 178 mm, as do those of the two tables below (31+33+26+23+21+44 and
    // 70+22+86). Change them together to keep the edges in line.
    block.push_back(
        table({mm(55), mm(123)}, owt,
              {thin, box({}, 0.5, BLACK), line_below({{0, 0}, {-1, 0}}, 1.3, BLACK), valign({}, VAlign::middle)}));
    block.push_back(spacer(4));
    block.push_back(paragraph(bold("Działki ewidencyjne: " + std::to_string(u.parcels.size())), st(11)));
    // The header takes two rows. The empty cells are places covered by the spans given with the
    // table, so a row must keep its six entries.
    std::vector<std::vector<Cell>> dt{
        {{paragraph(bold("Numer działki") + br() + italic("Identyfikator"), st(8, Align::center))},
         {paragraph(italic("Adres"), st(8.5, Align::center))},
         {paragraph(italic(RichText("Powierzchnia").br().add("[ha]")), st(7.8, Align::center))},
         {paragraph(italic("Użytek i klasa bonitacyjna"), st(8.5, Align::center))},
         {},
         {paragraph(italic("Nr KW lub inne dokumenty"), st(8.5, Align::center))}},
        {{},
         {},
         {},
         {paragraph(italic("Oznaczenie"), st(7.8, Align::center))},
         {paragraph(italic("Pow. [ha]"), st(7.8, Align::center))},
         {}}};
    for (const Parcel& p : u.parcels) {
      RichText sym, pow;
      // Symbols and areas are broken in step, so the n-th area stands beside the n-th symbol as
      // long as no line wraps.
      for (std::size_t i = 0; i < p.uzytki.size(); ++i) {
        if (i) sym.br(), pow.br();
        sym.add(p.uzytki[i].first);
        pow.add(p.uzytki[i].second);
      }
      dt.push_back({{paragraph(bold(p.nr) + br() + sized(p.id, 7), st(8.5, Align::center))},
                    {paragraph(p.adres, st(8))},
                    {paragraph(p.pole, st(8.5, Align::center))},
                    {paragraph(sym, st(8.5, Align::center))},
                    {paragraph(pow, st(8.5, Align::center))},
                    {paragraph(p.kw, st(8.5, Align::center))}});
    }
    // Ranges are written column first, then row: {3, 0} to {4, 0} joins the land use heading
    // across two columns, while {0, 0} to {0, 1} joins a heading down both header rows. The thick
    // line goes under row 1, the second of the header.
    block.push_back(
        table({mm(31), mm(33), mm(26), mm(23), mm(21), mm(44)}, dt,
              {thin, box({}, 0.5, BLACK), span({{0, 0}, {0, 1}}), span({{1, 0}, {1, 1}}), span({{2, 0}, {2, 1}}),
               span({{3, 0}, {4, 0}}), span({{5, 0}, {5, 1}}), line_below({{0, 1}, {-1, 1}}, 1.3, BLACK),
               valign({}, VAlign::middle), left_padding({}, 2), right_padding({}, 2)}));
    // The total is a fixed text, not the sum of the parcels. Its wording matches the figure:
    // 1.2345 ha is 1 hectare, 23 ares and 45 square metres. The second row has two cells because
    // the last one spans two columns.
    block.push_back(
        table({mm(70), mm(22), mm(86)},
              {{{paragraph(italic("Razem powierzchnia działek [ha]:"), st(8.5, Align::right))},
                {paragraph("1.2345", st(8.5, Align::center))},
                {paragraph("ha", st(8.5))}},
               {{paragraph(italic("Słownie:"), st(8.5, Align::right))},
                {paragraph("jeden hektar dwadzieścia trzy ary czterdzieści pięć metrów kwadratowych", st(8.5))}}},
              {box({}, 0.5, BLACK), thin, span({{1, 1}, {2, 1}}), valign({}, VAlign::middle)}));
    block.push_back(spacer(14));
    // The closing spacer is inside the block, so the gap after a unit moves to the next page with
    // it.
    flow.push_back(keep_together(std::move(block)));
  }
  return flow;
}

// The texts of the units, one per table cell line group, as pango alone would set them.
std::vector<std::string> texts_of(const std::vector<Unit>& units) {
  // A unit yields 17 fixed texts, 2 for each share and 6 for each parcel: 2 shares and 3 parcels
  // make 17 + 4 + 18 = 39.
  std::vector<std::string> out;
  for (const Unit& u : units) {
    out.push_back("Nr jednostki rejestrowej: " + u.nr);
    out.push_back("Osoby: " + std::to_string(u.owners.size()));
    out.push_back("Udział\nForma władania");
    out.push_back("Dane osoby fizycznej / instytucji");
    for (const auto& [share, subjects] : u.owners) {
      out.push_back(share + "\nwłasność");
      std::string who;
      for (const auto& s : subjects) who += (who.empty() ? "" : "\n") + s;
      out.push_back(who);
    }
    out.push_back("Działki ewidencyjne: " + std::to_string(u.parcels.size()));
    for (const char* h : {"Numer działki\nIdentyfikator", "Adres", "Powierzchnia\n[ha]", "Użytek i klasa bonitacyjna",
                          "Nr KW lub inne dokumenty", "Oznaczenie", "Pow. [ha]"})
      out.push_back(h);
    for (const Parcel& p : u.parcels) {
      std::string sym, pow;
      for (const auto& [s, a] : p.uzytki) sym += (sym.empty() ? "" : "\n") + s, pow += (pow.empty() ? "" : "\n") + a;
      for (const std::string& t : {p.nr + "\n" + p.id, p.adres, p.pole, sym, pow, p.kw}) out.push_back(t);
    }
    for (const char* t : {"Razem powierzchnia działek [ha]:", "1.2345", "ha",
                          "Słownie:", "jeden hektar dwadzieścia trzy ary czterdzieści pięć metrów kwadratowych"})
      out.push_back(t);
  }
  return out;
}

// Pango alone: each text shaped and drawn at the next line of a page, pages as they fill.
void pango_alone(const std::vector<std::string>& texts, int pages, const fs::path& out) {
  // A configuration of its own, holding one font file, keeps the fonts installed on the machine
  // out of the measurement. Bold and italic are not reproduced: the texts are set in the regular
  // face.
  FcConfig* cfg = FcConfigCreate();
  FcConfigAppFontAddFile(cfg, reinterpret_cast<const FcChar8*>((kDejaVu / "DejaVuSans.ttf").c_str()));
  PangoFontMap* fm = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fm), cfg);
  PangoContext* ctx = pango_font_map_create_context(fm);
  // With `px` the size is absolute, in the surface's units, which are points in a PDF. A plain 8.5
  // would be scaled by the font map's resolution.
  PangoFontDescription* d = pango_font_description_from_string("DejaVu Sans 8.5px");
  cairo_surface_t* s = cairo_pdf_surface_create(out.c_str(), A4_WIDTH, A4_HEIGHT);
  cairo_t* cr = cairo_create(s);
  // Adding one after the integer division keeps the step above zero and the page count within
  // `pages`: 3900 texts on 100 pages give 40 a page, which fills 98.
  const std::size_t per_page = texts.size() / static_cast<std::size_t>(pages) + 1;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    PangoLayout* l = pango_layout_new(ctx);
    pango_layout_set_font_description(l, d);
    // Pango takes widths in its own units, PANGO_SCALE to a point. The 40 mm, about 113 points,
    // fit the column step of 130 used below.
    pango_layout_set_width(l, static_cast<int>(mm(40) * PANGO_SCALE));
    pango_layout_set_text(l, texts[i].data(), static_cast<int>(texts[i].size()));
    // Four columns, with rows 30 points apart whatever the height of the text. With 40 texts a
    // page, text 42 goes to column 2 and row 0 of the second page, at x 310 and y 40.
    cairo_move_to(cr, 50 + static_cast<double>(i % 4) * 130, 40 + static_cast<double>((i % per_page) / 4) * 30);
    pango_cairo_show_layout(cr, l);
    g_object_unref(l);
    if (i % per_page == per_page - 1) cairo_show_page(cr);
  }
  // The last, partly filled page gets no `cairo_show_page`; it is written when the surface is
  // finished. That happens here, once both references are gone, so the caller's clock includes
  // writing the file.
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  pango_font_description_free(d);
  g_object_unref(ctx);
  g_object_unref(fm);
  FcConfigDestroy(cfg);
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int target = argc > 1 ? std::atoi(argv[1]) : 1000;
  FontRegistry& reg = FontRegistry::global();
  reg.register_font("Body", kDejaVu / "DejaVuSans.ttf");
  reg.register_font("Body-Bold", kDejaVu / "DejaVuSans-Bold.ttf");
  reg.register_font("Body-It", kDejaVu / "DejaVuSans-Oblique.ttf");
  reg.register_font("Body-BoldIt", kDejaVu / "DejaVuSans-BoldOblique.ttf");
  // The family ties together the four faces registered above. "Body" is the name that `st` asks
  // for.
  reg.register_family("Body", {"Body", "Body-Bold", "Body-It", "Body-BoldIt"});
  const fs::path dir = fs::temp_directory_path();
  DocumentTemplate tpl;
  tpl.left_margin = tpl.right_margin = mm(18);
  tpl.top_margin = mm(20);
  tpl.bottom_margin = mm(14);
  // Runs for each page within the timed build. At 285 and 8 mm of a 297 mm page both lines lie in
  // the margins, clear of the tables, and 192 mm is the right margin's edge (210 - 18).
  tpl.on_page = [](PageCanvas& c) {
    c.save_state();
    c.set_font("Body", 9);
    c.draw_string(mm(18), mm(285), "Znak sprawy: KN.6621.1.2024");
    c.set_font("Body", 6.5);
    c.draw_right_string(mm(192), mm(8), "terravid v1.7.0");
    c.restore_state();
  };
  // Calibrate the number of units per page on a small document.
  const int calib_units = 200;
  const int calib_pages = build_document(dir / "pdf_layout_bench_calib.pdf", tpl, make_flow(make_units(calib_units)));
  // If 200 units fill 80 pages, this is 2.5, and a target of 1000 pages asks for 2500 units. The
  // page count reached may differ a little, so the costs below use the one returned by
  // `build_document`.
  const double units_per_page = double(calib_units) / calib_pages;

  std::printf("%-34s %8s %10s %14s\n", "run", "pages", "seconds", "s / 100 pages");
  double per100[2] = {0, 0};
  int idx = 0;
  // The small document must come first: `per100[0]` and `per100[1]` are read in that order at the
  // end.
  for (int pages_wanted : {target / 10, target}) {
    const auto units = make_units(static_cast<std::size_t>(pages_wanted * units_per_page));
    // The units exist before the clock starts, but `make_flow` runs inside the timed call, so the
    // figure includes building the paragraphs and tables.
    const auto t0 = std::chrono::steady_clock::now();
    const int pages = build_document(dir / "pdf_layout_bench.pdf", tpl, make_flow(units));
    const double t = seconds_since(t0);
    per100[idx++] = t / pages * 100;
    std::printf("%-34s %8d %10.3f %14.3f\n", "pdf_layout (layout + write)", pages, t, t / pages * 100);
    const auto texts = texts_of(units);
    const auto t1 = std::chrono::steady_clock::now();
    // Gets the page count of the real document, and its own cost is divided by the same number, so
    // the two costs per 100 pages compare directly.
    pango_alone(texts, pages, dir / "pdf_layout_bench_anchor.pdf");
    const double ta = seconds_since(t1);
    std::printf("%-34s %8d %10.3f %14.3f   ratio %.2f\n", "anchor: pango alone, same texts", pages, ta,
                ta / pages * 100, t / ta);
  }
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  // A ratio near 1 means the cost of a page does not grow with the length of the document; 1.5 s
  // against 1.2 s per 100 pages would print 1.25. The memory is the peak of the whole process,
  // calibration and anchor included.
  std::printf("per-page cost, large vs small document: %.2f; peak memory %.0f MB\n", per100[1] / per100[0],
              ru.ru_maxrss / 1024.0);
  // Only the calibration and anchor files are deleted. The larger measured document stays in the
  // temporary directory, having overwritten the smaller one.
  fs::remove(dir / "pdf_layout_bench_calib.pdf");
  fs::remove(dir / "pdf_layout_bench_anchor.pdf");
  return 0;
}
