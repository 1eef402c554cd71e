#include "platform/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <utility>

#include "support/sandbox.h"

namespace tarvex {
namespace {

TEST(RunQuiet, ExitStatusAndArgumentsAsGiven) {
  EXPECT_EQ(run_quiet({"true"}), 0);
  EXPECT_EQ(run_quiet({"sh", "-c", "exit 7"}), 7);
  // No shell in between: the text reaches the program as one argument.
  EXPECT_EQ(run_quiet({"test", "x; exit 3", "=", "x; exit 3"}), 0);
  EXPECT_EQ(run_quiet({"test", "$HOME", "=", "$HOME"}), 0);
  EXPECT_EQ(run_quiet({"no-such-program-tarvex"}), -1);
  EXPECT_EQ(run_quiet({"sh", "-c", "kill -9 $$"}), -1);
  EXPECT_EQ(run_quiet({}), -1);
}

TEST(RunShell, StatusOutputAndQuoting) {
  EXPECT_EQ(run_shell("exit 3"), 3);
  EXPECT_EQ(run_shell("kill -9 $$"), -1);
  EXPECT_EQ(run_shell("read x"), 1);  // standard input is the null device
  test::Sandbox box;
  const std::string out = box.path("out");
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(run_shell("printf '%s|' " + shell_quote("a \"b\" $HOME `x` \\") + " " + shell_quote(""), fd), 0);
  ::close(fd);
  EXPECT_EQ(test::Sandbox::read(out), "a \"b\" $HOME `x` \\||");
  EXPECT_EQ(shell_quote("NOAA 19"), "\"NOAA 19\"");
}

// A stop request ends the wait for a shell command: the command is sent SIGTERM and
// not waited for, so that a stopping station parks at once.
TEST(RunShell, StopFlagEndsTheWait) {
  test::Sandbox box;
  volatile sig_atomic_t stop = 0;
  const std::string started = box.path("started");
  std::thread stopper([&] {
    for (int i = 0; i < 1000 && ::access(started.c_str(), F_OK) != 0; ++i) usleep(10000);
    stop = 1;
  });
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(run_shell("touch " + shell_quote(started) + "; exec sleep 20", -1, &stop), -1);
  const auto waited = std::chrono::steady_clock::now() - t0;
  stopper.join();
  // Only tells the abandoned wait from the program's 20 s.
  EXPECT_LT(waited, std::chrono::seconds(15));
  // With the flag set nothing starts; without a flag, or with it clear, the status comes back.
  EXPECT_EQ(run_shell("touch " + shell_quote(box.path("late")), -1, &stop), -1);
  EXPECT_NE(::access(box.path("late").c_str(), F_OK), 0);
  stop = 0;
  EXPECT_EQ(run_shell("exit 3", -1, &stop), 3);
}

TEST(ChildProcess, RunsBesideTheCallerAndSaysWhenItEnds) {
  ChildProcess c;
  ASSERT_EQ(c.start({"sh", "-c", "sleep 0.3; exit 3"}), 0);
  EXPECT_EQ(c.start({"true"}), EBUSY);
  EXPECT_FALSE(c.try_wait());
  const int fd = c.exit_fd();
  ASSERT_GE(fd, 0);
  pollfd p{fd, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 0), 0);      // still running
  EXPECT_EQ(::poll(&p, 1, 5000), 1);   // readable once it has ended
  EXPECT_EQ(c.try_wait(), 3);
  EXPECT_FALSE(c.running());
  EXPECT_EQ(c.exit_fd(), -1);

  // Ended from outside, and waited for with a limit.
  ASSERT_EQ(c.start({"sleep", "30"}), 0);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(c.wait_for(100));
  c.kill();
  EXPECT_EQ(c.try_wait(), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));

  EXPECT_EQ(c.start({"no-such-program-tarvex"}), ENOENT);
  EXPECT_FALSE(c.running());
}

TEST(ChildProcess, NoneIsLeftBehind) {
  {
    ChildProcess c;
    ASSERT_EQ(c.start({"sleep", "30"}), 0);
    ChildProcess moved = std::move(c);
    EXPECT_FALSE(c.running());
    EXPECT_TRUE(moved.running());
  }
  // Ended and collected when its object went: no child of this process is left.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace tarvex
