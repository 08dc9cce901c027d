// terravid: the core's command line.
#include <iostream>
#include <string>
#include <vector>

#include "terravid/base/atomic_file.hpp"
#include "terravid/cli/cli.hpp"

int main(int argc, char** argv) {
  terravid::remove_outputs_on_signals();
  return terravid::run_cli(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
}
