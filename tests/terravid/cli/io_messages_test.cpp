// Every output kind, for every cause of a failed write, ends with the same Polish message naming the file.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gml_inspector/report.hpp"
#include "terravid/base/error.hpp"
#include "terravid/cli/cli.hpp"
#include "terravid/exports/docx.hpp"
#include "terravid/exports/export_csv.hpp"
#include "terravid/exports/export_xlsx.hpp"
#include "terravid/extract/extract.hpp"
#include "terravid/extract/split.hpp"
#include "terravid/register/reader.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;

const fs::path kSample = fs::path(TERRAVID_TEST_DATA) / "sample" / "przyklad.gml";

// One kind of output: how to write it to a path, and which file its message names.
struct Kind {
  std::string name;
  std::string file;  // the file name given to the writer
  // Must throw on failure; the text of the exception is what the tests compare.
  std::function<void(const fs::path&)> write;
  // By default the message names the path as given. The ZIP kind adds ".zip" and the CSV kind
  // swaps in wykaz_dzialki.csv, but leaves an empty path empty, as replace_filename would turn it
  // into a bare file name.
  std::function<fs::path(const fs::path&)> named = [](const fs::path& p) { return p; };
};

const Register& sample() {
  static const Register reg = parse(kSample);
  return reg;
}

// The message of a failed call, or "" when it succeeded.
std::string failure(const std::function<void()>& f) {
  // Catches std::exception and not just Error, so a raw library exception shows up as a wrong text
  // in the comparison.
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

std::vector<Kind> kinds() {
  // Captured by value below, because the lambdas live on in the returned vector after this
  // function ends.
  RenderContext ctx;
  ctx.data = "01-01-2024";
  return {
      {"PDF", "wypis.pdf", [ctx](const fs::path& p) { build_official(sample().dzialki, sample().meta, p, ctx, {}); }},
      {"ZIP", "zestaw",
       [ctx](const fs::path& p) { build_split(sample().dzialki, sample().meta, p, ctx, {}, SplitMode::jrg, true); },
       [](const fs::path& p) { return fs::path(p.string() + ".zip"); }},
      {"XLSX", "wykaz.xlsx", [](const fs::path& p) { export_xlsx(sample().dzialki, sample().meta, {}, p); }},
      {"CSV", "wykaz.csv", [](const fs::path& p) { export_csv(sample().dzialki, sample().meta, {}, p); },
       [](const fs::path& p) { return p.empty() ? p : fs::path(p).replace_filename("wykaz_dzialki.csv"); }},
      {"DOCX", "zestawienie.docx", [](const fs::path& p) { build_docx(sample().dzialki, sample().meta, p, "", {}); }},
      {"raport zwrotny", "raport.txt",
       [](const fs::path& p) {
         // This kind goes through the command line, which reports failure by status and error
         // stream. The text is rethrown as an Error without its final line break, so it compares
         // like the others.
         std::ostringstream out, err;
         if (run_cli({"terravid", kSample.string(), "--feedback-report", p.string()}, out, err) != 0)
           throw Error(err.str().substr(0, err.str().size() - 1));
       }},
      {"raport inspekcji", "raport.md", [](const fs::path& p) { gml_inspector::write_report_file(p, "# raport\n"); }},
  };
}

// How one cause is brought about in `dir` for a target named `file` (the folder and the process state
// are the child's own); gives the path to write to.
struct Cause {
  std::string name;
  // The part of the message after the colon, without the full stop that the test adds.
  std::string reason;
  bool zip_too;  // a split set makes its folder first, so only some causes reach its archive
  std::function<fs::path(const fs::path& dir, const std::string& file)> make;
};

std::vector<Cause> causes() {
  return {
      {"folder missing", "folder nie istnieje", false,
       [](const fs::path& d, const std::string& f) { return d / "brak" / f; }},
      {"folder at the name", "pod tą nazwą jest folder", true,
       [](const fs::path& d, const std::string& f) {
         fs::path p = d / f;
         // The obstacle has to stand where the writer really puts its file: for wykaz.csv that is
         // wykaz_dzialki.csv, for zestaw it is zestaw.zip. The path returned is still the one the
         // writer is given.
         fs::create_directories(f == "wykaz.csv" ? d / "wykaz_dzialki.csv" : f == "zestaw" ? d / "zestaw.zip" : p);
         return p;
       }},
      {"pipe at the name", "to nie jest zwykły plik (urządzenie, potok lub gniazdo)", true,
       [](const fs::path& d, const std::string& f) {
         fs::path p = d / f;
         const fs::path at = f == "wykaz.csv" ? d / "wykaz_dzialki.csv" : f == "zestaw" ? d / "zestaw.zip" : p;
         // A plain open of a pipe for writing waits for a reader, and there is none, so a writer
         // that opened it before checking the file type would hang here.
         EXPECT_EQ(::mkfifo(at.c_str(), 0644), 0);
         return p;
       }},
      {"empty path", "nie podano nazwy pliku", false, [](const fs::path&, const std::string&) { return fs::path(); }},
  };
}

class IoMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart; clearing the folder first
    // removes what an earlier process with the same id may have left.
    dir_ = fs::temp_directory_path() / ("terravid-io-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    sample();  // parsed once, before any child process
  }
  void TearDown() override {
    std::error_code ec;
    // The permission case takes write access away from folders, which would stop an ordinary user
    // from deleting their contents. Access is given back from the top down: each entry is restored
    // before the iterator descends into it. The error codes keep a failed step from throwing out
    // of the cleanup.
    fs::permissions(dir_, fs::perms::all, ec);
    for (const auto& e : fs::recursive_directory_iterator(dir_, ec)) fs::permissions(e.path(), fs::perms::all, ec);
    fs::remove_all(dir_, ec);
  }

  // Runs `body` in a child process and gives what it wrote to the pipe; "SKIP: why" skips the test.
  static std::string in_child(const std::function<std::string()>& body) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    // The child leaves through _exit, so it neither runs the parent's exit handlers nor flushes
    // output buffers copied by fork.
    if (pid == 0) {
      ::close(fds[0]);
      const std::string out = body();
      (void)!::write(fds[1], out.data(), out.size());
      ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    // Reads until end of file, which comes only because the parent has closed its own write end.
    // Reading comes before waitpid, as a child whose report overfills the pipe would otherwise
    // block while the parent waits for it.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal fails the test here, even if its report came out empty and looks
    // like success.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return out;
  }

  fs::path dir_;
};

TEST_F(IoMessages, EachCauseOnEachOutputGivesItsPolishText) {
  for (const Cause& c : causes()) {
    for (const Kind& k : kinds()) {
      // With four causes and seven kinds, two of the causes do not apply to ZIP, which leaves 26
      // pairs.
      if (k.name == "ZIP" && !c.zip_too) continue;
      SCOPED_TRACE(c.name + " / " + k.name);
      const fs::path place = dir_ / (std::to_string(&c - &causes()[0]) + k.name);
      fs::create_directories(place);
      const fs::path target = c.make(place, k.file);
      // A write that succeeds gives "", which fails the comparison too. For CSV with a folder in
      // the way, the target ends in wykaz.csv but the message must name wykaz_dzialki.csv.
      EXPECT_EQ(failure([&] { k.write(target); }),
                "Nie można zapisać pliku „" + k.named(target).string() + "\": " + c.reason + ".");
    }
  }
}

// Causes that need another user or a file system of their own, set up in a child process.
TEST_F(IoMessages, PermissionFullDiskAndReadOnlyFileSystemGiveTheirPolishTexts) {
  struct Setup {
    std::string name, reason;
    bool zip_too;
    // Runs in the child. It must make a folder for each kind it covers, named exactly like the
    // kind, or the write fails for a missing folder instead of the intended cause.
    std::function<std::string(const fs::path&)> prepare;  // "" when ready, else why the case is skipped
  };
  const Setup setups[] = {
      {"no permission", "brak uprawnień do zapisu", true,
       [](const fs::path& d) -> std::string {
         for (const char* k : {"PDF", "ZIP", "XLSX", "CSV", "DOCX", "raport zwrotny", "raport inspekcji"})
           fs::create_directories(d / k);
         // The split set's own folder is made ahead and left open to all, so that work inside it
         // succeeds and the failure comes from zestaw.zip, which belongs in the locked folder
         // above.
         fs::create_directories(d / "ZIP" / "zestaw");
         fs::permissions(d / "ZIP" / "zestaw", fs::perms::all);
         // Not recursive, so ZIP/zestaw keeps its full access while the folder of each kind
         // becomes read and search only.
         for (const auto& e : fs::directory_iterator(d))
           fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         // Root passes over permission bits, so it has to become another user. The group changes
         // first, because the right to change it is lost with the user id. An ordinary user needs
         // no switch, as the owner has no write access either.
         if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return "no other user";
         return "";
       }},
      {"disk full", "brak miejsca na dysku", false,
       [](const fs::path& d) -> std::string {
         // The new mount namespace is made private first, so the small tmpfs does not spread to
         // the rest of the system and vanishes with the child. Without the rights for this the
         // case is skipped.
         if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             ::mount("tmpfs", d.c_str(), "tmpfs", 0, "size=64k") != 0)
           return "no private tmpfs";
         // Fill it to the last block.
         const int fd = ::open((d / "pelny").c_str(), O_WRONLY | O_CREAT, 0644);
         // The loop stops when write returns 0 or an error: at 64k the file system holds at most
         // 16 such blocks.
         const std::string block(4096, 'x');
         while (::write(fd, block.data(), block.size()) > 0) {
         }
         ::close(fd);
         // Folders take none of the tmpfs data blocks, so they can still be made on the full disk,
         // while file contents no longer fit.
         for (const char* k : {"PDF", "XLSX", "CSV", "DOCX", "raport zwrotny", "raport inspekcji"})
           fs::create_directories(d / k);
         return "";
       }},
      {"read-only file system", "system plików tylko do odczytu", false,
       [](const fs::path& d) -> std::string {
         if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             ::mount("tmpfs", d.c_str(), "tmpfs", 0, "size=64k") != 0)
           return "no private tmpfs";
         // The folders must exist before the remount below, after which nothing can be created.
         for (const char* k : {"PDF", "XLSX", "CSV", "DOCX", "raport zwrotny", "raport inspekcji"})
           fs::create_directories(d / k);
         if (::mount(nullptr, d.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return "no remount";
         return "";
       }},
  };
  for (const Setup& s : setups) {
    SCOPED_TRACE(s.name);
    const fs::path d = dir_ / s.name;
    fs::create_directories(d);
    const std::string report = in_child([&] {
      // The setup happens inside the child, just before the writes, so the changed user or mounts
      // never touch the parent or the next case.
      if (std::string why = s.prepare(d); !why.empty()) return "SKIP: " + why;
      std::string out;
      for (const Kind& k : kinds()) {
        if (k.name == "ZIP" && !s.zip_too) continue;
        const fs::path target = d / k.name / k.file;
        const std::string got = failure([&] { k.write(target); });
        const std::string want = "Nie można zapisać pliku „" + k.named(target).string() + "\": " + s.reason + ".";
        // Mismatches are collected rather than ending the run, so one report lists every kind that
        // gave a wrong text.
        if (got != want) out += k.name + ": " + got + "\n";
      }
      return out;
    });
    // A skip covers this one cause only: the loop goes on and the test can still pass. The prefix
    // is six characters long, hence substr(6).
    if (report.starts_with("SKIP: ")) {
      std::cout << "[ skipped  ] " << s.name << ": " << report.substr(6) << '\n';
      continue;
    }
    EXPECT_EQ(report, "");
  }
}

}  // namespace
}  // namespace terravid
