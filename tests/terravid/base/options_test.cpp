#include "terravid/base/options.hpp"

#include <climits>
#include <sstream>

#include <gtest/gtest.h>

namespace terravid {
namespace {

// The inspection tool's table.
OptionParser small_parser() {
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

constexpr std::string_view kSmallUsage =
    "usage: gml_inspector [-h] [-o OUT] [--json JSON] [--redact]\n"
    "                     [--samples SAMPLES]\n"
    "                     gml\n";

TEST(OptionParser, HelpListsPositionalsThenOptionsWithHelpInAColumn) {
  ParseResult r = small_parser().parse({"a.gml", "-h"});
  ASSERT_TRUE(r.exit);
  EXPECT_EQ(r.exit->status, 0);
  EXPECT_EQ(r.exit->err, "");
  EXPECT_EQ(r.exit->out, std::string(kSmallUsage) +
                             "\n"
                             "positional arguments:\n"
                             "  gml\n"
                             "\n"
                             "options:\n"
                             "  -h, --help         show this help message and exit\n"
                             "  -o OUT, --out OUT\n"
                             "  --json JSON\n"
                             "  --redact           maskuj dane osobowe w przykladach\n"
                             "  --samples SAMPLES\n");
}

TEST(OptionParser, ProgramNameDropsTheFolders) {
  EXPECT_EQ(small_parser().prog(), "gml_inspector");
  EXPECT_EQ(OptionParser("gml_inspector", {}).prog(), "gml_inspector");
}

struct ValueCase {
  std::vector<std::string> args;
  std::string gml, out;
  std::optional<std::string> json;
  bool redact;
  long long samples;
};

TEST(OptionParser, ReadsValuesInEveryForm) {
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
  OptionParser p = small_parser();
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ParseResult r = p.parse(c.args);
    ASSERT_TRUE(r.ok()) << r.exit->err;
    EXPECT_EQ(r.values.text("gml"), c.gml);
    EXPECT_EQ(r.values.text("out"), c.out);
    EXPECT_EQ(r.values.text("json"), c.json);
    EXPECT_EQ(r.values.flag("redact"), c.redact);
    EXPECT_EQ(r.values.integer("samples"), c.samples);
  }
}

struct ErrorCase {
  std::vector<std::string> args;
  std::string message;
};

TEST(OptionParser, OptionErrorsPrintUsageAndOneLineWithStatus2) {
  const ErrorCase kCases[] = {
      {{}, "the following arguments are required: gml"},
      {{"--redact"}, "the following arguments are required: gml"},
      {{"a.gml", "b.gml"}, "unrecognized arguments: b.gml"},
      {{"a.gml", "--bogus"}, "unrecognized arguments: --bogus"},
      {{"--bogus", "v", "a.gml"}, "unrecognized arguments: --bogus a.gml"},
      {{"a.gml", "-ro"}, "unrecognized arguments: -ro"},
      {{"a.gml", "-x y"}, "unrecognized arguments: -x y"},
      {{"a.gml", "--samples", "x"}, "argument --samples: invalid int value: 'x'"},
      {{"a.gml", "--samples", "'"}, "argument --samples: invalid int value: \"'\""},
      {{"a.gml", "--samples", "1.5"}, "argument --samples: invalid int value: '1.5'"},
      {{"a.gml", "--samples="}, "argument --samples: invalid int value: ''"},
      {{"--samples", "x", "-h"}, "argument --samples: invalid int value: 'x'"},
      {{"a.gml", "-o"}, "argument -o/--out: expected one argument"},
      {{"-o", "--", "a.gml"}, "argument -o/--out: expected one argument"},
      {{"-o", "--json", "a.gml"}, "argument -o/--out: expected one argument"},
      {{"--redact=1", "a.gml"}, "argument --redact: ignored explicit argument '1'"},
      {{"-hx"}, "argument -h/--help: ignored explicit argument 'x'"},
  };
  OptionParser p = small_parser();
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ParseResult r = p.parse(c.args);
    ASSERT_TRUE(r.exit);
    EXPECT_EQ(r.exit->status, 2);
    EXPECT_EQ(r.exit->out, "");
    EXPECT_EQ(r.exit->err, std::string(kSmallUsage) + "gml_inspector: error: " + c.message + "\n");
  }
}

TEST(WriteExit, PrintsBothTextsAndGivesTheStatus) {
  std::ostringstream out, err;
  EXPECT_EQ(write_exit({2, "o", "e"}, out, err), 2);
  EXPECT_EQ(out.str(), "o");
  EXPECT_EQ(err.str(), "e");
}

}  // namespace
}  // namespace terravid
