// Serial read sequences. A sequence returns the lines that arrive until the controller
// has been quiet for the read wait, like the TCP link does, so every exchange works the
// same over both; the bytes one sequence reads are bounded by the caller's buffer size.
// An incomplete last line is returned as it stands once the wait runs out, a line
// ended by "\r\n" keeps its "\r", and an empty line ends the sequence. What a sequence
// read and did not hand on (it ran out of bytes, or its caller stopped at a time limit)
// is handed on by the next one: a limit ends the reading, it never drops lines.
#include "rotor/serial_link.h"

#include <algorithm>
#include <array>

#include "platform/timing.h"

namespace tarvex {

int SerialLink::open(int index, const std::string& device, int baud) {
  close();
  if ((device.empty() ? dev_.open(index, baud) : dev_.open_device(device, baud)) != 0) return 1;
  // A port named by its device still counts as open for is_open().
  port_ = index < 0 ? 0 : index;
  return 0;
}

void SerialLink::close() {
  dev_.close();
  port_ = -1;
  data_.clear();
  pos_ = 0;
}

int SerialLink::read_line(bool first, std::string& line, std::size_t max, int wait_ms) {
  line.clear();
  if (port_ < 0) return -1;
  if (first) {
    // Lines a sequence that stopped at its limit had read and not handed on come first.
    data_.erase(0, pos_);
    pos_ = 0;
    // A run this long without a line end is no reply: it is not carried on for ever.
    if (data_.size() >= kSerialReadCap) data_.clear();
    budget_ = std::min(max, kSerialReadCap);
    quiet_ = false;
  }
  const std::int64_t deadline = monotonic_ms() + wait_ms;
  for (;;) {
    const std::size_t nl = data_.find('\n', pos_);
    if (nl != std::string::npos) {
      line.assign(data_, pos_, nl - pos_);
      pos_ = nl + 1;
      // An empty line ends the sequence and what came after it in the same read.
      if (line.empty()) forget_read();
      return static_cast<int>(line.size());
    }
    // Out of bytes for this sequence: the incomplete tail waits for the next one.
    if (budget_ == 0 && !quiet_) return 0;
    if (quiet_) {
      line.assign(data_, pos_, std::string::npos);
      pos_ = data_.size();
      return static_cast<int>(line.size());
    }
    // Keep only the unreturned tail so the buffer never grows past the budget.
    data_.erase(0, pos_);
    pos_ = 0;
    std::array<char, 512> chunk {};
    const long n = dev_.read_available(chunk.data(), std::min(budget_, chunk.size()));
    if (n > 0) {
      data_.append(chunk.data(), static_cast<std::size_t>(n));
      budget_ -= static_cast<std::size_t>(n);
      continue;
    }
    const int left = static_cast<int>(deadline - monotonic_ms());
    if (n < 0 || left <= 0 || dev_.wait_readable(left) != 1) quiet_ = true;
  }
}

long SerialLink::write(std::string_view text) {
  if (port_ < 0) return -1;
  return dev_.write_all(text);
}

bool SerialLink::has_line() const { return port_ >= 0 && data_.find('\n', pos_) != std::string::npos; }

int SerialLink::drain() {
  if (port_ < 0) return port_;
  std::array<char, 128> scratch {};
  // A controller that never stops sending must not hold the program here.
  const std::int64_t deadline = monotonic_ms() + 5000;
  while (dev_.read_available(scratch.data(), scratch.size()) > 0 && monotonic_ms() < deadline) {
  }
  data_.clear();
  pos_ = 0;
  return 0;
}

bool SerialLink::alive() {
  if (port_ < 0) return false;
  data_.clear();
  pos_ = 0;
  std::array<char, 512> scratch {};
  // Bounded: a controller that talks all the time still leaves the caller its tick.
  for (int i = 0; i < 128; ++i) {
    const int ready = dev_.wait_readable(0);
    if (ready == 0) return true;
    if (ready < 0) return false;
    const long n = dev_.read_available(scratch.data(), scratch.size());
    if (n < 0) return false;
    if (n == 0) return true;
  }
  return true;
}

}  // namespace tarvex
