// POSIX file-system services: search directories and crash-safe file replacement.
#include "platform/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tarvex {

std::string current_dir() {
  std::vector<char> buf(256);
  while (buf.size() <= (1u << 20)) {
    if (::getcwd(buf.data(), buf.size())) return std::string(buf.data());
    if (errno != ERANGE) break;
    buf.resize(buf.size() * 2);
  }
  return ".";
}

std::string home_dir() {
  const char* h = std::getenv("HOME");
  if (!h || !*h) return ".";
  return h;
}

namespace {

std::string dir_part(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string self_exe() {
  std::vector<char> buf(PATH_MAX + 1);
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size() - 1) return {};
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

}  // namespace

std::string program_dir_from_argv0(std::string_view argv0, const char* path_env) {
  if (argv0.empty()) return ".";
  if (argv0.find('/') != std::string_view::npos) return dir_part(argv0);
  std::string_view path = path_env ? path_env : "";
  // The current directory is tried last and in place of every empty entry.
  std::vector<std::string> dirs;
  std::size_t start = 0;
  while (true) {
    auto colon = path.find(':', start);
    std::string_view entry = path.substr(start, colon == std::string_view::npos ? colon : colon - start);
    dirs.emplace_back(entry.empty() ? "." : std::string(entry));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  dirs.emplace_back(".");
  for (const auto& d : dirs) {
    std::string candidate = join_path(d, argv0);
    if (is_regular_file(candidate) && ::access(candidate.c_str(), R_OK) == 0) return d;
  }
  return ".";
}

std::string program_dir(std::string_view argv0) {
  std::string exe = self_exe();
  if (!exe.empty()) return dir_part(exe);
  return program_dir_from_argv0(argv0, std::getenv("PATH"));
}

std::string join_path(std::string_view dir, std::string_view name) {
  std::string out(dir);
  out += '/';
  out += name;
  return out;
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string find_in_dirs(std::string_view name, const std::array<std::string, 3>& dirs) {
  for (const auto& d : dirs) {
    std::string candidate = join_path(d, name);
    if (is_regular_file(candidate)) return candidate;
  }
  return {};
}

namespace {

struct FdCloser {
  int fd = -1;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

int write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

int replace_file(const std::string& path, std::string_view data) {
  // Replace what a symbolic link points at, not the link.
  std::string target = path;
  struct stat lst {};
  if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return errno;
    target = real.get();
  }
  struct stat st {};
  bool existed = ::stat(target.c_str(), &st) == 0;
  if (existed && !S_ISREG(st.st_mode)) return EISDIR;

  // The new file goes into the same directory so that the rename cannot cross devices.
  std::string tmp;
  FdCloser out;
  for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
    tmp = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
    out.fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out.fd < 0 && errno != EEXIST) return errno;
  }
  if (out.fd < 0) return EEXIST;

  int err = write_all(out.fd, data);
  if (!err && existed && ::fchmod(out.fd, st.st_mode & 07777) != 0) err = errno;
  if (!err && ::fsync(out.fd) != 0) err = errno;
  if (!err) {
    int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) err = errno;
  }
  if (!err && ::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(tmp.c_str());
    return err;
  }
  // Make the rename itself durable.
  std::string dir = dir_part(target);
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return 0;
}

}  // namespace tarvex
