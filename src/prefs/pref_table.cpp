// The preference table and the reader and writer of "tarvex.ini".
//
// Reading is deliberately forgiving about the form, because users edit the file by
// hand: a key may be separated from its value by spaces, tabs, "=" or ":", a value in
// double quotes may hold separators and unknown keys are skipped. Numbers are not taken
// on trust: one that is no number, not finite or outside what its key allows is
// reported with its line and changes nothing, since every one of them ends up in a
// conversion or a loop that a wild value would break.
// Writing produces one line per key in table order, so a saved file is easy to compare
// with another one.
#include "prefs/pref_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "orbit/angles.h"
#include "platform/capacity.h"
#include "platform/fs.h"
#include "platform/name_text.h"
#include "platform/numbers.h"
#include "platform/strformat.h"

namespace tarvex {

namespace {

// Row makers, so that each key of the table stays on one line.
constexpr PrefRow flag(std::string_view name, bool def, FlagRef f) {
  PrefRow r;
  r.name = name;
  r.kind = PrefKind::Flag;
  r.def_flag = def;
  r.flag = f;
  return r;
}

constexpr PrefRow option(std::string_view name, std::string_view false_word,
                         std::string_view true_word, bool def, FlagRef f) {
  PrefRow r = flag(name, def, f);
  r.kind = PrefKind::Option;
  r.false_word = false_word;
  r.true_word = true_word;
  return r;
}

constexpr PrefRow integer(std::string_view name, std::int32_t def, IntRef f, NumberRange range) {
  PrefRow r;
  r.name = name;
  r.kind = PrefKind::Integer;
  r.def_int = def;
  r.integer = f;
  r.ranged = true;
  r.range = range;
  return r;
}

constexpr PrefRow real(std::string_view name, int decimals, float def, FloatRef f, NumberRange range) {
  PrefRow r;
  r.name = name;
  r.kind = PrefKind::Float;
  r.decimals = decimals;
  r.def_float = def;
  r.real = f;
  r.ranged = true;
  r.range = range;
  return r;
}

constexpr NumberRange kColourRange{0, 0xffffff};

constexpr PrefRow colour(std::string_view name, std::uint32_t def, ColourRef f) {
  PrefRow r;
  r.name = name;
  r.kind = PrefKind::Colour;
  r.def_colour = def;
  r.colour = f;
  r.ranged = true;
  r.range = kColourRange;
  return r;
}

constexpr PrefRow text(std::string_view name, std::size_t cap, std::string_view def,
                       StringRef f) {
  PrefRow r;
  r.name = name;
  r.kind = PrefKind::String;
  r.capacity = cap;
  r.def_string = def;
  r.text = f;
  return r;
}

// A controller port kept as text, as the dialog's entry shows it: empty, or a TCP port.
constexpr PrefRow port(std::string_view name, std::size_t cap, std::string_view def, StringRef f) {
  PrefRow r = text(name, cap, def, f);
  r.ranged = true;
  r.range = NumberRange{1, 65535};
  return r;
}

// A numeric row whose field holds another unit than the file.
constexpr PrefRow with_auto(PrefRow r, FlagRef f) {
  r.auto_flag = f;
  return r;
}

constexpr PrefRow in_unit(PrefUnit unit, PrefRow r) {
  r.unit = unit;
  return r;
}

constexpr PrefRow multi(std::string_view name, MultiRef f) {
  PrefRow r;
  r.name = name;
  r.kind = PrefKind::Multi;
  r.multi = f;
  return r;
}

// Accepted values in file units: the ranges of the preferences dialog's controls, so
// that the file can hold nothing the dialog could not have set. Keys without a control
// of their own get a generous range, said so below.
constexpr NumberRange kMaxAge{1, 30};
constexpr NumberRange kRadioCycle{100, 3600000};
constexpr NumberRange kRadioStep{0, 1000000};
constexpr NumberRange kUtcHours{-23, 23};
constexpr NumberRange kSecOffset{-60, 60};
constexpr NumberRange kLongitude{-180, 180};
constexpr NumberRange kLatitude{-90, 90};
constexpr NumberRange kFlipIfMax{80, 90};
constexpr NumberRange kFlipStart{60, 90};
constexpr NumberRange kLookAhead{0, 5};
constexpr NumberRange kElevLimit{-10, 90};
constexpr NumberRange kStormXY{0, 180};
constexpr NumberRange kStormWait{0, 120};
constexpr NumberRange kStormElev{-30, 180};
constexpr NumberRange kStormAzim{0, 180};
constexpr NumberRange kOffset{-30, 30};
constexpr NumberRange kSpeed{0, 50};
constexpr NumberRange kDeg2step{8, 16};
constexpr NumberRange kDiseqcLimit{0, 65535};
constexpr NumberRange kRepTime{0.1, 100};
constexpr NumberRange kMapSize{1, 4};
constexpr NumberRange kCompassSize{100, 600};
constexpr NumberRange kShadowFact{0.1, 1};
constexpr NumberRange kMinMove{0, 30};
// No control: decimals shown, so a handful is plenty.
constexpr NumberRange kDecDisplay{0, 10};
// The dialog offers COM1..COM16; the link names COM1..COM28, and 0 (the default) means
// no port chosen yet.
constexpr NumberRange kPortnr{0, 28};
// The dialog offers 9600, 19200 and 115200; the link knows 110 up to 1000000 and
// refuses the rates between that it cannot set, with its own message.
constexpr NumberRange kBaudrate{110, 1000000};
// No control: tenths of a point, up to 100 points; 0 and negative sizes mean the
// toolkit's own size.
constexpr NumberRange kFontSize{-1000, 1000};

// The field a row is bound to.
#define AT(type, field) [](Settings& s) -> type& { return s.field; }

constexpr int kFloatStd = -1;  // written with "%f"

const auto kTable = std::to_array<PrefRow>({
    flag("wnd_autoplace", true, AT(bool, wnd_autoplace)),
    flag("show_rot_surr", false, AT(bool, show_rot_surr)),
    text("Norad_file", kPathCap, "weather.txt", AT(std::string, kepler_slots[0].name)),
    text("Norad_file1", kPathCap, "weather.txt", AT(std::string, kepler_slots[1].name)),
    text("Norad_file2", kPathCap, "geo.txt", AT(std::string, kepler_slots[2].name)),
    text("Norad_file3", kPathCap, "stations.txt", AT(std::string, kepler_slots[3].name)),
    flag("use_Norad_file", true, AT(bool, kepler_slots[0].use)),
    flag("use_Norad_file1", false, AT(bool, kepler_slots[1].use)),
    flag("use_Norad_file2", false, AT(bool, kepler_slots[2].use)),
    flag("use_Norad_file3", false, AT(bool, kepler_slots[3].use)),
    integer("nor_elem.max_age", 5, AT(std::int32_t, nor_elem_max_age), kMaxAge),
    text("Element_service", kCommandCap, "https://celestrak.org", AT(std::string, element_service)),
    real("Hour_Offset", 2, 0.0f, AT(float, hour_offset), kUtcHours),
    real("Sec_Offset", 1, 0.0f, AT(float, sec_offset), kSecOffset),
    with_auto(real("Localtime_UTCOffset", 2, 1.0f, AT(float, localtime_utcoffset), kUtcHours),
              AT(bool, localtime_auto)),
    text("Observer_Name", kObserverNameCap, "", AT(std::string, observer_name)),
    in_unit(PrefUnit::Radians, real("Observer_Lon", kFloatStd, 5.0f, AT(float, observer.lon), kLongitude)),
    in_unit(PrefUnit::Radians, real("Observer_Lat", kFloatStd, 52.0f, AT(float, observer.lat), kLatitude)),
    option("Rotortype", "Elev-Azim", "X-Y", false, AT(bool, rotortype_xy)),
    option("X_at_Disc", "0", "1", false, AT(bool, x_at_disc)),
    option("X_Dir_0", "east", "west", false, AT(bool, x_dir_0_west)),
    option("Y_Dir_0", "north", "south", false, AT(bool, y_dir_0_south)),
    flag("Highpass_flip", false, AT(bool, highpass_flip)),
    in_unit(PrefUnit::Threshold, real("Passflip_if_maxelev", 0, 87.0f, AT(float, passflip_if_maxelev), kFlipIfMax)),
    in_unit(PrefUnit::Threshold, real("Passflip_start_elev", 0, 83.0f, AT(float, passflip_start_elev), kFlipStart)),
    option("Ena_lookahead", "Off", "On", false, AT(bool, ena_lookahead)),
    real("Look_ahead", 2, 0.0f, AT(float, look_ahead), kLookAhead),
    in_unit(PrefUnit::Threshold, real("Elev_detect", 0, 0.0f, AT(float, elev_detect), kElevLimit)),
    in_unit(PrefUnit::Threshold, real("Elev_horizon", 0, 0.0f, AT(float, elev_horizon), kElevLimit)),
    option("Radio_horizon", "Off", "On", true, AT(bool, radio_horizon)),
    option("Radio_horizon_obs", "Off", "On", false, AT(bool, radio_horizon_obs)),
    option("Sat_visual_area", "Off", "On", true, AT(bool, sat_visual_area)),
    real("Stormpos_x", 1, 90.0f, AT(float, stormpos_x), kStormXY),
    real("Stormpos_y", 1, 90.0f, AT(float, stormpos_y), kStormXY),
    integer("Storm_wait_x", 0, AT(std::int32_t, storm_wait_x), kStormWait),
    integer("Storm_wait_y", 0, AT(std::int32_t, storm_wait_y), kStormWait),
    real("Stormpos_elev", 1, 90.0f, AT(float, stormpos_elev), kStormElev),
    real("Stormpos_azim", 1, 0.0f, AT(float, stormpos_azim), kStormAzim),
    real("Offset_x", 1, 0.0f, AT(float, offset_x), kOffset),
    real("Offset_y", 1, 0.0f, AT(float, offset_y), kOffset),
    real("Offset_elev", 1, 0.0f, AT(float, offset_elev), kOffset),
    real("Offset_azim", 1, 0.0f, AT(float, offset_azim), kOffset),
    real("AX_minspeed", 1, 0.0f, AT(float, ax_minspeed), kSpeed),
    real("AX_maxspeed", 1, 0.0f, AT(float, ax_maxspeed), kSpeed),
    real("EY_minspeed", 1, 0.0f, AT(float, ey_minspeed), kSpeed),
    real("EY_maxspeed", 1, 0.0f, AT(float, ey_maxspeed), kSpeed),
    integer("DiSEqC_Deg2step", 16, AT(std::int32_t, diseqc_deg2step), kDeg2step),
    integer("DiSEqC_Limit", 0, AT(std::int32_t, diseqc_limit), kDiseqcLimit),
    option("Flip_X", "0", "1", false, AT(bool, flip_x)),
    option("Flip_Y", "0", "1", false, AT(bool, flip_y)),
    text("Map_file", kPathCap, "earthmap.gif", AT(std::string, map_file)),
    text("Places_file", kPathCap, "", AT(std::string, places_file)),
    real("Rep_time", 1, 1.0f, AT(float, rep_time), kRepTime),
    integer("Dec_display", 1, AT(std::int32_t, dec_display), kDecDisplay),
    flag("Run_at_start", false, AT(bool, run_at_start)),
    flag("Output_pos", false, AT(bool, output_pos)),
    flag("Ext_progs", false, AT(bool, ext_progs)),
    option("Freq", "L", "H", false, AT(bool, freq_high)),
    flag("USB", false, AT(bool, usb_decoder)),
    flag("USB_DECODER", false, AT(bool, usb_decoder)),
    flag("Serial", false, AT(bool, serial)),
    flag("Ethernet", false, AT(bool, ethernet)),
    flag("Calc_remote", false, AT(bool, calc_remote)),
    flag("Deep_space", true, AT(bool, deep_space)),
    text("Eth_IP", kHostCap, "", AT(std::string, eth_ip)),
    text("Eth_IP1", kHostCap, "", AT(std::string, eth_ip1)),
    text("Eth_IP2", kHostCap, "", AT(std::string, eth_ip2)),
    text("Eth_IP3", kHostCap, "", AT(std::string, eth_ip3)),
    text("Eth_IP4", kHostCap, "", AT(std::string, eth_ip4)),
    text("Eth_IPA", kHostCap, "", AT(std::string, eth_ipa)),
    port("Eth_PORT", kHostCap, "23", AT(std::string, eth_port)),
    port("Eth_PORT1", kHostCap, "", AT(std::string, eth_port1)),
    port("Eth_PORT2", kHostCap, "", AT(std::string, eth_port2)),
    flag("Rotctld", false, AT(bool, rotctld)),
    text("Rotctld_IP", kHostCap, "127.0.0.1", AT(std::string, rotctld_ip)),
    port("Rotctld_PORT", kHostCap, "4533", AT(std::string, rotctld_port)),
    in_unit(PrefUnit::OneBased, integer("Portnr", 0, AT(std::int32_t, portnr), kPortnr)),
    text("Port_device", kPathCap, "", AT(std::string, port_device)),
    integer("Baudrate", 19200, AT(std::int32_t, baudrate), kBaudrate),
    text("Poscmd", kPoscmdCap, "%d,%d,%d", AT(std::string, poscmd)),
    text("Prog_up", kCommandCap, "", AT(std::string, prog_up)),
    text("Prog_down", kCommandCap, "", AT(std::string, prog_down)),
    text("Prog_track", kCommandCap, "", AT(std::string, prog_track)),
    text("Prog_trackup", kCommandCap, "", AT(std::string, prog_trackup)),
    text("frmt_track", kCommandCap, "", AT(std::string, frmt_track)),
    real("Map_size", kFloatStd, 2.0f, AT(float, map_size), kMapSize),
    integer("Compass_size", 300, AT(std::int32_t, compass_size), kCompassSize),
    integer("Font_size", 0, AT(std::int32_t, font_size), kFontSize),
    option("Buttonsatsel_position", "right", "bottom", false, AT(bool, buttonsatsel_bottom)),
    colour("Clr.sat_mark_sel", 0xff0000, AT(RgbColor, clr_sat_mark_sel)),
    colour("Clr.sat_area_sel", 0xff0000, AT(RgbColor, clr_sat_area_sel)),
    colour("Clr.sat_track_sel", 0xff0000, AT(RgbColor, clr_sat_track_sel)),
    colour("Clr.sat_scanline_sel", 0xff0000, AT(RgbColor, clr_sat_scanline_sel)),
    colour("Clr.sat_mark_ext", 0xff0000, AT(RgbColor, clr_sat_mark_ext)),
    colour("Clr.sat_mark_nsel", 0xff0000, AT(RgbColor, clr_sat_mark_nsel)),
    colour("Clr.sat_area_nsel", 0xff0000, AT(RgbColor, clr_sat_area_nsel)),
    colour("Clr.sat_track_nsel", 0x404040, AT(RgbColor, clr_sat_track_nsel)),
    colour("Clr.sat_scanline_nsel", 0x101010, AT(RgbColor, clr_sat_scanline_nsel)),
    colour("Clr.ref_mark", 0xff00ff, AT(RgbColor, clr_ref_mark)),
    colour("Clr.radio_hor", 0x0000ff, AT(RgbColor, clr_radio_hor)),
    colour("Clr.radio_hor_obs", 0x00ff00, AT(RgbColor, clr_radio_hor_obs)),
    colour("Clr.raster", 0xf0f0f0, AT(RgbColor, clr_raster)),
    colour("Clr.number", 0x000000, AT(RgbColor, clr_number)),
    flag("Sunshadow", true, AT(bool, sunshadow)),
    real("Shadow_fact", 1, 0.8f, AT(float, shadow_fact), kShadowFact),
    text("sat_posfile", kPathCap, "", AT(std::string, sat_posfile)),
    real("Min_move", 1, 0.0f, AT(float, min_move), kMinMove),
    flag("Radio", false, AT(bool, radio)),
    text("Radio_IP", kHostCap, "127.0.0.1", AT(std::string, radio_ip)),
    port("Radio_PORT", kHostCap, "4532", AT(std::string, radio_port)),
    integer("Radio_cycle", 1000, AT(std::int32_t, radio_cycle), kRadioCycle),
    integer("Radio_step", 10, AT(std::int32_t, radio_step), kRadioStep),
    flag("Radio_follow", false, AT(bool, radio_follow)),
    // The satellite lines end the file.
    multi("Satellite", AT(std::vector<PrefEntry>, satellite_entries)),
});

#undef AT

void set_colour(RgbColor& c, std::uint32_t rgb) {
  c.red = static_cast<std::uint16_t>((rgb >> 16) & 0xff);
  c.green = static_cast<std::uint16_t>((rgb >> 8) & 0xff);
  c.blue = static_cast<std::uint16_t>(rgb & 0xff);
}

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '=' || c == ':' || c == '\n'; }

// A value a few float steps beyond a bound is taken: angles are kept in radians and
// saved as degrees again, so a bound such as 180 may come back as 180.000005.
constexpr double kRoundTripSlack = 1e-6;

std::string float_text(const PrefRow& row, double v) {
  return row.decimals < 0 ? strprintf("%f", v) : strprintf("%.*f", row.decimals, v);
}

std::string colour_text(const RgbColor& c) {
  return strprintf("%02x%02x%02x", c.red & 0xff, c.green & 0xff, c.blue & 0xff);
}

// A checked row's value as the file shows it: the field's, or the row's default.
std::string value_text(const PrefRow& row, Settings& s) {
  switch (row.kind) {
    case PrefKind::Integer: return std::to_string(row.integer(s));
    case PrefKind::Float: return float_text(row, row.real(s));
    case PrefKind::Colour: return colour_text(row.colour(s));
    default: return row.text ? row.text(s) : std::string();
  }
}

std::string default_text(const PrefRow& row) {
  switch (row.kind) {
    case PrefKind::Integer: return std::to_string(row.def_int);
    case PrefKind::Float: return float_text(row, row.def_float);
    case PrefKind::Colour: return strprintf("%06x", static_cast<unsigned>(row.def_colour));
    default: return std::string(row.def_string);
  }
}

std::optional<double> as_double(std::optional<long> n) {
  return n ? std::optional<double>(static_cast<double>(*n)) : std::nullopt;
}

// What is wrong with `value` for checked row `row`; empty when it may be stored.
std::string value_fault(const PrefRow& row, std::string_view value) {
  switch (row.kind) {
    case PrefKind::Float: {
      const double slack = kRoundTripSlack * std::max({1.0, std::fabs(row.range.min), std::fabs(row.range.max)});
      return number_fault(parse_double(value), row.range, slack);
    }
    case PrefKind::Colour:
      return number_fault(as_double(parse_long(value, 16)), row.range).empty() ? std::string()
                                                                                : "is not a colour rrggbb";
    case PrefKind::String:
      if (value.empty()) return {};
      [[fallthrough]];
    default:
      return number_fault(as_double(parse_long(value)), row.range);
  }
}

void refuse(const PrefRow& row, std::string_view value, const std::string& why, long long line_no,
            Settings& s, UiSink& sink) {
  const std::string kept = value_text(row, s);
  const std::string name(row.name), text(value);
  sink.diag(strprintf("Err in preferences: line %lld: %s %s %s; %s %s kept\n", line_no, name.c_str(),
                      text.c_str(), why.c_str(), kept == default_text(row) ? "default" : "value",
                      kept.empty() ? "\"\"" : kept.c_str()));
}

// Splits one line into tokens. `ended` says whether the line ran to its end (a newline,
// a carriage return, a comment or the end of the file); a line cut at the length limit
// has not, and its last token then does not count, since it may be cut in the middle.
class Tokenizer {
 public:
  Tokenizer(std::string_view line, bool ended) : line_(line), ended_(ended) {}

  bool next(std::string& out) {
    skip_separators();
    if (pos_ >= line_.size()) return false;
    std::string_view tok;
    if (line_[pos_] == '"') {
      std::size_t start = pos_ + 1;
      std::size_t close = line_.find('"', start);
      if (close == std::string_view::npos) {
        tok = line_.substr(start);
        pos_ = line_.size();
      } else {
        tok = line_.substr(start, close - start);
        pos_ = close + 1;
      }
    } else {
      std::size_t start = pos_;
      while (pos_ < line_.size() && !is_separator(line_[pos_])) ++pos_;
      tok = line_.substr(start, pos_ - start);
    }
    // A token counts only when a separator (or the line's end) follows it.
    bool counts = pos_ < line_.size() ? is_separator(line_[pos_]) : ended_;
    if (!counts) {
      pos_ = line_.size();
      return false;
    }
    out.assign(tok);
    return true;
  }

  // What follows the last token, without the separators before it or the blanks after.
  std::string rest() {
    skip_separators();
    std::string_view r = line_.substr(pos_);
    while (!r.empty() && (r.back() == ' ' || r.back() == '\t')) r.remove_suffix(1);
    return std::string(r);
  }

 private:
  void skip_separators() {
    while (pos_ < line_.size() && is_separator(line_[pos_])) ++pos_;
  }

  std::string_view line_;
  bool ended_;
  std::size_t pos_ = 0;
};

std::string string_value(const PrefRow& row, const std::string& value, const std::string& rest,
                         UiSink& sink) {
  const std::size_t max = row.capacity - 1;
  std::string v = cut_to_capacity(value, row.capacity);
  if (v.size() < value.size()) {
    sink.diag(strprintf("Size problem:\n  %s (len=%d) ->\n  %s (len=%d) (maxlen=%d)\n",
                            value.c_str(), static_cast<int>(value.size()), v.c_str(),
                            static_cast<int>(v.size()), static_cast<int>(max)));
  }
  // Unquoted values with inner blanks arrive as value plus rest.
  if (!rest.empty() && v.size() < max) {
    v += ' ';
    v += rest;
    v = cut_to_capacity(v, row.capacity);
  }
  return v;
}

void apply_line(std::string_view raw, bool complete, long long line_no, Settings& s, UiSink& sink) {
  std::string_view line = raw;
  bool ended = complete;
  std::size_t cut = line.find_first_of(std::string_view("\r#\0", 3));
  if (cut != std::string_view::npos) {
    line = line.substr(0, cut);
    ended = true;
  }
  Tokenizer tok(line, ended);
  std::string key, value;
  if (!tok.next(key)) return;
  if (!tok.next(value)) {
    // A number key without its value is said: "Rep_time:" looks set, and is not. (A text
    // key without a value is left as it was, as always.)
    const PrefRow* row = ended ? find_pref_row(key) : nullptr;
    if (row && row->ranged && row->kind != PrefKind::String) refuse(*row, "", "has no value", line_no, s, sink);
    return;
  }
  std::string rest = tok.rest();

  for (const PrefRow& row : kTable) {
    if (row.name != key) continue;
    if (row.auto_flag) {
      row.auto_flag(s) = value == "auto";
      if (value == "auto") continue;
    }
    if (row.ranged && row.kind != PrefKind::String) {
      const std::string why = value_fault(row, value);
      if (!why.empty()) {
        refuse(row, value, why, line_no, s, sink);
        continue;
      }
    }
    switch (row.kind) {
      case PrefKind::Flag:
        row.flag(s) = !value.empty() && value[0] == 'y';
        break;
      case PrefKind::Option:
        row.flag(s) = value == row.true_word;
        break;
      // The values have been checked against the row's range, which lies inside the
      // field's type.
      case PrefKind::Integer:
        row.integer(s) = static_cast<std::int32_t>(*parse_long(value));
        break;
      case PrefKind::Colour:
        set_colour(row.colour(s), static_cast<std::uint32_t>(*parse_long(value, 16)));
        break;
      case PrefKind::Float:
        row.real(s) = static_cast<float>(*parse_double(value));
        break;
      case PrefKind::String: {
        std::string v = string_value(row, value, rest, sink);
        const std::string why = row.ranged ? value_fault(row, v) : std::string();
        if (why.empty())
          row.text(s) = std::move(v);
        else
          refuse(row, v, why, line_no, s, sink);
        break;
      }
      case PrefKind::Multi:
        row.multi(s).push_back(PrefEntry{key, value, rest});
        break;
    }
  }
}

// A line as it may be shown on a terminal: bytes that are no printable ASCII as \xNN.
std::string printable(std::string_view line) {
  std::string out;
  for (char ch : line) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7f) {
      out.push_back(ch);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

// Reads the input in lines of at most kPrefLineMax characters. A last line without a
// newline is a whole line; only a line that really is longer than the limit is
// reported, and its remainder is taken as the next line.
template <class GetChar>
void read_lines(GetChar get, Settings& s, UiSink& sink) {
  std::string line;
  int pending = EOF;
  bool have_pending = false;
  long long line_no = 1;  // of the file: the pieces of an over-long line share one
  auto next_char = [&]() {
    if (have_pending) {
      have_pending = false;
      return pending;
    }
    return get();
  };
  while (true) {
    line.clear();
    int c = EOF;
    bool newline = false;
    while (line.size() < kPrefLineMax) {
      c = next_char();
      if (c == EOF) break;
      if (c == '\n') {
        newline = true;
        break;
      }
      line.push_back(static_cast<char>(c));
    }
    if (c == EOF && line.empty()) return;
    bool complete = newline || c == EOF;
    if (!complete) {
      // The limit was reached: the line is whole only when its end comes next.
      int after = next_char();
      if (after == '\n' || after == EOF) {
        complete = true;
        newline = after == '\n';
      } else {
        pending = after;
        have_pending = true;
        sink.diag(strprintf("Err in preferences: Line too long: > %d, max=%d\n%s\n",
                                static_cast<int>(line.size()), static_cast<int>(kPrefLineMax),
                                printable(line).c_str()));
      }
    }
    apply_line(line, complete, line_no, s, sink);
    if (newline) ++line_no;
    if (c == EOF) return;
  }
}

bool needs_quotes(std::string_view v) {
  return v.find_first_of(" \t=:") != std::string_view::npos;
}

}  // namespace

std::span<const PrefRow> pref_table() { return kTable; }

const PrefRow* find_pref_row(std::string_view name) {
  for (const PrefRow& row : kTable)
    if (row.name == name) return &row;
  return nullptr;
}

NumberRange pref_range(std::string_view name) {
  const PrefRow* row = find_pref_row(name);
  return row && row->ranged ? row->range : NumberRange{};
}

double pref_to_field(const PrefRow& row, double v) {
  switch (row.unit) {
    case PrefUnit::Radians: return deg_to_rad(v);
    case PrefUnit::Threshold: return deg_to_rad(v + kPrefElevMargin);
    case PrefUnit::OneBased: return v - 1;
    case PrefUnit::Same: break;
  }
  return v;
}

double pref_to_file(const PrefRow& row, double v, bool keep_margin) {
  switch (row.unit) {
    case PrefUnit::Radians: return rad_to_deg(v);
    case PrefUnit::Threshold: return keep_margin ? rad_to_deg(v) : rad_to_deg(v) - kPrefElevMargin;
    case PrefUnit::OneBased: return v + 1;
    case PrefUnit::Same: break;
  }
  return v;
}

bool pref_text_accepted(const PrefRow& row, std::string_view text) {
  return !row.ranged || value_fault(row, text).empty();
}

void build_pref_defaults(Settings& s) {
  for (const PrefRow& row : kTable) {
    switch (row.kind) {
      case PrefKind::Flag:
      case PrefKind::Option:
        row.flag(s) = row.def_flag;
        break;
      case PrefKind::Integer:
        row.integer(s) = row.def_int;
        break;
      case PrefKind::Colour:
        set_colour(row.colour(s), row.def_colour);
        break;
      case PrefKind::Float:
        row.real(s) = row.def_float;
        if (row.auto_flag) row.auto_flag(s) = false;
        break;
      case PrefKind::String:
        row.text(s) = cut_to_capacity(row.def_string, row.capacity);
        break;
      case PrefKind::Multi:
        row.multi(s).clear();
        break;
    }
  }
}

bool pref_text_looks_right(std::string_view head) {
  if (head.find('\0') != std::string_view::npos) return false;
  bool content = false;
  for (std::string_view rest = head; !rest.empty();) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    line = line.substr(0, line.find_first_of("\r#"));
    Tokenizer tok(line, true);
    std::string key;
    if (!tok.next(key)) continue;
    content = true;
    // Keys are words of letters, digits, '_', '.' and '-' (a key without its value
    // still shows a preference file).
    const bool key_like = std::isalpha(static_cast<unsigned char>(key[0])) &&
                          std::all_of(key.begin(), key.end(), [](char c) {
                            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
                          });
    if (key_like) return true;
  }
  return !content;  // nothing but blanks and comments is an empty preference file
}

void read_pref_text(std::string_view text, Settings& s, UiSink& sink) {
  MessageCap capped(sink, kPrefMessagesShown, "the preference file");
  std::size_t pos = 0;
  read_lines([&]() { return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : EOF; },
             s, capped);
}

int read_pref_file(const std::string& path, Settings& s, UiSink& sink) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return 1;
  std::FILE* fp = f.get();
  // A file that is no text (a disk image, a file of zeros written over the real one)
  // would otherwise be read to its end, line by line, for nothing but messages.
  std::string head(kPrefHeadBytes, '\0');
  head.resize(std::fread(head.data(), 1, head.size(), fp));
  if (!pref_text_looks_right(head)) {
    sink.diag("Err in preferences: " + path + " is not a preference file (" +
              (head.find('\0') != std::string::npos ? "it holds NUL bytes" : "no 'key value' line at its start") +
              "); nothing of it is used, the defaults stay\n");
    return 2;
  }
  MessageCap capped(sink, kPrefMessagesShown, "the preference file");
  std::size_t pos = 0;
  read_lines(
      [&]() {
        if (pos < head.size()) return static_cast<int>(static_cast<unsigned char>(head[pos++]));
        return std::getc(fp);
      },
      s, capped);
  return 0;
}

bool pref_value_breaks_line(std::string_view value) {
  return value.find_first_of("\r\n") != std::string_view::npos;
}

std::string format_pref_file(const Settings& settings, char sep, std::vector<std::string>* refused) {
  Settings s = settings;  // the row accessors take a mutable record
  std::string out;
  const auto refuse_value = [&](std::string what) {
    if (refused) refused->push_back(escape_controls(what));
  };
  for (const PrefRow& row : kTable) {
    if (row.name.empty()) continue;
    const std::string name(row.name);
    const char* n = name.c_str();
    switch (row.kind) {
      case PrefKind::Flag:
        out += strprintf("%-20s%c %c\n", n, sep, row.flag(s) ? 'y' : 'n');
        break;
      case PrefKind::Option: {
        std::string word(row.flag(s) ? row.true_word : row.false_word);
        out += strprintf("%-20s%c %s\n", n, sep, word.c_str());
        break;
      }
      case PrefKind::Integer:
        out += strprintf("%-20s%c %d\n", n, sep, row.integer(s));
        break;
      case PrefKind::Colour:
      case PrefKind::Float:
        out += strprintf("%-20s%c %s\n", n, sep, row.auto_flag && row.auto_flag(s) ? "auto" : value_text(row, s).c_str());
        break;
      case PrefKind::String: {
        const std::string& v = row.text(s);
        if (pref_value_breaks_line(v)) {
          refuse_value(name);
          break;
        }
        // A quoted value ends at its next quote, so a value holding quotes is written
        // bare: the reader then joins its words again from the rest of the line.
        if (needs_quotes(v) && v.find('"') == std::string::npos)
          out += strprintf("%-20s%c \"%s\"\n", n, sep, v.c_str());
        else
          out += strprintf("%-20s%c %s\n", n, sep, v.c_str());
        break;
      }
      case PrefKind::Multi:
        for (const PrefEntry& e : row.multi(s)) {
          if (pref_value_breaks_line(e.value) || pref_value_breaks_line(e.rest) || pref_value_breaks_line(e.key)) {
            refuse_value(e.key + " '" + e.value + "'");
            continue;
          }
          const char* fmt = e.value.find(' ') != std::string::npos ? "%-20s%c \"%s\"  %s\n"
                                                                   : "%-20s%c %s  %s\n";
          out += strprintf(fmt, e.key.c_str(), sep, e.value.c_str(), e.rest.c_str());
        }
        break;
    }
  }
  return out;
}

int write_pref_file(const std::string& path, const Settings& s, char sep, std::vector<std::string>* refused) {
  return replace_file(path, format_pref_file(s, sep, refused)) == 0 ? 0 : 1;
}

}  // namespace tarvex
