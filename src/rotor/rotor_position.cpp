// Rotor position and the position command texts.
#include "rotor/rotor_position.h"

#include <cmath>
#include <cstdio>

#include "orbit/angles.h"
#include "platform/capacity.h"
#include "platform/numbers.h"
#include "platform/printf_field.h"
#include "prefs/settings.h"
#include "rotor/rotctld_client.h"

namespace tarvex {
namespace {

// Converts radians to degrees in double precision and narrows the result to float.
float deg(float rad) { return static_cast<float>(rad_to_deg(rad)); }

// The nearest integer, halves away from zero: adding 0.5 and truncating would send
// -60.6 as -60, a degree off on the negative side of a flipped pass.
std::int64_t round_angle(double v) {
  // Traced: 2.5 becomes 3.0 and truncates to 3, and -2.5 becomes -3.0 and truncates to -3; the
  // result is held between -1e9 and 1e9.
  return trunc_to<std::int64_t>(v < 0 ? v - 0.5 : v + 0.5, -1000000000, 1000000000);
}

bool is_conversion_flag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }

}  // namespace

// Forcing returns before valid, east and point_err are set, so those fields keep their values from
// the previous call.
void rotor_compute(const LookAngles& pointing, Satellite& sat, bool in_view, const RotorForcing& forcing,
                   const Settings& s, RotorOut& out) {
  if (forcing.on) {
    out.x = deg(forcing.x);
    out.y = deg(forcing.y);
    out.azim = deg(forcing.azim);
    out.elev = deg(forcing.elev);
    return;
  }
  // Without sel, `out` stays as the previous cycle left it.
  if (sat.sel == 0) return;
  // The flag is sticky: once a flipped pointing sets it, it is stored in sat.pass.east and stays
  // east on later cycles even when the pointing is no longer flipped.
  out.east = pointing.flipped ? true : sat.pass.east != 0;
  sat.pass.east = out.east ? 1 : 0;
  out.point_err = pointing.point_err;
  out.valid = true;
  if (in_view) {
    out.x = deg(pointing.x_angle);
    out.y = deg(pointing.y_angle);
    out.azim = deg(pointing.azim);
    out.elev = deg(pointing.elev);
    // A flipped pass keeps its azimuth continuous across north, so 300 goes out as -60.
    if (pointing.flipped && out.azim > 270) out.azim -= 360;
    // X and Y are turned into rotor-axis degrees: an angle of 10 gives 100 when zero is west, else
    // 80.
    out.x = s.x_dir_0_west ? out.x + 90 : 90 - out.x;
    out.y = s.y_dir_0_south ? out.y + 90 : 90 - out.y;
  } else {
    // Out of view, the stored parking angles go out, always as an east pass.
    out.x = s.stormpos_x;
    out.y = s.stormpos_y;
    out.azim = s.stormpos_azim;
    out.elev = s.stormpos_elev;
    out.east = true;
  }
}

PositionCommand position_command(const RotorOut& out, const Satellite& sat, const Settings& s,
                                 std::int32_t ew_mode) {
  PositionCommand cmd;
  if (s.rotortype_xy) {
    cmd.first = out.x;
    cmd.second = out.y;
    cmd.east = 1;
  } else {
    cmd.first = out.azim;
    cmd.second = out.elev;
    cmd.east = out.east ? 1 : 0;
  }
  cmd.azim = out.azim;
  cmd.elev = out.elev;
  // This overrides even the X-Y mount's flag 1: a first value of 90 gives 1, and 200 gives 0.
  if (sat.kind == SAT_SUN || sat.kind == SAT_MOON) cmd.east = cmd.first < 180 ? 1 : 0;
  // ew_mode is applied last, so it wins over every rule above.
  if (ew_mode == 'e') cmd.east = 1;
  else if (ew_mode == 'w') cmd.east = 0;
  return cmd;
}

void format_poscmd(std::string& out, std::string_view format, std::int32_t east, float first,
                   float second) {
  out.clear();
  // Any 'f', even in literal text, makes every conversion a float except the east slot.
  const char type = format.find('f') != std::string_view::npos ? 'f' : 'd';
  std::size_t percents = 0;
  // Each '%' of an escaped "%%" counts too, so the three-argument form depends on the raw count.
  for (char c : format) percents += c == '%';
  const double args3[3] = {static_cast<double>(east), first, second};
  const double args2[2] = {first, second};
  const double* args = percents == 3 ? args3 : args2;
  const std::size_t nargs = percents == 3 ? 3 : 2;
  std::size_t next_arg = 0;
  bool first_conversion = true;

  std::size_t i = 0;
  while (i < format.size() && out.size() < kPoscmdTextMax) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    // An escaped percent also uses up the first-conversion slot, so no later %d is taken as the
    // east flag.
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      first_conversion = false;
      continue;
    }
    std::size_t j = i + 1;
    while (j < format.size() && is_conversion_flag(format[j])) ++j;
    while (j < format.size() && ((format[j] >= '0' && format[j] <= '9') || format[j] == '.')) ++j;
    // The flags, width and precision only, for example "05.1" from "%05.1f".
    const std::string_view spec = format.substr(i + 1, j - i - 1);
    const char letter = j < format.size() ? format[j] : '\0';
    const bool numeric = (letter == 'd' || letter == 'f') && valid_field_spec(spec);
    const char conv = percents == 3 && first_conversion ? 'd' : type;
    first_conversion = false;
    // Copied through the conversion letter, or to the end when the format stops inside the spec.
    if (!numeric || next_arg >= nargs) {
      // Not a conversion this command can fill: the text stays as it is.
      out.append(format.substr(i, std::min(j + 1, format.size()) - i));
      i = j + 1;
      continue;
    }
    const double v = args[next_arg++];
    if (conv == 'd') append_int_field(out, spec, round_angle(v));
    else append_double_field(out, spec, 'f', v);
    i = j + 1;
  }
  // The size is checked only before each piece, so a last field can overshoot and is cut here.
  if (out.size() > kPoscmdTextMax) out.resize(kPoscmdTextMax);
  const std::size_t n = out.size();
  // These are the two typed characters backslash and r (or n), not a control character.
  if (n >= 2 && out[n - 2] == '\\' && (out[n - 1] == 'r' || out[n - 1] == 'n')) {
    const char end = out[n - 1] == 'r' ? '\r' : '\n';
    out.resize(n - 2);
    out += end;
  } else {
    out += '\n';
  }
}

void format_gotopos(std::string& out, const PositionCommand& cmd) {
  char buf[kLineCap];
  std::snprintf(buf, sizeof buf, "gotopos=%d,%.1f,%.1f\n", cmd.east, static_cast<double>(cmd.first),
                static_cast<double>(cmd.second));
  out.assign(buf);
}

std::string last_sent_text(std::string_view sent, std::int32_t count) {
  // The caller passes empty when nothing was written, so the text shows the missing link.
  if (sent.empty()) return "No connection!";
  std::string text(sent.substr(0, kPoscmdTextMax));
  if (!text.empty() && text.back() == '\n') {
    text.pop_back();
    text += "\\n";
  } else if (!text.empty() && text.back() == '\r') {
    text.pop_back();
    text += "\\r";
  }
  // Padding to 40 columns lines up the running number: an 11-character command gets 29 spaces.
  if (text.size() < 40) text.append(40 - text.size(), ' ');
  char tail[32];
  std::snprintf(tail, sizeof tail, "     [%d]", count);
  return text + tail;
}

long PositionOutput::send(LineLink& link, std::string_view text) const { return link.link_write(text); }

namespace {

class PoscmdOutput final : public PositionOutput {
 public:
  void format(const PositionCommand& cmd, const Settings& s, std::string& text) const override {
    format_poscmd(text, s.poscmd, cmd.east, cmd.first, cmd.second);
  }
};

class GotoposOutput final : public PositionOutput {
 public:
  void format(const PositionCommand& cmd, const Settings&, std::string& text) const override {
    format_gotopos(text, cmd);
  }
};

}  // namespace

// Both objects are function statics, so the returned reference outlives every call; any other
// type, including no link, gets the gotopos form.
const PositionOutput& position_output_for(std::int32_t link_type) {
  static const PoscmdOutput serial;
  static const GotoposOutput controller;
  if (link_type == kLinkSerial) return serial;
  if (link_type == kLinkRotctld) return rotctld_position_output();
  return controller;
}

}  // namespace tarvex
