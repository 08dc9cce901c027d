// Texts and measures of the main window.
#include "app/logic/texts.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/logic/bar_flow.hpp"
#include "version/version.hpp"

namespace terravid::app {
namespace {

TEST(Texts, TitleAndAboutNameTheVersion) {
  EXPECT_EQ(title_text("1.7.0"), "Terravid — v1.7.0");
  const std::string about = about_text(APP_VERSION);
  // Only the head is compared, since the rest of the text is free to change; the line feed after
  // the number shows that nothing is appended to the version.
  EXPECT_TRUE(about.starts_with("Terravid\nwersja " + std::string(APP_VERSION) + "\n")) << about;
  EXPECT_EQ(update_check_tooltip("example.org"),
            "Sprawdza, czy jest nowsza wersja (łączy się z example.org tylko po numer najnowszej wersji — nie "
            "wysyła żadnych Twoich danych).");
}

TEST(Texts, StartFailureEndsWithOneFullStop) {
  struct Case {
    std::string_view message, want;
  };
  // The first message brings its own full stop and the second has none; both results must end in
  // exactly one, so the stop is added only where it is missing.
  constexpr Case kCases[] = {
      {"Nieoczekiwany błąd programu.", "Nie udało się uruchomić programu: Nieoczekiwany błąd programu."},
      {"nie udało się otworzyć okna (brak ekranu lub biblioteki Tk)",
       "Nie udało się uruchomić programu: nie udało się otworzyć okna (brak ekranu lub biblioteki Tk)."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(start_failure_text(c.message), c.want);
  }
}

TEST(BarFlow, GroupsFlowOntoFurtherRowsInTheirOrder) {
  struct Case {
    const char* what;
    std::vector<int> widths;
    int gap;
    int available;
    std::vector<int> want;
  };
  // The action bar's four groups as this platform's fonts measure them.
  const std::vector<int> bar = {359, 379, 271, 244};
  // A group joins the row while the widths so far, the gaps between them and its own width do not
  // exceed the space. At 1164 the first three take 359 + 18 + 379 + 18 + 271 = 1045 and the fourth
  // would make 1307, so it opens row 1. At 1008 the third no longer fits, and 271 + 18 + 244 = 533
  // share row 1. The first group stays on row 0 even when it is too wide, so no empty row comes
  // before it.
  const Case cases[] = {
      {"one row holds all", bar, 18, 1400, {0, 0, 0, 0}},
      {"exactly the width", {100, 100}, 10, 210, {0, 0}},
      {"one pixel short", {100, 100}, 10, 209, {0, 1}},
      {"1180 pixels", bar, 18, 1164, {0, 0, 0, 1}},
      {"1024 pixels", bar, 18, 1008, {0, 0, 1, 1}},
      {"narrow: one group a row", bar, 18, 400, {0, 1, 2, 3}},
      {"a group wider than a row stands alone", {50, 500, 50}, 10, 300, {0, 1, 2}},
      {"no width at all", {10, 10}, 5, 0, {0, 1}},
      {"no groups", {}, 18, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(flow_rows(c.widths, c.gap, c.available), c.want);
  }
}

TEST(Texts, UrlHostDropsUserPortPathAndQuery) {
  struct Case {
    std::string_view url;
    std::string_view want;
  };
  // The colons inside the brackets of an IPv6 address belong to the host, so only a colon after
  // the closing bracket starts the port. A query may follow the host with no slash between them.
  constexpr Case cases[] = {
      {"https://aktualizacje.example.pl/Terravid/latest.json", "aktualizacje.example.pl"},
      {"https://127.0.0.1:8443/Terravid/latest.json", "127.0.0.1"},
      {"https://user@host.pl:1/x", "host.pl"},
      {"https://[::1]:8443/x", "[::1]"},
      {"https://host.pl", "host.pl"},
      {"https://host.pl?x=1", "host.pl"},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(url_host(c.url), c.want);
  }
}

TEST(Texts, WarningBarWrapsAtTheWidthLess24ButNeverBelow200) {
  struct Case {
    int width;
    int want;
  };
  // 224 is the last width held at the floor, as 224 - 24 = 200; one pixel more gives 201.
  constexpr Case cases[] = {{1, 200}, {150, 200}, {224, 200}, {225, 201}, {500, 476}, {1180, 1156}};
  for (Case c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(warning_wraplength(c.width), c.want);
  }
}

// A box 100 px wide whose font gives every byte 5 px: words of up to 20 bytes fit a line.
TEST(Texts, LongPathsBreakBetweenTheirFolders) {
  struct Case {
    std::string what;
    std::string text;
    std::string want;
  };
  // Each word is measured by itself, and a break goes after the last separator that fits.
  // „/home/jan/dane/ takes 3 + 15 = 18 bytes and 2024/ would make 23, so the line ends before
  // 2024. With no separator in reach the cut falls between letters: żółwżółwżół fills exactly 20
  // bytes and leaves the w.
  const std::vector<Case> cases = {
      {"words that fit", "Plik „/a/b.gml\" jest pusty.", "Plik „/a/b.gml\" jest pusty."},
      {"a path wider than a line", "Plik „/home/jan/dane/2024/notgml.gml\" nie zawiera",
       "Plik „/home/jan/dane/\n2024/notgml.gml\" nie zawiera"},
      {"a path of many lines", "plik: „/aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/e.gml\"\nkoniec",
       "plik: „/aaaaaaaa/\nbbbbbbbb/cccccccc/\ndddddddd/e.gml\"\nkoniec"},
      {"Windows separators", "C:\\Users\\jan\\Dokumenty\\wykaz.pdf", "C:\\Users\\jan\\\nDokumenty\\wykaz.pdf"},
      {"a name wider than a line, after the last letter that fits",
       "/tmp/"
       "wwwwwwwwwwwwwwwwwwwwwwwwwwwwww.pdf",
       "/tmp/\nwwwwwwwwwwwwwwwwwwww\nwwwwwwwwww.pdf"},
      {"a name of several lines, then folders on its last line", "/x/" + std::string(45, 'n') + "/a/b.gml",
       "/x/\n" + std::string(20, 'n') + "\n" + std::string(20, 'n') + "\n" + "nnnnn/a/b.gml"},
      {"a word without separators", "xxxxxxxxxxxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxxxxxx\nxxxxx"},
      {"two-byte letters never split", "żółwżółwżółw", "żółwżółwżół\nw"},
      {"blanks and breaks kept", "a  b\n\nc ", "a  b\n\nc "},
  };
  const auto measure = [](std::string_view s) { return static_cast<int>(5 * s.size()); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string got = break_long_paths(c.text, 100, measure);
    EXPECT_EQ(got, c.want);
    // No word is left that the box would have to cut.
    for (std::size_t from = 0, end = 0; end != std::string::npos; from = end + 1) {
      // For the last word end is npos, and substr then takes all that remains. Two separators in a
      // row give an empty piece of width 0.
      end = got.find_first_of(" \n", from);
      EXPECT_LE(measure(got.substr(from, end == std::string::npos ? end : end - from)), 100);
    }
  }
}

// A head is cut to the longest that fits with "…"; here each character is as wide as its UTF-8 bytes
// times 10 pixels, "…" (3 bytes) 30.
TEST(CutToFit, KeepsTheLongestHeadThatFitsWithTheMark) {
  const TextMeasure width = [](std::string_view s) { return static_cast<int>(s.size()) * 10; };
  struct Case {
    std::string name;
    std::string in;
    int max_px;
    std::string want;
  };
  const std::string wide = "\u2e3b\u2e3b\u2e3b\u2e3b";  // 3 bytes each
  // The mark's 30 pixels come off the limit first. With 49 there are 19 left, room for one digit;
  // with 69 there are 39, so ż (20) stays and żó (40) does not. In the wide case 70 are left,
  // filled exactly by 10 + 30 + 30.
  const std::vector<Case> cases = {
      {"fits", "1.8.0", 50, "1.8.0"},
      {"one pixel short", "1.8.0", 49, "1…"},
      {"room for the mark alone", "1.8.0", 30, "…"},
      {"not even the mark", "1.8.0", 5, "…"},
      {"empty", "", 0, ""},
      {"wide characters, cut between them", "v" + wide, 100, "v\u2e3b\u2e3b…"},
      {"two-byte letters never split", "żółw", 69, "ż…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = cut_to_fit(c.in, c.max_px, width);
    EXPECT_EQ(got, c.want);
    // The mark alone is 3 bytes and is returned even where it is wider than the limit (30 in 5),
    // so the width is checked only for results that keep some text.
    if (c.want.size() > 3) {
      EXPECT_LE(width(got), c.max_px);
    }
  }
}

TEST(Texts, ListRowsAreAFifthTallerThanTheLineSpacePlusSixRoundedDown) {
  struct Case {
    int linespace;
    int want;
  };
  // 15 gives 21 × 1.2 = 25.2, so 25; 17 gives 27.6, so still 27. 19 gives exactly 30, which must
  // not slip to 29.
  constexpr Case cases[] = {{15, 25}, {16, 26}, {17, 27}, {19, 30}, {24, 36}};
  for (Case c : cases) {
    SCOPED_TRACE(c.linespace);
    EXPECT_EQ(tree_row_height(c.linespace), c.want);
  }
}

TEST(Texts, PreviewWheelScrollsWholeNotches) {
  struct Case {
    int delta;
    int want;
  };
  // The sign is turned round and parts of a notch are dropped toward zero: -119 gives 0, where
  // rounding down would already scroll by one.
  constexpr Case cases[] = {{120, -1}, {-120, 1}, {119, 0}, {-119, 0}, {240, -2}, {-360, 3}, {0, 0}, {121, -1}};
  for (Case c : cases) {
    SCOPED_TRACE(c.delta);
    EXPECT_EQ(preview_wheel_units(c.delta), c.want);
  }
}

}  // namespace
}  // namespace terravid::app
