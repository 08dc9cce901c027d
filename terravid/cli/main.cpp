// terravid: the core's command line.
#include <iostream>
#include <string>
#include <vector>

#include "terravid/cli/cli.hpp"

int main(int argc, char** argv) { return terravid::run_cli(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr); }
