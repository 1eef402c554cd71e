// POSIX serial port: termios raw mode, 8N1, no flow control, DTR and RTS raised,
// non-blocking reads. A pseudo-terminal has no modem lines and answers the DTR/RTS
// request with ENOTTY or EINVAL; that is not an error, so tests and simulators can
// stand in for a real port.
#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/fd_io.h"
#include "platform/serial_speed.h"
#include "platform/timing.h"

namespace tarvex {

namespace {

// The device files a COM number stands for, in the order they are tried.
constexpr const char* kComStems[] = {"/dev/ttyUSB", "/dev/ttyACM", "/dev/ttyS"};

struct BaudRow {
  int baud;
  speed_t speed;  // 0 where the POSIX driver interface has no constant
};

// The rates the controller may be configured for. 128000 and 256000 have no termios
// constant and are set by serial_set_custom_baud.
constexpr BaudRow kBauds[] = {
    {110, B110},         {300, B300},         {600, B600},       {1200, B1200},
    {2400, B2400},       {4800, B4800},       {9600, B9600},     {19200, B19200},
    {38400, B38400},     {57600, B57600},     {115200, B115200}, {128000, 0},
    {256000, 0},         {500000, B500000},   {1000000, B1000000}};

const BaudRow* find_baud(int baud) {
  for (const auto& row : kBauds)
    if (row.baud == baud) return &row;
  return nullptr;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The names in `dir` that start with `prefix` and, when `digits` is set, go on with
// digits only; sorted by that number (ttyS2 before ttyS10), else by name.
std::vector<std::string> names_in(const std::string& dir, const std::string& prefix, bool digits) {
  std::vector<std::pair<long, std::string>> found;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == ".." || name.rfind(prefix, 0) != 0) continue;
      const std::string rest = name.substr(prefix.size());
      if (digits) {
        if (rest.empty() || rest.size() > 6 ||
            !std::all_of(rest.begin(), rest.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
          continue;
        found.emplace_back(std::stol(rest), name);
      } else {
        found.emplace_back(0, name);
      }
    }
    ::closedir(d);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(dir + "/" + f.second);
  return out;
}

// The file a name leads to, for telling two names of one device apart.
std::string real_path(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

}  // namespace

std::string com_port_name(int index) {
  if (index < 0 || index >= kComPortCount) return {};
  return "COM" + std::to_string(index + 1);
}

std::optional<std::string> serial_mode_text(int baud) {
  if (!find_baud(baud)) return std::nullopt;
  return "baud=" + std::to_string(baud) + " data=8 parity=N stop=1 dtr=on rts=on";
}

std::string com_device_path(int index) {
  if (index < 0 || index >= kComPortCount) return {};
  const std::string var = "TARVEX_COM" + std::to_string(index + 1);
  if (const char* env = std::getenv(var.c_str()); env && *env) return env;
  const std::string n = std::to_string(index);
  for (const char* stem : kComStems) {
    std::string path = stem + n;
    if (exists(path)) return path;
  }
  return {};
}

std::string serial_device_path(int index, std::string_view device) {
  if (!device.empty()) return std::string(device);
  return com_device_path(index);
}

std::string serial_port_label(int index, std::string_view device) {
  std::string path = serial_device_path(index, device);
  return path.empty() ? com_port_name(index) : path;
}

std::string com_missing_text(int index) {
  const std::string n = std::to_string(index);
  return std::string("no ") + kComStems[0] + n + ", " + kComStems[1] + n + " or " + kComStems[2] + n;
}

std::vector<std::string> serial_search_devices(const std::string& dev_root) {
  std::vector<std::string> listed;
  for (int i = 0; i < kComPortCount; ++i) {
    const std::string var = "TARVEX_COM" + std::to_string(i + 1);
    if (const char* env = std::getenv(var.c_str()); env && *env && exists(env)) listed.emplace_back(env);
  }
  for (std::string& link : names_in(dev_root + "/serial/by-id", "", false))
    if (exists(link)) listed.push_back(std::move(link));
  for (const char* stem : {"ttyUSB", "ttyACM", "ttyS"})
    for (std::string& node : names_in(dev_root, stem, true)) listed.push_back(std::move(node));
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (std::string& path : listed)
    if (seen.insert(real_path(path)).second) out.push_back(std::move(path));
  return out;
}

int SerialPort::fail(const std::string& text) {
  last_error_ = text;
  close();
  return 1;
}

int SerialPort::open(int index, int baud) {
  close();
  last_error_.clear();
  device_.clear();
  if (index < 0 || index >= kComPortCount) return fail("illegal comport number");
  if (!find_baud(baud)) return fail("invalid baudrate");
  const std::string path = com_device_path(index);
  if (path.empty()) return fail("unable to open comport: " + com_missing_text(index));
  return open_device(path, baud);
}

int SerialPort::open_device(const std::string& path, int baud) {
  close();
  last_error_.clear();
  device_ = path;
  const BaudRow* rate = find_baud(baud);
  if (!rate) return fail("invalid baudrate");
  if (path.empty()) return fail("unable to open comport");
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return fail(std::string("unable to open comport: ") + std::strerror(errno));
  // Not shared: a second opener gets EBUSY while we hold the port.
  ::ioctl(fd_, TIOCEXCL);

  termios tio {};
  if (::tcgetattr(fd_, &tio) != 0) return fail("unable to set comport dcb settings");
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // Reads return at once with what the driver holds.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (rate->speed != 0 &&
      (::cfsetispeed(&tio, rate->speed) != 0 || ::cfsetospeed(&tio, rate->speed) != 0))
    return fail("unable to set comport dcb settings");
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0) return fail("unable to set comport cfg settings");
  if (rate->speed == 0 && !serial_set_custom_baud(fd_, baud))
    return fail("unable to set comport cfg settings");

  int lines = TIOCM_DTR | TIOCM_RTS;
  if (::ioctl(fd_, TIOCMBIS, &lines) != 0 && errno != ENOTTY && errno != EINVAL)
    return fail("unable to set comport cfg settings");
  return 0;
}

void SerialPort::close() {
  if (fd_ < 0) return;
  // The exclusive flag outlives our descriptor while anyone else holds the tty.
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
}

long SerialPort::read_available(char* buf, std::size_t size) {
  if (fd_ < 0) return -1;
  if (size == 0) return 0;
  for (;;) {
    const ssize_t n = ::read(fd_, buf, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

int SerialPort::wait_readable(int ms) {
  if (fd_ < 0) return -1;
  const std::int64_t deadline = monotonic_ms() + (ms > 0 ? ms : 0);
  for (;;) {
    pollfd p {fd_, POLLIN, 0};
    const int left = static_cast<int>(deadline - monotonic_ms());
    const int r = ::poll(&p, 1, left > 0 ? left : 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) return 0;
    if (p.revents & POLLIN) return 1;
    return -1;  // POLLHUP / POLLERR without data
  }
}

long SerialPort::write_all(std::string_view text) {
  return write_all_fd(fd_, text, FdKind::Device);
}

}  // namespace tarvex
