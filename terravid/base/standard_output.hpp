#pragma once
// Standard output for a program's results, checked at the end: a result that could not be written ends
// the run as a failure instead of a success (as close_stdout does in the GNU tools).
#include <cstddef>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

namespace terravid {

// Puts a descriptor that refuses every write at the standard output and error streams when they are
// closed, so that a file the program opens later cannot take their number and receive the results.
void hold_closed_standard_streams();

// A stream over a file descriptor (standard output unless told) that remembers the first write that
// failed and writes nothing after it; line by line on a terminal, else in blocks.
class CheckedOutput {
 public:
  explicit CheckedOutput(int fd = 1);
  CheckedOutput(const CheckedOutput&) = delete;
  CheckedOutput& operator=(const CheckedOutput&) = delete;
  ~CheckedOutput();

  // The stream to write the results to.
  std::ostream& stream() { return stream_; }

  // Writes what is still held; the Polish line naming why a write failed, e.g. "Nie można pisać na
  // standardowe wyjście: brak miejsca na dysku.", or nothing when everything was written.
  std::optional<std::string> finish();

 private:
  class Buffer : public std::streambuf {
   public:
    Buffer(int fd, bool by_line);
    int failed_errno() const { return error_; }
    bool drain();

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

   private:
    std::size_t held() const { return static_cast<std::size_t>(pptr() - pbase()); }
    // The put area over data_ with its first `used` bytes held.
    void hold(std::size_t used);

    int fd_;
    bool by_line_;
    int error_ = 0;
    char data_[1 << 16];
  };
  Buffer buffer_;
  std::ostream stream_;
};

// The status a program ends with: `status`, or 1 after the line of `out.finish()` on `err` when a
// result could not be written.
int end_checked(int status, CheckedOutput& out, std::ostream& err);

}  // namespace terravid
