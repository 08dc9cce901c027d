/*
 * Writes a file under a temporary name in the target's own folder and swaps it in with a rename,
 * so a reader of the target finds the old content or the complete new one. The constructor opens
 * the file, write() appends and remembers a failure, and commit() is called once at the end;
 * without a successful commit() the destructor deletes the temporary file.
 */
#include "pdf_layout/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include "pdf_layout/error.hpp"

namespace pdf_layout {

namespace fs = std::filesystem;

namespace {

std::string in_quotes(const fs::path& p) { return "„" + p.string() + "”"; }

// The reason of a failed file operation, in Polish where it is a common one.
std::string reason(int err) {
  switch (err) {
    case EACCES:
    case EPERM: return "brak uprawnień do zapisu";
    case ENOENT: return "folder nie istnieje";
    case ENOTDIR: return "ścieżka nie prowadzi do folderu";
    case EISDIR: return "pod tą nazwą jest folder";
    case EROFS: return "system plików tylko do odczytu";
    case ENOSPC: return "brak miejsca na dysku";
    case ENAMETOOLONG: return "zbyt długa nazwa";
    default: return std::generic_category().message(err);
  }
}

// The process id separates processes, the counter the calls within one, and the random part
// leftovers of an earlier process with the same id.
std::string unique_suffix() {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 rng{std::random_device{}()};
  return std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rng() % 1000000);
}

}  // namespace

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {
  // A bare file name has no parent path, so the current folder is used.
  const fs::path dir = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
    temp_ = dir / ("." + target_.filename().string() + "." + unique_suffix() + ".tmp");
    // 0666 less the umask, as an ordinary new file gets; O_EXCL never takes over another file.
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      // A taken name is tried again with a new suffix, up to 100 times; other errors end the
      // attempt at once.
      if (errno == EEXIST) continue;
      throw Error("Nie można zapisać pliku " + in_quotes(target_) + ": " + reason(errno) + ".");
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
      ::close(fd);
      fs::remove(temp_);
      throw Error("Nie można zapisać pliku " + in_quotes(target_) + ".");
    }
  }
  if (!file_) throw Error("Nie można zapisać pliku " + in_quotes(target_) + ".");
}

AtomicFile::~AtomicFile() {
  if (committed_) return;
  if (file_) std::fclose(file_);
  std::error_code ec;
  fs::remove(temp_, ec);
}

bool AtomicFile::write(const unsigned char* data, std::size_t size) {
  // After a failure nothing more is written, so the file cannot go on with a gap in it.
  if (!failed_ && std::fwrite(data, 1, size, file_) != size) failed_ = true;
  return !failed_;
}

void AtomicFile::commit() {
  const bool flushed = std::fflush(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  // Cleared before anything can throw, as the destructor would otherwise close the file a second
  // time.
  file_ = nullptr;
  // Buffered bytes may fail only when flushed or closed, so all three results are checked before
  // the target is touched.
  if (failed_ || !flushed || !closed)
    throw Error("Nie można zapisać pliku " + in_quotes(target_) + ": zapis przerwany.");
  std::error_code ec;
  fs::rename(temp_, target_, ec);
  if (ec) throw Error("Nie można zapisać pliku " + in_quotes(target_) + ": " + reason(ec.value()) + ".");
  committed_ = true;
}

}  // namespace pdf_layout
