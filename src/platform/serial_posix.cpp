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

#include <array>
#include <cerrno>
#include <cstdlib>

#include "platform/timing.h"

namespace tarvex {

namespace {

constexpr std::array<std::string_view, kComPortCount> kComNames = {
    "\\\\.\\COM1",  "\\\\.\\COM2",  "\\\\.\\COM3",  "\\\\.\\COM4",  "\\\\.\\COM5",
    "\\\\.\\COM6",  "\\\\.\\COM7",  "\\\\.\\COM8",  "\\\\.\\COM9",  "\\\\.\\COM10",
    "\\\\.\\COM11", "\\\\.\\COM12", "\\\\.\\COM13", "\\\\.\\COM14", "\\\\.\\COM15",
    "\\\\.\\COM16", "\\\\.\\COM17", "\\\\.\\COM18", "\\\\.\\COM19", "\\\\.\\COM20",
    "\\\\.\\COM21", "\\\\.\\COM22", "\\\\.\\COM23", "\\\\.\\COM24", "\\\\.\\COM25",
    "\\\\.\\COM26", "\\\\.\\COM27", "\\\\.\\COM28"};

struct BaudRow {
  int baud;
  speed_t speed;  // 0 where the POSIX driver interface has no constant
};

// The rates the controller may be configured for. 128000 and 256000 have no termios
// constant; they are accepted as mode texts but the port cannot be set to them here.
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

}  // namespace

std::string_view com_port_name(int index) {
  if (index < 0 || index >= kComPortCount) return {};
  return kComNames[static_cast<std::size_t>(index)];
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
  for (const char* stem : {"/dev/ttyUSB", "/dev/ttyACM", "/dev/ttyS"}) {
    std::string path = stem + n;
    if (exists(path)) return path;
  }
  return {};
}

int SerialPort::fail(const char* text) {
  last_error_ = text;
  close();
  return 1;
}

int SerialPort::open(int index, int baud) {
  close();
  last_error_.clear();
  if (index < 0 || index >= kComPortCount) return fail("illegal comport number");
  const BaudRow* rate = find_baud(baud);
  if (!rate) return fail("invalid baudrate");

  const std::string path = com_device_path(index);
  if (path.empty()) return fail("unable to open comport");
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return fail("unable to open comport");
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
  if (rate->speed == 0 || ::cfsetispeed(&tio, rate->speed) != 0 ||
      ::cfsetospeed(&tio, rate->speed) != 0)
    return fail("unable to set comport dcb settings");
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0) return fail("unable to set comport cfg settings");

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
  if (fd_ < 0) return -1;
  std::size_t done = 0;
  const std::int64_t deadline = monotonic_ms() + 1000;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    const int left = static_cast<int>(deadline - monotonic_ms());
    if (left <= 0) return -1;
    pollfd p {fd_, POLLOUT, 0};
    ::poll(&p, 1, left);
  }
  return static_cast<long>(done);
}

}  // namespace tarvex
