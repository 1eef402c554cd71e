// tarvex-cli started by a test as a user starts it: a process of its own in a chosen
// directory and environment, standard input empty, standard output and error into files
// that the test reads while it runs or once it has ended.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "support/sandbox.h"

extern char** environ;

namespace tarvex::test {

inline const std::string kCliProgram = TARVEX_BIN_DIR "/tarvex-cli";

struct CliOptions {
  // Where it runs; empty: the test's own current directory.
  std::string dir;
  // "NAME=value" over the test's environment; a later one wins.
  std::vector<std::string> env;
  // Standard output into this file instead of being kept (">/dev/full"); out() is then
  // empty.
  std::string out_path;
};

class CliProcess {
 public:
  explicit CliProcess(const std::vector<std::string>& args, const CliOptions& opt = {})
      : err_(files_.path("err_" + std::to_string(::getpid()))) {
    if (opt.out_path.empty()) out_ = files_.path("out_" + std::to_string(::getpid()));
    std::vector<std::string> all{kCliProgram};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
      const std::string kv = *e;
      vars[kv.substr(0, kv.find('='))] = kv;
    }
    for (const std::string& kv : opt.env) vars[kv.substr(0, kv.find('='))] = kv;
    std::vector<std::string> envs;
    for (auto& [name, kv] : vars) envs.push_back(kv);
    std::vector<char*> envp;
    for (std::string& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string& out = opt.out_path.empty() ? out_ : opt.out_path;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!opt.dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, opt.dir.c_str());
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, kCliProgram.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  // A process still running is killed.
  ~CliProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  bool started() const { return pid_ > 0; }
  void signal(int sig) const {
    if (pid_ > 0) ::kill(pid_, sig);
  }
  // The exit status, or -1 (not started, already waited for, ended by a signal).
  int wait() {
    int st = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &st, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  bool running() {
    if (pid_ <= 0) return false;
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
  }
  std::string out() const { return out_.empty() ? std::string() : Sandbox::read(out_); }
  std::string err() const { return Sandbox::read(err_); }

 private:
  Sandbox files_;
  std::string out_, err_;
  pid_t pid_ = -1;
};

struct CliRun {
  int status = -1;
  std::string out, err;
};

// Runs tarvex-cli to its end.
inline CliRun run_cli(const std::vector<std::string>& args, const CliOptions& opt = {}) {
  CliProcess p(args, opt);
  CliRun r;
  r.status = p.wait();
  r.out = p.out();
  r.err = p.err();
  return r;
}

// The words of a command line as the shell splits them: blanks separate, '...' quotes
// everything, "..." everything but a backslash before \ or ", a backslash elsewhere
// quotes the next character.
inline std::vector<std::string> shell_words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == '\'') {
      for (++i; i < line.size() && line[i] != '\''; ++i) word += line[i];
    } else if (c == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '\\' || line[i + 1] == '"')) ++i;
        word += line[i];
      }
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
    } else {
      word += c;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

// Runs the command line `line` (the words after the program's name, as typed in a
// shell). A last word ">FILE" sends standard output to FILE.
inline CliRun run_cli_line(const std::string& line, CliOptions opt = {}) {
  std::vector<std::string> args = shell_words(line);
  if (!args.empty() && args.back().size() > 1 && args.back()[0] == '>') {
    opt.out_path = args.back().substr(1);
    args.pop_back();
  }
  return run_cli(args, opt);
}

}  // namespace tarvex::test
