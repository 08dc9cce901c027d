// Both command-line programs with a standard output that cannot take their results: a run whose results
// are lost is a failure, told in one line on the error stream.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/processes.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(TERRAVID_TEST_DATA);
const std::string kSample = (kData / "sample" / "przyklad.gml").string();

// Runs `program` with `args` in `dir` with its standard output set up by `redirect` (a shell
// redirection); its status and error stream.
ProgramRun run_with_output(const fs::path& dir, const std::string& program, const std::vector<std::string>& args,
                           const std::string& redirect) {
  std::string cmd = "cd " + shell_quote(dir.string()) + " || exit 1; exec " + shell_quote(program);
  for (const std::string& a : args) cmd += " " + shell_quote(a);
  cmd += " " + redirect + " 2>" + shell_quote((dir / ".err").string());
  const int rc = std::system(cmd.c_str());
  ProgramRun r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.err = slurp(dir / ".err");
  fs::remove(dir / ".err");
  return r;
}

TEST(StandardOutput, AResultThatCannotBeWrittenFailsTheRunWithItsReason) {
  struct Output {
    const char* redirect;
    std::string line;
  };
  const Output outputs[] = {
      {">/dev/full", "Nie można zapisać wyniku na standardowe wyjście: brak miejsca na dysku.\n"},
      {">&-", "Nie można zapisać wyniku na standardowe wyjście: jest zamknięte.\n"},
  };
  struct Case {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    int status;       // when the results could be written
    std::string err;  // what the error stream holds besides
  };
  const Case cases[] = {
      {"version", TERRAVID_BIN, {"--version"}, 0, ""},
      {"help", TERRAVID_BIN, {"-h"}, 0, ""},
      {"census", TERRAVID_BIN, {kSample, "--inspect"}, 0, ""},
      {"code report", TERRAVID_BIN, {kSample, "--slownik"}, 0, ""},
      {"structural validation", TERRAVID_BIN, {kSample, "--validate"}, 0, ""},
      {"schema validation",
       TERRAVID_BIN,
       {kSample, "--validate", "--xsd", (kData / "xsd" / "nie_schemat.xsd").string()},
       0,
       ""},
      {"check", TERRAVID_BIN, {kSample, "--check"}, 0, ""},
      {"feedback report on standard output", TERRAVID_BIN, {kSample, "--feedback-report", "-"}, 0, ""},
      {"feedback report into a file", TERRAVID_BIN, {kSample, "--feedback-report", "raport.txt"}, 0, ""},
      {"extract", TERRAVID_BIN, {kSample, "-o", "wypis.pdf"}, 0, ""},
      {"split set", TERRAVID_BIN, {kSample, "--split", "jrg", "--zip", "-o", "zestaw"}, 0, ""},
      {"workbook", TERRAVID_BIN, {kSample, "--export-xlsx", "lista.xlsx"}, 0, ""},
      {"CSV set", TERRAVID_BIN, {kSample, "--export-csv", "lista.csv"}, 0, ""},
      {"summary", TERRAVID_BIN, {kSample, "-o", "zestawienie.docx"}, 0, ""},
      {"inspection report", GML_INSPECTOR_BIN, {kSample}, 0, ""},
      {"inspection tool's help", GML_INSPECTOR_BIN, {"-h"}, 0, ""},
      // A run that failed before any result keeps its own line and status.
      {"a missing file", TERRAVID_BIN, {"brak.gml", "--check"}, 1, "Nie ma pliku: brak.gml\n"},
      {"an option error", TERRAVID_BIN, {kSample, "--pdf"}, 2, "*"},
  };
  for (const Output& output : outputs) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + output.redirect);
      const fs::path dir = temp_dir() / ("stdout-" + std::to_string(&c - cases));
      fs::remove_all(dir);
      fs::create_directories(dir);
      const ProgramRun r = run_with_output(dir, c.program, c.args, output.redirect);
      if (c.status != 0) {
        EXPECT_EQ(r.status, c.status);
        if (c.err != "*") {
          EXPECT_EQ(r.err, c.err);
        }
        EXPECT_EQ(r.err.find("standardowe wyjście"), std::string::npos) << r.err;
        continue;
      }
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.err + output.line);
      // The results that do not go to standard output are whole, and none of its lines went into them.
      for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        SCOPED_TRACE(e.path().string());
        EXPECT_EQ(slurp(e.path()).find("OK -> "), std::string::npos);
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << "a temporary file is left";
      }
    }
  }
}

// A pipe whose reader has left (SIGPIPE ignored, so that the write fails instead of ending the program)
// and a non-blocking pipe that is full are each named in words, by both programs.
TEST(StandardOutput, AReaderThatLeftAndAFullNonBlockingPipeAreNamedInWords) {
  enum class Pipe { reader_gone, full };
  const std::string head = "Nie można zapisać wyniku na standardowe wyjście: ";
  struct Case {
    const char* what;
    Pipe pipe;
    std::string program;
    std::string line;
  };
  const std::string gone = head + "odbiorca przestał odbierać dane (zamknął potok lub połączenie).\n";
  const std::string full = head + "odbiorca nie przyjmuje teraz danych, a zapis nie może czekać (tryb nieblokujący).\n";
  const Case cases[] = {
      {"the census, reader gone", Pipe::reader_gone, TERRAVID_BIN, gone},
      {"the census, full pipe", Pipe::full, TERRAVID_BIN, full},
      {"the inspection report, reader gone", Pipe::reader_gone, GML_INSPECTOR_BIN, gone},
      {"the inspection report, full pipe", Pipe::full, GML_INSPECTOR_BIN, full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildRun r = run_in_child([&] {
      int fds[2];
      if (::pipe(fds) != 0) return 125;
      if (c.pipe == Pipe::reader_gone) {
        ::close(fds[0]);
      } else {
        ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
        const std::string block(4096, 'x');
        while (::write(fds[1], block.data(), block.size()) > 0) {
        }
      }
      if (::dup2(fds[1], STDOUT_FILENO) < 0) return 125;
      ::close(fds[1]);
      std::signal(SIGPIPE, SIG_IGN);
      const bool census = c.program == TERRAVID_BIN;
      std::vector<std::string> words = {c.program, kSample};
      if (census) words.emplace_back("--inspect");
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      return 127;
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.line);
  }
}

}  // namespace
}  // namespace terravid
