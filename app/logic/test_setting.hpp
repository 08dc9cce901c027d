#pragma once
// A setting that only a test run reads: tests drive the real window (TERRAVID_TEST_DRIVER names their
// script) and some of them shorten or hold what the window does; a clerk's environment changes nothing.
#include <cstdlib>

namespace terravid::app {

// The environment's value of `name` on a test run, else none.
inline const char* test_setting(const char* name) {
  const char* driver = std::getenv("TERRAVID_TEST_DRIVER");
  if (driver == nullptr || *driver == '\0') return nullptr;
  return std::getenv(name);
}

}  // namespace terravid::app
