#include "platform/spawn.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tarvex
