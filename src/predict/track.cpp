// Track sampling and the %-code expander. The calendar codes (%d %m %Y %H %M %S %%) are
// expanded here directly rather than through strftime, so that no text from the
// preference file ever reaches a C formatting function as a format; every value code
// is formatted with a conversion built from its own digits and nothing else.
#include "predict/track.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "orbit/timeconv.h"
#include "platform/numbers.h"
#include "predict/rotor_error.h"
#include "prefs/settings.h"

namespace tarvex {
namespace {

// Degrees in track lines use the single-precision pi of the mount-angle flip.
double deg(double rad) { return rad * 180.0 / 3.1415925; }

// Output bounded by the line capacity: everything past it is dropped.
class Bounded {
 public:
  explicit Bounded(std::size_t cap) : limit_(cap > 0 ? cap - 1 : 0) {}
  void put(std::string_view s) {
    if (out_.size() >= limit_) return;
    out_.append(s.substr(0, limit_ - out_.size()));
  }
  void put(char c) { put(std::string_view(&c, 1)); }
  std::size_t room() const { return limit_ - out_.size(); }
  std::string take() { return std::move(out_); }

 private:
  std::size_t limit_;
  std::string out_;
};

void put_int2(Bounded& out, int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  out.put(buf);
}

// Formats one value with the width and precision taken from the format ("", ".2",
// "08.3"). Both are held to what can still show: the line is cut at its capacity, so
// a wider field would only add blanks or digits past the cut.
template <typename T>
void put_value(Bounded& out, std::string_view prec, char conv, T value) {
  const std::size_t room = out.room();
  if (room == 0) return;
  const std::size_t dot = prec.find('.');
  const std::string_view width = prec.substr(0, dot);
  auto number = [room](std::string_view digits) {
    std::size_t v = 0;
    for (char c : digits) {
      v = v * 10 + static_cast<std::size_t>(c - '0');
      if (v > room + 64) return room + 64;
    }
    return v;
  };
  char fmt_piece[48];
  const char* zero = !width.empty() && width[0] == '0' ? "0" : "";
  if (dot == std::string_view::npos)
    std::snprintf(fmt_piece, sizeof fmt_piece, "%%%s%.0zu%c", zero, width.empty() ? 0 : number(width), conv);
  else
    std::snprintf(fmt_piece, sizeof fmt_piece, "%%%s%.0zu.%zu%c", zero, width.empty() ? 0 : number(width),
                  number(prec.substr(dot + 1)), conv);
  std::vector<char> buf(room + 1);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int n = std::snprintf(buf.data(), buf.size(), fmt_piece, value);
#pragma GCC diagnostic pop
  if (n < 0) return;
  out.put(std::string_view(buf.data(), std::min<std::size_t>(static_cast<std::size_t>(n), room)));
}

// Digits with at most one '.': what printf takes as width and precision.
bool valid_precision(std::string_view prec) {
  return prec.find('.') == prec.rfind('.');
}

bool is_time_code(char c) { return std::strchr("dmYHMS", c) != nullptr && c != '\0'; }

}  // namespace

std::string format_track(std::string_view format, std::string_view name, const TrackSample& s) {
  Bounded out(format.size() + name.size() + 100);
  const TimeRec& t = s.tm;
  const LookAngles& lk = s.look;
  const LookAngles& pl = s.prev_look;
  const double x_val = 90.0 - deg(lk.x_angle);
  const double y_val = 90.0 - deg(lk.y_angle);
  const double prev_x_val = s.first ? 0.0 : 90.0 - deg(pl.x_angle);
  const double prev_y_val = s.first ? 0.0 : 90.0 - deg(pl.y_angle);

  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c != '%') {
      out.put(c);
      ++i;
      continue;
    }
    const char next = i + 1 < format.size() ? format[i + 1] : '\0';
    if (next == '%') {
      out.put('%');
      i += 2;
      continue;
    }
    if (is_time_code(next)) {
      switch (next) {
        case 'd': put_int2(out, t.mday); break;
        case 'm': put_int2(out, t.mon + 1); break;
        case 'Y': out.put(std::to_string(t.year + 1900)); break;
        case 'H': put_int2(out, t.hour); break;
        case 'M': put_int2(out, t.min); break;
        default: put_int2(out, t.sec); break;
      }
      i += 2;
      continue;
    }
    // A value code: precision digits, the letter, maybe a selector.
    std::size_t j = i + 1;
    while (j < format.size() && (std::isdigit(static_cast<unsigned char>(format[j])) || format[j] == '.'))
      ++j;
    const std::string_view prec = format.substr(i + 1, j - i - 1);
    const char letter = j < format.size() ? format[j] : '\0';
    const char sel = j + 1 < format.size() ? format[j + 1] : '\0';
    bool selector = false;
    auto take_sel = [&](const char* allowed) {
      selector = sel != '\0' && std::strchr(allowed, sel) != nullptr;
      return selector ? sel : '\0';
    };
    bool known = valid_precision(prec);
    if (known) {
      switch (letter) {
        case 'n': put_value(out, prec, 's', std::string(name).c_str()); break;
        case 'T': {
          char buf[40];
          std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year + 1900, t.mon + 1,
                        t.mday, t.hour, t.min, t.sec);
          put_value(out, prec, 's', static_cast<const char*>(buf));
          break;
        }
        case 't': put_value(out, prec, 'd', t.hour * 3600 + t.min * 60 + t.sec); break;
        case 'b': put_value(out, prec, 'f', deg(s.subsat.lon)); break;
        case 'h': put_value(out, prec, 'f', deg(s.subsat.lat)); break;
        case 'e':
          switch (take_sel("deh")) {
            case 'd': put_value(out, prec, 'f', deg(lk.elev) - deg(pl.elev)); break;
            case 'e': put_value(out, prec, 'f', deg(s.limited.elev)); break;
            case 'h': put_value(out, prec, 'f', 0.0); break;
            default: put_value(out, prec, 'f', deg(lk.elev)); break;
          }
          break;
        case 'a':
          switch (take_sel("deh")) {
            case 'd': {
              double d = deg(lk.azim) - deg(pl.azim);
              if (d > 300) d -= 360;
              put_value(out, prec, 'f', d);
              break;
            }
            case 'e': put_value(out, prec, 'f', deg(s.limited.azim)); break;
            case 'h': put_value(out, prec, 'f', 0.0); break;
            default: put_value(out, prec, 'f', deg(lk.azim)); break;
          }
          break;
        case 'x':
          put_value(out, prec, 'f', take_sel("d") ? x_val - prev_x_val : x_val);
          break;
        case 'y':
          put_value(out, prec, 'f', take_sel("d") ? y_val - prev_y_val : y_val);
          break;
        case 'D': put_value(out, prec, 'd', trunc_to_int32(lk.range_m / 1000.0)); break;
        case 'V': put_value(out, prec, 'f', lk.closing_kms * 3600.0); break;
        case 'F': put_value(out, prec, 'f', lk.doppler_ppm); break;
        case 'E': put_value(out, prec, 'f', static_cast<double>(lk.point_err)); break;
        case 'v': put_value(out, prec, 'f', static_cast<double>(s.az_err)); break;
        case 'f': put_value(out, prec, 'f', static_cast<double>(s.speed_err)); break;
        default: known = false; break;
      }
    }
    if (!known) {
      // Not a code: left in the text as it stands.
      out.put(format.substr(i, j - i + (letter != '\0' ? 1 : 0)));
      i = j + (letter != '\0' ? 1 : 0);
      continue;
    }
    if (selector) out.put(' ');
    i = j + 1 + (selector ? 1 : 0);
  }
  return out.take();
}

TrackParams track_params(const Settings& settings, float max_azimspeed) {
  TrackParams p;
  p.format = settings.frmt_track;
  p.rep_time = settings.rep_time;
  p.ax_maxspeed = settings.ax_maxspeed;
  p.ey_maxspeed = settings.ey_maxspeed;
  p.max_azimspeed = max_azimspeed;
  return p;
}

int write_track_with(std::FILE* file, std::string_view name, std::int32_t kind,
                     const TimeRec& start, const TimeRec& end, const TrackParams& params,
                     PassTrack* track, UiSink& ui, const TrackSampler& sampler) {
  TimeRec start_tm = start, end_tm = end;
  const std::int64_t t0 = tm_to_unix(start_tm);
  const std::int64_t t1 = tm_to_unix(end_tm);
  const std::int64_t n = t1 - t0;
  const std::int64_t min_step = n < 1800 ? 1 : n / 1800;
  if (track) {
    track->points.clear();
    track->aos_time = t0;
    track->los_time = t1;
  }
  // The repetition time may be anything a caller holds; a step beyond the whole track
  // (at most a day, checked below) takes one sample either way and cannot overflow.
  std::int64_t step = trunc_to<std::int64_t>(params.rep_time, 0, 86401);
  if (step < min_step) step = min_step;
  const float frac = params.rep_time - std::trunc(params.rep_time);
  int tenths = trunc_to_int32(frac * 10.0f);
  if (tenths <= 0 || params.rep_time > 1.5f) tenths = 10;
  if (kind == SAT_SUN || kind == SAT_MOON) {
    step = 360;
    tenths = 10;
  }
  if (n < 1 || n > 86400) {
    if (n != 0) {
      char buf[40];
      std::snprintf(buf, sizeof buf, " nrsec= %lld\n", static_cast<long long>(n));
      ui.message_box("???", buf);
    }
    return -1;
  }

  RotorAzError az_error;
  RotorSpeedError speed_error;
  az_error.reset();
  std::string format(params.format.empty() ? kDefaultTrackFormat : std::string_view(params.format));
  format += '\n';
  if (file) std::fputs(format.c_str(), file);
  speed_error.reset();

  TrackSample sample;
  int count = 0;
  for (std::int64_t t = t0; t < t1; t += step) {
    for (int k = 0; k < 10; k += tenths) {
      sample.tm = unix_to_tm(t);
      sample.tm.msec = k * 100;
      GeoPos pos;
      LookAngles look;
      sampler(sample.tm, pos, look);
      sample.subsat = pos;
      sample.look = look;
      sample.limited = look;
      sample.speed_err = speed_error(&sample.limited, params.ax_maxspeed, params.ey_maxspeed);
      sample.az_err = az_error(&sample.prev_look, &sample.look, params.max_azimspeed);
      if (file) {
        const std::string line = format_track(format, name, sample);
        std::fputs(line.c_str(), file);
      }
      sample.prev_look = look;
      sample.prev_subsat = pos;
      sample.first = false;
      if (!file && track) {
        TrackPoint p;
        p.elev = look.elev;
        p.azim = look.azim;
        p.time = t;
        track->points.push_back(p);
      }
      ++count;
    }
  }
  return count;
}

}  // namespace tarvex
