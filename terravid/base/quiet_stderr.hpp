#pragma once
// Keeps quiet the C libraries that print on the standard error stream with no way to turn it off (the
// XLSX writer): what they would print is dropped, and the caller words the failure from their codes.

namespace terravid {

// While alive, whatever is printed through C's `stderr` stream on this thread is dropped. Other threads
// print as before, and so does everything that does not print through `stderr` (std::cerr keeps the
// stream it was made with).
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;
};

}  // namespace terravid
