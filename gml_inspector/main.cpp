// The inspection tool's entry point.
#include <iostream>
#include <string>
#include <vector>

#include "gml_inspector/cli.hpp"
#include "terravid/base/atomic_file.hpp"
#include "terravid/base/standard_output.hpp"

// Sets up the standard streams and signal handling before any output is made, passes run the
// arguments without the program name, and lets end_checked settle the exit status from the run's
// status and the output.
int main(int argc, char** argv) {
  terravid::hold_closed_standard_streams();
  terravid::remove_outputs_on_signals();
  terravid::CheckedOutput out;
  std::vector<std::string> args(argv + 1, argv + argc);
  const int status = gml_inspector::run(argc > 0 ? argv[0] : "gml_inspector", args, out.stream(), std::cerr);
  return terravid::end_checked(status, out, std::cerr);
}
