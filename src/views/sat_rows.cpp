/*
 * Builds the rows of the satellite list and orders them. sat_row computes where a satellite is
 * now, explains a failed position, adds Doppler when a downlink is known, and asks for the next
 * rise or set. That event comes either afresh from next_event or from next_event_held, which
 * reuses a result kept in a HeldEvent while the elements, thresholds and observer stay the same.
 * next_event_text writes the event for the table, and row_before is the comparison used to sort
 * rows by a column.
 */
#include "views/sat_rows.h"

#include <cstdio>

#include "orbit/angles.h"
#include "orbit/sat_compute.h"
#include "orbit/sgp4.h"
#include "orbit/timeconv.h"
#include "predict/pass_search.h"
#include "prefs/settings.h"
#include "radio/frequencies.h"

namespace tarvex {
namespace {

// -1, 0 or 1; rows lacking the value compare as missing (see row_before).
template <class T>
int compare(const T& a, const T& b) {
  // Uses only operator<, so values ordered neither way, such as a NaN, compare as 0.
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// A result of zero or less means no downlink; 435000000 Hz becomes 435.0.
std::optional<double> downlink_mhz(const Satellite& sat, const FrequencyTable* freqs) {
  const double hz = nominal_downlink_hz(sat, freqs);
  if (hz <= 0) return std::nullopt;
  return hz / 1e6;
}

namespace {

// The next event searched from `from` to `to`, as seen at `now`.
NextEvent search_event(const Satellite& sat, std::int64_t now, std::int64_t from, std::int64_t to,
                       const Settings& s) {
  // Looks for one pass between from and to with the settings' thresholds. An empty window or no
  // pass gives the kind find_pass left in q.no_pass. A pass already begun counts as LOS: with now
  // 100, AOS 50 and LOS 700, the result is Los in 600 s.
  NextEvent e;
  PassQuery q;
  q.start_tm = unix_to_tm(from);
  q.end_tm = unix_to_tm(to);
  q.min_max_elev = s.elev_detect;
  q.horizon = s.elev_horizon;
  q.flip_elev = s.passflip_start_elev;
  PassInfo pass;
  pass.sat = sat.id;
  if (to <= from || !find_pass(s.observer, sat, pass, q, 0)) {
    e.kind = q.no_pass == NoPass::kNeverSets    ? NextEvent::Kind::NeverSets
             : q.no_pass == NoPass::kNeverRises ? NextEvent::Kind::NeverRises
                                                : NextEvent::Kind::NoPass;
    return e;
  }
  e.pass = pass;
  e.max_elev = pass.max_elev;
  if (pass.aos_time <= now) {
    e.kind = NextEvent::Kind::Los;
    e.in_s = pass.los_time - now;
  } else {
    e.kind = NextEvent::Kind::Aos;
    e.in_s = pass.aos_time - now;
  }
  return e;
}

}  // namespace

NextEvent next_event(const Satellite& sat, const TimeRec& t, const Settings& s) {
  // Only normal satellites, the Sun and the Moon get a search. It spans kNextEventDays days from
  // now.
  if (sat.kind != SAT_NORMAL && sat.kind != SAT_SUN && sat.kind != SAT_MOON) return NextEvent{};
  const std::int64_t now = unix_seconds(t);
  return search_event(sat, now, now, now + kNextEventDays * 86400LL, s);
}

NextEvent next_event_held(const Satellite& sat, const TimeRec& t, const Settings& s, HeldEvent& held) {
  const std::int64_t now = unix_seconds(t);
  const double epoch = sat.kepler.sgp4_in.epoch_jd;
  // Exact comparisons, so any change of element epoch, thresholds or observer place forces a fresh
  // search.
  const bool same_inputs = held.epoch_jd == epoch && held.horizon == s.elev_horizon &&
                           held.detect == s.elev_detect && held.flip == s.passflip_start_elev &&
                           held.observer.lon == s.observer.lon && held.observer.lat == s.observer.lat &&
                           held.observer.height == s.observer.height;
  const bool found = held.e.kind == NextEvent::Kind::Aos || held.e.kind == NextEvent::Kind::Los;
  // "No pass" holds for the seconds searched; the window moves on with the moment, and
  // only the seconds it adds are searched.
  const std::int64_t window_end = now + kNextEventDays * 86400LL;
  // If the window has moved by 60 s since the last search, only those 60 s at its end are
  // searched.
  if (same_inputs && held.e.kind == NextEvent::Kind::NoPass && sat.kind == SAT_NORMAL && now >= held.from &&
      now <= held.searched_to) {
    if (window_end <= held.searched_to) return held.e;
    NextEvent e = search_event(sat, now, held.searched_to, window_end, s);
    if (e.kind == NextEvent::Kind::NoPass) {
      held.searched_to = window_end;
      return held.e;
    }
    // A pass found in the added seconds replaces the held result. searched_to -1 marks a held pass
    // rather than a searched empty window.
    held.e = e;
    held.from = now;
    held.searched_to = -1;
    return e;
  }
  // A held pass serves from held.from until its LOS. Its kind and seconds left are worked out
  // again for this moment.
  if (same_inputs && found && now >= held.from && now <= held.e.pass.los_time) {
    NextEvent e = held.e;
    if (e.pass.aos_time <= now) {
      e.kind = NextEvent::Kind::Los;
      e.in_s = e.pass.los_time - now;
    } else {
      e.kind = NextEvent::Kind::Aos;
      e.in_s = e.pass.aos_time - now;
    }
    return e;
  }
  // Changed inputs, a time outside the held range, or any other kind start a fresh search, and the
  // inputs are recorded.
  held.e = next_event(sat, t, s);
  held.from = now;
  held.searched_to = held.e.kind == NextEvent::Kind::NoPass ? window_end : -1;
  held.epoch_jd = epoch;
  held.horizon = s.elev_horizon;
  held.detect = s.elev_detect;
  held.flip = s.passflip_start_elev;
  held.observer = s.observer;
  return held.e;
}

std::string next_event_text(const NextEvent& e) {
  char b[48];
  // Negative seconds show as 0. 3725 s gives "AOS in 1:02:05" and 125 s gives "AOS in 2:05".
  const long long n = e.in_s < 0 ? 0 : e.in_s;
  const long long h = n / 3600, m = n / 60 % 60, sec = n % 60;
  const char* what = e.kind == NextEvent::Kind::Aos ? "AOS" : "LOS";
  switch (e.kind) {
    case NextEvent::Kind::None: return "-";
    case NextEvent::Kind::NoPass: std::snprintf(b, sizeof b, "no pass in %d days", kNextEventDays); return b;
    case NextEvent::Kind::NeverSets: return "never sets";
    case NextEvent::Kind::NeverRises: return "never rises";
    default: break;
  }
  if (h > 0) std::snprintf(b, sizeof b, "%s in %lld:%02lld:%02lld", what, h, m, sec);
  else std::snprintf(b, sizeof b, "%s in %lld:%02lld", what, m, sec);
  return b;
}

// sat_compute writes the look angles into the satellite passed in, hence the non-const reference.
SatRow sat_row(Satellite& sat, const TimeRec& t, const Settings& s, const GeoPos& fixed_point,
               const FrequencyTable* freqs, HeldEvent* held) {
  SatRow r;
  r.sat = sat.id;
  r.name = sat.name;
  sat_compute(t, sat, nullptr, &s.observer, true, look_config(s), fixed_point);
  const LookAngles& l = sat.look;
  r.failed = l.failed;
  // For normal and geostationary satellites, missing elements are told apart from an SGP4 error.
  // sgp4 is run once at the minutes since epoch, and if it reports no failure the text stays
  // "propagation failed".
  if (l.failed) {
    r.why = "propagation failed";
    if (sat.kind == SAT_NORMAL || sat.kind == SAT_GEO) {
      if (!sat.kepler.valid || !sat.kepler.sgp4_coef) {
        r.why = "no elements";
      } else {
        TimeRec tt = t;
        const double jd = unix_to_jd(static_cast<double>(tm_to_unix(tt)), tt.msec);
        double p[3];
        const int status = sgp4((jd - sat.kepler.sgp4_in.epoch_jd) * 1440.0, sat.kepler.sgp4_in, *sat.kepler.sgp4_coef, p);
        if (sgp4_failed(status)) r.why = sgp4_status_text(status);
      }
    }
  } else {
    r.azim = l.azim;
    r.elev = l.elev;
    r.range_km = l.range_m / 1000.0;
    r.closing_kms = l.closing_kms;
    r.doppler_ppm = l.doppler_ppm;
    if (const auto f = downlink_mhz(sat, freqs)) {
      r.downlink_hz = *f * 1e6;
      r.doppler_hz = l.doppler_ppm * *f;  // ppm of MHz is Hz
    }
    // Failed rows keep SatRow's default for up.
    r.up = l.elev >= s.elev_horizon;
  }
  // The next event is looked up even when the position failed.
  r.next = held ? next_event_held(sat, t, s, *held) : next_event(sat, t, s);
  return r;
}

// Seconds until the event, so ascending Next puts the soonest first.
std::int64_t event_order_key(const NextEvent& e) {
  return e.in_s;
}

// Strict ordering for sorting. Rows missing the column's value go last in both directions, and
// ties fall back to name and then id. For Elev descending, rows at 40 and 10 degrees give c = 1,
// so the 40-degree row comes first.
bool row_before(const SatRow& a, const SatRow& b, SatColumn column, bool descending) {
  // Which of the two lacks the value; such rows go last either way.
  bool a_missing = false, b_missing = false;
  int c = 0;
  switch (column) {
    case SatColumn::Name: c = compare(a.name, b.name); break;
    case SatColumn::Azim: a_missing = a.failed; b_missing = b.failed; c = compare(a.azim, b.azim); break;
    case SatColumn::Elev: a_missing = a.failed; b_missing = b.failed; c = compare(a.elev, b.elev); break;
    case SatColumn::Range: a_missing = a.failed; b_missing = b.failed; c = compare(a.range_km, b.range_km); break;
    case SatColumn::RangeRate:
      a_missing = a.failed;
      b_missing = b.failed;
      c = compare(a.closing_kms, b.closing_kms);
      break;
    case SatColumn::Doppler:
      a_missing = a.failed || !a.doppler_hz;
      b_missing = b.failed || !b.doppler_hz;
      if (!a_missing && !b_missing) c = compare(*a.doppler_hz, *b.doppler_hz);
      break;
    case SatColumn::Next:
    case SatColumn::MaxElev: {
      const auto has = [](const SatRow& r) {
        return r.next.kind == NextEvent::Kind::Aos || r.next.kind == NextEvent::Kind::Los;
      };
      a_missing = !has(a);
      b_missing = !has(b);
      if (column == SatColumn::Next) c = compare(event_order_key(a.next), event_order_key(b.next));
      else c = compare(a.next.max_elev, b.next.max_elev);
      break;
    }
    case SatColumn::Count: break;
  }
  // When only one row lacks the value, the other comes first. When both do, they are ordered by
  // name.
  if (a_missing != b_missing) return b_missing;
  if (a_missing) c = 0;
  if (c != 0) return descending ? c > 0 : c < 0;
  const int by_name = compare(a.name, b.name);
  if (by_name != 0) return by_name < 0;
  return a.sat < b.sat;
}

}  // namespace tarvex
