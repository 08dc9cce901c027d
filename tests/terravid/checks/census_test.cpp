/*
 * Compares the element counts that census takes from a file with counts made by walking the parsed
 * tree, and checks the report printed from them. Names are counted in lower case without their
 * prefix, and nodes that have no name fall under the empty string. The report tests fill a Census
 * by hand, so order and layout are checked apart from reading.
 */
#include "terravid/checks/census.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "terravid/base/error.hpp"
#include "terravid/xml/xml.hpp"
#include "tests/test_files.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;

// What a walk over the whole tree counts.
Census tree_census(const fs::path& path) {
  XmlDoc doc = load_root(path);
  Census out;
  for_each_in_subtree(doc.root(), [&](Node n) {
    std::string name = lname(n);
    // find gives a pointer into the table, so a known name is raised in place and only a new one
    // is inserted, starting at 1.
    long* v = out.find(name);
    if (v) {
      ++*v;
    } else {
      out.insert_or_assign(name, 1);
    }
  });
  return out;
}

TEST(Census, CountsWhatTheWholeTreeHolds) {
  const fs::path data = TERRAVID_TEST_DATA;
  for (const fs::path& p :
       {data / "sample/przyklad.gml", data / "census/damaged.gml", data / "census/entity_ref.gml"}) {
    SCOPED_TRACE(p.string());
    Census streamed = census(p);
    EXPECT_EQ(streamed, tree_census(p));
  }
  Census damaged = census(data / "census/damaged.gml");
  // The pointer is checked before it is read on the next line; a missing name would be null.
  ASSERT_NE(damaged.find("egb_klasouzytek"), nullptr);
  EXPECT_EQ(*damaged.find("egb_klasouzytek"), 2);         // EGB_Klasouzytek and EGB_KLASOUZYTEK
  EXPECT_EQ(*damaged.find("egb_dzialkaewidencyjna"), 2);  // one with an undeclared prefix
  EXPECT_EQ(*damaged.find(""), 2);                        // the comment and the instruction inside the root
  ASSERT_NE(damaged.find("poslist"), nullptr);            // the text stops inside an unclosed element
}

TEST(Census, CountsARealExportAsTheTreeDoes) {
  const fs::path p = fs::path(TERRAVID_SHARED_DIR) / "realdata/cgeo-szkoleniowy-2021.gml";
  // The export lies outside the test data folder, so without it the test is skipped rather than
  // failed.
  if (!fs::exists(p)) GTEST_SKIP() << "brak " << p << " (folder ../shared/realdata)";
  EXPECT_EQ(census(p), tree_census(p));
}

// The four inputs are a missing path, a folder, an empty file, and a file with a declaration and a
// comment but no root element.
TEST(Census, FailsOnFilesWithoutElements) {
  EXPECT_THROW(census("/nonexistent/plik.gml"), Error);
  EXPECT_THROW(census(TERRAVID_TEST_DATA), Error);
  EXPECT_THROW(census(write_temp("pusty.gml", "")), Error);
  EXPECT_THROW(census(write_temp("komentarz.gml", "<?xml version=\"1.0\"?><!-- nic -->")), Error);
}

// Names without the egb_ prefix are left out however frequent, as poslist with 900. egb_b and
// egb_a tie at 5 and come in the order of insertion, not of the alphabet.
TEST(CensusReport, PrintsEgbNamesMostFrequentFirst) {
  Census c;
  c.insert_or_assign("gml:featurecollection", 1);
  c.insert_or_assign("egb_b", 5);
  c.insert_or_assign("egb_dzialkaewidencyjna", 40);
  c.insert_or_assign("", 7);
  c.insert_or_assign("egb_a", 5);
  c.insert_or_assign("egb_klasouzytek", 300);
  c.insert_or_assign("poslist", 900);
  c.insert_or_assign("egb_x", 1234567);
  c.insert_or_assign("egb_jeden", 1);
  c.insert_or_assign("egb_dwanascie", 12);
  // Counts are right-aligned to six places after two blanks; 1234567 has seven digits and pushes
  // its own line one place wider instead of being cut.
  EXPECT_EQ(census_report(c),
            "=== TYPY (EGB_*) ===\n"
            "  1234567  egb_x\n"
            "     300  egb_klasouzytek\n"
            "      40  egb_dzialkaewidencyjna\n"
            "      12  egb_dwanascie\n"
            "       5  egb_b\n"
            "       5  egb_a\n"
            "       1  egb_jeden\n");
}

TEST(CensusReport, WithoutEgbElementsPrintsTheHeaderAlone) {
  Census c;
  c.insert_or_assign("featurecollection", 1);
  EXPECT_EQ(census_report(c), "=== TYPY (EGB_*) ===\n");
  // egbx lacks the underscore, so it is not counted as an EGB name.
  EXPECT_EQ(census_report(census(write_temp("obce.gml", "<r><a/><egbx/></r>"))), "=== TYPY (EGB_*) ===\n");
}

}  // namespace
}  // namespace terravid
