#pragma once
// What the tests of the window's requests put before their drivers, and the files the requests leave.
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/app/window/file_dialogs.hpp"
#include "tests/test_files.hpp"

namespace terravid::test {

// The dialog helpers (dialogs.tcl, file_dialogs.tcl) and those of loading, the preview and the
// requests (requests.tcl), before the test's own driver.
inline std::string with_dialogs(std::string_view driver) {
  return slurp(TERRAVID_DIALOGS_TCL) + file_dialogs() + slurp(TERRAVID_REQUESTS_TCL) + std::string(driver);
}

// The names in the folder `dir`, sorted; none when there is no such folder.
inline std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  if (!std::filesystem::exists(dir)) return out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace terravid::test
