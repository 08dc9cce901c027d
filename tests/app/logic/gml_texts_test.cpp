// Texts of loading a register file.
#include "app/logic/gml_texts.hpp"

#include <string>

#include <gtest/gtest.h>

namespace terravid::app {
namespace {

// Pins the exact Polish wording shown around a register load, from the file label and the status
// counts to the warning bar and the error box with its shortened trace.
TEST(GmlTexts, LabelAndStatusCountAndTheWarningBarMarksEachWarningOnItsLine) {
  EXPECT_EQ(file_label_text("przykład.gml", 12, 3), "przykład.gml  •  działek: 12  •  JRG: 3");
  EXPECT_EQ(load_status_text(0, 0), "Wczytano 0 działek (0 z ostrzeżeniem).");
  EXPECT_EQ(warning_bar_text({"pierwsze", "drugie"}), "⚠  pierwsze\n⚠  drugie");
  EXPECT_EQ(warning_bar_text({"jedno"}), "⚠  jedno");
  EXPECT_EQ(warning_bar_text({}), "");
}

TEST(GmlTexts, TheErrorBoxCutsTheTraceAt800Characters) {
  std::string trace;
  // Each "ł" takes two bytes in UTF-8, so the trace has 900 characters but 1800 bytes, and a cut
  // counted in bytes would keep 400 characters.
  for (int i = 0; i < 900; ++i) trace += "ł";
  const std::string text = load_error_text("Nie można odczytać pliku „a.gml\".", trace);
  const std::string head = "Nie udało się wczytać GML:\nNie można odczytać pliku „a.gml\".\n\n";
  ASSERT_TRUE(text.starts_with(head));
  EXPECT_EQ(text.size() - head.size(), 800u * 2);  // 800 two-byte characters, none split
  EXPECT_EQ(load_error_text("m", "krótki"), "Nie udało się wczytać GML:\nm\n\nkrótki");
}

}  // namespace
}  // namespace terravid::app
