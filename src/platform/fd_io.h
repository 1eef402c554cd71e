// Writing a whole text to a non-blocking descriptor (serial port or socket): the
// controller's commands must go out complete, and a peer that stops reading must not
// stall the program for more than a second.
#pragma once

#include <string_view>

namespace tarvex {

enum class FdKind { Device, Socket };

// Writes all of `text`, waiting up to one second in all for the descriptor to accept
// it. Returns the byte count, or -1 on an error or when the second runs out. Sockets
// are written without SIGPIPE, so a dropped connection is an error, not a signal.
long write_all_fd(int fd, std::string_view text, FdKind kind);

}  // namespace tarvex
