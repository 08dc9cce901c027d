#include "pdf_layout/pdf_layout.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>
#include <thread>

#include <cairo.h>
#include <glib.h>
#include <gtest/gtest.h>

#include "pdf_layout/typesetter.hpp"
#include "tests/pdf_layout/plain_text.hpp"
#include "tests/processes.hpp"
#include "tests/support/pdf_tools.hpp"
#include "tests/support/refused_threads.hpp"

namespace pdf_layout {
namespace {

namespace fs = std::filesystem;

const fs::path kDejaVu = DEJAVU_DIR;

// Number of words of `line`, separated by single blanks.
std::size_t split_words(const std::string& line) {
  return static_cast<std::size_t>(std::count(line.begin(), line.end(), ' ')) + 1;
}

// A scratch folder and a registry holding the DejaVu Sans family as "Sans".
class Doc : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pdf_tools::available()) GTEST_SKIP() << "poppler-utils (pdfinfo, pdffonts, pdftotext) not installed";
    dir_ = fs::temp_directory_path() / ("pdf_layout_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    register_sans(fonts_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void register_sans(FontRegistry& reg) {
    reg.register_font("Sans", kDejaVu / "DejaVuSans.ttf");
    reg.register_font("Sans-Bold", kDejaVu / "DejaVuSans-Bold.ttf");
    reg.register_font("Sans-It", kDejaVu / "DejaVuSans-Oblique.ttf");
    reg.register_font("Sans-BoldIt", kDejaVu / "DejaVuSans-BoldOblique.ttf");
    reg.register_family("Sans", {"Sans", "Sans-Bold", "Sans-It", "Sans-BoldIt"});
  }

  static ParagraphStyle style(double size = 10, Align align = Align::left) {
    ParagraphStyle st;
    st.font = "Sans";
    st.size = size;
    st.leading = size + 2;
    st.align = align;
    return st;
  }

  static DocumentTemplate tpl() {
    DocumentTemplate t;
    t.left_margin = t.right_margin = mm(18);
    t.top_margin = mm(20);
    t.bottom_margin = mm(14);
    t.title = "Dokument próbny";
    t.author = "Autor";
    t.creator = "Twórca 1.0";
    return t;
  }

  // Height of the frame of tpl().
  static double frame_height() { return A4_HEIGHT - mm(34) - 12; }

  fs::path build(std::vector<FlowablePtr> flow, DocumentTemplate t = tpl(), const std::string& name = "out.pdf") {
    const fs::path out = dir_ / name;
    build_document(out, t, std::move(flow), fonts_);
    return out;
  }

  // Index of the first page whose text holds `s`, or -1.
  static int page_of(const std::vector<std::string>& pages, const std::string& s) {
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (pages[i].find(s) != std::string::npos) return static_cast<int>(i);
    return -1;
  }

  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
  FontRegistry fonts_;
};

TEST(RichTextTest, NestedStylesAddBoldAndItalicAndKeepTheInnerSizeAndColour) {
  const Color red = Color::rgb(226, 0, 26);
  const RichText t = italic(RichText("a") + bold("b") + sized("c", 7)) + br() + colored(sized("d", 9), red);
  struct Want {
    std::string text;
    bool line_break, bold, italic;
    std::optional<double> size;
    std::optional<Color> color;
  };
  const Want want[] = {{"a", false, false, true, {}, {}},
                       {"b", false, true, true, {}, {}},
                       {"c", false, false, true, 7.0, {}},
                       {"", true, false, false, {}, {}},
                       {"d", false, false, false, 9.0, red}};
  ASSERT_EQ(t.runs().size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    const pdf_layout::Run& r = t.runs()[i];
    EXPECT_EQ(r.text, want[i].text);
    EXPECT_EQ(r.line_break, want[i].line_break);
    EXPECT_EQ(r.style.bold, want[i].bold);
    EXPECT_EQ(r.style.italic, want[i].italic);
    EXPECT_EQ(r.style.size, want[i].size);
    EXPECT_EQ(r.style.color, want[i].color);
  }
  EXPECT_EQ(testing::plain_text(t), "abc\nd");
  EXPECT_EQ(sized(sized("x", 7), 12).runs()[0].style.size, 7.0);  // the inner size wins
}

TEST_F(Doc, SeveralPagesCarryPropertiesEmbeddedSubsetsDecorationAndSplitTables) {
  DocumentTemplate t = tpl();
  t.on_page = [](PageCanvas& c) {
    c.save_state();
    c.set_font("Sans", 9);
    c.draw_string(mm(18), mm(285), "Nagłówek strony");
    c.set_fill_color(Color::rgb(128, 128, 128));
    c.draw_right_string(mm(192), mm(8), "Stopka <i>&amp;");
    c.restore_state();
  };
  std::vector<FlowablePtr> flow;
  flow.push_back(
      paragraph(RichText("Dane: ") + bold("<b>&amp;") + italic(" Zażółć") + bold(italic(" gęślą jaźń")), style()));
  std::vector<std::vector<Cell>> rows;
  for (int i = 1; i <= 120; ++i)
    rows.push_back({{paragraph("Wiersz " + std::to_string(i), style(9))}, {paragraph("ŁĄKA", style(9))}});
  flow.push_back(table({mm(60), mm(60)}, rows, {grid({}, 0.5, BLACK)}));
  RichText owners;
  for (int i = 1; i <= 300; ++i) {
    if (i > 1) owners.br();
    owners.add("Współwłaściciel " + std::to_string(i));
  }
  flow.push_back(table({mm(40), mm(130)}, {{{paragraph("1/300", style(8.5))}, {paragraph(owners, style(8.5))}}},
                       {grid({}, 0.5, BLACK), valign({}, VAlign::top)}));
  const fs::path out = build(std::move(flow), t);

  auto info = pdf_tools::info(out);
  EXPECT_GE(std::stoi(info["Pages"]), 6);
  EXPECT_EQ(info["Title"], "Dokument próbny");
  EXPECT_EQ(info["Author"], "Autor");
  EXPECT_EQ(info["Creator"], "Twórca 1.0");

  const auto fonts = pdf_tools::fonts(out);
  for (const char* face : {"DejaVuSans", "DejaVuSans-Bold", "DejaVuSans-Oblique", "DejaVuSans-BoldOblique"}) {
    SCOPED_TRACE(face);
    EXPECT_TRUE(std::any_of(fonts.begin(), fonts.end(), [&](const auto& f) {
      return f.name.size() == 7 + std::string(face).size() && f.name.substr(7) == face;
    }));
  }
  for (const auto& f : fonts) {
    SCOPED_TRACE(f.name);
    EXPECT_TRUE(f.embedded);
    EXPECT_TRUE(f.subset);
    EXPECT_EQ(f.name[6], '+');
  }

  const auto pages = pdf_tools::pages(out);
  ASSERT_GE(pages.size(), 6u);
  EXPECT_NE(pages[0].find("Dane: <b>&amp; Zażółć gęślą jaźń"), std::string::npos);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    EXPECT_NE(pages[i].find("Nagłówek strony"), std::string::npos);
    EXPECT_NE(pages[i].find("Stopka <i>&amp;"), std::string::npos);
  }
  // The first table goes on over the next page, row by row in order.
  EXPECT_EQ(page_of(pages, "Wiersz 1\n"), 0);
  EXPECT_GE(page_of(pages, "Wiersz 120\n"), 1);
  std::string all;
  for (const auto& p : pages) all += p;
  std::size_t at = 0;
  for (int i = 1; i <= 120; ++i) {
    at = all.find("Wiersz " + std::to_string(i) + "\n", at);
    ASSERT_NE(at, std::string::npos) << i;
  }
  // The 300 lines of one cell run over several pages, none lost.
  at = 0;
  for (int i = 1; i <= 300; ++i) {
    at = all.find("Współwłaściciel " + std::to_string(i) + "\n", at);
    ASSERT_NE(at, std::string::npos) << i;
  }
  const int first = page_of(pages, "Współwłaściciel 1\n"), last = page_of(pages, "Współwłaściciel 300\n");
  EXPECT_GE(last - first, 2);
  EXPECT_NE(pages[static_cast<std::size_t>(first)].find("1/300"), std::string::npos);
}

TEST_F(Doc, DataTextPrintsLetterForLetter) {
  struct Case {
    std::string in, want;  // want: the words of the printed line, joined by one blank
  };
  const Case cases[] = {
      {"<b>&amp;", "<b>&amp;"},
      {"a < b > c & d", "a < b > c & d"},
      {"<font color=\"#888888\"><i>x</i></font>", "<font color=\"#888888\"><i>x</i></font>"},
      {"linia\npierwsza", "linia pierwsza"},  // a line break in data is a blank, never a new line
      {"zażółć\tgęślą", "zażółć gęślą"},
  };
  std::vector<FlowablePtr> flow;
  for (const auto& c : cases) flow.push_back(paragraph(RichText(c.in), style(14)));
  std::vector<std::string> lines;
  double y = -1;
  for (const auto& w : pdf_tools::words(build(std::move(flow)))) {
    if (w.y0 != y) lines.emplace_back();
    y = w.y0;
    lines.back() += (lines.back().empty() ? "" : " ") + w.text;
  }
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].in);
    EXPECT_EQ(lines[i], cases[i].want);
  }
}

TEST_F(Doc, LongTextBetweenLineBreaksIsBrokenWithinTheCellWidth) {
  // Past 1000 characters between two line breaks the lines are made from the characters' widths.
  const double cell = mm(40), inner = cell - 12;
  const double left = A4_WIDTH / 2 - cell / 2 + 6, right = left + inner;
  std::string words;
  for (int i = 0; i < 1000; ++i) words += "słowo ";
  struct Case {
    const char* name;
    RichText text;
    Align align;
    std::string want;  // the printed lines joined: by nothing, or by a blank when `whole_words`
    bool whole_words;  // lines end between words only
  };
  const Case cases[] = {
      {"unbroken", std::string(5000, 'X'), Align::left, std::string(5000, 'X'), false},
      {"centred", std::string(1500, 'X'), Align::center, std::string(1500, 'X'), false},
      {"right", std::string(1500, 'X'), Align::right, std::string(1500, 'X'), false},
      {"two styles", bold(std::string(600, 'A')) + italic(std::string(600, 'B')), Align::left,
       std::string(600, 'A') + std::string(600, 'B'), false},
      {"short lines around", RichText("Początek").br().add(std::string(1500, 'Y')).br().add("Koniec"), Align::left,
       "Początek" + std::string(1500, 'Y') + "Koniec", false},
      {"words", words, Align::left, words.substr(0, words.size() - 1), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = pdf_tools::lines(build({table({cell}, {{{paragraph(c.text, style(9, c.align))}}})}));
    ASSERT_GT(lines.size(), 10u);
    std::string got;
    for (const auto& l : lines) {
      got += (got.empty() || !c.whole_words ? "" : " ") + l.text;
      EXPECT_LE(l.x1 - l.x0, inner + 0.5) << l.text;
      const double want_x = c.align == Align::left ? l.x0 : c.align == Align::right ? l.x1 : (l.x0 + l.x1) / 2;
      const double edge = c.align == Align::left ? left : c.align == Align::right ? right : (left + right) / 2;
      EXPECT_NEAR(want_x, edge, 0.6) << l.text;
    }
    EXPECT_EQ(got, c.want);
    // Every line but the last of a run is full: one more character or word would not fit.
    const auto& full = lines[lines.size() / 2];
    const auto count =
        c.whole_words ? split_words(full.text) : static_cast<std::size_t>(g_utf8_strlen(full.text.c_str(), -1));
    const double unit = (full.x1 - full.x0) / static_cast<double>(count);
    EXPECT_GT(full.x1 - full.x0 + unit, inner) << full.text;
  }
}

TEST_F(Doc, ParagraphOfManyLinesSetsThemAsSeparateParagraphsWould) {
  // 3000 lines are laid out in several pango layouts; nothing may show where one ends.
  RichText joined;
  std::vector<FlowablePtr> separate;
  for (int i = 1; i <= 3000; ++i) {
    const std::string line = "Wiersz " + std::to_string(i) + (i % 7 ? "" : " zażółć gęślą jaźń");
    if (i > 1) joined.br();
    joined.add(line);
    separate.push_back(paragraph(line, style(9, Align::center)));
  }
  const auto want = pdf_tools::words(build(std::move(separate), tpl(), "separate.pdf"));
  const auto got = pdf_tools::words(build({paragraph(joined, style(9, Align::center))}, tpl(), "joined.pdf"));
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(want[i].text);
    EXPECT_EQ(got[i].text, want[i].text);
    EXPECT_EQ(got[i].page, want[i].page);
    EXPECT_NEAR(got[i].x0, want[i].x0, 0.01);
    EXPECT_NEAR(got[i].y0, want[i].y0, 0.01);
  }
}

TEST_F(Doc, ParagraphBeyondTheCharacterBoundIsRefusedAndWritesNothing) {
  struct Case {
    std::size_t chars;
    bool refused;
  };
  for (const Case c : {Case{MAX_PARAGRAPH_CHARS, false}, Case{MAX_PARAGRAPH_CHARS + 1, true}}) {
    SCOPED_TRACE(c.chars);
    const fs::path out = dir_ / (std::to_string(c.chars) + ".pdf");
    std::ofstream(out) << "poprzednia wersja";
    // The bound counts characters, not bytes: "ą" takes two.
    const RichText text = RichText(std::string(c.chars - 1, 'X')) + bold("ą");
    try {
      build_document(out, tpl(), {paragraph(text, style())}, fonts_);
      EXPECT_FALSE(c.refused);
      EXPECT_NE(read(out), "poprzednia wersja");
    } catch (const Error& e) {
      EXPECT_TRUE(c.refused);
      EXPECT_EQ(std::string(e.what()), "Tekst akapitu „" + std::string(40, 'X') +
                                           "…\" ma 2000001 znaków, a akapit "
                                           "dokumentu PDF mieści najwyżej 2 000 000.");
      EXPECT_EQ(read(out), "poprzednia wersja");
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);  // no temporary left
}

TEST_F(Doc, KeepTogetherBlockThatDoesNotFitStartsOnTheNextPage) {
  struct Case {
    bool kept;
    double filler;  // points of the frame used before the block
    int lines;      // lines of 12 points in the block after its title
    int want_title_page, want_last_page;
  };
  const Case cases[] = {{true, frame_height() - 40, 5, 1, 1},
                        {false, frame_height() - 40, 5, 0, 1},
                        {true, 100, 5, 0, 0},
                        {true, 100, 80, 1, 2}};  // taller than a page: starts a page, flows on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kept) + " " + std::to_string(c.filler) + " " + std::to_string(c.lines));
    std::vector<FlowablePtr> block{paragraph("Blok A", style())};
    for (int i = 0; i < c.lines; ++i) block.push_back(paragraph("linia " + std::to_string(i), style()));
    std::vector<FlowablePtr> flow{paragraph("Początek", style()), spacer(c.filler - 12)};
    if (c.kept) {
      flow.push_back(keep_together(block));
    } else {
      flow.insert(flow.end(), block.begin(), block.end());
    }
    const auto pages = pdf_tools::pages(build(std::move(flow)));
    EXPECT_EQ(page_of(pages, "Blok A"), c.want_title_page);
    EXPECT_EQ(page_of(pages, "linia " + std::to_string(c.lines - 1) + "\n"), c.want_last_page);
  }
}

TEST_F(Doc, PageBreakEndsAPageThatHoldsSomething) {
  struct Case {
    std::vector<int> items;  // 0: paragraph, 1: page break
    std::size_t want_pages;
  };
  const Case cases[] = {{{0, 1, 0}, 2}, {{1, 0}, 1}, {{0, 1, 1, 0}, 2}, {{0, 1}, 1}, {{}, 1}};
  for (const auto& c : cases) {
    std::vector<FlowablePtr> flow;
    for (int i : c.items) flow.push_back(i ? page_break() : paragraph("Tekst", style()));
    SCOPED_TRACE(c.items.size());
    EXPECT_EQ(pdf_tools::pages(build(std::move(flow))).size(), c.want_pages);
  }
}

// Words of a one-page document by their text.
std::map<std::string, pdf_tools::Word> by_text(const fs::path& pdf) {
  std::map<std::string, pdf_tools::Word> m;
  for (const auto& w : pdf_tools::words(pdf)) m.emplace(w.text, w);
  return m;
}

TEST_F(Doc, TableIsCentredInTheFrameAlsoWhenWiderThanIt) {
  const double widths[] = {mm(100), mm(169), mm(178), mm(200)};
  std::vector<FlowablePtr> flow;
  for (std::size_t i = 0; i < std::size(widths); ++i) {
    const std::string tag = "T" + std::to_string(i);
    flow.push_back(table({widths[i] / 2, widths[i] / 2},
                         {{{paragraph(tag + "L", style())}, {paragraph(tag + "R", style(10, Align::right))}}}));
  }
  const auto w = by_text(build(std::move(flow)));
  for (std::size_t i = 0; i < std::size(widths); ++i) {
    SCOPED_TRACE(widths[i]);
    const std::string tag = "T" + std::to_string(i);
    const double left = A4_WIDTH / 2 - widths[i] / 2;
    ASSERT_TRUE(w.count(tag + "L") && w.count(tag + "R"));
    EXPECT_NEAR(w.at(tag + "L").x0, left + 6, 0.6);
    EXPECT_NEAR(w.at(tag + "R").x1, left + widths[i] - 6, 0.6);
  }
}

TEST_F(Doc, ParagraphAlignsItsLinesWithinItsWidth) {
  const double frame_left = mm(18) + 6, frame_right = A4_WIDTH - mm(18) - 6;
  const auto w =
      by_text(build({paragraph("Lewy", style(10, Align::left)), paragraph("Środek", style(10, Align::center)),
                     paragraph("Prawy", style(10, Align::right))}));
  EXPECT_NEAR(w.at("Lewy").x0, frame_left, 0.6);
  EXPECT_NEAR((w.at("Środek").x0 + w.at("Środek").x1) / 2, A4_WIDTH / 2, 0.6);
  EXPECT_NEAR(w.at("Prawy").x1, frame_right, 0.6);
}

TEST_F(Doc, VerticalAlignmentPlacesShortCellAgainstTallNeighbour) {
  struct Case {
    VAlign v;
    std::string beside;  // the line of the tall cell at the height of the short one
  };
  const Case cases[] = {{VAlign::top, "Jeden"}, {VAlign::middle, "Dwa"}, {VAlign::bottom, "Trzy"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.beside);
    auto tall = paragraph(RichText("Jeden").br().add("Dwa").br().add("Trzy"), style());
    const auto w = by_text(
        build({table({mm(50), mm(50)}, {{{tall}, {paragraph("X", style())}}}, {valign({{1, 0}, {1, 0}}, c.v)})}));
    EXPECT_NEAR(w.at("X").y1, w.at(c.beside).y1, 0.6);
  }
}

TEST_F(Doc, NestedTableStartsAtTheCellPaddingEdgeAndKeepsItsWidth) {
  // Like a signature column: paragraphs centred over the column, a narrower table under them.
  auto inner = table({mm(80)}, {{{paragraph("Data", style())}}}, {line_below({}, 0.5, BLACK)});
  auto t =
      table({mm(88), mm(90)}, {{{paragraph("Lewa", style())}, {paragraph("Nad", style(10, Align::center)), inner}}},
            {left_padding({}, 0), right_padding({}, 0)});
  const auto w = by_text(build({t}));
  const double left = A4_WIDTH / 2 - mm(89);
  EXPECT_NEAR(w.at("Lewa").x0, left, 0.6);
  EXPECT_NEAR((w.at("Nad").x0 + w.at("Nad").x1) / 2, left + mm(88) + mm(45), 0.6);
  EXPECT_NEAR(w.at("Data").x0, left + mm(88) + 6, 0.6);
  EXPECT_GT(w.at("Data").y0, w.at("Nad").y1);
}

TEST_F(Doc, SpanShowsItsFirstCellAcrossTheMergedColumns) {
  const auto w = by_text(build({table({mm(40), mm(40), mm(40)},
                                      {{{paragraph("Scalona", style(10, Align::center))},
                                        {paragraph("Ukryta", style())},
                                        {paragraph("Prawa", style())}}},
                                      {span({{0, 0}, {1, 0}}), grid({}, 0.5, BLACK)})}));
  const double left = A4_WIDTH / 2 - mm(60);
  EXPECT_NEAR((w.at("Scalona").x0 + w.at("Scalona").x1) / 2, left + mm(40), 0.6);
  EXPECT_EQ(w.count("Ukryta"), 0u);
  EXPECT_NEAR(w.at("Prawa").x0, left + mm(80) + 6, 0.6);
}

TEST_F(Doc, TableSplitsBetweenRowsButNotInsideAVerticalSpan) {
  for (bool spanned : {false, true}) {
    SCOPED_TRACE(spanned);
    std::vector<TableCommand> cmds{grid({}, 0.5, BLACK)};
    if (spanned) cmds.push_back(span({{0, 0}, {0, 1}}));
    auto t = table({mm(40), mm(40)},
                   {{{paragraph("R0", style())}, {paragraph("A0", style())}}, {{}, {paragraph("A1", style())}}}, cmds);
    // Room for one row (16 points) but not for two.
    const auto pages = pdf_tools::pages(build({spacer(frame_height() - 20), t}));
    EXPECT_EQ(page_of(pages, "A0"), spanned ? 1 : 0);
    EXPECT_EQ(page_of(pages, "A1"), 1);
  }
}

TEST_F(Doc, HelveticaIsAlwaysThereAndEmbeddedWithThePolishLetters) {
  FontRegistry fresh;
  ParagraphStyle st;
  st.font = "Helvetica";
  const fs::path out = dir_ / "helvetica.pdf";
  build_document(out, tpl(), {paragraph(RichText("Zażółć ") + bold("gęślą") + italic(" jaźń"), st)}, fresh);
  EXPECT_NE(pdf_tools::pages(out)[0].find("Zażółć gęślą jaźń"), std::string::npos);
  const auto fonts = pdf_tools::fonts(out);
  EXPECT_GE(fonts.size(), 3u);
  for (const auto& f : fonts) {
    SCOPED_TRACE(f.name);
    EXPECT_TRUE(f.embedded);
  }
}

TEST_F(Doc, RegistryRejectsFilesThatAreNotTrueTypeAndKeepsTheFirstFileOfAName) {
  std::ofstream(dir_ / "damaged.ttf") << "to nie jest czcionka";
  std::ofstream(dir_ / "empty.ttf") << "";
  fs::create_directory(dir_ / "folder.ttf");
  for (const char* name : {"damaged.ttf", "empty.ttf", "folder.ttf", "missing.ttf"}) {
    SCOPED_TRACE(name);
    try {
      fonts_.register_font("Inna", dir_ / name);
      ADD_FAILURE() << "no error";
    } catch (const FontError& e) {
      EXPECT_NE(std::string(e.what()).find("Nie można wczytać czcionki TrueType"), std::string::npos);
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos);
    }
  }
  EXPECT_FALSE(fonts_.has_font("Inna"));
  // A failed registration is not remembered: the same file fails again.
  EXPECT_THROW(fonts_.register_font("Inna", dir_ / "damaged.ttf"), FontError);
  fonts_.register_font("Sans", kDejaVu / "DejaVuSerif.ttf");
  EXPECT_EQ(fonts_.font_file("Sans")->filename(), "DejaVuSans.ttf");
  // A damaged file fails even under a name already registered.
  EXPECT_THROW(fonts_.register_font("Sans", dir_ / "damaged.ttf"), FontError);
}

// Writes a document whose font is missing on page 3, into `out`.
void build_failing_late(const fs::path& out, FontRegistry& fonts) {
  ParagraphStyle good;
  good.font = "Sans";
  ParagraphStyle bad = good;
  bad.font = "Brak";
  std::vector<FlowablePtr> flow;
  for (int i = 0; i < 150; ++i) flow.push_back(paragraph("Linia " + std::to_string(i), good));
  flow.push_back(paragraph("Zła czcionka", bad));
  DocumentTemplate t;
  build_document(out, t, std::move(flow), fonts);
}

TEST_F(Doc, TextThatIsNotUtf8IsRefusedAndTheFileKept) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> build;
    std::string want;  // after the file's name
  };
  const Case cases[] = {
      {"paragraph",
       [&](const fs::path& out) {
         build_document(out, tpl(), {paragraph(RichText("ab\xff\xfe\xc3("), style())}, fonts_);
       },
       "tekst dokumentu nie jest poprawnym tekstem UTF-8 (bajt 0xFF jako znak 3, po „ab\")."},
      {"on a later page, in a styled run",
       [&](const fs::path& out) {
         std::vector<FlowablePtr> flow;
         for (int i = 0; i < 120; ++i) flow.push_back(paragraph("wiersz " + std::to_string(i), style()));
         flow.push_back(paragraph(RichText("Nr ") + bold("15\xc3"), style()));
         build_document(out, tpl(), std::move(flow), fonts_);
       },
       "tekst dokumentu nie jest poprawnym tekstem UTF-8 (bajt 0xC3 jako znak 3, po „15\")."},
      {"title",
       [&](const fs::path& out) {
         DocumentTemplate t = tpl();
         t.title = "Wykaz \xe2\x82";
         build_document(out, t, {paragraph("x", style())}, fonts_);
       },
       "tytuł dokumentu nie jest poprawnym tekstem UTF-8 (bajty 0xE2 0x82 jako znak 7, po „Wykaz \")."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir_ / "wykaz.pdf";
    std::ofstream(out) << "poprzednia wersja";
    try {
      c.build(out);
      ADD_FAILURE() << "no error";
    } catch (const terravid::Error& e) {
      EXPECT_EQ(e.what(), "Nie można zapisać pliku „" + out.string() + "\": " + c.want);
    }
    EXPECT_EQ(read(out), "poprzednia wersja");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  }
}

TEST_F(Doc, FailedRenderingLeavesAnExistingFileAsItWas) {
  const fs::path out = dir_ / "wykaz.pdf";
  std::ofstream(out) << "poprzednia wersja";
  EXPECT_THROW(build_failing_late(out, fonts_), FontError);
  EXPECT_EQ(read(out), "poprzednia wersja");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // no temporary left

  // A path through a file: no folder to write to.
  std::ofstream(dir_ / "plik") << "x";
  try {
    build({paragraph("x", style())}, tpl(), "plik/wykaz.pdf");
    ADD_FAILURE() << "no error";
  } catch (const terravid::Error& e) {
    EXPECT_NE(std::string(e.what()).find("Nie można zapisać pliku"), std::string::npos) << e.what();
  }

  // A folder the process may not write to (as an unprivileged user when the test runs as root).
  const fs::path ro = dir_ / "tylko_odczyt";
  fs::create_directory(ro);
  std::ofstream(ro / "wykaz.pdf") << "poprzednia wersja";
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir_, fs::perms::all);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    try {
      build_document(ro / "wykaz.pdf", tpl(), {paragraph("x", style())}, fonts_);
    } catch (const terravid::Error& e) {
      ::_exit(std::string(e.what()).find("brak uprawnień") != std::string::npos ? 0 : 2);
    }
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  fs::permissions(ro, fs::perms::owner_all);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read(ro / "wykaz.pdf"), "poprzednia wersja");
  EXPECT_EQ(std::distance(fs::directory_iterator(ro), fs::directory_iterator()), 1);
}

TEST_F(Doc, RenderingsOnOneThreadSeeTheFontsOfTheirOwnRegistry) {
  // One thread keeps its font map between renderings; each must still set the faces its registry
  // holds at that moment, also when another registry or a new face came in between.
  FontRegistry serif;
  serif.register_font("Sans", kDejaVu / "DejaVuSerif.ttf");
  FontRegistry later;
  auto render = [&](FontRegistry& reg, const std::string& name) {
    const fs::path out = dir_ / name;
    build_document(out, tpl(), {paragraph("Zażółć gęślą jaźń", style())}, reg);
    std::string faces;
    for (const auto& f : pdf_tools::fonts(out)) faces += f.name.substr(f.name.find('+') + 1) + " ";
    return faces;
  };
  struct Step {
    FontRegistry* reg;
    const char* file;  // registered as "Sans" before the rendering, when given
    std::string want;
  };
  const Step steps[] = {
      {&fonts_, nullptr, "DejaVuSans"}, {&serif, nullptr, "DejaVuSerif"},
      {&fonts_, nullptr, "DejaVuSans"}, {&later, "DejaVuSansMono.ttf", "DejaVuSansMono"},
      {&serif, nullptr, "DejaVuSerif"},
  };
  int i = 0;
  for (const Step& st : steps) {
    SCOPED_TRACE(i);
    if (st.file) st.reg->register_font("Sans", kDejaVu / st.file);
    const std::string faces = render(*st.reg, std::to_string(i++) + ".pdf");
    EXPECT_NE(faces.find(st.want + " "), std::string::npos) << faces;
    for (const char* other : {"DejaVuSans ", "DejaVuSerif ", "DejaVuSansMono "}) {
      if (st.want + " " != other) {
        EXPECT_EQ(faces.find(other), std::string::npos) << faces;
      }
    }
  }
}

// Pango matches fonts on threads of its own and GLib ends the process when one cannot start: a
// rendering on a thread that meets the fonts for the first time, where no thread can be had, fails as
// an exception with nothing written, and one after it, with threads again, renders; so does the set-up
// of a thread's fonts ahead of its renderings.
TEST_F(Doc, WithoutThreadsToBeHadARenderingFailsAsAnExceptionAndTheNextOneRenders) {
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"the set-up of the fonts", [&] { prepare_fonts(fonts_); }},
      {"a rendering", [&] { build({paragraph(bold("Zażółć") + " gęślą jaźń", style(11.5))}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir_ / "out.pdf") << "stary";
    std::thread fresh([&] {
      {
        const terravid::test::RefusedThreads refused;
        try {
          c.run();
          ADD_FAILURE() << "no failure without threads";
        } catch (const std::system_error& e) {
          EXPECT_EQ(e.code(), std::errc::resource_unavailable_try_again);
        }
      }
      EXPECT_EQ(read(dir_ / "out.pdf"), "stary");
      EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
      c.run();
    });
    fresh.join();
  }
  EXPECT_TRUE(read(dir_ / "out.pdf").starts_with("%PDF"));
}

// cairo's statuses in words, never its English text; the number only for one that no user meets.
TEST(CairoStatusReason, NamesTheStatusesAUserMeets) {
  struct Case {
    cairo_status_t status;
    std::string want;
  };
  const Case cases[] = {
      {CAIRO_STATUS_WRITE_ERROR, "błąd zapisu"},
      {CAIRO_STATUS_TEMP_FILE_ERROR, "nie można utworzyć pliku tymczasowego"},
      {CAIRO_STATUS_INVALID_STRING, "tekst nie jest poprawnym tekstem UTF-8"},
      {CAIRO_STATUS_FREETYPE_ERROR, "błąd czcionki"},
      {CAIRO_STATUS_INVALID_DASH, "błąd biblioteki cairo (kod " + std::to_string(CAIRO_STATUS_INVALID_DASH) + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(pdf_layout::cairo_status_reason(c.status), c.want);
  }
}

// Texts in which pango meets what it matches fonts for on threads of its own: a run of another script,
// set in a language of its own (a fontset of the face per language), emoji (a fontset of the family
// "emoji"), and a character no font has, drawn as a box of its code in a monospace font matched for it.
struct ScriptCase {
  const char* what;
  RichText text;
};
const ScriptCase kOtherScripts[] = {
    {"Cyrillic beside Latin", RichText("Ковальский Jan")},
    {"Greek, Hebrew and Arabic in one bold text", bold("Γιάννης (שמעון, مريم)")},
    {"digits in one face and size that begin a Cyrillic run in another", sized("12 ", 8) + bold("Иван")},
    {"Chinese, which no font has", RichText("和平")},
    {"a Latin letter the face lacks", RichText("Ꝃ")},
    {"an emoji the face has", RichText("Gotowe 😀")},
    {"Georgian and Armenian", RichText("ნინო Պետրոսյան")},
    {"a word wider than a line, broken by its characters' widths", RichText([] {
       std::string w;
       for (int i = 0; i < 1500; ++i) w += "Ա";
       return w;
     }())},
};

// Where no thread can be had, a rendering whose text meets any of them first fails as an exception
// with nothing written, not inside pango (where GLib would end the process); once a rendering with
// threads has met it, renderings of that text on the thread need no thread. Each text is set as a
// paragraph and as the line the page callback draws.
TEST_F(Doc, TextInOtherScriptsWithoutThreadsFailsAsAnExceptionUntilItsFontsAreMatched) {
  auto render = [&](const RichText& text, const std::string& name) {
    std::string line;
    for (const pdf_layout::Run& r : text.runs()) line += r.text;
    DocumentTemplate t = tpl();
    t.on_page = [&](PageCanvas& canvas) {
      canvas.set_font("Sans", 9);
      canvas.draw_string(mm(18), mm(285), line);
    };
    build({paragraph(text, style(11))}, t, name);
  };
  for (const ScriptCase& c : kOtherScripts) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "out.pdf") << "stary";
    std::thread fresh([&] {
      // Every face and size of the case met once in Latin text: what is left is what its script needs.
      render(RichText("Zażółć ") + bold("gęślą jaźń") + sized(" 8", 8), "latin.pdf");
      {
        const terravid::test::RefusedThreads refused;
        try {
          render(c.text, "out.pdf");
          ADD_FAILURE() << "no failure without threads";
        } catch (const std::system_error& e) {
          EXPECT_EQ(e.code(), std::errc::resource_unavailable_try_again);
        }
      }
      EXPECT_EQ(read(dir_ / "out.pdf"), "stary");
      EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
      render(c.text, "out.pdf");
      EXPECT_TRUE(read(dir_ / "out.pdf").starts_with("%PDF"));
      fs::remove(dir_ / "out.pdf");
      const terravid::test::RefusedThreads refused;
      EXPECT_NO_THROW(render(c.text, "out.pdf"));
      EXPECT_TRUE(read(dir_ / "out.pdf").starts_with("%PDF"));
    });
    fresh.join();
  }
}

// Pango starts no thread inside the typesetter's work, where one that cannot start ends the process:
// measuring a character whose fonts are not matched yet fails as an exception where no thread can be
// had, and once the typesetter has given a layout, pango computes it (runs, shapes, line metrics) and
// draws it with threads refused, everything it matches for the text matched when the layout was made.
TEST_F(Doc, TypesetterStartsNoThreadInsidePangoForTextInOtherScripts) {
  for (const ScriptCase& c : kOtherScripts) {
    SCOPED_TRACE(c.what);
    std::thread fresh([&] {
      Typesetter ts(fonts_.snapshot());
      const ParagraphStyle st = style(11);
      const SetText set = ts.prepare(c.text, st);
      const int face = ts.face(ts.face_key("Sans", false, false), 11);
      ts.advance(face, 'a');
      {
        const terravid::test::RefusedThreads refused;
        try {
          for (const char* p = set.text.c_str(); *p; p = g_utf8_next_char(p)) ts.advance(face, g_utf8_get_char(p));
        } catch (const std::system_error& e) {
          EXPECT_EQ(e.code(), std::errc::resource_unavailable_try_again);
        }
      }
      const GPtr<PangoLayout> paragraph = ts.layout(set, 0, set.text.size(), st, mm(60));
      const GPtr<PangoLayout> line = ts.line(ts.face_key("Sans", false, false), 9, set.text);
      std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
          cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 400), cairo_surface_destroy);
      std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr(cairo_create(surface.get()), cairo_destroy);
      const terravid::test::RefusedThreads refused;
      for (PangoLayout* lay : {paragraph.get(), line.get()}) {
        PangoRectangle logical;
        pango_layout_get_extents(lay, nullptr, &logical);
        EXPECT_GT(logical.width, 0);
        pango_cairo_show_layout(cr.get(), lay);
      }
    });
    fresh.join();
  }
}

// A thread that ends while the threads pango matched its fonts on still hold their references (the
// preloaded counter makes them give them back late) gives its font map's configuration back all the
// same: when the program ends, no configuration it made is still referenced.
TEST(FontMapAtThreadEnd, GivesTheConfigurationBackWhilePangosMatchingThreadsStillHoldIt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's runtime must be the first library loaded, before the preloaded one";
#else
  const fs::path dir = terravid::temp_dir() / "thread-end";
  fs::create_directories(dir);
  const std::string before = "export TV_FC_REFERENCES=" + terravid::shell_quote((dir / "references").string()) +
                             " TV_SLOW_GLIB_THREADS_MS=300 LD_PRELOAD=" + terravid::shell_quote(FONT_CONFIG_REFERENCES);
  const terravid::ProgramRun r =
      terravid::run_program(dir, FONT_MAP_THREAD_END, {kDejaVu.string(), (dir / "out.pdf").string()}, before);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(terravid::slurp(dir / "out.pdf").starts_with("%PDF"));
  EXPECT_EQ(terravid::slurp(dir / "references"), "0\n") << "font configurations still referenced at the end";
#endif
}

TEST_F(Doc, RendersOnTwoThreadsAtOnce) {
  FontRegistry shared;
  auto render = [&](const fs::path& out) {
    register_sans(shared);  // both threads register at the start, as every rendering does
    std::vector<FlowablePtr> flow;
    for (int i = 0; i < 40; ++i) {
      std::vector<std::vector<Cell>> rows;
      for (int r = 0; r < 25; ++r)
        rows.push_back({{paragraph("Działka " + std::to_string(i) + "/" + std::to_string(r), style(8.5))},
                        {paragraph(bold("Zażółć") + italic(" gęślą jaźń"), style(8.5))}});
      flow.push_back(keep_together(
          {paragraph("Blok " + std::to_string(i), style(12)), table({mm(50), mm(80)}, rows, {grid({}, 0.5, BLACK)})}));
    }
    DocumentTemplate t = tpl();
    t.on_page = [](PageCanvas& c) {
      c.set_font("Sans", 9);
      c.draw_string(mm(18), mm(285), "Nagłówek");
    };
    build_document(out, t, std::move(flow), shared);
  };
  render(dir_ / "alone.pdf");
  std::exception_ptr err[2];
  std::thread a([&] {
    try {
      render(dir_ / "a.pdf");
    } catch (...) {
      err[0] = std::current_exception();
    }
  });
  std::thread b([&] {
    try {
      render(dir_ / "b.pdf");
    } catch (...) {
      err[1] = std::current_exception();
    }
  });
  a.join();
  b.join();
  ASSERT_FALSE(err[0] || err[1]);
  const auto want = pdf_tools::pages(dir_ / "alone.pdf");
  EXPECT_GT(want.size(), 5u);
  EXPECT_EQ(pdf_tools::pages(dir_ / "a.pdf"), want);
  EXPECT_EQ(pdf_tools::pages(dir_ / "b.pdf"), want);
}

}  // namespace
}  // namespace pdf_layout
