// Starting programs. The downloaders start without a shell: the arguments go to the
// program as they are, so no text from a setting or a file can change what runs. The
// user's external-program commands are shell command lines by design and run through
// /bin/sh; text from files that is inserted into them is quoted first (shell_quote).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

// Runs argv[0] (looked up in PATH) with its standard input, output and error on the
// null device, waits for it and returns its exit status; -1 when it could not be
// started or did not exit normally.
int run_quiet(const std::vector<std::string>& argv);

// Runs `command` with "/bin/sh -c" and waits for it to end. Its standard input is the
// null device; its standard output goes to `stdout_fd` (-1: ours), its standard error
// is ours. The exit status, or -1 when it could not be started or did not exit
// normally.
int run_shell(const std::string& command, int stdout_fd = -1);

// `text` as one word for /bin/sh: enclosed in double quotes, with the four characters
// that keep a meaning inside them (\ " $ `) escaped by a backslash. Used where it
// stands (not inside quotes of the command's own), whatever `text` holds it is one
// argument and never command syntax.
std::string shell_quote(std::string_view text);

}  // namespace tarvex
