// Controller reports are untrusted text: numbers are converted without undefined
// behaviour whatever they hold (out of range, "nan"), and nothing is read past a word.
#include "rotor/ctrldata.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "platform/ui_sink.h"

namespace tarvex {

namespace {

// Names are compared on their first 10 characters, as the controller's table does.
constexpr std::size_t kNameCmp = 10;

bool name_is(std::string_view name, std::string_view known) {
  return name.substr(0, kNameCmp) == known.substr(0, kNameCmp);
}

// The standard decimal conversion of the start of `text` (0 when it holds no number).
float to_float(std::string_view text) {
  const std::string copy(text);
  return std::strtof(copy.c_str(), nullptr);
}

// A float shown as "%d": truncated toward zero, held inside the int range.
int trunc_int(float v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<float>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<float>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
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

struct PairId {
  std::string_view name;
  const char* id;
};

constexpr PairId kPairItems[] = {
    {"subsat", "!subsat"}, {"pos", "!curpos"}, {"req", "!reqpos"}, {"xy", "!X/Y"},
    {"ae", "!AZI/ELE"},    {"ax/ey", "!to rot"}};

void handle_word(std::string_view word, CtrlData& out) {
  std::string_view name, value;
  float a = 0, b = 0;
  const auto bracket = word.find('[');
  if (bracket != std::string_view::npos) {
    const auto end = word.find_first_of("=[");
    name = word.substr(0, end);
    // "[a,b]": two decimal numbers separated by ","
    std::string_view inner = word.substr(bracket + 1);
    a = to_float(inner);
    const auto comma = inner.find(',');
    if (comma != std::string_view::npos) b = to_float(inner.substr(comma + 1));
    value = inner;
  } else {
    const auto eq = word.find('=');
    name = word.substr(0, eq);
    value = eq == std::string_view::npos ? std::string_view{} : word.substr(eq + 1);
    a = to_float(value);
  }

  for (const auto& item : kPairItems) {
    if (!name_is(name, item.name)) continue;
    out.shown.push_back({item.id, fmt_pair("%.1f , %.1f", a, b)});
    if (item.name == "subsat") {
      out.has_subsat = true;
      out.subsat_lat = a;
      out.subsat_lon = b;
    }
    return;
  }
  if (name_is(name, "spd")) {
    out.shown.push_back({"!speed", fmt_int_pair(trunc_int(a), trunc_int(b))});
  } else if (name_is(name, "ew")) {
    out.shown.push_back({"!east pass", std::to_string(trunc_int(a))});
  } else if (name_is(name, "time")) {
    const auto us = value.find('_');
    out.shown.push_back({"!Date", std::string(value.substr(0, us))});
    out.shown.push_back(
        {"!Time", us == std::string_view::npos ? std::string("??") : std::string(value.substr(us + 1))});
  } else if (name_is(name, "height")) {
    out.height = a;
  }
}

// Matches "key=<int>" pairs in order as scanf would (blanks before each are skipped);
// stores each matched number and returns how many matched. Out-of-range numbers are
// held at the int limits.
int scan_ints(std::string_view text, std::initializer_list<std::pair<std::string_view, int*>> keys) {
  int matched = 0;
  std::size_t pos = 0;
  for (const auto& [key, dest] : keys) {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    if (text.substr(pos, key.size()) != key) break;
    pos += key.size();
    const std::string rest(text.substr(pos, 32));
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(rest.c_str(), &end, 10);
    if (end == rest.c_str()) break;
    *dest = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    pos += static_cast<std::size_t>(end - rest.c_str());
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
    for (const auto& item : out.shown) window->set_field(item.id, item.text);
  return out;
}

StatusLine parse_status_line(std::string_view line) {
  StatusLine st;
  const std::string_view rest = line.size() > 6 ? line.substr(6) : std::string_view{};
  int v[4] = {0, 0, 0, 0};
  const int n = scan_ints(rest, {{"ax=", &v[0]}, {"ey=", &v[1]}, {"cntax=", &v[2]}, {"cntey=", &v[3]}});
  if (n > 0) {
    st.ax = v[0];
    if (n > 1) st.ey = v[1];
    if (n > 2) st.cntax = v[2];
    if (n > 3) st.cntey = v[3];
  } else {
    const int m = scan_ints(rest, {{"cntax=", &v[2]}, {"cntey=", &v[3]}});
    if (m > 0) st.cntax = v[2];
    if (m > 1) st.cntey = v[3];
  }
  return st;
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
  window.set_field("AX", cal_state_text(st.ax));
  window.set_field("EY", cal_state_text(st.ey));
  if (st.cntax) window.set_field("axcnt", std::to_string(*st.cntax));
  if (st.cntey) window.set_field("eycnt", std::to_string(*st.cntey));
}

}  // namespace tarvex
