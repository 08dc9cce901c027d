#include "terravid/checks/feedback.hpp"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace terravid {
namespace {

std::string golden(const std::string& name) {
  std::ifstream in(std::string(TERRAVID_TEST_DATA) + "/feedback/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(FeedbackReport, WithoutAuditRecordsSaysNothingWasMissed) {
  RegisterMeta meta;
  EXPECT_EQ(build_feedback_report(meta), golden("empty.txt"));
  // Empty texts count as not given.
  EXPECT_EQ(build_feedback_report(meta, "", "", ""), golden("empty.txt"));
}

TEST(FeedbackReport, ListsTheRecordsInTheirOrder) {
  RegisterMeta meta;
  meta.audyt = {{"numerElektronicznejKW", "EGB_DzialkaEwidencyjna", 12}, {"oznaczenieKarty", "EGB_Budynek", 3}};
  EXPECT_EQ(build_feedback_report(meta, "9.8.7", "EGIB_1.11.XSD", "2026-01-05 10:00"), golden("audit.txt"));
}

TEST(FeedbackReport, OneRecordKeepsTheUninflectedWordAndNoGenerationLine) {
  RegisterMeta meta;
  meta.audyt = {{"x", "T", 1}};
  std::string text = build_feedback_report(meta, "9.8.7", "S");
  EXPECT_NE(text.find("Wersja schematu:  S\n\nTen raport"), std::string::npos) << text;
  EXPECT_NE(text.find("\nWykryto 1 pól(a), których"), std::string::npos) << text;
  EXPECT_EQ(text.find("Wygenerowano"), std::string::npos);
  EXPECT_NE(text.back(), '\n');
}

}  // namespace
}  // namespace terravid
