// terravid: the core's command line.
#include <iostream>
#include <string>
#include <vector>

#include "terravid/base/atomic_file.hpp"
#include "terravid/base/standard_output.hpp"
#include "terravid/cli/cli.hpp"

int main(int argc, char** argv) {
  terravid::hold_closed_standard_streams();
  terravid::remove_outputs_on_signals();
  terravid::CheckedOutput out;
  const int status = terravid::run_cli(std::vector<std::string>(argv, argv + argc), out.stream(), std::cerr);
  return terravid::end_checked(status, out, std::cerr);
}
