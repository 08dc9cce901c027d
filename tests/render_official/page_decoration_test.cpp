/*
 * Checks the fixed texts, the marker for missing values and the header and footer, the last by
 * writing real PDFs and reading them back as words with coordinates. The fixture registers the
 * fonts first, since the name it gets goes into both the decoration and the paragraphs. render
 * then writes the file and returns its words, and line_of rebuilds a printed line from them for
 * comparison. Fixture tests are skipped when the poppler tools can't be run.
 */
#include "render_official/page_decoration.hpp"

#include <unistd.h>

#include <glib.h>
#include <gtest/gtest.h>

#include "render_official/constants.hpp"
#include "render_official/fonts.hpp"
#include "render_official/pdf_output.hpp"
#include "render_official/render_context.hpp"
#include "tests/pdf_layout/plain_text.hpp"
#include "tests/support/pdf_tools.hpp"
#include "version/version.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;
using pdf_layout::mm;
// The bottom-right line of every page.
const std::string kVersionLine = "terravid v" + std::string(APP_VERSION);

TEST(Constants, HoldTheExtractTexts) {
  // The length is counted in characters, but substr below cuts bytes: the 31 characters it should
  // give take 32 bytes, as ł is two bytes in UTF-8.
  EXPECT_EQ(g_utf8_strlen(EIDAS.data(), static_cast<gssize>(EIDAS.size())), 572);
  EXPECT_EQ(EIDAS.substr(0, 32), "Dokument został uwierzytelniony");
  EXPECT_EQ(RED, pdf_layout::Color::rgb(0xE2, 0x00, 0x1A));
  EXPECT_EQ(ROBOCZY, "Dane EGiB na licencji (nr licencji w nagłówku).");
  EXPECT_EQ(pdf_layout::testing::plain_text(BRAK_HTML), "brak danych GML");
}

TEST(LubBrak, GivesTheValueUnchangedOrTheGreyItalicMarker) {
  struct Case {
    std::optional<std::string_view> in;
    bool marker;
  };
  // Blank includes the no-break and ideographic spaces as well as tab and newline. A value with
  // visible text keeps its outer blanks, and mark-up characters in it stay literal.
  const Case cases[] = {{std::nullopt, true},
                        {"", true},
                        {"   ", true},
                        {"\t\n\u00a0\u3000", true},
                        {" ul. Długa 1 ", false},
                        {"<b>&amp;", false},
                        {"a < b & c > d", false},
                        {"\u200b", false}};  // zero-width space is not white
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in ? std::string(*c.in) : "(no value)");
    const pdf_layout::RichText t = _lub_brak(c.in);
    ASSERT_EQ(t.runs().size(), 1u);
    const pdf_layout::Run& r = t.runs()[0];
    if (c.marker) {
      EXPECT_EQ(r.text, "brak danych GML");
      EXPECT_TRUE(r.style.italic);
      EXPECT_FALSE(r.style.bold);
      EXPECT_EQ(r.style.color, pdf_layout::Color::rgb(136, 136, 136));
    } else {
      EXPECT_EQ(r.text, *c.in);
      EXPECT_FALSE(r.style.italic || r.style.bold || r.style.color || r.style.size);
    }
  }
}

class Decoration : public ::testing::Test {
 protected:
  void SetUp() override {
    // GoogleTest skips the body but still runs TearDown, where removing the still empty path does
    // nothing.
    if (!pdf_tools::available()) GTEST_SKIP() << "poppler-utils not installed";
    out_ = fs::temp_directory_path() / ("decoration_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf");
    font_ = _register_fonts(fonts_);
  }
  void TearDown() override { fs::remove(out_); }

  // A document of `pages` pages with the decoration of `texts`; its words.
  std::vector<pdf_tools::Word> render(PageTexts texts, int pages, std::vector<pdf_layout::FlowablePtr> extra = {}) {
    pdf_layout::ParagraphStyle st;
    st.font = font_;
    // The extra flowables come before "Treść 1". A break goes in front of each page but the first,
    // so three pages take two breaks.
    std::vector<pdf_layout::FlowablePtr> flow = std::move(extra);
    for (int p = 0; p < pages; ++p) {
      if (p) flow.push_back(pdf_layout::page_break());
      flow.push_back(pdf_layout::paragraph("Treść " + std::to_string(p + 1), st));
    }
    write_pdf(out_, extract_template("T", make_on_page(font_, std::move(texts))), std::move(flow), fonts_);
    return pdf_tools::words(out_);
  }

  // The line of words starting with `first` on `page`: its text, its left and right edges and baseline.
  struct Line {
    std::string text;
    double x0 = 0, x1 = 0, baseline = 0;
  };
  // The first matching word on the page decides, so a later line with the same first word is not
  // reached. An empty result is how the tests show that a line is absent.
  static std::optional<Line> line_of(const std::vector<pdf_tools::Word>& words, int page, std::string_view first,
                                     double size) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (words[i].page != page || words[i].text != first) continue;
      // y1 is the bottom of the word's box, measured down from the page top, so the baseline is
      // smaller: at 9 points by 0.236 * 9 = 2.124 points.
      Line l{words[i].text, words[i].x0, words[i].x1, words[i].y1 - 0.236 * size};  // DejaVu descent
      // Words of one line lie a blank apart; the other end of the page is another line.
      for (std::size_t j = i + 1;
           j < words.size() && words[j].page == page && words[j].y0 == words[i].y0 && words[j].x0 - l.x1 < size; ++j) {
        l.text += " " + words[j].text;
        l.x1 = words[j].x1;
      }
      return l;
    }
    return std::nullopt;
  }

  pdf_layout::FontRegistry fonts_;
  std::string font_;
  fs::path out_;
};

TEST_F(Decoration, FontsBesideTheProgramAreUsed) { EXPECT_EQ(font_, "Body"); }

TEST_F(Decoration, HeaderAndFooterStandAtTheirPlacesOnEveryPage) {
  const auto words = render({"KN.6621.1.2024", "123/2024", std::nullopt}, 3);
  const double top = pdf_layout::A4_HEIGHT;
  struct Want {
    std::string_view first, text;
    double size;
    bool right;
    double x, baseline;  // mm from the bottom-left corner
  };
  const Want want[] = {
      {"Znak", "Znak sprawy: KN.6621.1.2024", 9, false, 18, 285},
      {"Nr", "Nr licencji danych: 123/2024", 9, true, 192, 285},
      {"Dane", "Dane EGiB na licencji (nr licencji w nagłówku).", 6.5, false, 18, 8},
      {"terravid", kVersionLine, 6.5, true, 192, 8},
  };
  for (int page = 0; page < 3; ++page) {
    for (const auto& w : want) {
      SCOPED_TRACE(std::string(w.text) + " page " + std::to_string(page + 1));
      auto l = line_of(words, page, w.first, w.size);
      ASSERT_TRUE(l);
      EXPECT_EQ(l->text, w.text);
      // Right-hand lines are checked by their right edge, so the length of the text doesn't
      // matter: 192 mm is 18 mm short of the 210 mm width of A4.
      EXPECT_NEAR(w.right ? l->x1 : l->x0, mm(w.x), 0.5);
      // Word positions count from the top and the table from the bottom: 285 mm up is 297 - 285 =
      // 12 mm, about 34 points, down.
      EXPECT_NEAR(l->baseline, top - mm(w.baseline), 0.5);
    }
  }
}

TEST_F(Decoration, TextsOfTheContextDecideWhatIsDrawn) {
  struct Case {
    std::string name;
    PageTexts texts;
    std::optional<std::string> znak, licencja, stopka;  // the line expected, or none
  };
  // An unset footer brings the default text, while an empty string suppresses the line. An empty
  // header value drops its line, but one made of blanks still draws the label, read back without
  // the trailing blanks.
  const Case cases[] = {
      {"empty context", {}, std::nullopt, std::nullopt, std::string(ROBOCZY)},
      {"blank case mark", {"   ", "", std::nullopt}, "Znak sprawy:", std::nullopt, std::string(ROBOCZY)},
      {"empty footer", {"", "7", std::string()}, std::nullopt, "Nr licencji danych: 7", std::nullopt},
      // A blank footer is the caller's own text, drawn as it is: the default does not stand in for it.
      {"blank footer", {"", "", std::string("  ")}, std::nullopt, std::nullopt, std::nullopt},
      {"own footer, mark-up printed as it is",
       {"", "", std::string("Stopka <b>&amp;")},
       std::nullopt,
       std::nullopt,
       "Stopka <b>&amp;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto words = render(c.texts, 1);
    auto check = [&](std::string_view first, double size, const std::optional<std::string>& want) {
      auto l = line_of(words, 0, first, size);
      if (!want) {
        EXPECT_FALSE(l) << first;
      } else {
        ASSERT_TRUE(l) << first;
        EXPECT_EQ(l->text, *want);
      }
    };
    check("Znak", 9, c.znak);
    check("Nr", 9, c.licencja);
    // The footer's first word finds its line, "Stopka" in the last case. With no footer expected,
    // "Dane" is sought instead, to show that the default text isn't drawn.
    check(c.stopka ? std::string_view(*c.stopka).substr(0, c.stopka->find(' ')) : "Dane", 6.5, c.stopka);
    auto version = line_of(words, 0, "terravid", 6.5);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->text, kVersionLine);
  }
}

TEST_F(Decoration, MissingValueMarkerAndDataPrintInOneParagraph) {
  pdf_layout::ParagraphStyle st;
  st.font = font_;
  st.size = 10;
  const auto words =
      render({}, 1,
             {pdf_layout::paragraph(pdf_layout::RichText("adres: ") + _lub_brak("  "), st),
              pdf_layout::paragraph(pdf_layout::RichText("adres: ") + _lub_brak("<i>Długa</i> & 1"), st)});
  auto first = line_of(words, 0, "adres:", 10);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text, "adres: brak danych GML");
  bool found = false;
  // line_of would stop at the first "adres:", so the second paragraph is found by three words in a
  // row; the i + 2 bound keeps the look-ahead inside the vector.
  for (std::size_t i = 0; i + 2 < words.size(); ++i)
    found = found || (words[i].text == "adres:" && words[i + 1].text == "<i>Długa</i>" && words[i + 2].text == "&");
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace terravid
