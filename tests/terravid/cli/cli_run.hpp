#pragma once
// One run of the command line in the test's process, as a program would see it.
#include <sstream>
#include <string>
#include <vector>

#include "terravid/cli/cli.hpp"

namespace terravid::testing {

struct CliRun {
  int status = -1;
  std::string out, err;
};

// Runs the command line with `args` after the program's name; its status and both streams.
inline CliRun run_terravid(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/terravid");
  std::ostringstream out, err;
  CliRun r;
  r.status = run_cli(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

}  // namespace terravid::testing
