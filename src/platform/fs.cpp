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

// Starts with a 256-byte buffer and doubles it on each ERANGE, trying 13 sizes from 256 up to
// 1048576 bytes; any other getcwd error, or a path longer than that, gives ".".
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

// For example, "a/b/c" gives "a/b", "/bin" gives "/" and a bare "name" gives ".".
std::string dir_part(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string self_exe() {
  std::vector<char> buf(PATH_MAX + 1);
  // readlink does not add a terminator and may cut the path silently, so the buffer has one spare
  // byte; a result that fills all PATH_MAX bytes counts as cut and gives empty, which sends
  // program_dir to the argv0 rules.
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size() - 1) return {};
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

}  // namespace

std::string program_dir_from_argv0(std::string_view argv0, const char* path_env) {
  if (argv0.empty()) return ".";
  // A name with a slash was not looked up in PATH: "./bin/tarvex" gives "./bin".
  if (argv0.find('/') != std::string_view::npos) return dir_part(argv0);
  std::string_view path = path_env ? path_env : "";
  // The current directory is tried last and in place of every empty entry.
  std::vector<std::string> dirs;
  std::size_t start = 0;
  while (true) {
    auto colon = path.find(':', start);
    // On the last entry colon is npos, which as a length reaches the end of the text;
    // "/usr/bin::/opt" yields "/usr/bin", ".", "/opt", and an unset PATH yields a single ".".
    std::string_view entry = path.substr(start, colon == std::string_view::npos ? colon : colon - start);
    dirs.emplace_back(entry.empty() ? "." : std::string(entry));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  dirs.emplace_back(".");
  for (const auto& d : dirs) {
    std::string candidate = join_path(d, argv0);
    // Only a readable regular file counts; the execute bit is not checked.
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

std::FILE* open_regular_file(const std::string& path, int& err) {
  // O_NONBLOCK lets the open of a FIFO with no writer return at once instead of waiting, so the
  // type check below can refuse it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    err = EINVAL;
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  // On success the FILE owns the descriptor; only a failed fdopen leaves it to be closed here.
  if (!f) {
    err = errno;
    ::close(fd);
  }
  return f;
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string installed_data_dir(std::string_view program_dir) {
  std::string dir(program_dir);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const auto slash = dir.rfind('/');
  // "bin" itself or a relative name without a parent: there is no prefix to look in.
  if (slash == std::string::npos) return {};
  std::string data = (slash == 0 ? std::string() : dir.substr(0, slash)) + "/share/tarvex";
  struct stat st {};
  if (::stat(data.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return data;
}

std::string find_in_dirs(std::string_view name, std::span<const std::string> dirs) {
  // The order of `dirs` is the search priority: the first match wins and later directories are not
  // looked at.
  for (const auto& d : dirs) {
    std::string candidate = join_path(d, name);
    if (is_regular_file(candidate)) return candidate;
  }
  return {};
}

namespace {

// Closes the descriptor it holds when the scope ends; storing -1 hands ownership elsewhere.
struct FdCloser {
  int fd = -1;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Returns an errno value, 0 on success; a partial write moves past the bytes taken and writes the
// rest, and EINTR retries.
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

int replacement_target(const std::string& path, std::string& target) {
  // Replace what a symbolic link points at, not the link.
  target = path;
  struct stat lst {};
  // realpath resolves the whole chain of links; a dangling link fails here with its errno,
  // commonly ENOENT.
  if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return errno;
    target = real.get();
  }
  struct stat st {};
  // A missing target is not an error: the replacement then creates the file.
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return EISDIR;
  return 0;
}

int create_temp_beside(const std::string& target, std::string& tmp_path, int& fd) {
  fd = -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // For example "notes.txt.tmp4242_0", then "_1" and so on; O_EXCL never reuses an existing
    // file, and the 0666 mode is reduced by the umask.
    tmp_path = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
    fd = ::open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int commit_temp(const std::string& tmp_path, const std::string& target) {
  FdCloser in;
  // The temporary file is reopened by name, so this works on a file another program wrote and
  // closed.
  in.fd = ::open(tmp_path.c_str(), O_RDONLY | O_CLOEXEC);
  int err = in.fd < 0 ? errno : 0;
  struct stat st {};
  // Permissions are copied only when the target already exists; a new target keeps the temporary
  // file's mode.
  if (!err && ::stat(target.c_str(), &st) == 0 && ::fchmod(in.fd, st.st_mode & 07777) != 0) err = errno;
  if (!err && ::fsync(in.fd) != 0) err = errno;
  // Mode and data are flushed before the rename, so the name never points at a file whose contents
  // are not yet on disk.
  if (!err && ::rename(tmp_path.c_str(), target.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(tmp_path.c_str());
    return err;
  }
  // Make the rename itself durable.
  std::string dir = dir_part(target);
  // A failure to open or sync the directory is ignored: the rename has already happened and the
  // result stays 0.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return 0;
}

int replace_file(const std::string& path, std::string_view data) {
  std::string target;
  if (const int err = replacement_target(path, target); err != 0) return err;
  std::string tmp;
  FdCloser out;
  if (const int err = create_temp_beside(target, tmp, out.fd); err != 0) return err;
  int err = write_all(out.fd, data);
  if (!err) {
    const int fd = out.fd;
    // Cleared before the close so the FdCloser does not close the descriptor a second time; close
    // is checked because it can report a write error that was deferred.
    out.fd = -1;
    if (::close(fd) != 0) err = errno;
  }
  if (err) {
    ::unlink(tmp.c_str());
    return err;
  }
  return commit_temp(tmp, target);
}

}  // namespace tarvex
