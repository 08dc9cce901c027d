// The tool's run as a function, where a failure can be made to happen while it answers its options.
#include "gml_inspector/cli.hpp"

#include <functional>
#include <new>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace gml_inspector {
namespace {

// A stream buffer whose every write runs `fail`.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::function<int()> fail) : fail_(std::move(fail)) {}

 protected:
  int overflow(int) override { return fail_(); }

 private:
  std::function<int()> fail_;
};

TEST(Run, AFailureWhileAnsweringTheOptionsIsOnePolishLineAndStatusOne) {
  struct Case {
    const char* what;
    std::function<int()> fail;
    std::string want;
  };
  const Case cases[] = {
      {"the help cannot be written", [] { return std::streambuf::traits_type::eof(); },
       "Nieoczekiwany błąd programu.\n"},
      {"memory runs out while the help is written", []() -> int { throw std::bad_alloc(); },
       "Za mało pamięci, aby dokończyć operację.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FailingBuffer buffer(c.fail);
    std::ostream out(&buffer);
    out.exceptions(std::ios::badbit);
    std::ostringstream err;
    EXPECT_EQ(run("gml_inspector", {"-h"}, out, err), 1);
    EXPECT_EQ(err.str(), c.want);
  }
}

}  // namespace
}  // namespace gml_inspector
