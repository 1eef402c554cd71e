// Monotonic milliseconds and plain sleeps for the blocking controller exchanges.
// Only the link and protocol code and the headless tick loop wait; everything else takes
// its time as a value.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace tarvex {

inline std::int64_t monotonic_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

inline void sleep_ms(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Sleeps until the monotonic time `deadline_ms` unless `stop` says to end. A signal
// interrupts the sleep (a handler installed without SA_RESTART), so a handler that sets
// what `stop` reads ends it at once.
inline void sleep_until_ms(std::int64_t deadline_ms, const std::function<bool()>& stop) {
  while (!stop()) {
    const std::int64_t left = deadline_ms - monotonic_ms();
    if (left <= 0) return;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(left / 1000);
    ts.tv_nsec = static_cast<long>((left % 1000) * 1000000);
    nanosleep(&ts, nullptr);
  }
}

}  // namespace tarvex
