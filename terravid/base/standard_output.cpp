#include "terravid/base/standard_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "terravid/base/io_error.hpp"

namespace terravid {

void hold_closed_standard_streams() {
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Opened for reading only, the null device fails every write with EBADF, as the closed stream did.
    const int held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (held < 0 || held == fd) continue;
    ::dup2(held, fd);
    ::close(held);
  }
}

CheckedOutput::Buffer::Buffer(int fd, bool by_line) : fd_(fd), by_line_(by_line) { hold(0); }

void CheckedOutput::Buffer::hold(std::size_t used) {
  // By line, the put area ends where the held text does: every character then passes overflow, which
  // sees each line feed as it is written (a full area would let sputc keep them all).
  setp(data_, by_line_ ? data_ + used : data_ + sizeof data_);
  pbump(static_cast<int>(used));
}

bool CheckedOutput::Buffer::drain() {
  const char* at = pbase();
  const char* end = pptr();
  while (error_ == 0 && at < end) {
    const ssize_t n = ::write(fd_, at, static_cast<std::size_t>(end - at));
    if (n < 0) {
      if (errno != EINTR) error_ = errno;
    } else {
      at += n;
    }
  }
  // After a failed write the rest is dropped: what the reader got is already incomplete.
  hold(0);
  return error_ == 0;
}

CheckedOutput::Buffer::int_type CheckedOutput::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  std::size_t used = held();
  if (used == sizeof data_) {
    drain();
    used = 0;
  }
  data_[used] = traits_type::to_char_type(c);
  hold(used + 1);
  if (by_line_ && traits_type::to_char_type(c) == '\n') drain();
  return c;
}

std::streamsize CheckedOutput::Buffer::xsputn(const char* s, std::streamsize n) {
  const bool line_end = by_line_ && std::memchr(s, '\n', static_cast<std::size_t>(n)) != nullptr;
  for (std::streamsize left = n; left > 0;) {
    std::size_t used = held();
    if (used == sizeof data_) {
      drain();
      used = 0;
    }
    const std::size_t room = std::min(static_cast<std::size_t>(left), sizeof data_ - used);
    std::memcpy(data_ + used, s, room);
    hold(used + room);
    s += room;
    left -= static_cast<std::streamsize>(room);
  }
  if (line_end) drain();
  return n;
}

int CheckedOutput::Buffer::sync() { return drain() ? 0 : -1; }

CheckedOutput::CheckedOutput(int fd) : buffer_(fd, ::isatty(fd) == 1), stream_(&buffer_) {}

CheckedOutput::~CheckedOutput() { buffer_.drain(); }

std::optional<std::string> CheckedOutput::finish() {
  stream_.flush();
  if (buffer_.drain()) return std::nullopt;
  const int err = buffer_.failed_errno();
  const std::string reason = err == EBADF ? "jest zamknięte" : io_reason(io_cause(err, true), true, err);
  return "Nie można zapisać wyniku na standardowe wyjście: " + reason + ".";
}

int end_checked(int status, CheckedOutput& out, std::ostream& err) {
  const std::optional<std::string> failure = out.finish();
  if (!failure) return status;
  err << *failure << '\n';
  err.flush();
  return 1;
}

}  // namespace terravid
