/*
 * Writes small files to disk and checks which schema name three functions read from the head of
 * each. schema_hint is expected to give the last entry of the first schemaLocation value that is
 * not empty, egib_schema_name a file name of the EGIB kind standing in the head, and
 * report_schema_name that same name or else the bare file name of the declared location. Text
 * inside an XML comment counts too, so the answer need not come from a real attribute.
 * std::nullopt stands for no answer, also when the path cannot be read.
 */
#include "validate_gml/schema_hint.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/test_files.hpp"

namespace terravid {
namespace {

using Opt = std::optional<std::string>;

TEST(SchemaHint, TakesTheLastLocationOfTheFirstValue) {
  struct Case {
    const char* what;
    std::string head;
    Opt want;
  };
  // Pushes the closing quote past the 4000 characters that are looked at. The opening quote is
  // still inside, so the last case shows that an unclosed value gives nothing rather than a
  // cut-off one.
  const std::string far(4000, ' ');
  const Case cases[] = {
      {"one pair", R"(<r xsi:schemaLocation="urn:a a.xsd"/>)", "a.xsd"},
      {"two pairs over lines", "<r xsi:schemaLocation=\"urn:a a.xsd\n  urn:b\tb.xsd \"/>", "b.xsd"},
      {"any prefix, even none", R"(<r schemaLocation="urn:a C:\egib\EGIB_1.11.XSD"/>)", R"(C:\egib\EGIB_1.11.XSD)"},
      {"the first value wins", R"(<r a:schemaLocation="urn:a a.xsd" b:schemaLocation="urn:b b.xsd"/>)", "a.xsd"},
      {"an empty value is passed over", R"(<r x:schemaLocation="" schemaLocation="urn:b b.xsd"/>)", "b.xsd"},
      {"inside a comment", R"(<!-- schemaLocation="urn:c c.xsd" --><r/>)", "c.xsd"},
      {"blanks only", R"(<r xsi:schemaLocation="   "/>)", std::nullopt},
      {"single quotes", R"(<r xsi:schemaLocation='urn:a a.xsd'/>)", std::nullopt},
      {"case matters", R"(<r xsi:schemalocation="urn:a a.xsd"/>)", std::nullopt},
      {"no attribute", "<r/>", std::nullopt},
      {"closing quote beyond 4000 characters", "<r xsi:schemaLocation=\"urn:a" + far + "a.xsd\"/>", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(schema_hint(write_temp("hint.gml", c.head)), c.want);
  }
}

TEST(SchemaHint, CountsCharactersNotBytes) {
  // 2000 two-byte letters before the attribute: 4000 bytes, but only 2000 characters.
  std::string letters;
  // With "<!--" in front, the attribute starts about 4010 bytes in but only about 2010 characters
  // in, so a limit counted in bytes would miss it.
  for (int i = 0; i < 2000; ++i) letters += "ł";
  EXPECT_EQ(schema_hint(write_temp("hint.gml", "<!--" + letters + "--><r xsi:schemaLocation=\"urn:a a.xsd\"/>")),
            "a.xsd");
}

TEST(SchemaHint, GivesNothingForFilesThatCannotBeRead) {
  EXPECT_EQ(schema_hint("/nonexistent/plik.gml"), std::nullopt);
  // A folder exists, unlike the path above, yet has no content to read as a file; both must end in
  // std::nullopt and not in an exception.
  EXPECT_EQ(schema_hint(testing::TempDir()), std::nullopt);
}

TEST(EgibSchemaName, TheFirstEgibFileNameInAnyCaseAsWritten) {
  struct Case {
    std::string head;
    Opt want;
  };
  // The separator decides: "_" and "-" before the number are accepted, a space is not.
  const Case cases[] = {
      {R"(xsi:schemaLocation="urn:x http://e/EGIB_1.11.XSD")", "EGIB_1.11.XSD"},
      {R"(schemaLocation="urn:x egib_1.11.xsd")", "egib_1.11.xsd"},
      {"EGIB-1.9.xsd", "EGIB-1.9.xsd"},
      {"EGIB 1.9.XSD", std::nullopt},
      {R"(<r xsi:schemaLocation="urn:a a.xsd"/>)", std::nullopt},
      {"<gml/>", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    EXPECT_EQ(egib_schema_name(write_temp("egib.gml", c.head)), c.want);
  }
  EXPECT_EQ(egib_schema_name("/nonexistent/plik.gml"), std::nullopt);
}

TEST(ReportSchemaName, PrefersTheEgibFileNameAndElseKeepsOnlyTheFileName) {
  struct Case {
    const char* what;
    std::string head;
    Opt want;
  };
  // "EGIB_.XSD" and "EGIB.XSD" lack a number, so they come out as the last part of the location,
  // after "/" here and after "\" in the Windows path. No folder or user name may reach the report.
  const Case cases[] = {
      {"named in the location", R"(<r xsi:schemaLocation="ewidencjaGruntowIBudynkow:1.0 EGIB_1.11.XSD"/>)",
       "EGIB_1.11.XSD"},
      {"letter case kept", R"(<r xsi:schemaLocation="urn:a ./schemat/egib-1.9.xsd"/>)", "egib-1.9.xsd"},
      {"anywhere in the head", "<!-- zgodny z EGiB_1.9.Xsd -->\n<r/>", "EGiB_1.9.Xsd"},
      {"a local path keeps its file name only",
       R"(<r xsi:schemaLocation="urn:a C:\Users\Jan Kowalski\schematy\ewidencja.xsd"/>)", "ewidencja.xsd"},
      {"an address keeps its file name only", R"(<r xsi:schemaLocation="urn:a http://x.pl/s/EGIB.XSD"/>)", "EGIB.XSD"},
      {"no digits after EGIB_", R"(<r xsi:schemaLocation="urn:a /home/jan/EGIB_.XSD"/>)", "EGIB_.XSD"},
      {"nothing declared", "<r/>", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(report_schema_name(write_temp("name.gml", c.head)), c.want);
  }
  EXPECT_EQ(report_schema_name("/nonexistent/plik.gml"), std::nullopt);
}

}  // namespace
}  // namespace terravid
