#include "terravid/base/quiet_stderr.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace terravid {

namespace {

thread_local int t_quiet = 0;

// The stream that stands in for `stderr`: on a quiet thread it takes everything and writes nothing,
// elsewhere it writes all it is given to file descriptor 2 at once, as the unbuffered stderr would.
// Dropped text leaves errno as the library's failure set it.
ssize_t write_or_drop(void*, const char* data, std::size_t size) {
  if (t_quiet > 0) return static_cast<ssize_t>(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(STDERR_FILENO, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(size);
}

// A library reads `stderr` afresh at every print, so replacing it once reaches every later print of
// every thread; a per-thread switch then needs no redirection of the descriptor, which all threads
// share. Without the stand-in (it could not be made) nothing is kept quiet.
void install() {
  static std::once_flag once;
  std::call_once(once, [] {
    cookie_io_functions_t io{};
    io.write = &write_or_drop;
    std::FILE* stand_in = ::fopencookie(nullptr, "w", io);
    if (!stand_in) return;
    std::setvbuf(stand_in, nullptr, _IONBF, 0);
    std::fflush(stderr);
    __atomic_store_n(&stderr, stand_in, __ATOMIC_RELEASE);
  });
}

}  // namespace

QuietStderr::QuietStderr() {
  install();
  ++t_quiet;
}

QuietStderr::~QuietStderr() { --t_quiet; }

}  // namespace terravid
