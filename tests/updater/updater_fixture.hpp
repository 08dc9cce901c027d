#pragma once
// What the update tests share: the HTTPS library set up once, no proxy, and two certificate authorities
// of their own, the first trusted through TERRAVID_UPDATE_CA_FILE.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/https_test_server.hpp"
#include "tests/support/scoped_env.hpp"
#include "updater/https.hpp"

namespace updater_test {

namespace fs = std::filesystem;

// A fresh folder, removed with its content at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "terravid-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

using terravid::test::ScopedEnv;

struct Trust {
  TempDir dir;
  test_https::TestCa ca{"Terravid test CA"};
  test_https::TestCa other{"Inny urząd certyfikacji"};
  fs::path ca_file = dir.path() / "ca.pem";
  fs::path other_file = dir.path() / "other-ca.pem";

  Trust() {
    terravid::updater::global_init();
    for (const char* proxy : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(proxy);
    ::unsetenv("TERRAVID_UPDATE_BASE_URL");
    ca.write(ca_file);
    other.write(other_file);
    ::setenv("TERRAVID_UPDATE_CA_FILE", ca_file.c_str(), 1);
  }
};

// Made on first use, which every test makes before it starts a server.
inline const Trust& trust() {
  static const Trust t;
  return t;
}

}  // namespace updater_test
