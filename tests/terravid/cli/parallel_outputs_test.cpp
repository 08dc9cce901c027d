// Every output of the command line is the same whether the export is read and the split set written
// by one thread or by several.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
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

// One input: a file of the test data or of the shared real exports, or one made here.
struct Input {
  std::string name;
  fs::path file;  // empty: made by the test
};

void PrintTo(const Input& input, std::ostream* os) { *os << input.name; }

std::string input_name(const ::testing::TestParamInfo<Input>& info) {
  std::string name;
  for (const char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// The inputs; the shared real exports when their folder is there. Each is a test of its own, so that
// CTest runs them side by side.
std::vector<Input> inputs() {
  const fs::path data = TERRAVID_TEST_DATA;
  std::vector<Input> all = {{"sample", data / "sample/przyklad.gml"},
                            {"cut export", data / "regress/uciety-eksport.gml"},
                            {"generated 1.9", {}},
                            {"generated 1.11", {}},
                            {"generated 1.9 cut", {}}};
  const fs::path real = fs::path(TERRAVID_SHARED_DIR) / "realdata";
  if (fs::is_directory(real)) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(real))
      if (e.path().extension() == ".gml") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) all.push_back({"real " + f.stem().string(), f});
  } else {
    all.push_back({"real exports", real});
  }
  return all;
}

class ParallelOutputs : public ::testing::TestWithParam<Input> {};

TEST_P(ParallelOutputs, AreTheOutputsOfOneThread) {
  if (!pdf_tools::available()) GTEST_SKIP() << "poppler-utils not installed";
  const Input& input = GetParam();
  if (input.file.filename() == "realdata")
    GTEST_SKIP() << "brak folderu " << input.file << ": prawdziwe eksporty pominięte";
  testing::TempDir tmp("parallel_outputs");
  fs::path gml = input.file;
  if (gml.empty()) {
    const bool v1_11 = input.name == "generated 1.11";
    gml = tmp.path() / "gen.gml";
    {
      std::ofstream out(gml, std::ios::binary);
      egib_gen::write_egib(out, {30, v1_11 ? egib_gen::Dialect::v1_11 : egib_gen::Dialect::v1_9, 3});
    }
    if (input.name == "generated 1.9 cut") {
      // The generated export cut in the middle of its members.
      const std::string whole = testing::slurp(gml);
      std::ofstream(gml, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
    }
  }
  std::string one, many;
  for (const char* threads : {"1", "4"}) {
    Threads t(threads);
    const fs::path dir = tmp.path() / threads;
    fs::create_directories(dir);
    (threads[0] == '1' ? one : many) = outputs(gml, dir);
  }
  EXPECT_EQ(many, one);
  EXPECT_NE(one.find("=== split file"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ParallelOutputs, ::testing::ValuesIn(inputs()), input_name);

}  // namespace
}  // namespace terravid
