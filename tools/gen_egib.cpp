// gen-egib: writes a generated EGiB GML export for tests and benchmarks.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "terravid/base/io_error.hpp"
#include "tools/egib_generator.hpp"

namespace {

int usage() {
  std::fprintf(stderr,
               "użycie: gen-egib --parcels N --dialect 1.9|1.11 --seed S [--layout grid|village|lshape] -o PLIK.gml\n");
  // Exit status 2 marks a wrong command line; a failed write gives 1.
  return 2;
}

// Takes the whole text or nothing: "12x", "" and "-1" fail. errno is cleared first because strtoll
// sets it on overflow but never resets it.
bool read_number(const char* text, long long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(text, &end, 10);
  return errno == 0 && end && *end == '\0' && end != text && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  egib_gen::Options opt;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Every option needs a value, so a name in last place ends here, even a known one.
    if (i + 1 >= argc) return usage();
    const char* v = argv[++i];
    long long n = 0;
    // A value that does not parse makes its condition false and falls through to the usage text,
    // like an unknown option.
    if (a == "--parcels" && read_number(v, n)) {
      opt.parcels = static_cast<long>(n);
    } else if (a == "--seed" && read_number(v, n)) {
      opt.seed = static_cast<std::uint64_t>(n);
    } else if ((a == "--dialect" && egib_gen::parse_dialect(v, opt.dialect)) ||
               (a == "--layout" && egib_gen::parse_layout(v, opt.layout))) {
      // Read into opt by the parser.
    } else if (a == "-o") {
      output = v;
    } else {
      return usage();
    }
  }
  if (output.empty()) return usage();
  // Written beside the target and renamed when complete, so a failure leaves an existing file as it was.
  std::filesystem::path target(output);
  std::filesystem::path tmp = target;
  tmp += ".tmp";
  try {
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      if (!out) throw std::runtime_error(terravid::write_error(tmp, errno));
      egib_gen::write_egib(out, opt);
      // Closing flushes the buffer, so a full disk shows in the stream's state before the rename;
      // the destructor would drop that error.
      out.close();
      if (!out) throw std::runtime_error("Błąd zapisu pliku " + tmp.string());
    }
    std::filesystem::rename(tmp, target);
  } catch (const std::exception& e) {
    std::error_code ec;
    // The error_code overload does not throw, so the first failure is still the one printed.
    std::filesystem::remove(tmp, ec);
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
