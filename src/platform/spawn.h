// Starting a program without a shell: the arguments go to the program as they are, so
// no text from a setting or a file can change what runs.
#pragma once

#include <string>
#include <vector>

namespace tarvex {

// Runs argv[0] (looked up in PATH) with its standard input, output and error on the
// null device, waits for it and returns its exit status; -1 when it could not be
// started or did not exit normally.
int run_quiet(const std::vector<std::string>& argv);

}  // namespace tarvex
