/*
 * Renders land register extracts to PDF and checks the printed page by reading it back with
 * poppler. Fixture units and sections go through render_official into one file per test; the
 * returned text lines serve checks of wording and order, while words with their coordinates and
 * the document info are read from the same file afterwards. A new rendering replaces that file, so
 * those later reads must come before the next one. Positions are in points, with mm() converting
 * the table measures.
 */
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf_layout/document.hpp"
#include "render_official/render_official.hpp"
#include "terravid/base/error.hpp"
#include "tests/render_official/extract_fixture.hpp"
#include "tests/support/pdf_tools.hpp"
#include "version/version.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;
using pdf_layout::mm;
using pdf_tools::Line;
using Strings = std::vector<std::string>;
// The bottom-right line of every page.
const std::string kVersionLine = "terravid v" + std::string(APP_VERSION);

class Layout : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, but TearDown still runs. out_ is then an
    // empty path, and removing a path that doesn't exist is not an error.
    if (!pdf_tools::available()) GTEST_SKIP() << "poppler-utils not installed";
    out_ = fs::temp_directory_path() / ("layout_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf");
  }
  void TearDown() override { fs::remove(out_); }

  std::vector<Line> render(const std::vector<JrgGroup>& groups, const RenderContext& ctx) {
    render_official(groups, ctx, out_.string());
    return pdf_tools::lines(out_);
  }

  // The lines of one page.
  static Strings page_text(const std::vector<Line>& lines, int page) {
    Strings out;
    for (const Line& l : lines)
      if (l.page == page) out.push_back(l.text);
    return out;
  }

  // The line that holds `text`, searching from line `from`.
  static const Line* find(const std::vector<Line>& lines, std::string_view text, std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
      if (lines[i].text.find(text) != std::string::npos) return &lines[i];
    return nullptr;
  }

  // Checks that `want` stand in the document in this order (a text may share a line with the one
  // before it); a text that continues on the next line is matched across the line end.
  static void expect_in_order(const std::vector<Line>& lines, const Strings& want) {
    std::string all;
    for (const Line& l : lines) all += l.text + "\n";
    std::string flat = all;
    // Each line end becomes one blank, so `flat` and `all` have the same length and the position
    // in a failure message fits the text printed with it.
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    std::size_t at = 0;
    for (const std::string& w : want) {
      const std::size_t found = flat.find(w, at);
      // A failed ASSERT leaves only this helper, at the first missing text; the calling test goes
      // on with its next check.
      ASSERT_NE(found, std::string::npos) << "„" << w << "” missing after position " << at << " of:\n" << all;
      // The search continues behind the match, so a text listed twice must also stand twice in the
      // document. This is how the second section's repeated header lines are really checked.
      at = found + w.size();
    }
  }

  // True when `text` stands in the document, also across a line end.
  static bool contains(const std::vector<Line>& lines, std::string_view text) {
    std::string flat;
    for (const Line& l : lines) flat += l.text + " ";
    return flat.find(text) != std::string::npos;
  }

  // Counts within single lines only, unlike contains(): a text broken over a line end is not
  // counted, so the searched text should be short enough to stay on one line.
  static std::size_t count(const std::vector<Line>& lines, std::string_view text) {
    std::size_t n = 0;
    for (const Line& l : lines)
      for (std::size_t p = l.text.find(text); p != std::string::npos; p = l.text.find(text, p + 1)) ++n;
    return n;
  }

  fs::path out_;
};

// The unit G7 stands in both sections, so its texts occur twice, while those of G850 occur once.
// The count checks rely on this difference.
const std::vector<JrgGroup> two_sections() {
  return {fixture::section("0001", "Śródmieście", {fixture::unit_g850(), fixture::unit_g7()}),
          fixture::section("0002", "Barcza", {fixture::unit_g7()})};
}

TEST_F(Layout, SectionShowsHeaderOwnersParcelsTotalsLegendEidasAndSignatureInOrder) {
  const auto lines = render(two_sections(), fixture::full_context());
  // The order is that of the extracted lines, in which neighbouring columns are mixed: the
  // authority's address lines alternate with the province and district lines, and "1/2 Gmina
  // Kielce" joins the share and name columns. The figures agree too: parcels of 0.2500 and 0.1000
  // ha make 0.3500 ha, which is 3500 square metres in words.
  expect_in_order(
      lines, {
                 "Znak sprawy: GN.6621.12.2024",
                 "Nr licencji danych: 123/2024",
                 "Starosta Kielecki",
                 "Województwo: świętokrzyskie",
                 "ul. Wrzosowa 44",
                 "Powiat: kielecki",
                 "25-211 Kielce",
                 "Jednostka ewidencyjna: 141201_1, Kielce",
                 "............................................................",
                 "Obręb ewidencyjny: 0001, Śródmieście",
                 "(nazwa organu wydającego dokument)",
                 "WYKAZ Z REJESTRU GRUNTÓW",
                 "sporządzono dnia: 12-05-2024 10:00",
                 // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line of the page, too long for one here
                 "Sporządzono na podstawie pliku GML (zbiór danych bazy danych EGiB) udostępnionego przez Starostę "
                 "Kieleckiego; licencja nr 123/2024 z dnia 01-02-2024.",
                 "Nr jednostki rejestrowej: G850",
                 "Osoby: 2",
                 "Udział",
                 "Dane osoby fizycznej / instytucji",
                 "Forma władania",
                 "Kowalski Jan",
                 "wspólność ustawowa",
                 "adres: ul. Długa 1, 25-001 Kielce",
                 "1/2",
                 "Kowalska Anna",
                 "współwłasność",
                 "adres: brak danych GML",
                 "1/2 Gmina Kielce",
                 "współwłasność siedziba: Rynek 1, 25-303 Kielce",
                 "Działki ewidencyjne: 2",
                 "UWAGA: Liczba wszystkich działek w tej jednostce rejestrowej wynosi: 5",
                 "Użytek i klasa bonitacyjna",
                 "Numer działki Powierzchnia",
                 "Adres Nr KW lub inne dokumenty",
                 "Identyfikator [ha]",
                 "Oznaczenie Pow. [ha]",
                 "12/3 ark. 2 ⚠",
                 "RIVa 0.2000",
                 "ul. Polna 3 0.2500 KI1L/00012345/6",
                 "B 0.0500",
                 "14",
                 "brak danych GML 0.1000 RIVa 0.1000 brak danych GML",
                 "141201_1.0001.14",
                 "Razem powierzchnia działek [ha]: 0.3500 ha",
                 "Słownie: trzy tysiące pięćset metrów kwadratowych",
                 "Powierzchnia całej jednostki rejestrowej: 1.2000 (jeden hektar dwa tysiące metrów kwadratowych)",
                 "Oznaczenia użytków i klas",
                 "B - Tereny mieszkaniowe",
                 "RIVa - Grunty orne",
                 "Nr jednostki rejestrowej: G7",
                 "Osoby: 1",
                 "1/1 Skarb Państwa",
                 "własność siedziba: Warszawa",
                 "Działki ewidencyjne: 1",
                 "20",
                 "ul. Polna 3 0.0500 — 0.0500 KI1L/00012345/6",
                 "Razem powierzchnia działek [ha]: 0.0500 ha",
                 "Słownie: pięćset metrów kwadratowych",
                 "Dokument został uwierzytelniony kwalifikowanym podpisem elektronicznym",
                 "Weryfikacji podpisu można dokonać za pomocą oprogramowania do weryfikacji podpisu.",
                 "Inspektor",
                 "Jan Nowak",
                 "12-05-2024",
                 "Sporządził(a): Jan Nowak (data i podpis osoby sporządzającej)",
                 "Dane EGiB na licencji (nr licencji w nagłówku).",
                 kVersionLine,
                 // The second section, on a page of its own.
                 "Znak sprawy: GN.6621.12.2024",
                 "Starosta Kielecki",
                 "Obręb ewidencyjny: 0002, Barcza",
                 "WYKAZ Z REJESTRU GRUNTÓW",
                 "sporządzono dnia: 12-05-2024 10:00",
                 "Nr jednostki rejestrowej: G7",
                 "Dokument został uwierzytelniony",
                 "(data i podpis osoby sporządzającej)",
             });
  // G850 was given no partial-unit figures of its own for G7: the notes belong to the partial unit only.
  EXPECT_EQ(count(lines, "UWAGA:"), 1u);
  EXPECT_EQ(count(lines, "Powierzchnia całej jednostki"), 1u);
  // The filler land use of a parcel without land uses adds no legend; G7 alone has none.
  EXPECT_EQ(count(lines, "Oznaczenia użytków i klas"), 1u);
  // One is the missing address of Kowalska Anna; the other two are the address and the land-book
  // number of parcel 14.
  EXPECT_EQ(count(lines, "brak danych GML"), 3u);

  const Line* second = find(lines, "Obręb ewidencyjny: 0002");
  const Line* first_sig = find(lines, "(data i podpis osoby sporządzającej)");
  // Both pointers are used below, so the test must stop here if either is null.
  ASSERT_TRUE(second && first_sig);
  // find() returns the first match, so this is the signature of section 0001. The header of
  // section 0002 must come on a later page, not merely further down the same one.
  EXPECT_GT(second->page, first_sig->page);
  EXPECT_EQ(find(lines, "Znak sprawy:", 0)->page, 0);
  const auto info = pdf_tools::info(out_);
  // The document title has "(roboczy)" added, though the heading printed on the page is checked
  // without it.
  EXPECT_EQ(info.at("Title"), "WYKAZ Z REJESTRU GRUNTÓW (roboczy)");
  EXPECT_EQ(info.at("Author"), "Terravid");
  EXPECT_EQ(info.at("Creator"), "Terravid v" + std::string(APP_VERSION));
}

TEST_F(Layout, ContextTextsFillTheirPlacesOrTheirDefaults) {
  struct Case {
    const char* what;
    RenderContext ctx;
    Strings present, absent;
    std::string title;
    // When this is left out, the check of the authority column is skipped for that case.
    std::string authority = "";  // the first word centred over the authority column, when checked
  };
  RenderContext licence_only;
  licence_only.licencja = "7/2024";
  RenderContext date_without_licence;
  // A licence date alone must print nothing: the words "z dnia" belong to the licence clause and
  // appear only with a licence number.
  date_without_licence.licencja_data = "01-02-2024";
  RenderContext own_title;
  // The title holds a tag and an entity on purpose. Both must come out as typed, on the page and
  // in the document info, and not as bold text or a plain ampersand.
  own_title.tytul = "WYPIS <b>&amp;";
  own_title.data = "12-05-2024";
  own_title.stopka = "";
  RenderContext preparer_only;
  preparer_only.sporzadzil = "Anna Wiśniewska";
  preparer_only.organ_lines = Strings{"Prezydent Miasta Kielce"};
  const Case cases[] = {
      {"nothing given",
       {},
       {"WYKAZ Z REJESTRU GRUNTÓW", "[organ udostępniający dane — PODGiK / Starosta].",
        "Dane EGiB na licencji (nr licencji w nagłówku).", kVersionLine, "(data i podpis osoby sporządzającej)"},
       {"licencja nr", "Dokument został", "Sporządził(a)", "Znak sprawy", "Nr licencji danych", "Inspektor"},
       "WYKAZ Z REJESTRU GRUNTÓW (roboczy)",
       "—"},
      {"licence without date",
       licence_only,
       {"Starosta]; licencja nr 7/2024.", "Nr licencji danych: 7/2024"},
       {"z dnia"},
       "WYKAZ Z REJESTRU GRUNTÓW (roboczy)"},
      {"licence date without licence",
       date_without_licence,
       {"PODGiK / Starosta]."},
       {"z dnia", "licencja nr"},
       "WYKAZ Z REJESTRU GRUNTÓW (roboczy)"},
      {"own title, date without time, no footer",
       own_title,
       {"WYPIS <b>&amp;", "sporządzono dnia: 12-05-2024", kVersionLine},
       {"Dane EGiB na licencji"},
       "WYPIS <b>&amp; (roboczy)"},
      {"preparer without position",
       preparer_only,
       {"Prezydent Miasta Kielce", "Sporządził(a): Anna Wiśniewska"},
       {"Inspektor"},
       "WYKAZ Z REJESTRU GRUNTÓW (roboczy)",
       "Prezydent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto lines = render({fixture::section("0001", "Śródmieście", {fixture::unit_g7()})}, c.ctx);
    for (const std::string& p : c.present) EXPECT_TRUE(contains(lines, p)) << "missing: " << p;
    for (const std::string& a : c.absent) EXPECT_FALSE(contains(lines, a)) << "unexpected: " << a;
    EXPECT_EQ(pdf_tools::info(out_).at("Title"), c.title);
    if (!c.authority.empty()) {
      for (const auto& w : pdf_tools::words(out_)) {
        // Passes over words starting in the top 20 mm, where the decoration stands, and words
        // whose middle lies right of 104 mm, the end of the 88 mm authority column that starts at
        // 16 mm. The first word left is the one to check, hence the break after it.
        if (w.y0 < mm(20) || (w.x0 + w.x1) / 2 > mm(16 + 88)) continue;
        EXPECT_EQ(w.text, c.authority);
        break;
      }
    }
  }
}

TEST_F(Layout, DateOfRenderingFillsTheDateLineAndItsDayStandsAboveTheSignatureLine) {
  const auto lines = render({fixture::section("0001", "", {fixture::unit_g7()})}, RenderContext{});
  const Line* date = find(lines, "sporządzono dnia: ");
  ASSERT_TRUE(date);
  // The time of rendering can't be known beforehand, so it is taken from the page itself and then
  // checked for its form and for its second appearance.
  const std::string when = date->text.substr(std::string("sporządzono dnia: ").size());
  // dd-mm-yyyy hh:mm:ss
  const std::string shape = "00-00-0000 00:00:00";
  // The lengths must agree before the loop, which indexes `when` by positions of `shape`.
  ASSERT_EQ(when.size(), shape.size()) << when;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    // A zero in `shape` stands for any digit and every other character for a non-digit, so a digit
    // in place of a separator fails as well. The cast is needed because std::isdigit is undefined
    // for negative char values.
    EXPECT_EQ(shape[i] == '0', std::isdigit(static_cast<unsigned char>(when[i])) != 0) << when;
  }
  // The search begins one line below the date line, which itself holds the same day and would
  // otherwise be found again.
  const Line* day = find(lines, when.substr(0, 10), date - lines.data() + 1);
  ASSERT_TRUE(day);
  // Equality, not mere containment: the day must stand alone on its line, without the time.
  EXPECT_EQ(day->text, when.substr(0, 10));
  // With an empty precinct name the comma and blank stay.
  EXPECT_TRUE(find(lines, "Obręb ewidencyjny: 0001,"));
}

TEST_F(Layout, DataTextsPrintLetterForLetter) {
  JrgEntry e = fixture::unit_g7();
  e.nr = "<i>G7</i>";
  e.wlasc = {fixture::share("1/1", "własność", {fixture::person("Kowalski & <Syn>", "ul. A&amp;B 1")})};
  e.dzialki[0].nr = "5<br/>6";
  RenderContext ctx;
  ctx.organ_lines = Strings{"Wójt <Gminy>"};
  const auto lines = render({fixture::section("0001", "A & B", {e})}, ctx);
  // find() looks inside single lines, so "5<br/>6" also proves that the tag caused no line break.
  // Likewise "A&amp;B" must not shrink to "A&B".
  for (std::string_view want : {"Nr jednostki rejestrowej: <i>G7</i>", "Kowalski & <Syn>", "adres: ul. A&amp;B 1",
                                "5<br/>6", "Wójt <Gminy>", "Obręb ewidencyjny: 0001, A & B"}) {
    EXPECT_TRUE(find(lines, want)) << want;
  }
}

TEST_F(Layout, LegendListsEachDescribedSymbolOnceInCodePointOrder) {
  JrgEntry e = fixture::unit_g7();
  e.dzialki = {
      fixture::row("1", "x.1", 100,
                   {{"dr", "0.0010", "Drogi"}, {"ŁIV", "0.0010", "Łąki trwałe"}, {"RIVa", "0.0010", "Grunty orne"}}),
      fixture::row("2", "x.2", 100,
                   {{"W-RIVa", "0.0010", "Grunty pod rowami"},
                    {"B", "0.0010", "Tereny"},
                    {"RIVa", "0.0010", "Grunty orne"},
                    {"PsIII", "0.0010", "Pastwiska"}}),
      fixture::row("3", "x.3", 100, {{"Bi", "0.0010", "Inne tereny"}, {"—", "0.0010", ""}})};
  const auto lines = render({fixture::section("0001", "", {e})}, RenderContext{});
  // Code point order puts "B" before the longer "Bi", capitals before the small "dr", and "ŁIV"
  // last, since Ł lies beyond ASCII. Sorting by Polish alphabet rules would put Ł between the D
  // and P entries.
  expect_in_order(lines, {"Oznaczenia użytków i klas", "B - Tereny", "Bi - Inne tereny", "PsIII - Pastwiska",
                          "RIVa - Grunty orne", "W-RIVa - Grunty pod rowami", "dr - Drogi", "ŁIV - Łąki trwałe"});
  // RIVa is given by two parcels but listed once. The W-RIVa line has another description, so it
  // doesn't add to this count.
  EXPECT_EQ(count(lines, "RIVa - Grunty orne"), 1u);
  // The parcels give nine land uses. Taking off the second RIVa and the dash without a description
  // leaves seven legend lines. The hyphen in "W-RIVa" isn't counted because no blanks surround it.
  EXPECT_EQ(count(lines, " - "), 7u);
}

TEST_F(Layout, TablesStandAtTheirWidthsAndColumns) {
  const auto lines = render({fixture::section("0001", "Śródmieście", {fixture::unit_g850()})}, fixture::full_context());
  const auto words = pdf_tools::words(out_);
  // Returns the first word equal to the text, so it suits only words whose first appearance is the
  // wanted one. After a failure it returns some other word, because a reference must refer to
  // something, and the test goes on.
  auto word = [&](std::string_view text) -> const pdf_tools::Word& {
    for (const auto& w : words)
      if (w.text == text) return w;
    ADD_FAILURE() << "no word " << text;
    return words.front();
  };
  auto centre = [](const pdf_tools::Word& w) { return (w.x0 + w.x1) / 2; };
  // One point, about a third of a millimetre, leaves room for rounding while a wrong column or
  // padding still shows.
  const double tol = 1.0;
  // Header table from 16 mm: authority centred in its 88 mm, precinct lines flush with 194 mm.
  EXPECT_NEAR((find(lines, "Starosta Kielecki")->x0 + find(lines, "Starosta Kielecki")->x1) / 2, mm(16 + 44), tol);
  // 194 mm is the right edge of the text area: the page width of 210 mm less a margin of 16 mm.
  EXPECT_NEAR(word("świętokrzyskie").x1, mm(194), tol);
  EXPECT_NEAR(word("Śródmieście").x1, mm(194), tol);
  // Parcels table: area centred in column 2 (80 to 106 mm), land-book number in column 5 (150 to 194 mm).
  EXPECT_NEAR(centre(word("0.2500")), mm(93), tol);
  EXPECT_NEAR(centre(word("KI1L/00012345/6")), mm(172), tol);
  // Parcel address left in column 1 after 2 points of padding.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    // "ul." begins several addresses on the page, so the next word decides which one is the
    // parcel's.
    if (words[i].text == "ul." && words[i + 1].text == "Polna") {
      EXPECT_NEAR(words[i].x0, mm(47) + 2, tol);
    }
  }
  // Totals: caption right-aligned in its 70 mm column, the figure centred in the 22 mm one.
  EXPECT_NEAR(word("[ha]:").x1, mm(86) - 6, tol);
  // The caption column runs from 16 to 86 mm and the figure column from there to 108 mm, which
  // puts its middle at 97 mm.
  EXPECT_NEAR(word("0.3500").x0 / 2 + word("0.3500").x1 / 2, mm(97), tol);
  // Owners: the share centred in 55 mm, names after 6 points in the 123 mm column.
  EXPECT_NEAR(word("Kowalski").x0, mm(71) + 6, tol);
  // Legend of 96 mm centred on the page; its lines after 6 points.
  EXPECT_NEAR(find(lines, "B - Tereny mieszkaniowe")->x0, mm(57) + 6, tol);
  // Signature: position centred across the 90 mm column, the day centred on the 80 mm date table.
  EXPECT_NEAR((find(lines, "Inspektor")->x0 + find(lines, "Inspektor")->x1) / 2, mm(149), tol);
  // The same day also stands near the top in the line with the date of preparation, so the search
  // starts at the position line. The 80 mm date table begins at 104 mm, hence a middle of 144 mm.
  const Line* day = find(lines, "12-05-2024", find(lines, "Inspektor") - lines.data());
  EXPECT_NEAR((day->x0 + day->x1) / 2, mm(144), tol);
  EXPECT_NEAR(find(lines, "Sporządził(a):")->x0, mm(16), tol);
  // The eIDAS clause centred in its box of 150 mm.
  const Line* eidas = find(lines, "Dokument został");
  // 105 mm is half the page width, and a box of 150 mm around it reaches from 30 to 180 mm, the
  // bounds checked next.
  EXPECT_NEAR((eidas->x0 + eidas->x1) / 2, mm(105), 3);
  EXPECT_GT(eidas->x0, mm(30));
  EXPECT_LT(eidas->x1, mm(180));
}

// No two words of a page overlap and none leaves the area between the margins (the decoration has
// its own places in the margins).
void expect_clean_pages(const std::vector<pdf_tools::Word>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto& a = words[i];
    // A word counts as decoration only when it lies wholly in the top or bottom margin. Body text
    // reaching from 19 to 22 mm is therefore not excused and fails the check of its upper edge.
    const bool decoration = a.y1 < mm(20) || a.y0 > pdf_layout::A4_HEIGHT - mm(14);
    if (!decoration) {
      EXPECT_GE(a.x0, mm(16) - 0.5) << a.text;
      EXPECT_LE(a.x1, mm(194) + 0.5) << a.text;
      EXPECT_GE(a.y0, mm(20)) << a.text;
      EXPECT_LE(a.y1, pdf_layout::A4_HEIGHT - mm(14)) << a.text;
    }
    // Compares each pair once and stops at the first word of another page, which needs the words
    // to be sorted by page. Decoration words take part too, so body text running into them is
    // noticed.
    for (std::size_t j = i + 1; j < words.size() && words[j].page == a.page; ++j) {
      const auto& b = words[j];
      // The length shared by the two horizontal spans, negative when they are apart: spans of 10
      // to 30 and 25 to 40 share 5 points. Words on one line share height but not width, so only
      // an overlap in both directions is a fault.
      const double dx = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
      const double dy = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
      EXPECT_FALSE(dx > 0.5 && dy > 0.5) << "page " << a.page << ": " << a.text << " / " << b.text;
    }
  }
}

TEST_F(Layout, PagesHoldNoOverlappingOrCutText) {
  // The returned lines aren't needed; the call is made for the file it writes.
  render(two_sections(), fixture::full_context());
  expect_clean_pages(pdf_tools::words(out_));
}

TEST_F(Layout, RoadWithHundredsOfCoOwnersFlowsOverPagesWithoutRepeatedHeadings) {
  struct Case {
    const char* what;
    JrgEntry entry;
  };
  JrgEntry one_share = fixture::road(0, 2);
  std::vector<SubjectRef> all;
  for (int i = 1; i <= 300; ++i)
    all.push_back(fixture::person("Współwłaściciel Drogi " + std::to_string(i), "ul. Leśna " + std::to_string(i)));
  // All 300 persons are put into a single share, so the text of one share is taller than a page
  // and has to be broken inside, whereas the other case can break between shares.
  one_share.wlasc = {fixture::share("1/1", "współwłasność", all)};
  const Case cases[] = {{"a share each", fixture::road(300, 60)}, {"one share of 300 persons", one_share}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto lines = render({fixture::section("0003", "Droga", {c.entry})}, fixture::full_context());
    const int pages = std::stoi(pdf_tools::info(out_).at("Pages"));
    EXPECT_GE(pages, 5);
    Strings names;
    // The closing blank keeps "Drogi 30" from matching inside "Drogi 300". It also matches at the
    // end of a line, because expect_in_order turns line ends into blanks.
    for (int i = 1; i <= 300; ++i) names.push_back("Współwłaściciel Drogi " + std::to_string(i) + " ");
    expect_in_order(lines, names);
    // Over at least five pages the owners' table heading must still be printed just once, and the
    // same goes for the parcels' heading below.
    EXPECT_EQ(count(lines, "Dane osoby fizycznej / instytucji"), 1u);
    EXPECT_EQ(count(lines, "Numer działki"), 1u);
    for (int p = 0; p < pages; ++p) {
      const Strings text = page_text(lines, p);
      // Exactly one version line on each page shows that pages created by the overflow also get
      // their decoration, and get it once.
      EXPECT_EQ(std::count_if(text.begin(), text.end(),
                              [](const std::string& l) { return l.find(kVersionLine) != std::string::npos; }),
                1)
          << "page " << p;
    }
    expect_in_order(lines, {"Razem powierzchnia działek [ha]:", "(data i podpis osoby sporządzającej)"});
    expect_clean_pages(pdf_tools::words(out_));
  }
}

TEST_F(Layout, EmptyListGivesOnePageWithOnlyTheDecoration) {
  const auto lines = render({}, fixture::full_context());
  EXPECT_EQ(pdf_tools::info(out_).at("Pages"), "1");
  // Compares the whole page, so any stray heading or signature would fail. Left and right texts at
  // the same height come out as one line. The brackets around Strings are needed because the macro
  // would otherwise split its argument at the commas.
  EXPECT_EQ(page_text(lines, 0), (Strings{"Znak sprawy: GN.6621.12.2024 Nr licencji danych: 123/2024",
                                          "Dane EGiB na licencji (nr licencji w nagłówku). " + kVersionLine}));
}

TEST_F(Layout, UnwritablePathFailsAndLeavesNoFile) {
  // The parent folder doesn't exist, so the file can't be opened. The renderer is called directly
  // because the fixture's render() always writes to out_.
  const fs::path bad = out_.parent_path() / "no such folder" / "x.pdf";
  EXPECT_THROW(render_official(two_sections(), RenderContext{}, bad.string()), Error);
  // The missing folder must not be created as a side effect either, as the file could only exist
  // inside it.
  EXPECT_FALSE(fs::exists(bad));
}

}  // namespace
}  // namespace terravid
