#include "terravid/base/threads.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace terravid {

namespace {

unsigned forced() {
  const char* v = std::getenv("TERRAVID_THREADS");
  if (!v || !*v) return 0;
  unsigned n = 0;
  for (std::string_view s(v); char c : s) {
    if (c < '0' || c > '9' || n > 256) return 0;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n >= 1 && n <= 256 ? n : 0;
}

}  // namespace

unsigned worker_threads(unsigned cap) {
  if (unsigned n = forced()) return n;
  return std::clamp(std::thread::hardware_concurrency(), 1u, std::max(cap, 1u));
}

bool threads_forced() { return forced() != 0; }

}  // namespace terravid
