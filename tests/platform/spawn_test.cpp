#include "platform/spawn.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tarvex
