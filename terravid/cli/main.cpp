// terravid: the core's command line.
#include <iostream>
#include <string>
#include <vector>

#include "render_official/fonts.hpp"
#include "terravid/base/atomic_file.hpp"
#include "terravid/base/standard_output.hpp"
#include "terravid/base/threads.hpp"
#include "terravid/cli/cli.hpp"

// Passes the arguments, program name included, to run_cli after four process-wide set-up calls;
// results go through a CheckedOutput, messages to std::cerr, and end_checked turns the status into
// the exit status.
int main(int argc, char** argv) {
  terravid::hold_closed_standard_streams();
  terravid::share_heap_under_address_limit();
  terravid::remove_outputs_on_signals();
  terravid::take_over_library_failures();
  terravid::CheckedOutput out;
  const int status = terravid::run_cli(std::vector<std::string>(argv, argv + argc), out.stream(), std::cerr);
  return terravid::end_checked(status, out, std::cerr);
}
