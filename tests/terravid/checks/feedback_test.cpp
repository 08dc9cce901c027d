/*
 * Builds feedback reports from a RegisterMeta whose audit records are set by hand, and compares
 * them with golden files or looks for fragments of the text. The version, schema and time are
 * passed in as strings, so the expected text stays fixed.
 */
#include "terravid/checks/feedback.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/golden.hpp"

namespace terravid {
namespace {

const std::filesystem::path kGolden = std::filesystem::path(TERRAVID_TEST_DATA) / "feedback";

TEST(FeedbackReport, WithoutAuditRecordsSaysNothingWasMissed) {
  RegisterMeta meta;
  expect_golden(kGolden / "empty.txt", build_feedback_report(meta));
  // Empty texts count as not given.
  EXPECT_EQ(build_feedback_report(meta, "", "", ""), build_feedback_report(meta));
}

TEST(FeedbackReport, ListsTheRecordsInTheirOrder) {
  RegisterMeta meta;
  meta.audyt = {{"numerElektronicznejKW", "EGB_DzialkaEwidencyjna", 12}, {"oznaczenieKarty", "EGB_Budynek", 3}};
  expect_golden(kGolden / "audit.txt", build_feedback_report(meta, "9.8.7", "EGIB_1.11.XSD", "2026-01-05 10:00"));
}

TEST(FeedbackReport, OneRecordKeepsTheUninflectedWordAndNoGenerationLine) {
  RegisterMeta meta;
  meta.audyt = {{"x", "T", 1}};
  std::string text = build_feedback_report(meta, "9.8.7", "S");
  // The blank line directly after the schema line shows that the omitted time leaves no empty row
  // behind.
  EXPECT_NE(text.find("Wersja schematu:  S\n\nTen raport"), std::string::npos) << text;
  EXPECT_NE(text.find("\nWykryto 1 pól(a), których"), std::string::npos) << text;
  EXPECT_EQ(text.find("Wygenerowano"), std::string::npos);
  EXPECT_NE(text.back(), '\n');
}

}  // namespace
}  // namespace terravid
