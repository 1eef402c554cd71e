/*
 * Writes a whole text to a file descriptor or socket within one second.
 */
#include "platform/fd_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/timing.h"

namespace tarvex {

long write_all_fd(int fd, std::string_view text, FdKind kind) {
  if (fd < 0) return -1;
  std::size_t done = 0;
  // One deadline covers the whole text, not each chunk.
  const std::int64_t deadline = monotonic_ms() + 1000;
  while (done < text.size()) {
    const char* from = text.data() + done;
    const std::size_t size = text.size() - done;
    // For sockets MSG_NOSIGNAL makes a closed peer give an error instead of raising SIGPIPE.
    const ssize_t n = kind == FdKind::Socket ? ::send(fd, from, size, MSG_NOSIGNAL)
                                             : ::write(fd, from, size);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    // A full buffer, or a write of zero bytes, waits with poll for the remaining time; past the
    // deadline the call returns -1 even with part of the text written.
    const int left = static_cast<int>(deadline - monotonic_ms());
    if (left <= 0) return -1;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, left);
  }
  return static_cast<long>(done);
}

}  // namespace tarvex
