// The checked standard output on a terminal: each line reaches the terminal when its line feed is
// written, however the line is ended, and a write that fails is still told at the end.
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "terravid/base/standard_output.hpp"

namespace terravid {
namespace {

// A pseudo-terminal whose output arrives as written (no line feed made CR LF).
class Pty {
 public:
  Pty() {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
  }
  ~Pty() {
    close_master();
    if (slave_ >= 0) ::close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool open() const { return master_ >= 0 && slave_ >= 0; }
  int terminal() const { return slave_; }
  void close_master() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  // What reaches the master side until `want` bytes came; fewer when nothing more comes for long (the
  // line was held), so that the test fails instead of hanging.
  std::string read(std::size_t want) const {
    std::string got;
    while (got.size() < want) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20000) != 1) break;
      char buf[4096];
      const ssize_t n = ::read(master_, buf, std::min(sizeof buf, want - got.size()));
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

TEST(CheckedOutput, OnATerminalEachLineArrivesWhenItsLineFeedIsWritten) {
  Pty pty;
  ASSERT_TRUE(pty.open());
  CheckedOutput out(pty.terminal());
  struct Case {
    const char* what;
    std::function<void(std::ostream&)> write;
    std::string line;
  };
  const std::string wide(70000, 'x');  // more than the buffer holds
  const Case cases[] = {
      {"a character", [](std::ostream& o) { o << "Działek: 3" << '\n'; }, "Działek: 3\n"},
      {"put", [](std::ostream& o) { o.put('a').put('\n'); }, "a\n"},
      {"endl", [](std::ostream& o) { o << "  -> dz_0001_1.pdf" << std::endl; }, "  -> dz_0001_1.pdf\n"},
      {"within a text", [](std::ostream& o) { o << "  -> dz_0001_2.pdf\n"; }, "  -> dz_0001_2.pdf\n"},
      {"a number, then the line feed", [](std::ostream& o) { o << 2000 << '\n'; }, "2000\n"},
      {"a line wider than the buffer", [&](std::ostream& o) { o << wide << '\n'; }, wide + "\n"},
      {"a wide line by characters",
       [&](std::ostream& o) {
         for (char c : wide) o.put(c);
         o.put('\n');
       },
       wide + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written beside the reading: a wide line fills what the terminal holds until it is read.
    std::thread writer([&] { c.write(out.stream()); });
    const std::string got = pty.read(c.line.size());
    writer.join();
    EXPECT_TRUE(got == c.line) << got.size() << " of " << c.line.size() << " bytes: " << got.substr(0, 80);
  }
  EXPECT_EQ(out.finish(), std::nullopt);
}

TEST(CheckedOutput, OnATerminalThatWentAwayTheLostLineIsToldAtTheEnd) {
  Pty pty;
  ASSERT_TRUE(pty.open());
  CheckedOutput out(pty.terminal());
  out.stream() << "przed\n";
  EXPECT_EQ(pty.read(6), "przed\n");
  pty.close_master();
  out.stream() << "po\n";
  out.stream() << "jeszcze\n";
  EXPECT_EQ(out.finish(),
            "Nie można zapisać wyniku na standardowe wyjście: błąd wejścia/wyjścia (urządzenie lub dysk).");
}

}  // namespace
}  // namespace terravid
