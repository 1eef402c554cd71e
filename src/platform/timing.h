// Monotonic milliseconds and plain sleeps for the blocking controller exchanges.
// Only the link and protocol code waits; everything else takes its time as a value.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace tarvex {

inline std::int64_t monotonic_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

inline void sleep_ms(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace tarvex
