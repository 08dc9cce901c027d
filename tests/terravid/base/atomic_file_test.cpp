/*
 * Pins down what is left in a folder when writing an AtomicOutput succeeds, fails, is interrupted
 * or is killed. Content goes in through write() or a stream on temp_path(), and commit() or
 * commit_all() puts it in place; without a commit the old file must stay. Counting the folder's
 * entries shows a leftover as one too many, so outputs often stand in an inner block that ends
 * before the count. Where a process has to die or meet a limit, a forked child does the writing
 * and the parent judges its wait status and the files it leaves.
 */
#include "terravid/base/atomic_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "terravid/base/error.hpp"
#include "tests/test_files.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;

class AtomicOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A forked child inherits this path already built, so it writes in its parent's folder
    // although its own process id differs.
    dir_ = fs::temp_directory_path() / ("terravid-atomic-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(AtomicOutputTest, CommitReplacesTheTargetAndLeavesNoTemporaryFile) {
  fs::path out = dir_ / "wykaz.pdf";
  std::ofstream(out) << "stary";
  {
    AtomicOutput o(out);
    EXPECT_EQ(o.temp_path().parent_path(), dir_);
    std::ofstream(o.temp_path()) << "nowy";
    EXPECT_EQ(slurp(out), "stary");
    o.commit();
  }
  EXPECT_EQ(slurp(out), "nowy");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(AtomicOutputTest, AFailureBeforeCommitKeepsTheOldFile) {
  fs::path out = dir_ / "wykaz.pdf";
  std::ofstream(out) << "stary";
  try {
    AtomicOutput o(out);
    std::ofstream(o.temp_path()) << "pół";
    throw std::runtime_error("przerwane");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(slurp(out), "stary");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(AtomicOutputTest, AMissingFolderIsAPolishError) { EXPECT_THROW(AtomicOutput(dir_ / "brak" / "x.pdf"), Error); }

TEST_F(AtomicOutputTest, CommitAllReplacesEveryTargetAndLeavesNoOtherFile) {
  // Only a.csv has an old version, so the one commit_all() call covers both a replacement and a
  // new file.
  std::ofstream(dir_ / "a.csv") << "stary a";
  {
    AtomicOutput a(dir_ / "a.csv"), b(dir_ / "b.csv");
    std::ofstream(a.temp_path()) << "nowy a";
    std::ofstream(b.temp_path()) << "nowy b";
    AtomicOutput::commit_all({&a, &b});
  }
  EXPECT_EQ(slurp(dir_ / "a.csv"), "nowy a");
  EXPECT_EQ(slurp(dir_ / "b.csv"), "nowy b");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(AtomicOutputTest, CommitAllPutsEveryOldFileBackWhenOneTargetCannotBeReplaced) {
  std::ofstream(dir_ / "a.csv") << "stary a";
  std::ofstream(dir_ / "c.csv") << "stary c";
  // The target that cannot be replaced stands last in one round and first in the other, so the
  // result must not depend on how many outputs precede it in the list.
  for (bool b_first : {false, true}) {
    SCOPED_TRACE(b_first);
    // The outputs are made while b.csv is still free, because the constructor refuses a target
    // that is a folder. The targets a and c have old files to keep; d has none, so after the
    // failure it must not exist.
    AtomicOutput a(dir_ / "a.csv"), b(dir_ / "b.csv"), c(dir_ / "c.csv"), d(dir_ / "d.csv");
    for (AtomicOutput* o : {&a, &b, &c, &d}) std::ofstream(o->temp_path()) << "nowy";
    // A folder takes the second file's place while the files are written: no file can replace it.
    fs::create_directories(dir_ / "b.csv" / "w środku");
    std::vector<AtomicOutput*> all =
        b_first ? std::vector<AtomicOutput*>{&b, &a, &c, &d} : std::vector<AtomicOutput*>{&a, &c, &d, &b};
    EXPECT_THROW(AtomicOutput::commit_all(all), Error);
    EXPECT_EQ(slurp(dir_ / "a.csv"), "stary a");
    EXPECT_EQ(slurp(dir_ / "c.csv"), "stary c");
    EXPECT_FALSE(fs::exists(dir_ / "d.csv"));
    EXPECT_TRUE(fs::is_directory(dir_ / "b.csv" / "w środku"));
    // Frees the name again: with the folder still there, making b in the second round would throw
    // before commit_all() is reached.
    fs::remove_all(dir_ / "b.csv");
  }
  // The two entries are a.csv and c.csv. The outputs died at the end of their rounds, so their
  // temporary files must be gone too.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(AtomicOutputTest, CommitAllUndoesTheRenamesDoneBeforeOneFails) {
  std::ofstream(dir_ / "a.csv") << "stary a";
  std::ofstream(dir_ / "c.csv") << "stary c";
  {
    // Nothing is wrong with the three targets here; the failure comes from the source side, which
    // looking at the targets beforehand could not reveal.
    AtomicOutput a(dir_ / "a.csv"), b(dir_ / "b.csv"), c(dir_ / "c.csv");
    for (AtomicOutput* o : {&a, &b, &c}) std::ofstream(o->temp_path()) << "nowy";
    // The third content is gone by the time it is to be renamed.
    fs::remove(c.temp_path());
    EXPECT_THROW(AtomicOutput::commit_all({&a, &b, &c}), Error);
  }
  EXPECT_EQ(slurp(dir_ / "a.csv"), "stary a");
  EXPECT_EQ(slurp(dir_ / "c.csv"), "stary c");
  // b.csv had no old version, so putting things back means that no such file remains.
  EXPECT_FALSE(fs::exists(dir_ / "b.csv"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(AtomicOutputTest, OutputsSyncedTogetherAreCommittedOneByOne) {
  fs::create_directories(dir_ / "inny");
  std::ofstream(dir_ / "a.pdf") << "stary a";
  {
    // The two outputs lie in different folders, so syncing together must not rely on a shared
    // parent.
    AtomicOutput a(dir_ / "a.pdf"), b(dir_ / "inny" / "b.pdf");
    a.write("nowy a");
    b.write("nowy b");
    AtomicOutput::sync_together({&a, &b});
    // An empty list is allowed and must not throw.
    AtomicOutput::sync_together({});
    EXPECT_EQ(slurp(dir_ / "a.pdf"), "stary a");  // flushed, not yet in place
    a.commit();
    b.commit();
  }
  EXPECT_EQ(slurp(dir_ / "a.pdf"), "nowy a");
  EXPECT_EQ(slurp(dir_ / "inny" / "b.pdf"), "nowy b");
  // Counts a.pdf and the folder "inny". The iterator does not descend, so b.pdf is not among the
  // two.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(AtomicOutputTest, SyncingTogetherReportsTheOutputWhoseWriteFailed) {
  // In a child whose files may grow to 4 bytes: the second output's write fails (EFBIG).
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Growing a file past the limit raises SIGXFSZ, which by default kills the process. Once it is
    // ignored, write() returns the error instead and the child lives to report it.
    std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit { 4, 4 };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The exit code carries the outcome to the parent: 0 when the error names b.pdf, 2 when it
    // names something else, 1 when no Error was thrown.
    int code = 1;
    try {
      AtomicOutput a(dir_ / "a.pdf"), b(dir_ / "b.pdf");
      a.write("ok");
      // The text has 8 letters and spaces but 9 bytes, as "ł" takes two in UTF-8; that is over the
      // limit of 4, while the 2 bytes of "ok" fit.
      b.try_write("za długi", 9);
      AtomicOutput::sync_together({&a, &b});
    } catch (const Error& e) {
      code = std::string(e.what()).find("b.pdf") != std::string::npos ? 0 : 2;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // _exit() runs no destructors, but the throw has already unwound a and b inside the child, so
  // not even a temporary file may remain.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 0);
}

TEST_F(AtomicOutputTest, AnOutputThatIsNotARegularFileIsRefusedBeforeAnythingIsWritten) {
  ASSERT_EQ(::mkfifo((dir_ / "potok").c_str(), 0644), 0);
  fs::create_directories(dir_ / "folder");
  fs::create_symlink(dir_ / "potok", dir_ / "do-potoku");
  struct Case {
    fs::path target;
    const char* reason;
  };
  // The link is refused for what it points to, not for being a link. /dev/null adds a device,
  // which also lies outside the test's folder.
  const Case cases[] = {
      {dir_ / "potok", "to nie jest zwykły plik (urządzenie, potok lub gniazdo)"},
      {dir_ / "do-potoku", "to nie jest zwykły plik (urządzenie, potok lub gniazdo)"},
      {"/dev/null", "to nie jest zwykły plik (urządzenie, potok lub gniazdo)"},
      {dir_ / "folder", "pod tą nazwą jest folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    try {
      AtomicOutput o(c.target);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "Nie można zapisać pliku „" + c.target.string() + "\": " + c.reason + ".");
    }
  }
  EXPECT_TRUE(fs::is_fifo(dir_ / "potok"));
  // The pipe, the folder and the link made above are still the only entries, so no refused output
  // left a temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);
}

TEST_F(AtomicOutputTest, ALinkToAFileReplacesTheFileItNames) {
  std::ofstream(dir_ / "wykaz.pdf") << "stary";
  // The link holds a relative name, which counts from the link's own folder and not from the
  // working directory.
  fs::create_symlink("wykaz.pdf", dir_ / "link.pdf");
  {
    AtomicOutput o(dir_ / "link.pdf");
    o.write("nowy");
    o.commit();
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.pdf"));
  EXPECT_EQ(slurp(dir_ / "wykaz.pdf"), "nowy");
}

TEST_F(AtomicOutputTest, ANewFileGetsThePermissionsOfTheUmask) {
  // A new file starts from 0666, and the mask 027 takes away group write and all rights of others:
  // 0640, the permissions expected below. The umask belongs to the whole process, so it is put
  // back before the check can fail.
  const mode_t old = ::umask(027);
  {
    AtomicOutput o(dir_ / "wykaz.pdf");
    o.write("x");
    o.commit();
  }
  ::umask(old);
  EXPECT_EQ(fs::status(dir_ / "wykaz.pdf").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A child that starts writing `target` and waits to be killed by `sig`; with `pending_folder`, the
// target's folder is a PendingFile of the child's; with `named`, its temporary file has a name.
pid_t writer_waiting_for(const fs::path& target, int sig, bool pending_folder = false, bool named = false) {
  // The parent's read blocks until the child's byte, sent after o.write() returned, so the signal
  // finds an output that already holds its content.
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Called in the child alone, so the signal handling of the test process stays as it was.
    remove_outputs_on_signals();
    // The optional lives outside the if, so the PendingFile is still alive while the child waits
    // in the loop.
    std::optional<PendingFile> folder;
    if (pending_folder) folder.emplace(target.parent_path());
    AtomicOutput o(target);
    // Asking for the path is what gives the temporary file a name. Without this, a file system
    // with unnamed files would show nothing in the folder to clean up.
    if (named) o.temp_path();
    o.write(std::string(1 << 20, 'x'));
    (void)!::write(ready[1], "1", 1);
    // pause() returns after a handler has run, so the loop keeps the child from going on to a
    // normal exit.
    for (;;) ::pause();
  }
  char c;
  (void)!::read(ready[0], &c, 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ::kill(pid, sig);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The child must die of the signal itself. A handler that cleaned up and then called exit would
  // fail here, because WIFSIGNALED would be false.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
  return pid;
}

TEST_F(AtomicOutputTest, AnInterruptedWriteLeavesNoTemporaryFile) {
  std::ofstream(dir_ / "wykaz.pdf") << "stary";
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    writer_waiting_for(dir_ / "wykaz.pdf", sig, false, true);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    EXPECT_EQ(slurp(dir_ / "wykaz.pdf"), "stary");
  }
}

// A folder of its own goes with the temporary file inside it, unless it holds something else.
TEST_F(AtomicOutputTest, AnInterruptedWriteLeavesNoPendingFolder) {
  for (int sig : {SIGTERM, SIGINT}) {
    for (bool other_file : {false, true}) {
      SCOPED_TRACE(std::to_string(sig) + (other_file ? ", another file" : ""));
      const fs::path folder = dir_ / "pobieranie";
      fs::create_directory(folder);
      if (other_file) std::ofstream(folder / "inny.txt") << "x";
      writer_waiting_for(folder / "instalator.exe", sig, true);
      if (other_file) {
        // Stops the test here if the folder is gone, since the directory iterator below would
        // throw on a missing one.
        ASSERT_TRUE(fs::exists(folder));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        fs::remove_all(folder);
      } else {
        EXPECT_FALSE(fs::exists(folder));
      }
    }
  }
}

TEST_F(AtomicOutputTest, TheNextWriteRemovesTheTemporaryFileOfAKilledWriter) {
  std::ofstream(dir_ / "wykaz.pdf") << "stary";
  // SIGKILL cannot be caught, so no handler gets to remove the named file, and it stays for the
  // next writer to find.
  writer_waiting_for(dir_ / "wykaz.pdf", SIGKILL, false, true);
  ASSERT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);  // left behind
  // A write that is still going on keeps its file.
  AtomicOutput running(dir_ / "wykaz.pdf");
  running.temp_path();  // named, as a writer on a file system without unnamed files has it
  running.write("trwa");
  {
    AtomicOutput o(dir_ / "wykaz.pdf");
    o.write("nowy");
    o.commit();
  }
  EXPECT_EQ(slurp(dir_ / "wykaz.pdf"), "nowy");
  // The two entries are the target and the file of the running writer; the killed writer's file
  // would make three.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
  running.commit();
  // The output committed last wins, although it was opened before the other one.
  EXPECT_EQ(slurp(dir_ / "wykaz.pdf"), "trwa");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// True when the file system of `dir` makes files without a name.
bool makes_unnamed_files(const fs::path& dir) {
  // O_TMPFILE takes a folder and opens a file with no entry in it, so the probe leaves nothing
  // behind once the descriptor is closed.
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// On the disk and in memory (tmpfs) alike, an output has no name until it is in place: a writer killed
// at any moment, even by a signal it cannot catch, leaves only the old file; a commit replaces it.
TEST(AtomicOutputOnFileSystems, AFileBeingWrittenHasNoNameAndAKilledWriterLeavesNone) {
  const fs::path parents[] = {fs::temp_directory_path(), "/dev/shm"};
  for (const fs::path& parent : parents) {
    SCOPED_TRACE(parent.string());
    const fs::path dir = parent / ("terravid-unnamed-" + std::to_string(::getpid()));
    std::error_code ec;
    // The error code keeps a missing or unwritable parent from throwing; that parent is then
    // skipped, and the other is still tested.
    fs::create_directories(dir, ec);
    if (ec || !makes_unnamed_files(dir)) {
      std::cout << "[ skipped  ] " << parent << ": no file system that makes unnamed files\n";
      fs::remove_all(dir, ec);
      continue;
    }
    const fs::path target = dir / "wykaz.pdf";
    std::ofstream(target) << "stary";
    for (int sig : {SIGKILL, SIGTERM}) {
      SCOPED_TRACE(sig);
      writer_waiting_for(target, sig);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
      EXPECT_EQ(slurp(target), "stary");
    }
    for (bool existing : {true, false}) {
      SCOPED_TRACE(existing ? "over the old file" : "a new file");
      // The first round leaves the target in place, so it is removed here to let the second commit
      // create the name instead of replacing it.
      if (!existing) fs::remove(target);
      AtomicOutput o(target);
      o.write("nowy");
      // Before the commit only the old file may be visible: one entry when there was one, none
      // when the target is new.
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), existing ? 1 : 0);
      o.commit();
      EXPECT_EQ(slurp(target), "nowy");
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
    fs::remove_all(dir);
  }
}

TEST(SameFile, TellsWhetherTwoPathsNameOneFile) {
  fs::path p = fs::temp_directory_path() / ("terravid-same-" + std::to_string(::getpid()));
  std::ofstream(p) << "x";
  // The extra "." makes the two paths differ as text, so comparing strings would give the wrong
  // answer.
  EXPECT_TRUE(same_file(p, p.parent_path() / "." / p.filename()));
  EXPECT_FALSE(same_file(p, p.string() + ".pdf"));
  fs::remove(p);
}

}  // namespace
}  // namespace terravid
