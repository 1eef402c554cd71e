// Setting a serial line to a baud rate that has no termios constant.
#pragma once

namespace tarvex {

// Sets both directions of the open terminal `fd` to `baud`; false when the driver
// refuses.
bool serial_set_custom_baud(int fd, int baud);

}  // namespace tarvex
