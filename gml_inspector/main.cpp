// The inspection tool's entry point.
#include <iostream>
#include <string>
#include <vector>

#include "gml_inspector/cli.hpp"
#include "terravid/base/atomic_file.hpp"

int main(int argc, char** argv) {
  terravid::remove_outputs_on_signals();
  std::vector<std::string> args(argv + 1, argv + argc);
  return gml_inspector::run(argc > 0 ? argv[0] : "gml_inspector", args, std::cout, std::cerr);
}
