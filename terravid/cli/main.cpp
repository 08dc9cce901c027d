// terravid: the core's command line.
#include <iostream>
#include <string>
#include <vector>

#include "render_official/fonts.hpp"
#include "terravid/base/atomic_file.hpp"
#include "terravid/base/threads.hpp"
#include "terravid/cli/cli.hpp"

int main(int argc, char** argv) {
  terravid::share_heap_under_address_limit();
  terravid::remove_outputs_on_signals();
  terravid::take_over_library_failures();
  return terravid::run_cli(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
}
