/*
 * Tests a command line parser that is driven by a table of options. Parsing gives either values,
 * read by destination name, or an exit that carries a status and the texts for the two output
 * streams; the parser itself prints nothing, and write_exit does that afterwards. Help leaves with
 * status 0 and text for standard output, mistakes with status 2 and the usage plus one line for
 * standard error. Most tests share one small table and one usage text, so a change to either
 * reaches them all.
 */
#include "terravid/base/options.hpp"

#include <climits>
#include <sstream>

#include <gtest/gtest.h>

namespace terravid {
namespace {

// The inspection tool's table.
OptionParser small_parser() {
  // An entry without names is a positional. An option without a dest is read under its long name,
  // so -o/--out is "out". Without a default a text option stays empty, as "json" does. The table
  // leaves out -h, which the parser adds itself.
  return OptionParser(
      "/usr/local/bin/gml_inspector",
      {
          {.names = {}, .dest = "gml"},
          {.names = {"-o", "--out"}, .default_text = "gml_wytyczne.md"},
          {.names = {"--json"}},
          {.names = {"--redact"}, .kind = OptionKind::Flag, .help = "maskuj dane osobowe w przykladach"},
          {.names = {"--samples"}, .kind = OptionKind::Integer, .default_int = 2},
      });
}

// The lines after the first are indented by 22 columns, the width of "użycie: gml_inspector ",
// counted in characters because "ż" takes two bytes in UTF-8. The samples option would bring the
// first line to 80 characters, so it moves to the next.
constexpr std::string_view kSmallUsage =
    "użycie: gml_inspector [-h] [-o OUT] [--json JSON] [--redact]\n"
    "                      [--samples SAMPLES]\n"
    "                      gml\n";

TEST(OptionParser, HelpListsPositionalsThenOptionsWithHelpInAColumn) {
  // The help is asked for after a valid positional, so it must win over a command line that would
  // otherwise parse.
  ParseResult r = small_parser().parse({"a.gml", "-h"});
  ASSERT_TRUE(r.exit);
  EXPECT_EQ(r.exit->status, 0);
  EXPECT_EQ(r.exit->err, "");
  EXPECT_EQ(r.exit->out, std::string(kSmallUsage) +
                             "\n"
                             "argumenty pozycyjne:\n"
                             "  gml\n"
                             "\n"
                             "opcje:\n"
                             "  -h, --help         pokazuje tę pomoc i kończy\n"
                             "  -o OUT, --out OUT\n"
                             "  --json JSON\n"
                             "  --redact           maskuj dane osobowe w przykladach\n"
                             "  --samples SAMPLES\n");
}

TEST(OptionParser, ProgramNameDropsTheFolders) {
  EXPECT_EQ(small_parser().prog(), "gml_inspector");
  EXPECT_EQ(OptionParser("gml_inspector", {}).prog(), "gml_inspector");
}

// What one command line must give for each destination of the small table; an empty json means
// that the option was not given, unlike an empty text.
struct ValueCase {
  std::vector<std::string> args;
  std::string gml, out;
  std::optional<std::string> json;
  bool redact;
  long long samples;
};

TEST(OptionParser, ReadsValuesInEveryForm) {
  // A shortened long name works while it matches one option, as "--sam", "--j" and "--r" do. A
  // short option drops one "=" before its joined value, so "-oX" and "-o=X" both give X. "--out="
  // gives an empty text, not the default. Integers follow the rules of parse_int: blanks around
  // them, "1_0" as 10, and too large a number held at the end of the range.
  const ValueCase kCases[] = {
      {{"a.gml"}, "a.gml", "gml_wytyczne.md", std::nullopt, false, 2},
      {{"a.gml", "--sam", "3"}, "a.gml", "gml_wytyczne.md", std::nullopt, false, 3},        // prefix
      {{"a.gml", "--samples=-1"}, "a.gml", "gml_wytyczne.md", std::nullopt, false, -1},     // "=" form
      {{"a.gml", "--samples", "-1"}, "a.gml", "gml_wytyczne.md", std::nullopt, false, -1},  // negative number is a
                                                                                            // value
      {{"a.gml", "--samples", " 7 "}, "a.gml", "gml_wytyczne.md", std::nullopt, false, 7},
      {{"a.gml", "--samples", "1_0"}, "a.gml", "gml_wytyczne.md", std::nullopt, false, 10},
      {{"a.gml", "--samples", "99999999999999999999"}, "a.gml", "gml_wytyczne.md", std::nullopt, false, LLONG_MAX},
      {{"-oX", "a.gml"}, "a.gml", "X", std::nullopt, false, 2},  // joined short value
      {{"-o=X", "a.gml"}, "a.gml", "X", std::nullopt, false, 2},
      {{"-o", "X", "-o", "Y", "a.gml"}, "a.gml", "Y", std::nullopt, false, 2},  // last one wins
      {{"--", "-x.gml"}, "-x.gml", "gml_wytyczne.md", std::nullopt, false, 2},  // "--" ends options
      {{"a.gml", "--j", "J", "--r"}, "a.gml", "gml_wytyczne.md", "J", true, 2},
      {{"a.gml", "-o", "-"}, "a.gml", "-", std::nullopt, false, 2},  // "-" is a value
      {{"a.gml", "--out="}, "a.gml", "", std::nullopt, false, 2},    // empty value
      {{"--redact", "--json", "j.json", "a.gml"}, "a.gml", "gml_wytyczne.md", "j.json", true, 2},
  };
  // One parser serves all the cases, so parse must keep nothing between calls: a value left from
  // one case would show in the next.
  OptionParser p = small_parser();
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ParseResult r = p.parse(c.args);
    // The message is built only when the check fails, which is when an exit with its text is there
    // to read.
    ASSERT_TRUE(r.ok()) << r.exit->err;
    EXPECT_EQ(r.values.text("gml"), c.gml);
    EXPECT_EQ(r.values.text("out"), c.out);
    EXPECT_EQ(r.values.text("json"), c.json);
    EXPECT_EQ(r.values.flag("redact"), c.redact);
    EXPECT_EQ(r.values.integer("samples"), c.samples);
  }
}

// Holds only the part of the error line that differs between cases; the tests put the usage, the
// program name and "błąd: " before it.
struct ErrorCase {
  std::vector<std::string> args;
  std::string message;
};

TEST(OptionParser, OptionErrorsPrintUsageAndOneLineWithStatus2) {
  // An unknown option takes no value: after "--bogus", "v" becomes the gml and "a.gml" is left
  // over. Short flags are not taken apart, so "-ro" is unknown as a whole, and an argument with a
  // blank such as "-x y" counts as a positional. Neither "--" nor another option can serve as the
  // value of -o. Reading goes from left to right, so a bad --samples is reported although -h
  // follows it.
  const ErrorCase kCases[] = {
      {{}, "wymagany argument: gml"},
      {{"--redact"}, "wymagany argument: gml"},
      {{"a.gml", "b.gml"}, "nadmiarowy argument: „b.gml\""},
      {{"a.gml", "b.gml", "c d.gml"}, "nadmiarowe argumenty: „b.gml\", „c d.gml\""},
      {{"a.gml", "--bogus"}, "nieznana opcja: --bogus"},
      {{"--bogus", "a.gml", "--zly=1"}, "nieznane opcje: --bogus, --zly=1"},
      {{"--bogus", "v", "a.gml"}, "nieznana opcja: --bogus; nadmiarowy argument: „a.gml\""},
      {{"a.gml", "-ro"}, "nieznana opcja: -ro"},
      // Nor may an option that is not known split the line or send a command to the terminal.
      {{"a.gml", "--zla\nopcja"}, "nieznana opcja: --zla\\nopcja"},
      {{"a.gml", "--\x1b[2J\t", "-\x7f"}, "nieznane opcje: --\\x1b[2J\\t, -\\x7f"},
      {{"a.gml", "-x y"}, "nadmiarowy argument: „-x y\""},
      {{"a.gml", "--samples", "x"}, "opcja --samples: nieprawidłowa liczba całkowita: „x\""},
      {{"a.gml", "--samples", "'"}, "opcja --samples: nieprawidłowa liczba całkowita: „'\""},
      {{"a.gml", "--samples", "1.5"}, "opcja --samples: nieprawidłowa liczba całkowita: „1.5\""},
      {{"a.gml", "--samples="}, "opcja --samples: nieprawidłowa liczba całkowita: „\""},
      // A control byte in the value would break the error line.
      {{"a.gml", "--samples", "1\n2\t\x01"}, "opcja --samples: nieprawidłowa liczba całkowita: „1\\n2\\t\\x01\""},
      {{"--samples", "x", "-h"}, "opcja --samples: nieprawidłowa liczba całkowita: „x\""},
      {{"a.gml", "-o"}, "opcja -o/--out wymaga wartości"},
      {{"-o", "--", "a.gml"}, "opcja -o/--out wymaga wartości"},
      {{"-o", "--json", "a.gml"}, "opcja -o/--out wymaga wartości"},
      {{"--redact=1", "a.gml"}, "opcja --redact nie przyjmuje wartości (podano „1\")"},
      {{"-hx"}, "opcja -h/--help nie przyjmuje wartości (podano „x\")"},
  };
  OptionParser p = small_parser();
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ParseResult r = p.parse(c.args);
    ASSERT_TRUE(r.exit);
    EXPECT_EQ(r.exit->status, 2);
    EXPECT_EQ(r.exit->out, "");
    // The whole text is compared, so an escaped control byte must appear as visible characters,
    // such as a backslash and an "n", and the message must stay on one line.
    EXPECT_EQ(r.exit->err, std::string(kSmallUsage) + "gml_inspector: błąd: " + c.message + "\n");
  }
}

// Two positionals, a choice, and two long options that share a prefix.
TEST(OptionParser, ErrorsNameEveryMissingPositionalTheAllowedChoicesAndTheMatchingOptions) {
  // Positionals are filled in table order, so a lone "x" leaves only dst missing. "--ko" fits both
  // --kolor and --kolumna and is refused, and "--kol=1" is cut at the "=" before matching, so the
  // message names just "--kol". An empty choice is checked like any other.
  const OptionParser p("kopiuj", {
                                     {.names = {}, .dest = "src"},
                                     {.names = {}, .dest = "dst"},
                                     {.names = {"--tryb"}, .kind = OptionKind::Choice, .choices = {"a", "b"}},
                                     {.names = {"--kolor"}, .kind = OptionKind::Flag},
                                     {.names = {"--kolumna"}},
                                 });
  // At 72 characters this usage fits on one line, so the positionals follow the options directly,
  // unlike in the small table's usage, which wraps.
  const std::string usage = "użycie: kopiuj [-h] [--tryb {a,b}] [--kolor] [--kolumna KOLUMNA] src dst\n";
  const ErrorCase kCases[] = {
      {{}, "wymagane argumenty: src, dst"},
      {{"x"}, "wymagany argument: dst"},
      {{"x", "y", "--tryb", "c"}, "opcja --tryb: nieprawidłowy wybór: „c\", dozwolone: a, b"},
      {{"x", "y", "--tryb="}, "opcja --tryb: nieprawidłowy wybór: „\", dozwolone: a, b"},
      {{"x", "y", "--ko"}, "niejednoznaczna opcja: --ko (pasuje: --kolor, --kolumna)"},
      {{"x", "y", "--kol=1"}, "niejednoznaczna opcja: --kol (pasuje: --kolor, --kolumna)"},
      {{"x", "y", "--kolor=tak"}, "opcja --kolor nie przyjmuje wartości (podano „tak\")"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ParseResult r = p.parse(c.args);
    ASSERT_TRUE(r.exit);
    EXPECT_EQ(r.exit->status, 2);
    EXPECT_EQ(r.exit->out, "");
    EXPECT_EQ(r.exit->err, usage + "kopiuj: błąd: " + c.message + "\n");
  }
}

// The status is returned and the process goes on, which leaves it to the caller to end the program
// with it.
TEST(WriteExit, PrintsBothTextsAndGivesTheStatus) {
  std::ostringstream out, err;
  EXPECT_EQ(write_exit({2, "o", "e"}, out, err), 2);
  EXPECT_EQ(out.str(), "o");
  EXPECT_EQ(err.str(), "e");
}

}  // namespace
}  // namespace terravid
