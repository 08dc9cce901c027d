// Both command-line programs with a standard output that cannot take their results: a run whose results
// are lost is a failure, told in one line on the error stream. And the lines of a run on a terminal,
// which reach it as they are written.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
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

// A terminal whose output arrives as written (no line feed made CR LF), on which a job in the background
// stops at every write (TOSTOP).
struct Terminal {
  int master = -1;
  int slave = -1;
  Terminal() {
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    t.c_lflag |= TOSTOP;
    ::tcsetattr(slave, TCSANOW, &t);
  }
  ~Terminal() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Reads into `got` until it holds `lines` line feeds or the terminal is closed; false when nothing came
  // for long (the lines are held back), so that the test fails instead of hanging.
  bool read_lines(std::string& got, long lines) const {
    while (std::count(got.begin(), got.end(), '\n') < lines) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 20000) != 1) return false;
      char buf[4096];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) return true;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
};

// The PDF files in `dir` (none when it does not exist).
long pdf_files(const fs::path& dir) {
  long n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    n += name.ends_with(".pdf") && !name.starts_with(".");
  }
  return n;
}

// A split on a terminal, held at each of its writes there: its summary line comes before the set's first
// file, and the line of each file before the next file, not all of them at the end of the run. The
// program runs as a background job of a session of its own, so that each write stops it (SIGTTOU) until
// its session leader lets that write through in the foreground.
TEST(StandardOutput, OnATerminalTheSplitShowsEachLineAsItsFileIsWritten) {
  const fs::path dir = temp_dir() / "split-on-terminal";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string outdir = (dir / "zestaw").string();
  Terminal term;
  ASSERT_GE(term.slave, 0);
  int to_test[2], to_leader[2];
  ASSERT_EQ(::pipe(to_test), 0);
  ASSERT_EQ(::pipe(to_leader), 0);
  const std::vector<std::string> args = {TERRAVID_BIN, kSample, "--split", "dzialka", "--outdir", outdir};
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string err = (dir / ".err").string();

  const pid_t leader = ::fork();
  ASSERT_GE(leader, 0);
  if (leader == 0) {
    // The session leader: the terminal is its own; the program, a job of its session, in the background.
    ::close(term.master);
    if (::setsid() < 0 || ::ioctl(term.slave, TIOCSCTTY, 0) != 0) ::_exit(120);
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      ::signal(SIGTTOU, SIG_DFL);
      ::dup2(term.slave, STDOUT_FILENO);
      const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, STDERR_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::setpgid(job, job);
    ::signal(SIGTTOU, SIG_IGN);  // the leader hands the terminal on from the background
    for (;;) {
      int st = 0;
      if (::waitpid(job, &st, WUNTRACED) != job) ::_exit(121);
      if (!WIFSTOPPED(st)) {
        const char end[2] = {'E', static_cast<char>(WIFEXITED(st) ? WEXITSTATUS(st) : 255)};
        if (::write(to_test[1], end, 2) != 2) ::_exit(122);
        ::_exit(0);
      }
      char cmd = 0;
      if (::write(to_test[1], "S", 1) != 1 || ::read(to_leader[0], &cmd, 1) != 1) ::_exit(123);
      // The held write goes through in the foreground; the job goes back to the background once the test
      // has read what it wrote.
      ::tcsetpgrp(term.slave, job);
      ::kill(job, SIGCONT);
      if (::read(to_leader[0], &cmd, 1) != 1) ::_exit(124);
      if (::tcsetpgrp(term.slave, ::getpgrp()) != 0) ::_exit(125);
    }
  }
  ::close(term.slave);
  term.slave = -1;
  ::close(to_test[1]);
  ::close(to_leader[0]);

  std::string shown;
  char end[2] = {0, 0};
  int stops = 0;
  for (char what = 0; ::read(to_test[0], &what, 1) == 1;) {
    if (what == 'E') {
      ASSERT_EQ(::read(to_test[0], end + 1, 1), 1);
      break;
    }
    ++stops;
    // Held at a write: the summary and the line of every file made but the last are on the terminal.
    const long files = pdf_files(outdir);
    SCOPED_TRACE("stop " + std::to_string(stops) + " with " + std::to_string(files) + " files");
    EXPECT_TRUE(term.read_lines(shown, files)) << shown;
    ASSERT_EQ(::write(to_leader[1], "c", 1), 1);
    EXPECT_TRUE(term.read_lines(shown, std::count(shown.begin(), shown.end(), '\n') + 1)) << shown;
    ASSERT_EQ(::write(to_leader[1], "b", 1), 1);
  }
  term.read_lines(shown, 1000);
  int st = 0;
  ::waitpid(leader, &st, 0);
  ::close(to_test[0]);
  ::close(to_leader[1]);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  EXPECT_EQ(end[1], 0) << slurp(err);
  EXPECT_GE(stops, 1);
  EXPECT_EQ(shown, "Działek: 3 | JRG: 2 | ostrzeżeń: 0\n  -> " + outdir + "/dz_0003_152-7.pdf\n  -> " + outdir +
                       "/dz_0003_153.pdf\n  -> " + outdir + "/dz_0003_201.pdf\nOK -> 3 PDF w " + outdir + "\n");
  EXPECT_EQ(slurp(err), "");
}

}  // namespace
}  // namespace terravid
