/*
 * Checks how build_split turns a list of parcels into one PDF per registration unit or per parcel,
 * with an optional ZIP archive beside the folder, and how _safe_name and split_zip_path form the
 * names. The fixture gives each test its own temporary folder, and its run() calls build_split
 * with a shared register and gathers the log lines in log_. The tests then compare the returned
 * paths, the folder on disk, the log and the progress calls, both after success and after forced
 * failures. Archives and PDF text are read back through command-line tools wrapped by pdf_tools.
 */
#include "terravid/extract/split.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "terravid/base/error.hpp"
#include "terravid/base/number_words.hpp"
#include "tests/support/pdf_tools.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

const std::string kG1 = "AAAAAAAA-0000-0000-0000-000000000001";
const std::string kG2 = "AAAAAAAA-0000-0000-0000-000000000002";
const std::string kG3 = "AAAAAAAA-0000-0000-0000-000000000003";  // in no unit of the model
const std::string kG4 = "AAAAAAAA-0000-0000-0000-000000000004";  // a unit without number
const std::string kG5 = "AAAAAAAA-0000-0000-0000-000000000005";  // a number ending in "."

// An id passed in wins; otherwise it is put together from obreb and nr, so parcel("0001", "12")
// gets "141201_1.0001.12". With either of the two missing the id stays empty, which the naming
// tests use to reach the fallback names.
Parcel parcel(Text obreb, Text nr, Text jrg_g = std::nullopt, Text id = std::nullopt) {
  Parcel p;
  p.je = "141201_1";
  p.obreb = obreb;
  p.nr = nr;
  p.id = id ? id : (obreb && nr ? Text("141201_1." + *obreb + "." + *nr) : std::nullopt);
  p.jrg_g = jrg_g;
  p.pole_m2 = 1000;
  p.uzytki = {{"RIVa", "R", 1000.0}};
  return p;
}

// The numbers of kG1 and kG2 end in "G850" and "g850", so their file names differ in letter case
// beyond the precinct and must be kept apart by a suffix.
RegisterMeta meta() {
  RegisterMeta m;
  auto unit = [&](const std::string& guid, Text nr) {
    RegistrationUnit u;
    u.nr = nr;
    m.jrg.insert_or_assign(guid, u);
  };
  unit(kG1, "141201_1.0001.G850");
  unit(kG2, "141201_1.0002.g850");
  unit(kG4, std::nullopt);
  unit(kG5, "141201_1.0001.");
  return m;
}

class Split : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test processes that run side by side out of each other's
    // folders. What an earlier process with the same id left behind is removed first, since
    // several tests count the entries of dir_.
    dir_ = fs::temp_directory_path() / ("split_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<fs::path> run(const std::vector<Parcel>& dzialki, const fs::path& outdir, SplitMode mode = SplitMode::jrg,
                            bool make_zip = false, const SplitProgress& cb = {}) {
    // Emptied at each call, so log_ holds the lines of the latest run; a test that runs twice must
    // read it in between.
    log_.str("");
    RenderContext ctx;
    // A fixed date text, so that two runs compared with each other cannot differ by it.
    ctx.data = "01-01-2024";
    return build_split(dzialki, meta_, outdir, ctx, ProblemSet{}, mode, make_zip, cb,
                       [this](const std::string& line) { log_ << line << '\n'; });
  }

  static Strings names(const std::vector<fs::path>& paths) {
    Strings out;
    for (const fs::path& p : paths) out.push_back(p.filename().string());
    return out;
  }

  // The entries of an archive as `unzip -Z1` lists them.
  static Strings zip_entries(const fs::path& zip) {
    std::istringstream in(pdf_tools::run("unzip -Z1 " + pdf_tools::quoted(zip) + " 2>/dev/null"));
    Strings out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  static std::string read(const fs::path& p) {
    // Binary, so that the bytes compare unchanged with what unzip writes out.
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }

  RegisterMeta meta_ = meta();
  std::ostringstream log_;
  fs::path dir_;
};

// A run of other characters becomes one hyphen, but a hyphen of the input is kept beside it: "12 /
// 3" gives "12-3", while "a -b" gives "a--b". Hyphens at the ends are dropped, so "Łódź 5" goes
// through "-d-5" to "d-5". When nothing remains, as with "---", the result is "brak".
TEST(SafeName, KeepsAsciiNameCharactersAndJoinsTheRestIntoOneHyphen) {
  struct Case {
    std::optional<std::string_view> in;
    std::string_view want;
  };
  const Case cases[] = {
      {"580/199", "580-199"}, {"12 / 3", "12-3"},       {"a -b", "a--b"},  {"/12/", "12"},
      {"1.2.", "1.2."},       {"---", "brak"},          {"żółć", "brak"},  {std::nullopt, "brak"},
      {"", "brak"},           {"  G850\t", "G850"},     {"Łódź 5", "d-5"}, {"a_b.C-1", "a_b.C-1"},
      {" ", "brak"},          {"x:y*z?\"<>|", "x-y-z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in ? std::string(*c.in) : "(no value)");
    EXPECT_EQ(_safe_name(c.in), c.want);
  }
}

TEST_F(Split, NamesFilesByUnitOrParcelAndMakesThemUniqueIgnoringCase) {
  // Eight parcels make six files, in the order in which each unit first appears: the first and
  // third share kG1, and the two without a link share one file. That file is named after its first
  // parcel, which has no precinct, hence "brak".
  const std::vector<Parcel> by_unit = {
      parcel("0001", "1", kG1), parcel("0001", "2", kG2),  parcel("0002", "3", kG1), parcel("0007", "4", kG3),
      parcel("0007", "5", kG4), parcel(std::nullopt, "6"), parcel("0001", "7"),      parcel("0003", "8", kG5),
  };
  // The third and fourth parcels repeat precinct and number under other ids, so they get "-2" and
  // "-3". The last one, "A", collides with "a" when case is ignored, and "A-2" collides with the
  // real parcel "a-2", so it ends as "A-3". Without a number the id stands in for it, and without
  // both "brak" does.
  const std::vector<Parcel> by_parcel = {
      parcel("0001", "12"),
      parcel("0002", "12"),
      parcel("0001", "12", std::nullopt, "141201_1.0001.AR_1.12"),
      parcel("0001", "12", std::nullopt, "141201_1.0001.AR_2.12"),
      parcel("0001", "580/199"),
      parcel(std::nullopt, std::nullopt, std::nullopt, "141201_1.X.9"),
      parcel("0001", std::nullopt, std::nullopt, std::nullopt),
      parcel("0001", "a"),
      parcel("0001", "a-2"),
      parcel("0001", "A"),
  };
  const Strings per_parcel = {"dz_0001_12.pdf",      "dz_0002_12.pdf",           "dz_0001_12-2.pdf", "dz_0001_12-3.pdf",
                              "dz_0001_580-199.pdf", "dz_brak_141201_1.X.9.pdf", "dz_0001_brak.pdf", "dz_0001_a.pdf",
                              "dz_0001_a-2.pdf",     "dz_0001_A-3.pdf"};
  struct Case {
    const char* what;
    // A reference, so the parcel lists above must outlive the table.
    const std::vector<Parcel>& in;
    SplitMode mode;
    std::string folder;
    Strings want;
  };
  const Case cases[] = {
      {"per unit",
       by_unit,
       SplitMode::jrg,
       "jrg",
       // G850 twice, in letter cases that one Windows folder cannot tell apart; the unit of 0001 and
       // 0002 is named after its first parcel; a GUID without unit; no link at all; a number ending "."
       {"jrg_0001_G850.pdf", "jrg_0001_g850-2.pdf", "jrg_0007_" + kG3 + ".pdf", "jrg_0007_" + kG4 + ".pdf",
        "jrg_brak_JRG.pdf", "jrg_0003_141201_1.0001..pdf"}},
      {"per parcel", by_parcel, SplitMode::dzialka, "dzialka", per_parcel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = dir_ / c.folder;
    const auto paths = run(c.in, out, c.mode);
    EXPECT_EQ(names(paths), c.want);
    std::string want_log;
    for (const fs::path& p : paths) {
      EXPECT_EQ(p.parent_path(), out);
      EXPECT_TRUE(fs::is_regular_file(p)) << p;
      want_log += "  -> " + p.string() + "\n";
    }
    EXPECT_EQ(log_.str(), want_log);
    // Counts the entries on disk as well, because two names that the file system treats as one
    // would overwrite each other and leave fewer files than names.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(c.want.size()));
  }
}

TEST_F(Split, EachFileIsTheExtractOfItsOwnParcels) {
  if (!pdf_tools::available()) GTEST_SKIP() << "poppler-utils not installed";
  // The parcels of kG1 lie in two precincts and are not adjacent in the list, so the first file
  // must gather 7001 and 7003 and leave out 7002.
  const auto paths = run({parcel("0001", "7001", kG1), parcel("0001", "7002", kG2), parcel("0002", "7003", kG1)},
                         (dir_ / "x").string());
  // ASSERT rather than EXPECT, since the lines below index into the vector.
  ASSERT_EQ(paths.size(), 2u);
  const auto first = pdf_tools::pages(paths[0]);
  ASSERT_EQ(first.size(), 2u);  // one section per precinct of the unit
  EXPECT_NE(first[0].find("G850"), std::string::npos);
  EXPECT_NE(first[0].find("7001"), std::string::npos);
  EXPECT_NE(first[1].find("7003"), std::string::npos);
  EXPECT_EQ(first[0].find("7002"), std::string::npos);
  EXPECT_NE(pdf_tools::pages(paths[1])[0].find("7002"), std::string::npos);
}

TEST_F(Split, ZipHoldsExactlyTheFilesOfTheRunDeflatedBesideTheFolder) {
  const fs::path out = dir_ / "wypis";
  fs::create_directories(out);
  // A file of another run in the same folder, which must not get into the archive. The unnamed
  // stream closes at the end of the statement, so the file is complete before the run starts.
  std::ofstream(out / "stary.pdf") << "z innego przebiegu";
  // The trailing slash must not move the archive into the folder: it is still expected at
  // dir_/wypis.zip.
  const auto paths = run({parcel("0001", "1"), parcel("0001", "2"), parcel("0002", "1")}, out.string() + "/",
                         SplitMode::dzialka, true);
  const fs::path zip = dir_ / "wypis.zip";
  EXPECT_EQ(zip_entries(zip), (Strings{"dz_0001_1.pdf", "dz_0001_2.pdf", "dz_0002_1.pdf"}));
  EXPECT_NE(pdf_tools::run("unzip -v " + pdf_tools::quoted(zip)).find("Defl"), std::string::npos);
  EXPECT_EQ(pdf_tools::run("unzip -p " + pdf_tools::quoted(zip) + " dz_0002_1.pdf"), read(paths[2]));
  const std::string log = log_.str();
  // Taking the log from the last "  ZIP" to its end also proves that the archive line comes last,
  // after the lines of the files.
  EXPECT_EQ(log.substr(log.rfind("  ZIP")), "  ZIP -> " + zip.string() + " (3 plików)\n");
  // Nothing but the archive beside the folder (no temporary file left).
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(Split, EmptyListCreatesTheFolderAndAnEmptyArchive) {
  const fs::path out = dir_ / "a" / "b" / "pusty";
  int calls = 0;
  const auto paths = run({}, out.string(), SplitMode::jrg, true, [&](int, int) { ++calls; });
  EXPECT_TRUE(paths.empty());
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(fs::is_directory(out));
  const fs::path zip = dir_ / "a" / "b" / "pusty.zip";
  // An archive without entries is just the 22-byte end record: a 4-byte signature and 18 zero
  // bytes.
  EXPECT_EQ(read(zip), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_NE(pdf_tools::run("unzip -l " + pdf_tools::quoted(zip) + " 2>&1").find("zipfile is empty"), std::string::npos);
  EXPECT_EQ(log_.str(), "  ZIP -> " + zip.string() + " (0 plików)\n");
}

TEST_F(Split, ProgressCallbackSeesEveryFileOnDiskAndMayThrow) {
  const std::vector<Parcel> in = {parcel("0001", "1"), parcel("0001", "2"), parcel("0001", "3"), parcel("0002", "1")};
  struct Case {
    const char* what;
    bool throws;
  };
  for (const Case c : {Case{"quiet", false}, Case{"throwing at every call", true}}) {
    SCOPED_TRACE(c.what);
    // Each case has its own folder, as files of the first would spoil the count taken in the
    // second.
    const fs::path out = dir_ / (c.throws ? "t" : "q");
    std::vector<std::pair<int, int>> seen;
    std::vector<bool> on_disk;
    const auto paths = run(in, out.string(), SplitMode::dzialka, false, [&](int i, int n) {
      seen.emplace_back(i, n);
      // Files that later calls report may stand beside them as temporary files still.
      int finished = 0;
      // Temporary files are told apart by their leading dot. At call i exactly i finished files
      // must be there, so a file may not get its final name ahead of its own call.
      for (const fs::directory_entry& e : fs::directory_iterator(out))
        finished += !e.path().filename().string().starts_with(".");
      on_disk.push_back(finished == i);
      // Thrown after the call has been recorded, so seen and on_disk still show whether the run
      // went on. Four calls and four paths are expected in both cases.
      if (c.throws) throw std::runtime_error("okno zamknięte");
    });
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_EQ(on_disk, std::vector<bool>(4, true));
    EXPECT_EQ(paths.size(), 4u);
  }
}

TEST_F(Split, FailureAtOneFileKeepsTheFilesBeforeItAndMakesNoArchive) {
  std::vector<Parcel> in = {parcel("0001", "1"), parcel("0001", "2"), parcel("0001", "3"), parcel("0001", "4")};
  in[2].pole_m2 = 1e13;  // beyond the area words: the third file cannot be made
  const fs::path out = dir_ / "wypis";
  const fs::path zip = dir_ / "wypis.zip";
  // An archive of an earlier run, which must survive the failure byte for byte.
  std::ofstream(zip) << "archiwum z poprzedniego przebiegu";
  int calls = 0;
  EXPECT_THROW(run(in, out.string(), SplitMode::dzialka, true, [&](int, int) { ++calls; }), NumberWordsRangeError);
  // The callback follows each finished file, so a failure at index 2 leaves two calls.
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(fs::exists(out / "dz_0001_1.pdf"));
  EXPECT_TRUE(fs::exists(out / "dz_0001_2.pdf"));
  EXPECT_FALSE(fs::exists(out / "dz_0001_3.pdf"));
  EXPECT_FALSE(fs::exists(out / "dz_0001_4.pdf"));
  EXPECT_EQ(read(zip), "archiwum z poprzedniego przebiegu");
  EXPECT_EQ(log_.str().find("ZIP"), std::string::npos);
}

// TERRAVID_THREADS for one scope.
class Threads {
 public:
  // Must be in place before run() is called. The destructor clears the variable instead of
  // restoring an earlier value, so these objects are not meant to be nested.
  explicit Threads(const char* n) { setenv("TERRAVID_THREADS", n, 1); }
  ~Threads() { unsetenv("TERRAVID_THREADS"); }
};

TEST_F(Split, WorkersWriteTheSameFilesInTheSameOrderAsOneThread) {
  std::vector<Parcel> in;
  // Numbers repeat every 9 parcels and the precinct repeats with them, so i = 0, 9 and 18 are all
  // 0002/100. Per parcel this forces "-2" and "-3" suffixes, which must not depend on which worker
  // finishes first. Per unit the list falls into two files.
  for (int i = 0; i < 24; ++i)
    in.push_back(parcel(i % 3 ? "0001" : "0002", std::to_string(100 + i % 9), i % 2 ? kG1 : kG2));
  struct Run {
    Strings names, log, zip, texts;
    std::vector<std::pair<int, int>> progress;
    bool on_calling_thread = true;
  };
  auto split = [&](const char* threads, SplitMode mode) {
    Threads t(threads);
    Run r;
    // Every combination gets its own parent folder but the same last name "wypis", so that the
    // archive line of the log can be compared between runs.
    const fs::path out = dir_ / (std::string(threads) + (mode == SplitMode::jrg ? "j" : "d")) / "wypis";
    const auto caller = std::this_thread::get_id();
    // The callback changes r without a lock, which is sound as long as it runs on the calling
    // thread; on_calling_thread records whether it did.
    const auto paths = run(in, out, mode, true, [&](int i, int n) {
      r.progress.emplace_back(i, n);
      r.on_calling_thread = r.on_calling_thread && std::this_thread::get_id() == caller;
    });
    r.names = names(paths);
    std::istringstream log(log_.str());
    // Keeps what follows the last slash, since the folders differ between the runs: a file line
    // shrinks to its file name and the archive line to "wypis.zip (24 plików)".
    for (std::string line; std::getline(log, line);) r.log.push_back(line.substr(line.rfind('/') + 1));
    r.zip = zip_entries(out.string() + ".zip");
    if (pdf_tools::available())
      for (const fs::path& p : paths)
        r.texts.push_back(pdf_tools::run("pdftotext -enc UTF-8 " + pdf_tools::quoted(p) + " - "));
    return r;
  };
  for (SplitMode mode : {SplitMode::dzialka, SplitMode::jrg}) {
    SCOPED_TRACE(mode == SplitMode::jrg ? "per unit" : "per parcel");
    const Run one = split("1", mode), four = split("4", mode);
    EXPECT_EQ(four.names, one.names);
    EXPECT_EQ(four.log, one.log);
    EXPECT_EQ(four.zip, one.zip);
    // Comparing with one.zip alone would miss an order that is wrong in both runs; this ties the
    // archive to the order of the returned paths.
    EXPECT_EQ(four.zip, four.names);
    EXPECT_EQ(four.texts, one.texts);
    EXPECT_EQ(four.progress, one.progress);
    EXPECT_EQ(four.progress.size(), four.names.size());
    EXPECT_TRUE(four.on_calling_thread);
  }
}

TEST_F(Split, WithWorkersAFailureKeepsTheFilesBeforeItAndLeavesNothingOfTheFilesAfterIt) {
  Threads t("4");
  std::vector<Parcel> in;
  for (int i = 0; i < 16; ++i) in.push_back(parcel("0001", std::to_string(i)));
  in[5].pole_m2 = 1e13;   // the sixth file cannot be made
  in[11].pole_m2 = 1e13;  // nor the twelfth: the sixth is the one reported
  const fs::path out = dir_ / "wypis";
  // A folder at the name of the ninth file, which a worker may reach before the sixth fails.
  fs::create_directories(out / "dz_0001_8.pdf");
  int calls = 0;
  // Catches the one expected type. If the twelfth parcel or the folder in the way were reported
  // with another type, the exception would escape and fail the test.
  try {
    run(in, out, SplitMode::dzialka, true, [&](int, int) { ++calls; });
    ADD_FAILURE() << "no failure";
  } catch (const NumberWordsRangeError&) {
  }
  // Files 0 to 4 precede the failure and are reported even though other workers may already be
  // busy with later ones.
  EXPECT_EQ(calls, 5);
  Strings left;
  for (const fs::directory_entry& e : fs::directory_iterator(out)) left.push_back(e.path().filename().string());
  // A directory iterator gives no fixed order. The listing takes in hidden names too, so a
  // temporary file left by a worker would show up here.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (Strings{"dz_0001_0.pdf", "dz_0001_1.pdf", "dz_0001_2.pdf", "dz_0001_3.pdf", "dz_0001_4.pdf",
                           "dz_0001_8.pdf"}));
  // Clearing up after the failure must not take away the folder that stood there before the run.
  EXPECT_TRUE(fs::is_directory(out / "dz_0001_8.pdf"));
  EXPECT_FALSE(fs::exists(dir_ / "wypis.zip"));
}

TEST_F(Split, ArchiveWhoseNameIsTakenIsRefusedBeforeAnyPdf) {
  const fs::path out = dir_ / "wypis";
  fs::create_directories(dir_ / "wypis.zip" / "zajęte");  // a folder holds the archive's name
  EXPECT_THROW(run({parcel("0001", "1"), parcel("0001", "2")}, out, SplitMode::dzialka, true), Error);
  // The archive's name is checked before the output folder is made, so not even an empty folder
  // remains.
  EXPECT_FALSE(fs::exists(out));
  EXPECT_TRUE(fs::is_directory(dir_ / "wypis.zip" / "zajęte"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A split that fails takes away the folders it made while they hold nothing; a folder that was there
// stays, and so does one that holds the files written before the failure.
TEST_F(Split, AFailedSplitTakesAwayTheEmptyFoldersItMadeOnly) {
  struct Case {
    const char* what;
    fs::path outdir;
    bool existed;
    std::size_t failing;  // the file that cannot be made
    Strings left;         // what the folder holds after, when it is there
    bool outdir_left;
    bool parent_left;
  };
  // In the first case both "wypis" and its new parent go; in the second both were there before and
  // stay, though empty; in the third the finished first PDF holds both in place.
  const Case cases[] = {
      {"new folders, the first file failing", dir_ / "nowy" / "wypis", false, 0, {}, false, false},
      {"a folder that was there", dir_ / "jest" / "wypis", true, 0, {}, true, true},
      {"new folders, the second file failing", dir_ / "drugi" / "wypis", false, 1, {"dz_0001_1.pdf"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.existed) fs::create_directories(c.outdir);
    std::vector<Parcel> in = {parcel("0001", "1"), parcel("0001", "2")};
    in[c.failing].pole_m2 = 1e13;  // beyond the area words
    EXPECT_THROW(run(in, c.outdir, SplitMode::dzialka, true), NumberWordsRangeError);
    EXPECT_EQ(fs::exists(c.outdir), c.outdir_left);
    EXPECT_EQ(fs::exists(c.outdir.parent_path()), c.parent_left);
    if (!fs::exists(c.outdir)) continue;
    Strings left;
    // Needs no sorting, as at most one name is expected.
    for (const fs::directory_entry& e : fs::directory_iterator(c.outdir)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, c.left);
  }
}

TEST_F(Split, ArchiveThatFailsAfterTheFilesKeepsThePdfs) {
  const fs::path out = dir_ / "wypis";
  // The first file is gone when the archive is to be made of it.
  auto remove_first = [&](int i, int) {
    // Call 2 is the last of the two, so both PDFs have been written and the archive has not yet
    // been made.
    if (i == 2) fs::remove(out / "dz_0001_1.pdf");
  };
  EXPECT_THROW(run({parcel("0001", "1"), parcel("0001", "2")}, out, SplitMode::dzialka, true, remove_first), Error);
  EXPECT_TRUE(fs::exists(out / "dz_0001_2.pdf"));
  EXPECT_FALSE(fs::exists(dir_ / "wypis.zip"));
  // The PDF folder is the one entry left, so no partly written archive stays beside it under a
  // temporary name either.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(Split, FolderThatCannotBeMadeFailsBeforeAnyFile) {
  // A plain file stands where the folder should go, and in the next path where its parent should
  // be; neither can become a directory.
  std::ofstream(dir_ / "plik") << "x";
  for (const std::string& outdir : {(dir_ / "plik").string(), (dir_ / "plik" / "pod").string(), std::string()}) {
    SCOPED_TRACE(outdir);
    int calls = 0;
    EXPECT_THROW(run({parcel("0001", "1")}, outdir, SplitMode::jrg, false, [&](int, int) { ++calls; }), Error);
    EXPECT_EQ(calls, 0);
  }
  EXPECT_EQ(read(dir_ / "plik"), "x");
}

TEST(SplitZipPath, IsTheFolderWithoutTrailingSeparatorsNormalisedPlusZip) {
  struct Case {
    std::string in, want;
  };
  // A backslash at the end counts as a separator, and "." and ".." are resolved before ".zip" is
  // added. "." and "podfolder/.." leave no folder name of their own, so the full path of the
  // current folder is used, which puts the archive beside that folder.
  const Case cases[] = {
      {"wypis", "wypis.zip"},
      {"wyniki/split/", "wyniki/split.zip"},
      {"/tmp/wyniki//split\\", "/tmp/wyniki/split.zip"},
      {"a/./b/../c", "a/c.zip"},
      {"wyniki/.", "wyniki.zip"},
      {".", fs::current_path().string() + ".zip"},
      {"podfolder/..", fs::current_path().string() + ".zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(split_zip_path(c.in), c.want);
  }
}

TEST_F(Split, RootFolderTakesNoArchiveAndIsRefusedBeforeAnyFile) {
  // Three spellings that all normalise to the root, which has no name to form an archive name
  // from.
  for (const std::string root : {"/", "//", "/./"}) {
    SCOPED_TRACE(root);
    try {
      split_zip_path(root);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("folderem głównym"), std::string::npos) << e.what();
    }
  }
  int calls = 0;
  EXPECT_THROW(run({parcel("0001", "1")}, "/", SplitMode::jrg, true, [&](int, int) { ++calls; }), Error);
  EXPECT_EQ(calls, 0);
  // The name this parcel would get: precinct 0001, and "JRG" because it has no unit link.
  EXPECT_FALSE(fs::exists("/jrg_0001_JRG.pdf"));
  EXPECT_EQ(log_.str(), "");
}

}  // namespace
}  // namespace terravid
