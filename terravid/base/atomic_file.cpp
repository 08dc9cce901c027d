#include "terravid/base/atomic_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "terravid/base/error.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"

namespace terravid {

namespace fs = std::filesystem;

namespace {

// Temporary files being written, for the signal handler and for a program that ends under its workers:
// a slot is taken by a CAS from free to busy, filled, then made ready; the handler only reads ready
// slots and never allocates.
constexpr int kSlots = 256;
enum : int { kFree = 0, kBusy = 1, kReady = 2 };
struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
Slot g_slots[kSlots];

int register_temp(const fs::path& p) {
  const std::string& s = p.native();
  if (s.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (g_slots[i].state.compare_exchange_strong(expected, kBusy)) {
      std::memcpy(g_slots[i].path, s.c_str(), s.size() + 1);
      g_slots[i].state.store(kReady);
      return i;
    }
  }
  return -1;  // more outputs at once than slots: these are left to the next run's clean-up
}

void unregister_temp(int slot) {
  if (slot >= 0) g_slots[slot].state.store(kFree);
}

// Set once the program is ending under its workers: no output starts or is renamed into place after it.
std::atomic<bool> g_abandoned{false};
// Temporary files being created and renames under way; the end waits for them, so that no temporary
// file is made after its list was read, and no target is left moved aside or half replaced.
std::atomic<int> g_in_step{0};

// Holds off the end of the program while an output's temporary file is created and listed, or while
// outputs are moved into place; refuses once the end has begun.
class StepGuard {
 public:
  explicit StepGuard(const fs::path& target) {
    g_in_step.fetch_add(1);
    if (g_abandoned.load()) {
      g_in_step.fetch_sub(1);
      throw Error(write_error(target, IoCause::abandoned));
    }
  }
  ~StepGuard() { g_in_step.fetch_sub(1); }
  StepGuard(const StepGuard&) = delete;
  StepGuard& operator=(const StepGuard&) = delete;
};

// libzip writes an archive into "<name>.XXXXXX" beside the file it was given and renames it at the end.
void remove_library_temps(const fs::path& temp) {
  std::error_code ec;
  const std::string prefix = temp.filename().string() + ".";
  for (const fs::directory_entry& e :
       fs::directory_iterator(temp.parent_path().empty() ? "." : temp.parent_path(), ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) ::unlink(e.path().c_str());
  }
}

extern "C" void remove_temps_and_reraise(int sig) {
  for (Slot& s : g_slots) {
    if (s.state.load() == kReady) ::unlink(s.path);
  }
  // Folders after the files, which they may hold; one that holds anything else stays.
  for (Slot& s : g_slots) {
    if (s.state.load() == kReady) ::rmdir(s.path);
  }
  std::raise(sig);  // the handler was reset: the signal now does what it would have done
}

fs::path temp_name(const fs::path& target, unsigned k, const char* kind) {
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  return dir / ("." + target.filename().string() + "." + std::to_string(k) + kind);
}

// Removes ".<name>.<k>.tmp" files of `target` that no living writer holds locked. They are numbered
// from 0 up, so the first missing number ends the search.
void remove_stale_temps(const fs::path& target) {
  for (unsigned k = 0;; ++k) {
    const fs::path p = temp_name(target, k, ".tmp");
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(p.c_str());
    }
    ::close(fd);
  }
}

// The file to replace: `target` itself, or the file a link at that name leads to. Throws for names
// that no file can take.
fs::path checked_target(const fs::path& target) {
  if (target.empty()) throw Error(write_error(target, IoCause::empty_path));
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) return target;  // a new file; the folder is checked on create
  if (S_ISLNK(st.st_mode)) {
    if (::stat(target.c_str(), &st) != 0) return target;  // a dangling link is replaced by the file
    if (S_ISREG(st.st_mode)) {
      std::error_code ec;
      fs::path real = fs::canonical(target, ec);
      return ec ? target : real;
    }
  }
  if (S_ISDIR(st.st_mode)) throw Error(write_error(target, IoCause::folder_at_name));
  if (!S_ISREG(st.st_mode)) throw Error(write_error(target, IoCause::not_regular));
  return target;
}

// A moved-aside copy's name for commit_all: ".<name>.<k>.old", created empty so that nothing else
// takes it.
fs::path make_aside(const fs::path& target) {
  for (unsigned k = 0; k < 10000; ++k) {
    fs::path p = temp_name(target, k, ".old");
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return p;
    }
    if (errno != EEXIST) throw Error(write_error(target, errno));
  }
  throw Error(write_error(target, EEXIST));
}

}  // namespace

AtomicOutput::AtomicOutput(const fs::path& target) : target_(checked_target(target)) {
  remove_stale_temps(target_);
  const StepGuard guard(target_);
  fs::path dir = target_.parent_path();
  if (dir.empty()) dir = ".";
  // A file without a name, which no death of the process can leave behind; 0666 less the umask, as an
  // ordinary new file gets.
  // It is linked into place through /proc (a link from the descriptor itself needs a privilege).
  static const bool can_link = ::access("/proc/self/fd", X_OK) == 0;
  if (can_link) fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd_ >= 0) {
    if (g_abandoned.load()) {
      ::close(fd_);
      throw Error(write_error(target_, IoCause::abandoned));
    }
    return;
  }
  // The errors of a file system (or a kernel) that makes no unnamed files; any other is the folder's.
  if (can_link && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throw Error(write_error(target_, errno));
  create_named_temp();
}

void AtomicOutput::create_named_temp() {
  for (unsigned k = 0; fd_ < 0; ++k) {
    temp_ = temp_name(target_, k, ".tmp");
    // O_EXCL never takes over another file.
    fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno != EEXIST || k >= 10000)) throw Error(write_error(target_, errno));
  }
  ::flock(fd_, LOCK_EX | LOCK_NB);
  register_or_abandon();
}

const fs::path& AtomicOutput::temp_path() {
  if (temp_.empty()) name_unnamed(".tmp");
  return temp_;
}

// Gives the unnamed file the first free ".<name>.<k><kind>" beside the target, locked as a named
// temporary file is.
void AtomicOutput::name_unnamed(const char* kind) {
  const StepGuard guard(target_);
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  for (unsigned k = 0;; ++k) {
    const fs::path p = temp_name(target_, k, kind);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, p.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp_ = p;
      break;
    }
    if (errno != EEXIST || k >= 10000) throw Error(write_error(target_, errno));
  }
  ::flock(fd_, LOCK_EX | LOCK_NB);
  slot_ = register_temp(temp_);
}

AtomicOutput::AtomicOutput(const fs::path& target, fs::path temp)
    : target_(checked_target(target)), temp_(std::move(temp)) {
  const StepGuard guard(target_);
  fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) throw Error(write_error(temp_, errno));
  register_or_abandon();
}

void AtomicOutput::register_or_abandon() {
  slot_ = register_temp(temp_);
  // Registered before the look, so that an end that begins after it finds the file in its list.
  if (g_abandoned.load()) {
    ::unlink(temp_.c_str());
    unregister_temp(slot_);
    ::close(fd_);
    throw Error(write_error(target_, IoCause::abandoned));
  }
}

AtomicOutput::~AtomicOutput() {
  if (committed_) return;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  unregister_temp(slot_);
  if (fd_ >= 0) ::close(fd_);
}

bool AtomicOutput::try_write(const void* data, std::size_t size) noexcept {
  const char* p = static_cast<const char*>(data);
  while (size > 0 && write_errno_ == 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno != EINTR) write_errno_ = errno;
      continue;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return write_errno_ == 0;
}

void AtomicOutput::write(std::string_view bytes) {
  try_write(bytes.data(), bytes.size());
  check_writes();
}

void AtomicOutput::write_text(std::string_view text, std::string_view what) {
  if (std::size_t at = invalid_utf8_at(text); at != std::string_view::npos)
    throw Error(invalid_text_error(target_, what, text, at));
  write(text);
}

void AtomicOutput::check_writes() const {
  if (write_errno_ != 0) throw Error(write_error(target_, write_errno_));
}

void AtomicOutput::sync_temp() {
  check_writes();
  if (temp_.empty()) {
    if (::fsync(fd_) != 0 && errno != EINVAL) throw Error(write_error(target_, errno));
    return;
  }
  // A library may have replaced the file under the temporary name, so the name is synced, not fd_.
  const int fd = ::open(temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw Error(write_error(target_, errno));
  const int synced = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  if (synced != 0 && err != EINVAL) throw Error(write_error(target_, err));
}

void AtomicOutput::sync() {
  sync_temp();
  synced_ = true;
}

void AtomicOutput::sync_together(const std::vector<AtomicOutput*>& outputs) {
  for (AtomicOutput* o : outputs) o->check_writes();
  // syncfs reports, through any descriptor of a file system, the write-back errors of all its files
  // since that descriptor was opened; each output's own descriptor has been open since it began.
  std::vector<dev_t> done;
  for (AtomicOutput* o : outputs) {
    struct stat st {};
    if (::fstat(o->fd_, &st) != 0) throw Error(write_error(o->target_, errno));
    if (std::find(done.begin(), done.end(), st.st_dev) != done.end()) continue;
    if (::syncfs(o->fd_) != 0) throw Error(write_error(o->target_, errno));
    done.push_back(st.st_dev);
  }
  for (AtomicOutput* o : outputs) o->synced_ = true;
}

void AtomicOutput::commit() {
  if (!synced_) sync_temp();
  move_into_place();
}

void AtomicOutput::move_into_place() {
  if (temp_.empty()) {
    // A new target takes the unnamed file at once; an existing one is replaced by a rename, which
    // needs a name to rename from.
    const StepGuard guard(target_);
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      committed_ = true;
      ::close(fd_);
      fd_ = -1;
      return;
    }
    if (errno != EEXIST) throw Error(write_error(target_, errno));
  }
  if (temp_.empty()) name_unnamed(".tmp");
  const StepGuard guard(target_);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) throw Error(write_error(target_, errno));
  committed_ = true;
  unregister_temp(slot_);
  ::close(fd_);
  fd_ = -1;
}

void AtomicOutput::commit_all(const std::vector<AtomicOutput*>& outputs) {
  for (AtomicOutput* o : outputs) o->sync_temp();
  if (outputs.empty()) return;
  const StepGuard guard(outputs.front()->target_);
  // backups[i]: where the old target i went, empty when there was none.
  std::vector<fs::path> backups(outputs.size());
  std::size_t done = 0;  // outputs whose new content is in place
  auto roll_back = [&] {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      if (!backups[i].empty()) {
        ::rename(backups[i].c_str(), outputs[i]->target_.c_str());
      } else if (i < done) {
        ::unlink(outputs[i]->target_.c_str());
      }
    }
  };

  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const fs::path& target = outputs[i]->target_;
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      roll_back();
      throw Error(write_error(target, IoCause::folder_at_name));
    }
    fs::path aside;
    try {
      aside = make_aside(target);
    } catch (const Error&) {
      roll_back();
      throw;
    }
    if (::rename(target.c_str(), aside.c_str()) != 0) {
      const int err = errno;
      ::unlink(aside.c_str());
      roll_back();
      throw Error(write_error(target, err));
    }
    backups[i] = aside;
  }
  for (; done < outputs.size(); ++done) {
    try {
      outputs[done]->move_into_place();
    } catch (const Error&) {
      roll_back();
      throw;
    }
  }
  for (const fs::path& b : backups) {
    if (!b.empty()) ::unlink(b.c_str());
  }
}

PendingFile::PendingFile(const fs::path& path) : slot_(register_temp(path)) {
  if (g_abandoned.load()) {
    unregister_temp(slot_);
    throw Error(write_error(path, IoCause::abandoned));
  }
}

PendingFile::~PendingFile() { unregister_temp(slot_); }

void abandon_outputs() {
  g_abandoned.store(true);
  // A creation or a rename is a few system calls; a stuck file system is not waited for longer than this.
  for (int i = 0; i < 5000 && g_in_step.load() > 0; ++i) ::usleep(1'000);
  for (Slot& s : g_slots) {
    if (s.state.load() != kReady) continue;
    ::unlink(s.path);
    remove_library_temps(s.path);
  }
  // Folders after the files, which they may hold; one that holds anything else stays.
  for (Slot& s : g_slots) {
    if (s.state.load() == kReady) ::rmdir(s.path);
  }
}

void remove_outputs_on_signals() {
  for (int sig : {SIGINT, SIGTERM}) {
    struct sigaction sa {};
    sa.sa_handler = remove_temps_and_reraise;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    ::sigaction(sig, &sa, nullptr);
  }
}

bool same_file(const fs::path& in, const fs::path& out) {
  std::error_code ec;
  return fs::exists(out, ec) && fs::equivalent(in, out, ec) && !ec;
}

void refuse_input(const fs::path& gml, const std::vector<fs::path>& outputs) {
  for (const fs::path& f : outputs) {
    if (same_file(gml, f)) {
      throw Error("Ścieżka wyjściowa " + quoted(f.string()) +
                  " wskazuje plik wejściowy GML: nic nie zapisano, wybierz inną ścieżkę.");
    }
  }
}

}  // namespace terravid
