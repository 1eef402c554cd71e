// Parsers for the controller's reports: the items of a "get_ctrldata" reply (shown on
// the debug window's "remote" page) and the calibration states of a "STAT:" line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/numbers.h"
#include "platform/ui_sink.h"

namespace tarvex {

// One shown value: which it is and its text ("123.4 , 45.6").
struct CtrlItem {
  ControllerValue which;
  std::string text;
};

// The name a value goes by where it is shown: "Date", "Time", "subsat", "curpos",
// "reqpos", "speed", "X/Y", "AZI/ELE", "to rot", "east pass".
std::string_view controller_value_label(ControllerValue which);

// What the program takes from a controller for its own use, besides showing it.
inline constexpr NumberRange kSubsatLatRange{-90, 90};
// Either convention, -180..180 or 0..360.
inline constexpr NumberRange kSubsatLonRange{-360, 360};
// Metres; it is stored where the Sun's distance (1.5e11 m) lives.
inline constexpr NumberRange kCtrlHeightRange{0, 2e11};

struct CtrlData {
  std::vector<CtrlItem> shown;       // in the order of the reply
  bool has_subsat = false;
  float subsat_lat = 0, subsat_lon = 0;  // degrees
  std::optional<float> height;       // the "height" item
  // The "pos" item (the axes' position, degrees) when both numbers are finite angles;
  // one that is not is only shown.
  std::optional<std::pair<double, double>> pos;
  // The first item refused, as received, with the reason ("subsat=[nan,0]: latitude is
  // not a number"); empty when none was. A sub-point or height that is no number, not
  // finite or outside its range is neither stored nor shown, and the exchange that
  // brought it counts as failed.
  std::string refused;
};

// Splits one reply text into words at blanks and line ends and handles every known
// item; unknown names are ignored. When `window` is given the items are shown in it.
CtrlData parse_ctrldata(std::string_view text, UiSink* window);

// Calibration state of each axis and the pulse counters, where the line gave them.
struct StatusLine {
  std::optional<int> ax, ey;
  std::optional<int> cntax, cntey;
  // A number did not fit an int: the line gives nothing.
  bool refused = false;
};

// Reads the text after the first six characters of a "STAT:" line as
// "ax=%d ey=%d cntax=%d cntey=%d", or when nothing of that matches as
// "cntax=%d cntey=%d".
StatusLine parse_status_line(std::string_view line);

// "?" (missing or negative), "not done", "started", "got pulses", "stopped at end",
// "ready", "timeout", "???" (any other value).
std::string_view cal_state_text(std::optional<int> state);

// Shows a status line: both axes' calibration states and, when present, their pulse
// counters; a refused line shows nothing.
void show_status_line(const StatusLine& st, UiSink& window);

}  // namespace tarvex
