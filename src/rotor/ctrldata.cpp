// Controller reports are untrusted text: numbers are converted without undefined
// behaviour whatever they hold (out of range, "nan"), and nothing is read past a word.
// What is only shown is shown as it came; what the program takes over (the sub-point,
// the height, the status numbers) must be a finite number inside its range.
#include "rotor/ctrldata.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <utility>

#include "platform/numbers.h"
#include "platform/ui_sink.h"

namespace tarvex {

namespace {

// Names are compared on their first 10 characters, as the controller's table does.
constexpr std::size_t kNameCmp = 10;

bool name_is(std::string_view name, std::string_view known) {
  return name.substr(0, kNameCmp) == known.substr(0, kNameCmp);
}

// A number as the debug window shows it: what the text holds, 0 when it holds no
// number. Shown values go through "%.1f" or a saturating truncation, so any value is
// safe to show.
float shown_number(std::string_view text) {
  const double v = parse_double(text).value_or(0.0);
  if (std::fabs(v) > std::numeric_limits<float>::max()) return v > 0 ? HUGE_VALF : -HUGE_VALF;
  return static_cast<float>(v);
}

// The reason a number the program takes over is refused; empty when it is taken.
std::string taken_fault(std::string_view what, std::string_view text, NumberRange range) {
  const std::string why = number_fault(parse_double(text), range);
  return why.empty() ? why : std::string(what) + " " + why;
}

std::string fmt_pair(const char* fmt, double a, double b) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

std::string fmt_int_pair(int a, int b) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d , %d", a, b);
  return buf;
}

struct PairItem {
  std::string_view name;
  ControllerValue which;
};

// What an axis position may be and still be taken as one.
constexpr NumberRange kAxisAngleRange{-360, 720};

constexpr PairItem kPairItems[] = {
    {"subsat", ControllerValue::SubSat}, {"pos", ControllerValue::CurPos}, {"req", ControllerValue::ReqPos},
    {"xy", ControllerValue::XY},         {"ae", ControllerValue::AziEle},  {"ax/ey", ControllerValue::ToRot}};

void handle_word(std::string_view word, CtrlData& out) {
  std::string_view name, value;
  // The texts of the two numbers; a missing second one reads as 0.
  std::string_view first, second;
  const auto bracket = word.find('[');
  if (bracket != std::string_view::npos) {
    const auto end = word.find_first_of("=[");
    name = word.substr(0, end);
    // "[a,b]": two decimal numbers separated by ","; the closing bracket is optional.
    value = word.substr(bracket + 1);
    const std::string_view inner = value.substr(0, value.find(']'));
    const auto comma = inner.find(',');
    first = inner.substr(0, comma);
    if (comma != std::string_view::npos) second = inner.substr(comma + 1);
  } else {
    const auto eq = word.find('=');
    name = word.substr(0, eq);
    value = eq == std::string_view::npos ? std::string_view{} : word.substr(eq + 1);
    first = value;
  }
  const float a = shown_number(first), b = shown_number(second);
  auto refuse = [&](const std::string& why) {
    if (out.refused.empty()) out.refused = std::string(word) + ": " + why;
  };

  for (const auto& item : kPairItems) {
    if (!name_is(name, item.name)) continue;
    if (item.name == "subsat") {
      std::string why = taken_fault("latitude", first, kSubsatLatRange);
      if (why.empty() && !second.empty()) why = taken_fault("longitude", second, kSubsatLonRange);
      if (!why.empty()) return refuse(why);
      out.has_subsat = true;
      out.subsat_lat = a;
      out.subsat_lon = b;
    } else if (item.name == "pos" && !second.empty() && taken_fault("", first, kAxisAngleRange).empty() &&
               taken_fault("", second, kAxisAngleRange).empty()) {
      out.pos = std::pair{*parse_double(first), *parse_double(second)};
    }
    out.shown.push_back({item.which, fmt_pair("%.1f , %.1f", a, b)});
    return;
  }
  if (name_is(name, "spd")) {
    out.shown.push_back({ControllerValue::Speed, fmt_int_pair(trunc_to_int32(a), trunc_to_int32(b))});
  } else if (name_is(name, "ew")) {
    out.shown.push_back({ControllerValue::EastPass, std::to_string(trunc_to_int32(a))});
  } else if (name_is(name, "time")) {
    const auto us = value.find('_');
    out.shown.push_back({ControllerValue::Date, std::string(value.substr(0, us))});
    out.shown.push_back(
        {ControllerValue::Time, us == std::string_view::npos ? std::string("??") : std::string(value.substr(us + 1))});
  } else if (name_is(name, "height")) {
    const std::string why = taken_fault("height", first, kCtrlHeightRange);
    if (!why.empty()) return refuse(why);
    out.height = a;
  }
}

// Matches "key=<int>" pairs in order as scanf would (blanks before each key and each
// number are skipped); stores each matched number and returns how many matched, or -1
// when a number does not fit an int.
int scan_ints(std::string_view text, std::initializer_list<std::pair<std::string_view, int*>> keys) {
  int matched = 0;
  std::size_t pos = 0;
  const auto skip_blanks = [&] {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  };
  for (const auto& [key, dest] : keys) {
    skip_blanks();
    if (text.substr(pos, key.size()) != key) break;
    pos += key.size();
    skip_blanks();
    std::size_t end = pos;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    const std::size_t digits = end;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end == digits) break;
    const std::optional<long> v = parse_long(text.substr(pos, end - pos));
    if (!v || *v > INT_MAX || *v < INT_MIN) return -1;
    *dest = static_cast<int>(*v);
    pos = end;
    ++matched;
  }
  return matched;
}

}  // namespace

CtrlData parse_ctrldata(std::string_view text, UiSink* window) {
  CtrlData out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto start = text.find_first_not_of(" \t\r\n", pos);
    if (start == std::string_view::npos) break;
    auto end = text.find_first_of(" \t\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    handle_word(text.substr(start, end - start), out);
    pos = end;
  }
  if (window)
    for (const auto& item : out.shown) window->controller_value(item.which, item.text);
  return out;
}

StatusLine parse_status_line(std::string_view line) {
  StatusLine st;
  const std::string_view rest = line.size() > 6 ? line.substr(6) : std::string_view{};
  int v[4] = {0, 0, 0, 0};
  const int n = scan_ints(rest, {{"ax=", &v[0]}, {"ey=", &v[1]}, {"cntax=", &v[2]}, {"cntey=", &v[3]}});
  if (n < 0) {
    st.refused = true;
  } else if (n > 0) {
    st.ax = v[0];
    if (n > 1) st.ey = v[1];
    if (n > 2) st.cntax = v[2];
    if (n > 3) st.cntey = v[3];
  } else {
    const int m = scan_ints(rest, {{"cntax=", &v[2]}, {"cntey=", &v[3]}});
    if (m < 0) st.refused = true;
    if (m > 0) st.cntax = v[2];
    if (m > 1) st.cntey = v[3];
  }
  return st;
}

std::string_view controller_value_label(ControllerValue which) {
  switch (which) {
    case ControllerValue::Date: return "Date";
    case ControllerValue::Time: return "Time";
    case ControllerValue::SubSat: return "subsat";
    case ControllerValue::CurPos: return "curpos";
    case ControllerValue::ReqPos: return "reqpos";
    case ControllerValue::Speed: return "speed";
    case ControllerValue::XY: return "X/Y";
    case ControllerValue::AziEle: return "AZI/ELE";
    case ControllerValue::ToRot: return "to rot";
    case ControllerValue::EastPass: return "east pass";
  }
  return "?";
}

std::string_view cal_state_text(std::optional<int> state) {
  if (!state) return "?";
  switch (*state) {
    case 0: return "not done";
    case 1: return "started";
    case 2: return "got pulses";
    case 3: return "stopped at end";
    case 4: return "ready";
    case 5: return "timeout";
    default: return *state < 0 ? "?" : "???";
  }
}

void show_status_line(const StatusLine& st, UiSink& window) {
  if (st.refused) return;
  window.calibration_state(RotorAxis::X, cal_state_text(st.ax));
  window.calibration_state(RotorAxis::Y, cal_state_text(st.ey));
  if (st.cntax) window.pulse_count(RotorAxis::X, std::to_string(*st.cntax));
  if (st.cntey) window.pulse_count(RotorAxis::Y, std::to_string(*st.cntey));
}

}  // namespace tarvex
