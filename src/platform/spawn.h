// Starting programs. The downloaders start without a shell: the arguments go to the
// program as they are, so no text from a setting or a file can change what runs. The
// user's external-program commands are shell command lines by design and run through
// /bin/sh; text from files that is inserted into them is quoted first (shell_quote).
#pragma once

#include <csignal>
#include <optional>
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
//
// With `stop` (a flag a signal handler sets), the wait looks at the flag several times
// a second, and a signal ends it at once: once the flag is set the program is sent
// SIGTERM and given a fifth of a second to end, no more, so that a stop request (the
// rotor must park before a service manager's time-out) never waits on a user's long
// program; -1 is returned.
// Nothing is started while the flag is set.
int run_shell(const std::string& command, int stdout_fd = -1, const volatile sig_atomic_t* stop = nullptr);

// `text` as one word for /bin/sh: enclosed in double quotes, with the four characters
// that keep a meaning inside them (\ " $ `) escaped by a backslash. Used where it
// stands (not inside quotes of the command's own), whatever `text` holds it is one
// argument and never command syntax.
std::string shell_quote(std::string_view text);

// A program that runs beside the caller, so that a main loop goes on while it works.
// Its standard input, output and error are the null device. A child still running
// when the object goes is ended and reaped, so none is left behind as a zombie.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0] (looked up in PATH). Returns 0, or the errno of the failure (ENOENT
  // for a program that is nowhere, EBUSY when this object already holds one).
  int start(const std::vector<std::string>& argv);

  // True from a successful start until the end of the program has been collected.
  bool running() const { return pid_ > 0; }
  // The process id while it runs (for signals); -1 otherwise.
  int pid() const { return pid_; }

  // A descriptor that becomes readable when the program ends, for a main loop to
  // watch; -1 when the system offers none (then call try_wait on a timer).
  int exit_fd() const { return exit_fd_; }

  // The exit status once the program has ended, -1 when a signal ended it; nullopt
  // while it runs or when nothing was started. Never blocks.
  std::optional<int> try_wait();

  // Waits at most `timeout_ms` (negative: as long as it takes) for the end; the
  // result is that of try_wait.
  std::optional<int> wait_for(int timeout_ms);

  // Ends the program at once and collects it; its status is then -1.
  void kill();

 private:
  void collected(int status);

  int pid_ = -1;
  int exit_fd_ = -1;
  std::optional<int> status_;
};

}  // namespace tarvex
