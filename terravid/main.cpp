// The core's command line.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>

#include "terravid/reader.hpp"
#include "terravid/slownik.hpp"
#include "version/version.hpp"

// Exit status: 0 after a parse or the version, 1 for a missing file or an exception, 2 for a wrong
// number of arguments.
int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("terravid %.*s\n", static_cast<int>(terravid::APP_VERSION.size()), terravid::APP_VERSION.data());
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "użycie: terravid PLIK.gml\n");
    return 2;
  }
  try {
    // Runs before the parse because it may change the label tables, and inside the try so that its
    // exceptions also end in status 1.
    terravid::load_slownik();
    std::filesystem::path path(argv[1]);
    if (!std::filesystem::is_regular_file(path)) {
      std::fprintf(stderr, "Nie ma pliku: %s\n", argv[1]);
      return 1;
    }
    terravid::Register reg = terravid::parse(path);
    // Warnings go to stderr, which leaves stdout with the count alone.
    for (const std::string& w : reg.meta.warnings) std::fprintf(stderr, "UWAGA: %s\n", w.c_str());
    std::printf("Działki: %zu\n", reg.dzialki.size());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
