/*
 * Saves real documents with build_docx in a temporary folder and reads them back as JSON through
 * the read_docx.py script. The expectations are therefore paragraph texts, style names and table
 * cells, not raw XML. A failed read yields an empty object, so each test that reads a document
 * asserts that "tables" is present before indexing into it. The last test looks only at file bytes
 * and folder contents.
 */
#include "terravid/exports/docx.hpp"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "terravid/base/error.hpp"
#include "tests/terravid/exports/export_fixture.hpp"

namespace terravid {
namespace {

using nlohmann::json;
using testing::export_fixture;
using testing::parcel;
using testing::slurp;
using testing::TempDir;

// The document as python-docx reads it.
json read_document(const std::string& path) { return testing::read_back("read_docx.py", path); }

const json kHeader = {"Działka", "Identyfikator", "JRG", "Użytki", "Pow. [ha]", "⚠"};

TEST(BuildDocx, WritesAHeadingTheAuthorityAndOneTableRowPerParcel) {
  auto f = export_fixture();
  // No number and no identity, held by the problem set; a unit without a number; a land use without code.
  Parcel nameless;
  nameless.uzytki = {{"—", "", std::nullopt}};
  f.problem.add(std::nullopt);
  RegistrationUnit unnumbered;
  f.meta.jrg.insert_or_assign("G-BEZ-NR", unnumbered);
  Parcel p6 = parcel("0001", "20", 10000.0, "G-BEZ-NR");
  f.dzialki.push_back(nameless);
  f.dzialki.push_back(p6);

  TempDir dir("terravid-docx");
  std::string path = dir / "zestawienie.docx";
  build_docx(f.dzialki, f.meta, path, "Starosta Kielecki", f.problem);
  json doc = read_document(path);
  ASSERT_TRUE(doc.contains("tables"));

  EXPECT_EQ(doc["normal"], json({{"font", "Arial"}, {"pt", 9.0}}));
  EXPECT_EQ(doc["paragraphs"],
            json({{{"text", "Zestawienie działek z rejestru gruntów (robocze)"}, {"style", "Heading 1"}},
                  {{"text", "Organ: Starosta Kielecki"}, {"style", "Normal"}}}));
  ASSERT_EQ(doc["tables"].size(), 1u);
  const json& table = doc["tables"][0];
  EXPECT_EQ(table["style"], "Light Grid Accent 1");
  EXPECT_EQ(table["columns"], 6);
  // A missing parcel number or area prints as a dash, but a missing identifier or unit number
  // leaves the cell blank. In "— —" the first dash is the symbol given above and the second stands
  // for the missing area. Parcel 8 links to no existing unit and parcel 20 to one without a
  // number, so both have an empty JRG cell.
  json want = {
      kHeader,
      {"15/2", "141201_1.0001.AR_3.15/2", "141201_1.0001.12", "RIVa 1.0000, ŁIII 0.2345", "1.2345", ""},
      {"16", "141201_1.0001.16", "141201_1.0001.12", "Bp 0.0500, ZZ —", "—", "⚠"},
      {"7", "141201_1.0002.7", "141201_1.0002.7", "PsIV 0.0801", "0.0801", ""},
      {"8", "141201_1.0002.8", "", "", "0.0003", ""},
      {"—", "", "", "— —", "—", "⚠"},
      {"20", "141201_1.0001.20", "", "", "1.0000", ""},
  };
  EXPECT_EQ(table["rows"], want);
}

TEST(BuildDocx, AnEmptyListGivesTheHeaderRowAlone) {
  TempDir dir("terravid-docx-empty");
  std::string path = dir / "pusty.docx";
  build_docx({}, RegisterMeta{}, path, "—", ProblemSet{});
  json doc = read_document(path);
  ASSERT_TRUE(doc.contains("tables"));
  EXPECT_EQ(doc["paragraphs"][1]["text"], "Organ: —");
  EXPECT_EQ(doc["tables"][0]["rows"], json({kHeader}));
}

TEST(BuildDocx, KeepsMarkupAsTextAndLineBreaksAsBreaks) {
  Parcel p = parcel("0001", "1<2>&3", std::nullopt, std::nullopt);
  TempDir dir("terravid-docx-text");
  std::string path = dir / "t.docx";
  // XML 1.0 does not allow the character \x01, so it has to vanish from the authority line, while
  // the line break and the tab must survive.
  build_docx({p}, RegisterMeta{}, path, std::string("Starosta & <Wójt>\x01\nul. Polna\t1"), ProblemSet{});
  json doc = read_document(path);
  ASSERT_TRUE(doc.contains("tables"));
  EXPECT_EQ(doc["paragraphs"][1]["text"], "Organ: Starosta & <Wójt>\nul. Polna\t1");
  EXPECT_EQ(doc["tables"][0]["rows"][1][0], "1<2>&3");
}

TEST(BuildDocx, ReplacesAnExistingFileOnlyWhenTheDocumentIsComplete) {
  TempDir dir("terravid-docx-path");
  std::string path = dir / "ZESTAWIENIE.DOCX";
  std::ofstream(path) << "stary";
  build_docx({}, RegisterMeta{}, path, "—", ProblemSet{});
  // A .docx is a ZIP archive, which starts with "PK"; the old text would give "st" here.
  EXPECT_EQ(slurp(path).substr(0, 2), "PK");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"ZESTAWIENIE.DOCX"});
  // The folder brak does not exist, so saving throws, and the listing afterwards shows that no
  // stray file was left beside the finished document.
  EXPECT_THROW(build_docx({}, RegisterMeta{}, dir / "brak/x.docx", "—", ProblemSet{}), Error);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"ZESTAWIENIE.DOCX"});
}

}  // namespace
}  // namespace terravid
