// Fixed capacities of the program's text fields, each counting the terminator as
// the stored formats do: a name field of 40 holds at most 39 characters. Text longer
// than a capacity is cut there, never overflowed; cut_to_capacity is the one place
// that does it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvex {

inline constexpr std::size_t kNameCap = 40;      // satellite names
inline constexpr std::size_t kPathCap = 512;     // file names and paths
inline constexpr std::size_t kCommandCap = 200;  // external-program commands, format texts
inline constexpr std::size_t kLineCap = 100;     // protocol lines, message-area lines
inline constexpr std::size_t kObserverNameCap = 104;  // "Observer_Name"
inline constexpr std::size_t kHostCap = 20;           // controller host and port texts
inline constexpr std::size_t kPoscmdCap = 100;        // serial position command format

// Returns `text` cut so that it fits a field of `cap` bytes including the terminator.
inline std::string cut_to_capacity(std::string_view text, std::size_t cap) {
  if (cap == 0) return {};
  return std::string(text.substr(0, cap - 1));
}

// True when `text` would have to be cut to fit `cap`.
inline bool exceeds_capacity(std::string_view text, std::size_t cap) {
  return cap == 0 || text.size() > cap - 1;
}

}  // namespace tarvex
