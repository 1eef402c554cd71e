// POSIX process start for run_quiet and run_shell.
#include "platform/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace tarvex {
namespace {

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
  if (argv.empty()) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  bool ok = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
            posix_spawn_file_actions_adddup2(&actions, 1, 2) == 0;
  pid_t pid = -1;
  int rc = ok ? posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) : -1;
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  return wait_exit(pid);
}

int run_shell(const std::string& command, int stdout_fd) {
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
  return wait_exit(pid);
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

}  // namespace tarvex
