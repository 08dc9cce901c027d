#pragma once
// The golden files of byte-exact outputs under tests/data: a test compares what it made with its golden
// file, or, run with TERRAVID_UPDATE_GOLDEN=1 in the environment, writes what it made there instead, so
// that a change of a format remakes its goldens in one run and `git diff tests/data` shows the change.
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/test_files.hpp"

namespace terravid {

// True when this run writes the golden files instead of comparing with them (TERRAVID_UPDATE_GOLDEN=1).
inline bool updating_golden() {
  const char* value = std::getenv("TERRAVID_UPDATE_GOLDEN");
  return value != nullptr && std::string_view(value) == "1";
}

// Expects `made` to be the bytes of the golden file `golden`. Under TERRAVID_UPDATE_GOLDEN=1 writes
// `made` to `golden` instead, and fails only when the file cannot be written.
inline void expect_golden(const std::filesystem::path& golden, std::string_view made) {
  if (updating_golden()) {
    spill(golden, made);
    EXPECT_EQ(slurp(golden), made) << "the golden file " << golden << " could not be written";
    return;
  }
  if (!std::filesystem::exists(golden)) {
    ADD_FAILURE() << "no golden file " << golden << " (TERRAVID_UPDATE_GOLDEN=1 writes it)";
    return;
  }
  EXPECT_EQ(made, slurp(golden)) << "the golden file " << golden
                                 << " (TERRAVID_UPDATE_GOLDEN=1 replaces it with what this test made)";
}

}  // namespace terravid
