// POSIX process start for run_quiet, run_shell and ChildProcess.
#include "platform/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

extern char** environ;

namespace tarvex {

namespace {

// A descriptor that polls readable once `pid` has ended (Linux 5.3 and later); -1
// elsewhere.
int open_exit_fd(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#else
  (void)pid;
#endif
  return -1;
}

// How often a wait with a stop flag looks at it.
constexpr int kStopLookMs = 100;
// How long a program sent SIGTERM on a stop is given to end before it is left.
constexpr int kStopGraceMs = 200;

// Waits for `pid`; its exit status, or -1 when it did not exit normally.
int wait_exit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int run_quiet(const std::vector<std::string>& argv) {
  ChildProcess child;
  if (child.start(argv) != 0) return -1;
  return child.wait_for(-1).value_or(-1);
}

int run_shell(const std::string& command, int stdout_fd, const volatile sig_atomic_t* stop) {
  if (stop && *stop) return -1;
  char sh[] = "/bin/sh";
  char dash_c[] = "-c";
  char* args[] = {sh, dash_c, const_cast<char*>(command.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  bool ok = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0;
  if (ok && stdout_fd >= 0 && stdout_fd != 1) ok = posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1) == 0;
  pid_t pid = -1;
  const int rc = ok ? posix_spawn(&pid, sh, &actions, nullptr, args, environ) : -1;
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  if (!stop) return wait_exit(pid);
  const int exit_fd = open_exit_fd(pid);
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) {
      status = -1;
      break;
    }
    if (*stop) {
      // A program that ends on SIGTERM is collected at once; one that does not is left
      // to end by itself (no zombie stays behind the first kind).
      ::kill(pid, SIGTERM);
      for (int i = 0; i < kStopGraceMs / 10 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
        const timespec ts{0, 10 * 1000000L};
        ::nanosleep(&ts, nullptr);
      }
      if (exit_fd >= 0) ::close(exit_fd);
      return -1;
    }
    // A stop signal ends either wait early.
    if (exit_fd >= 0) {
      pollfd p{exit_fd, POLLIN, 0};
      ::poll(&p, 1, kStopLookMs);
    } else {
      const timespec ts{0, kStopLookMs * 1000000L};
      ::nanosleep(&ts, nullptr);
    }
  }
  if (exit_fd >= 0) ::close(exit_fd);
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shell_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char c : text) {
    if (c == '\0') continue;  // would end the command text there
    if (c == '\\' || c == '"' || c == '$' || c == '`') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

ChildProcess::~ChildProcess() { kill(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      exit_fd_(std::exchange(other.exit_fd_, -1)),
      status_(std::exchange(other.status_, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    kill();
    pid_ = std::exchange(other.pid_, -1);
    exit_fd_ = std::exchange(other.exit_fd_, -1);
    status_ = std::exchange(other.status_, std::nullopt);
  }
  return *this;
}

int ChildProcess::start(const std::vector<std::string>& argv) {
  if (pid_ > 0) return EBUSY;
  if (argv.empty()) return EINVAL;
  status_.reset();
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (const int rc = posix_spawn_file_actions_init(&actions); rc != 0) return rc;
  int rc = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (rc == 0) rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return rc;
  pid_ = pid;
  exit_fd_ = open_exit_fd(pid);
  return 0;
}

void ChildProcess::collected(int status) {
  status_ = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  pid_ = -1;
  if (exit_fd_ >= 0) ::close(exit_fd_);
  exit_fd_ = -1;
}

std::optional<int> ChildProcess::try_wait() {
  if (pid_ <= 0) return status_;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return std::nullopt;
  // r < 0: someone else collected it (SIGCHLD set to be ignored); its status is lost.
  collected(r < 0 ? -1 : status);
  return status_;
}

std::optional<int> ChildProcess::wait_for(int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  while (true) {
    if (auto st = try_wait(); st || pid_ <= 0) return st;
    int wait_ms = 20;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      wait_ms = static_cast<int>(left);
    } else if (exit_fd_ >= 0) {
      wait_ms = -1;
    }
    if (exit_fd_ >= 0) {
      pollfd p{exit_fd_, POLLIN, 0};
      ::poll(&p, 1, wait_ms);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms < 20 ? wait_ms : 20));
    }
  }
}

void ChildProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  collected(-1);
}

}  // namespace tarvex
