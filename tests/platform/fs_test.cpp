#include "platform/fs.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/sandbox.h"

namespace tarvex {
namespace {

using test::CwdGuard;
using test::EnvGuard;
using test::Sandbox;

TEST(SearchDirs, ProgramDirectoryFromArgv0) {
  Sandbox box;
  box.write("a/other", "");
  box.write("b/tarvex", "");
  box.mkdir("c/tarvex");  // a directory of that name does not count
  box.write("tarvex", "");
  CwdGuard cwd(box.dir());
  const std::string a = box.path("a"), b = box.path("b"), c = box.path("c");
  struct Case {
    const char* argv0;
    std::string path;
    std::string expected;
  };
  for (const Case& t : {
           Case{"/usr/local/bin/tarvex", "", "/usr/local/bin"},
           Case{"/tarvex", "", "/"},
           Case{"bin/tarvex", "", "bin"},
           Case{"./tarvex", a, "."},
           Case{"tarvex", a + ":" + c + ":" + b, b},  // first directory that holds it
           Case{"tarvex", a + "::" + b, "."},         // an empty entry is the current directory
           Case{"tarvex", a, "."},                    // the current directory is tried last
           Case{"nowhere", a + ":" + b, "."},         // not found
           Case{"", a, "."},
       }) {
    SCOPED_TRACE(std::string(t.argv0) + " PATH=" + t.path);
    EXPECT_EQ(program_dir_from_argv0(t.argv0, t.path.c_str()), t.expected);
  }
  EXPECT_EQ(program_dir_from_argv0("tarvex", nullptr), ".");
}

TEST(SearchDirs, RunningProgramAndHome) {
  // The test program's own directory, whatever argv[0] says.
  EXPECT_EQ(std::filesystem::path(program_dir("whatever")), std::filesystem::canonical(TARVEX_BIN_DIR));
  {
    EnvGuard home("HOME", "/home/observer");
    EXPECT_EQ(home_dir(), "/home/observer");
  }
  {
    EnvGuard home("HOME", std::nullopt);
    EXPECT_EQ(home_dir(), ".");
  }
  Sandbox box;
  CwdGuard cwd(box.dir());
  EXPECT_EQ(std::filesystem::path(current_dir()), std::filesystem::canonical(box.dir()));
}

TEST(SearchDirs, FindTakesTheFirstRegularFile) {
  Sandbox box;
  const std::array<std::string, 3> dirs = {box.mkdir("cur"), box.mkdir("home"), box.mkdir("prog")};
  box.mkdir("cur/map.gif");  // a directory is skipped
  box.write("home/map.gif", "");
  box.write("prog/map.gif", "");
  box.write("prog/only.txt", "");
  std::filesystem::create_symlink(box.path("prog/only.txt"), box.path("cur/link.txt"));
  EXPECT_EQ(find_in_dirs("map.gif", dirs), box.path("home/map.gif"));
  EXPECT_EQ(find_in_dirs("only.txt", dirs), box.path("prog/only.txt"));
  EXPECT_EQ(find_in_dirs("link.txt", dirs), box.path("cur/link.txt"));
  EXPECT_EQ(find_in_dirs("none.txt", dirs), "");
  EXPECT_EQ(find_in_dirs("", dirs), "");
}

// An installed program (<prefix>/bin/tarvex) has its bundled files in
// <prefix>/share/tarvex; a program in a build folder has none beside it.
TEST(SearchDirs, InstalledDataDirBesideTheProgram) {
  Sandbox box;
  const std::string bin = box.mkdir("usr/bin");
  EXPECT_EQ(installed_data_dir(bin), "");
  const std::string data = box.mkdir("usr/share/tarvex");
  EXPECT_EQ(installed_data_dir(bin), data);
  EXPECT_EQ(installed_data_dir(bin + "/"), data);
  box.mkdir("build/bin");
  EXPECT_EQ(installed_data_dir(box.path("build/bin")), "");
  box.write("opt/share/tarvex", "");  // a file of that name is no data directory
  EXPECT_EQ(installed_data_dir(box.path("opt/bin")), "");
  EXPECT_EQ(installed_data_dir("bin"), "");

  // Searched last: the user's own copy wins over the bundled one.
  const std::vector<std::string> dirs = {box.mkdir("cur"), box.mkdir("home"), bin, data};
  box.write("usr/share/tarvex/earthmap.gif", "");
  box.write("usr/share/tarvex/tarvex.ini", "");
  box.write("home/tarvex.ini", "");
  EXPECT_EQ(find_in_dirs("earthmap.gif", dirs), data + "/earthmap.gif");
  EXPECT_EQ(find_in_dirs("tarvex.ini", dirs), box.path("home/tarvex.ini"));
}

TEST(ReplaceFile, WritesKeepsModeAndFollowsLinks) {
  Sandbox box;
  const std::string p = box.write("f.ini", "old");
  ::chmod(p.c_str(), 0640);
  EXPECT_EQ(replace_file(p, "new text\n"), 0);
  EXPECT_EQ(Sandbox::read(p), "new text\n");
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A new file.
  EXPECT_EQ(replace_file(box.path("n.ini"), "x"), 0);
  EXPECT_EQ(Sandbox::read(box.path("n.ini")), "x");

  // Through a symbolic link: the link stays, its target gets the text.
  std::filesystem::create_symlink(p, box.path("link.ini"));
  EXPECT_EQ(replace_file(box.path("link.ini"), "via link"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(box.path("link.ini")));
  EXPECT_EQ(Sandbox::read(p), "via link");

  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(box.dir())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 3);  // no temporary file left
}

TEST(ReplaceFile, FailureLeavesTheOldFile) {
  Sandbox box;
  const std::string p = box.write("f.ini", "old contents");
  EXPECT_NE(replace_file(box.path("missing/f.ini"), "x"), 0);
  EXPECT_NE(replace_file(box.mkdir("dir.ini"), "x"), 0);

  // Running out of room half-way (a file-size limit binds root too).
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int err = replace_file(p, std::string(1000, 'n'));
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(err, EFBIG);
  EXPECT_EQ(Sandbox::read(p), "old contents");
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(box.dir())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 2);  // f.ini and dir.ini
}

// The pieces for a file another program writes: a fresh name beside the target, and
// the rename that keeps the old file until the new one is in place.
TEST(ReplaceFile, TemporaryBesideAndCommit) {
  Sandbox box;
  const std::string target = box.write("w.txt", "old");
  const std::string taken = box.write("w.txt.tmp" + std::to_string(::getpid()) + "_0", "earlier run");
  std::string tmp;
  int fd = -1;
  ASSERT_EQ(create_temp_beside(target, tmp, fd), 0);
  ::close(fd);
  EXPECT_EQ(tmp, box.path("w.txt.tmp" + std::to_string(::getpid()) + "_1"));
  EXPECT_EQ(Sandbox::read(taken), "earlier run");

  box.write("w.txt.tmp" + std::to_string(::getpid()) + "_1", "new");
  EXPECT_EQ(commit_temp(tmp, target), 0);
  EXPECT_EQ(Sandbox::read(target), "new");
  EXPECT_FALSE(std::filesystem::exists(tmp));

  // A rename that cannot happen removes the new file and leaves the target.
  const std::string dir = box.mkdir("d.txt");
  ASSERT_EQ(create_temp_beside(dir, tmp, fd), 0);
  ::close(fd);
  EXPECT_NE(commit_temp(tmp, dir), 0);
  EXPECT_FALSE(std::filesystem::exists(tmp));
  EXPECT_TRUE(std::filesystem::is_directory(dir));

  std::string where;
  EXPECT_EQ(replacement_target(dir, where), EISDIR);
}

}  // namespace
}  // namespace tarvex
