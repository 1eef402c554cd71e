// The rotor_sim program as a user starts it: it prints where it listens, answers over
// TCP and its pseudo-terminal, logs what it receives, and ends on SIGTERM.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "rotor/protocol.h"
#include "rotor/rotor_test_support.h"

// Passed to posix_spawn so rotor_sim inherits the test's environment, including variables that a
// guard set earlier.
extern char** environ;

namespace tarvex {
namespace {

// Spawns rotor_sim from TARVEX_BIN_DIR with its standard output on a pipe, reads that output line
// by line, and on stop sends SIGTERM and reaps the process.
class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args) {
    const std::string exe = std::string(TARVEX_BIN_DIR) + "/rotor_sim";
    int out[2];
    // If the pipe fails, pid_ stays -1 and out_ stays null: line() then returns empty and stop()
    // returns -1.
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    args.insert(args.begin(), exe);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    out_ = ::fdopen(out[0], "r");
  }
  ~SimProcess() {
    stop();
    if (out_) std::fclose(out_);
  }
  // The next line the program printed (without its line end); empty at the end.
  std::string line() {
    char buf[512];
    // A line longer than 511 characters comes back in pieces over several calls.
    if (!out_ || !std::fgets(buf, sizeof buf, out_)) return {};
    std::string s = buf;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  int stop() {
    // Repeat calls, including the destructor's, return the saved status without signalling again.
    if (pid_ <= 0) return status_;
    ::kill(pid_, SIGTERM);
    int st = 0;
    ::waitpid(pid_, &st, 0);
    pid_ = -1;
    // A death by signal reads -1, so 0 means the program caught SIGTERM and exited on its own.
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::FILE* out_ = nullptr;
};

TEST(RotorSimProgram, ServesTcpAndPseudoTerminal) {
  // Port 0 lets the program choose one, which it reports on its first output line.
  SimProcess sim({"--tcp", "0", "--pty", "--time", "2024-05-01_12:00:00"});
  const std::string tcp_line = sim.line(), pty_line = sim.line();
  ASSERT_EQ(tcp_line.rfind("tcp port ", 0), 0u) << tcp_line;
  ASSERT_EQ(pty_line.rfind("pty /dev/", 0), 0u) << pty_line;
  // Skips the nine characters of "tcp port ".
  const int port = std::stoi(tcp_line.substr(9));

  test::RotorRecorder sink;
  LineLink tcp;
  test::use_tcp(tcp, port);
  tcp.set_read_wait_ms(300);
  ASSERT_EQ(tcp.link_open(), 0);
  EXPECT_EQ(query_version(tcp, sink), "1.7.3");
  tcp.link_close();
  // Blocks until the simulator logs what it received.
  EXPECT_EQ(sim.line(), "rx: version");

  // Drops "pty " to leave the device path.
  test::ScopedEnv com9("TARVEX_COM9", pty_line.substr(4));
  LineLink serial;
  test::use_serial(serial, 8);
  serial.set_read_wait_ms(300);
  ASSERT_EQ(serial.link_open(), 0) << serial.serial_error();
  ASSERT_TRUE(monitor_once(serial, sink));
  EXPECT_EQ(sink.value_shown(tarvex::ControllerValue::Date), "2024-05-01");
  EXPECT_EQ(sim.line(), "rx: get_ctrldata");
  serial.link_close();

  EXPECT_EQ(sim.stop(), 0);
}

TEST(RotorSimProgram, RefusesBadArguments) {
  // A port above 65535 must be refused: no output, and exit status 2.
  SimProcess sim({"--tcp", "99999"});
  EXPECT_EQ(sim.line(), "");
  EXPECT_EQ(sim.stop(), 2);
}

}  // namespace
}  // namespace tarvex
