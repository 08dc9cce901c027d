// Every output of the command line is the same whether the export is read and the split set written
// by one thread or by several.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pdf_tools.hpp"
#include "tests/terravid/cli/cli_run.hpp"
#include "tests/terravid/exports/export_fixture.hpp"
#include "tools/egib_generator.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;

// TERRAVID_THREADS for one scope.
class Threads {
 public:
  explicit Threads(const char* n) { setenv("TERRAVID_THREADS", n, 1); }
  ~Threads() { unsetenv("TERRAVID_THREADS"); }
};

// A run of the command line as one text: its status, its output and its error stream.
std::string run(std::vector<std::string> args) {
  const testing::CliRun r = testing::run_terravid(std::move(args));
  return "status " + std::to_string(r.status) + "\n" + r.out + "\n--- stderr\n" + r.err;
}

std::string text_of(const fs::path& pdf) {
  return pdf_tools::run("pdftotext -enc UTF-8 " + pdf_tools::quoted(pdf) + " - 2>/dev/null");
}

// Everything the program writes for `gml` into `dir`, as one text; `dir` names no file of it.
std::string outputs(const fs::path& gml, const fs::path& dir) {
  const std::string in = gml.string();
  const std::string date = "01-01-2024";
  std::string all;
  auto section = [&](const std::string& name, const std::string& text) { all += "=== " + name + "\n" + text + "\n"; };
  auto shown = [&](std::string s) {
    for (std::size_t at; (at = s.find(dir.string())) != std::string::npos;) s.replace(at, dir.string().size(), "DIR");
    return s;
  };
  section("check", shown(run({in, "--check"})));
  section("inspect", shown(run({in, "--inspect"})));
  section("extract", shown(run({in, "-o", (dir / "wypis.pdf").string(), "--data", date})));
  if (fs::exists(dir / "wypis.pdf")) section("extract text", text_of(dir / "wypis.pdf"));
  fs::create_directories(dir / "csv");
  section("csv", shown(run({in, "--export-csv", (dir / "csv/lista.csv").string()})));
  std::vector<fs::path> csv;
  for (const fs::directory_entry& e : fs::directory_iterator(dir / "csv")) csv.push_back(e.path());
  std::sort(csv.begin(), csv.end());
  for (const fs::path& p : csv) section("csv " + p.filename().string(), testing::slurp(p));
  for (const char* mode : {"dzialka", "jrg"}) {
    const fs::path folder = dir / (std::string("split-") + mode);
    section(std::string("split ") + mode,
            shown(run({in, "--split", mode, "--zip", "-o", folder.string(), "--data", date})));
    if (!fs::is_directory(folder)) continue;
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) section("split file " + p.filename().string(), text_of(p));
    section("zip entries", pdf_tools::run("unzip -Z1 " + pdf_tools::quoted(folder.string() + ".zip") + " 2>&1"));
  }
  return all;
}

TEST(ParallelOutputs, AreTheOutputsOfOneThread) {
  if (!pdf_tools::available()) GTEST_SKIP() << "poppler-utils not installed";
  testing::TempDir tmp("parallel_outputs");
  const fs::path data = TERRAVID_TEST_DATA;
  std::vector<fs::path> inputs = {data / "sample/przyklad.gml", data / "regress/uciety-eksport.gml"};
  for (auto [dialect, name] :
       {std::pair{egib_gen::Dialect::v1_9, "gen-1.9.gml"}, std::pair{egib_gen::Dialect::v1_11, "gen-1.11.gml"}}) {
    std::ofstream out(tmp.path() / name, std::ios::binary);
    egib_gen::write_egib(out, {30, dialect, 3});
    inputs.push_back(tmp.path() / name);
  }
  {
    // The generated 1.9 export cut in the middle of its members.
    const std::string whole = testing::slurp(tmp.path() / "gen-1.9.gml");
    std::ofstream(tmp.path() / "gen-1.9-cut.gml", std::ios::binary) << whole.substr(0, whole.size() / 2);
    inputs.push_back(tmp.path() / "gen-1.9-cut.gml");
  }
  const fs::path real = fs::path(TERRAVID_SHARED_DIR) / "realdata";
  if (fs::is_directory(real)) {
    for (const fs::directory_entry& e : fs::directory_iterator(real))
      if (e.path().extension() == ".gml") inputs.push_back(e.path());
  } else {
    std::cout << "brak folderu " << real << ": prawdziwe eksporty pominięte\n";
  }
  for (const fs::path& gml : inputs) {
    SCOPED_TRACE(gml.filename().string());
    std::string one, many;
    for (const char* threads : {"1", "4"}) {
      Threads t(threads);
      const fs::path dir = tmp.path() / gml.stem() / threads;
      fs::create_directories(dir);
      (threads[0] == '1' ? one : many) = outputs(gml, dir);
    }
    EXPECT_EQ(many, one);
    EXPECT_NE(one.find("=== split file"), std::string::npos);
  }
}

}  // namespace
}  // namespace terravid
