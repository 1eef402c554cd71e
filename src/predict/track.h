// The track of one satellite between two times: sampled at the repetition interval and
// either written as text, one line per sample in the user's %-code format, or kept as
// the track points that the polar display draws. format_track is also the expander the
// external programs share for the codes they accept.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <list>
#include <string>
#include <string_view>

#include "orbit/records.h"
#include "platform/ui_sink.h"

namespace tarvex {

struct Settings;

// The pass track of the followed satellite, drawn by the polar plot.
struct PassTrack {
  std::list<TrackPoint> points;
  std::int64_t aos_time = 0;  // Unix seconds
  std::int64_t los_time = 0;
};

// What a track takes from the run besides the settings.
struct TrackInputs {
  float max_azimspeed = 0;    // degrees per second, 0 = no limit ("-max_azimspeed")
  GeoPos fixed_point;         // position of the "FIXED" entry
};

inline constexpr std::string_view kDefaultTrackFormat =
    "%n  %d-%m-%Y %H:%M:%S  lon= %b  lat= %h  elev= %.2e  azim= %a  x= %x  y= %y  "
    "dist= %D  velo= %V  dopp= %F";

// Everything one line of a track can show.
struct TrackSample {
  TimeRec tm;                 // UTC, with milliseconds
  GeoPos subsat;
  LookAngles look;            // the true direction
  bool first = true;          // no sample before this one: changes are the values
  GeoPos prev_subsat;
  LookAngles prev_look;
  LookAngles limited;         // after the rotor speed limit
  float speed_err = 0;        // degrees, from the rotor speed limit
  float az_err = 0;           // degrees, from the azimuth-rate rotor model ("%v")
};

// Expands the %-codes of `format` for one sample. The result is cut at the length of
// the format plus the name plus 100 characters.
std::string format_track(std::string_view format, std::string_view name, const TrackSample& s);

// The values write_track takes from the settings and the command line.
struct TrackParams {
  std::string format;         // empty: the default format
  float rep_time = 1.0f;      // seconds
  float ax_maxspeed = 0, ey_maxspeed = 0;
  float max_azimspeed = 0;    // degrees per sample, 0 = no limit
};

// Computes the object at one time: its sub-point and its look angles with range, range
// rate and Doppler.
using TrackSampler = std::function<void(const TimeRec& t, GeoPos& subsat, LookAngles& look)>;

// The sampling and output of write_track around any sampler. Returns the number of
// samples taken, or -1 when the length is refused (zero, negative or over a day).
int write_track_with(std::FILE* file, std::string_view name, std::int32_t kind,
                     const TimeRec& start, const TimeRec& end, const TrackParams& params,
                     PassTrack* track, UiSink& ui, const TrackSampler& sampler);

TrackParams track_params(const Settings& settings, float max_azimspeed);

// Writes the track of `sat` from `start` to `end` to `file`, or, when `file` is null,
// rebuilds the points of `track`. The satellite is computed through a copy.
int write_track(std::FILE* file, const Satellite& sat, const TimeRec& start, const TimeRec& end,
                const Settings& settings, const TrackInputs& inputs, PassTrack* track, UiSink& ui);

}  // namespace tarvex
