#pragma once
// New threads of a test program refused from a moment the test chooses, as a system that has no more
// threads to give refuses them.

namespace terravid::test {

// While alive, the first `allowed` threads that the program starts start, and every later one is refused
// with EAGAIN (std::thread then throws std::system_error). One at a time.
class RefusedThreads {
 public:
  explicit RefusedThreads(int allowed = 0);
  ~RefusedThreads();
  // The threads refused since this was made.
  int refused() const;
  RefusedThreads(const RefusedThreads&) = delete;
  RefusedThreads& operator=(const RefusedThreads&) = delete;
};

// While alive, at most `running` of the threads started since it was made run at once: one more is
// refused with EAGAIN until one of them has ended, as a user's thread limit refuses it. Not beside a
// RefusedThreads; one at a time.
class ThreadLimit {
 public:
  explicit ThreadLimit(int running);
  ~ThreadLimit();
  // The threads refused since this was made.
  int refused() const;
  ThreadLimit(const ThreadLimit&) = delete;
  ThreadLimit& operator=(const ThreadLimit&) = delete;
};

}  // namespace terravid::test
