#pragma once
// A test's change of a code table that the program may change (RODZAJ_WLAD) is undone when the
// guard's scope ends, whether the test passes, fails an assertion or throws.
#include "terravid/model/code_tables.hpp"

namespace terravid::testing {

class CodeTableGuard {
 public:
  explicit CodeTableGuard(CodeTable& table) : table_(table), saved_(table) {}
  ~CodeTableGuard() { table_ = saved_; }
  CodeTableGuard(const CodeTableGuard&) = delete;
  CodeTableGuard& operator=(const CodeTableGuard&) = delete;

  // The table as it was when the guard was made.
  const CodeTable& saved() const { return saved_; }

 private:
  CodeTable& table_;
  const CodeTable saved_;
};

}  // namespace terravid::testing
