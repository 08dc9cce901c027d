// How soon a cancel request ends an installer download, whatever the server does: a loopback HTTPS
// server that is silent before its reply, silent in the middle of the body, trickles a byte every
// 0.9 s, or sends a body without end as fast as it can. Another thread sets the cancel flag 200 to
// 700 ms after the start, as the window's "Anuluj" does; the figure is the time from that moment to
// the end of download. Prints the median and the slowest of each case beside the 200 ms target.
//
//   update_cancel_bench [ROUNDS]   (default 10 per case)
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/https_test_server.hpp"
#include "updater/download.hpp"
#include "updater/https.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kTarget = "/Terravid/Terravid-Setup-v1.8.0.exe";
constexpr double kTargetMs = 200.0;

struct Case {
  const char* name;
  test_https::Reply reply;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  terravid::updater::global_init();
  for (const char* proxy : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(proxy);

  std::string pattern = (fs::temp_directory_path() / "terravid-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = pattern;
  test_https::TestCa ca("Terravid bench CA");
  ca.write(dir / "ca.pem");
  ::setenv("TERRAVID_UPDATE_CA_FILE", (dir / "ca.pem").c_str(), 1);

  const std::string body(600 * 1024, 'x');
  test_https::Reply silent_first(body);
  silent_first.delay = 60s;
  test_https::Reply silent_mid(body);
  silent_mid.drip_from = 1000;
  silent_mid.drip = 60s;
  test_https::Reply trickle(body);
  trickle.drip = 900ms;
  test_https::Reply fast(body);
  fast.content_length = "";
  fast.endless = true;
  const std::vector<Case> cases = {
      {"silent before its reply", silent_first},
      {"silent in the body", silent_mid},
      {"trickle, 1 B / 0.9 s", trickle},
      {"endless body, full speed", fast},
  };

  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay_ms(200, 700);
  std::printf("%-26s %8s %10s %10s %14s\n", "case", "rounds", "median ms", "max ms", "max / 200 ms");
  for (const Case& c : cases) {
    test_https::HttpsTestServer server(ca.issue("127.0.0.1"));
    server.serve(kTarget, c.reply);
    std::vector<double> late;
    for (int i = 0; i < rounds; ++i) {
      std::atomic<bool> cancel{false};
      Clock::time_point pressed{};
      const auto wait = std::chrono::milliseconds(delay_ms(random));
      std::thread button([&] {
        std::this_thread::sleep_for(wait);
        pressed = Clock::now();
        cancel.store(true);
      });
      bool cancelled = false;
      try {
        terravid::updater::download(server.url(kTarget), dir / "x.exe", "", {}, [&] { return cancel.load(); });
      } catch (const terravid::updater::DownloadError& e) {
        cancelled = e.kind() == terravid::updater::DownloadError::Kind::cancelled;
      }
      const auto ended = Clock::now();
      button.join();
      if (!cancelled) {
        std::fprintf(stderr, "%s: the download did not end by cancel\n", c.name);
        return 1;
      }
      late.push_back(ms(ended - pressed));
    }
    std::sort(late.begin(), late.end());
    std::printf("%-26s %8d %10.1f %10.1f %14.2f\n", c.name, rounds, late[late.size() / 2], late.back(),
                late.back() / kTargetMs);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
