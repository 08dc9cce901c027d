#pragma once
// Starting another program without a shell.
#include <string>
#include <vector>

namespace terravid::app {

// Starts the program `argv[0]`, looked up in PATH, with the arguments `argv` exactly as given (no shell
// reads them) and returns at once; a thread of its own, where one can be had, waits for the program to end
// and ignores its exit status. Throws terravid::Error with a Polish message when the program cannot be
// started.
void start_program(const std::vector<std::string>& argv);

}  // namespace terravid::app
