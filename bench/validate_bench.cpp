// Runs one validation or the census on a GML file and prints a one-line summary, so that
// bench/run-validate can measure time and peak memory of each.
#include <cstdio>
#include <exception>
#include <string_view>

#include "terravid/checks/census.hpp"
#include "validate_gml/structure.hpp"
#include "validate_gml/xsd.hpp"

int main(int argc, char** argv) {
  if (argc < 3 || (std::string_view(argv[1]) == "xsd" && argc < 4)) {
    std::fprintf(stderr, "użycie: validate_bench lite|census PLIK.gml | validate_bench xsd PLIK.gml SCHEMAT.xsd\n");
    return 2;
  }
  try {
    std::string_view mode = argv[1];
    if (mode == "lite") {
      auto r = terravid::validate_lite(argv[2]);
      std::printf("lite: %zu błędów, %zu ostrzeżeń; %s\n", r.errors.size(), r.warnings.size(),
                  r.info.empty() ? "" : r.info[0].c_str());
    } else if (mode == "xsd") {
      auto r = terravid::validate_xsd(argv[2], argv[3]);
      std::printf("xsd: %s, %zu wpisów\n", r.valid ? "OK" : "BŁĘDY", r.issues.size());
    } else if (mode == "census") {
      auto c = terravid::census(argv[2]);
      long total = 0;
      for (const auto& [name, n] : c) total += n;
      std::printf("census: %zu nazw, %ld węzłów\n", c.size(), total);
    } else {
      std::fprintf(stderr, "nieznany tryb: %s\n", argv[1]);
      return 2;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
