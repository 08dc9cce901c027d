// The choice, texts, failure report and busy-folder rule of the window's PDF and split requests.
#include "app/logic/generation.hpp"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "terravid/base/error.hpp"

namespace terravid::app {
namespace {

namespace fs = std::filesystem;

TEST(RowPositions, ArePlainDecimalIdsWithinTheListInAscendingOrder) {
  struct Case {
    std::set<std::string> selected;
    std::size_t count;
    std::vector<std::size_t> want;
  };
  // Ids that are not plain digits are skipped, and so are positions at or past the count: with 5
  // rows "12" is dropped. A leading zero is accepted, so "03" gives 3. A number too large for the
  // position type is dropped as well and does not wrap round to some valid row.
  const Case cases[] = {
      {{"5", "2", "9"}, 10, {2, 5, 9}},
      // "10" sorts before "2" as text; the order is by position.
      {{"10", "2", "11", "7"}, 12, {2, 7, 10, 11}},
      {{"3", "12", "4"}, 5, {3, 4}},
      {{"", "x", "-1", "1.0", " 1", "03"}, 5, {3}},
      {{"99999999999999999999999"}, 5, {}},
      {{}, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.selected));
    EXPECT_EQ(row_positions(c.selected, c.count), c.want);
  }
}

TEST(ParcelChoice, SharesTheWholeListAndCopiesOnlyAChoice) {
  std::vector<Parcel> four(4);
  for (int i = 0; i < 4; ++i) four[i].nr = std::to_string(i + 1);
  auto all = std::make_shared<const std::vector<Parcel>>(std::move(four));
  std::vector<Parcel> storage;

  // No list of positions means the whole list: parcels() then returns the shared vector itself and
  // leaves storage untouched.
  const ParcelChoice every(all, std::nullopt);
  EXPECT_EQ(every.size(), 4u);
  EXPECT_EQ(&every.parcels(storage), all.get());
  EXPECT_TRUE(storage.empty());

  // Positions count from 0, so 1 and 3 pick the parcels numbered "2" and "4". They are copied into
  // storage and the result refers to it, so storage must outlive the result and a later call with
  // the same storage changes what it shows.
  const ParcelChoice some(all, std::vector<std::size_t>{1, 3});
  EXPECT_EQ(some.size(), 2u);
  const std::vector<Parcel>& got = some.parcels(storage);
  EXPECT_EQ(&got, &storage);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].nr, "2");
  EXPECT_EQ(got[1].nr, "4");

  EXPECT_TRUE(ParcelChoice().empty());
  // A list of positions that is present but empty chooses nothing, unlike std::nullopt, which
  // chooses everything.
  EXPECT_TRUE(ParcelChoice(all, std::vector<std::size_t>{}).empty());

  // Nothing ticked chooses every parcel, the shared list itself; ticked rows choose only those.
  const ParcelChoice none_ticked = ParcelChoice::ticked_or_all(all, {});
  EXPECT_EQ(none_ticked.size(), 4u);
  EXPECT_EQ(&none_ticked.parcels(storage), all.get());
  const ParcelChoice one_ticked = ParcelChoice::ticked_or_all(all, {2});
  ASSERT_EQ(one_ticked.size(), 1u);
  // storage still holds "2" and "4" from the earlier choice; finding "3" at the front shows that
  // it is refilled, not appended to.
  EXPECT_EQ(one_ticked.parcels(storage)[0].nr, "3");
}

TEST(GenerationTexts, OnlyJrgSplitsByUnitAndEachTextNamesItsUnit) {
  EXPECT_EQ(split_mode("jrg"), SplitMode::jrg);
  EXPECT_EQ(split_mode("dzialka"), SplitMode::dzialka);
  // The match is case-sensitive, and a name that is not exactly "jrg" gives one file per parcel.
  EXPECT_EQ(split_mode("JRG"), SplitMode::dzialka);
  EXPECT_EQ(split_dialog_title(SplitMode::jrg), "Katalog na PDF-y (1 plik / JRG)");
  EXPECT_EQ(split_dialog_title(SplitMode::dzialka), "Katalog na PDF-y (1 plik / działkę)");
  EXPECT_EQ(split_start_status(SplitMode::jrg), "Generowanie (1 PDF / JRG)…");
  EXPECT_EQ(split_start_status(SplitMode::dzialka), "Generowanie (1 PDF / działkę)…");
  EXPECT_EQ(split_progress_status(1, 3), "Generowanie 1 / 3 PDF…");
  EXPECT_EQ(split_progress_status(1000, 1000), "Generowanie 1000 / 1000 PDF…");
}

TEST(GenerationTexts, CompletionTextsKeepTheirWordsForEveryCount) {
  struct Case {
    std::string got;
    std::string want;
  };
  // The word after the number does not change with the count, so 1 and 3 read alike. The status
  // shows only the last component of the path, while the question about the folder shows the full
  // path.
  const Case cases[] = {
      {pdf_done_status("/home/a/wykaz.pdf", 3), "Zapisano 3 działek -> wykaz.pdf"},
      {pdf_done_status("/home/a/wykaz.pdf", 1), "Zapisano 1 działek -> wykaz.pdf"},
      {pdf_done_question(1), "Zapisano wykaz (1 działek).\nOtworzyć plik?"},
      {zip_mark(true), "  (+ ZIP)"},
      {zip_mark(false), ""},
      {split_done_status("/home/a/out", 3, true), "Zapisano 3 PDF -> out  (+ ZIP)"},
      {split_done_status("/home/a/out", 1, false), "Zapisano 1 PDF -> out"},
      // A folder given with a closing separator has no last component.
      {split_done_status("/media/usb/", 2, false), "Zapisano 2 PDF -> "},
      {split_done_question("/home/a/out", 3, true), "Zapisano 3 PDF do:\n/home/a/out  (+ ZIP)\nOtworzyć katalog?"},
      {split_done_question("/home/a/out", 3, false), "Zapisano 3 PDF do:\n/home/a/out\nOtworzyć katalog?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(GenerationFailure, BoxTextCutsTheTraceAt900Characters) {
  struct Case {
    std::string trace;
    std::string want_trace;
  };
  // 900 letters of two bytes each, 1800 bytes in all, so a limit counted in bytes would cut this
  // text in half.
  const std::string polish_900 = [] {
    std::string s;
    for (int i = 0; i < 900; ++i) s += "ż";
    return s;
  }();
  // In the mixed case "ł" is character 900 and is kept whole, though it takes up bytes 900 and
  // 901; "€" and "x" fall away.
  const Case cases[] = {
      {"krótki", "krótki"},
      {std::string(900, 'a'), std::string(900, 'a')},
      {std::string(901, 'a'), std::string(900, 'a')},
      // Characters, not bytes: 900 two-byte letters stay whole.
      {polish_900 + "ąę", polish_900},
      {std::string(899, 'a') + "ł€x", std::string(899, 'a') + "ł"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace.size());
    // The blank line after the message stays even when the trace is empty.
    EXPECT_EQ(generation_error_text("Błąd zapisu.", c.trace), "Błąd zapisu.\n\n" + c.want_trace);
  }
}

TEST(SplitFolders, AFolderIsBusyUnderEverySpellingUntilEachRunReleasesIt) {
  // The process id keeps test processes that run at the same time out of each other's folders.
  const fs::path base = fs::path(testing::TempDir()) / ("split-folders-" + std::to_string(getpid()));
  fs::create_directories(base / "out");
  fs::create_directory_symlink(base / "out", base / "link");
  SplitFolders folders;
  EXPECT_FALSE(folders.busy(base / "out"));
  // claim() returns the key that release() needs later; the caller keeps it and does not pass the
  // folder's spelling again.
  const fs::path key = folders.claim(base / "out");
  // "x" does not exist, so the ".." after it has to be resolved without entering it, while "link"
  // is recognised only by following the symbolic link.
  for (const fs::path& spelling :
       {base / "out", base / "out/", base / "x" / ".." / "out", base / "." / "out", base / "link"}) {
    SCOPED_TRACE(spelling.string());
    EXPECT_TRUE(folders.busy(spelling));
  }
  // Only the folder itself is busy: a sibling whose name starts the same way, its parent and a
  // folder inside it stay free.
  EXPECT_FALSE(folders.busy(base / "out2"));
  EXPECT_FALSE(folders.busy(base));
  EXPECT_FALSE(folders.busy(base / "out" / "sub"));
  // Two runs into one folder (the second started elsewhere as another spelling) end one after another.
  const fs::path second = folders.claim(base / "out/");
  folders.release(key);
  EXPECT_TRUE(folders.busy(base / "out"));
  folders.release(second);
  EXPECT_FALSE(folders.busy(base / "out"));
  // A folder that does not exist yet is the same folder once the split has made it.
  const fs::path later = folders.claim(base / "new" / "set");
  fs::create_directories(base / "new" / "set");
  EXPECT_TRUE(folders.busy(base / "new" / "set"));
  folders.release(later);
  EXPECT_FALSE(folders.busy(base / "new" / "set"));
  fs::remove_all(base);
}

TEST(SplitFolders, BusyTextNamesTheFolder) {
  EXPECT_EQ(split_folder_busy_text("/home/a/out"),
            "Do katalogu „/home/a/out\" zapisuje jeszcze trwający podział na pliki PDF. Poczekaj, aż się zakończy, "
            "albo wybierz inny katalog.");
}

}  // namespace
}  // namespace terravid::app
