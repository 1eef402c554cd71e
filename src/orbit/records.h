// The satellite list and the records every computation shares: the element set as
// read, the SGP4 input derived from it, the orbit summary, times, positions, look
// angles and passes. Lists keep the program's observable order (file order, "first
// match", "last wins"). Nothing refers to a satellite by address: an element reload
// replaces list records, so the followed satellite and every pass name theirs by id.
#pragma once

#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <string>
#include <string_view>

namespace tarvex {

struct Sgp4Coef;  // orbit/sgp4.h: immutable once initialised, shared by copies

// Identifies a satellite record for the whole run; a copy keeps it, and an element
// reload carries it over to the new record of the same name. 0 is no satellite.
using SatId = std::uint32_t;
inline constexpr SatId kNoSat = 0;

// A broken-down calendar time (the nine fields of struct tm) plus milliseconds.
// Fields may be out of range; tm_to_unix normalises them.
struct TimeRec {
  int sec = 0;
  int min = 0;
  int hour = 0;
  int mday = 0;   // 1..31
  int mon = 0;    // 0..11
  int year = 0;   // years since 1900
  int wday = 0;
  int yday = 0;   // 0..365
  int isdst = 0;
  int msec = 0;   // 0..999
};

// Double-precision model input, built from KeplerSet by init_elements.
struct Sgp4Input {
  double epoch_jd = 0;  // Julian date of the epoch
  double xndt2o = 0;    // rad/min^2
  double xndd6o = 0;    // rad/min^3
  double bstar = 0;     // 1/earth radii
  double xincl = 0;     // rad
  double xnodeo = 0;    // rad
  double eo = 0;
  double omegao = 0;    // rad
  double xmo = 0;       // rad
  double xno = 0;       // mean motion, rad/min
  std::uint32_t rev_number = 0;
  char ephem_type = 0;
};

struct KeplerSet {
  bool valid = false;          // set once a reader has filled the set
  std::int32_t epoch_year = 0; // years from 1900; two-digit 0-69 stored as 100-169
  float epoch_day = 0;         // day of year with fraction; 1.0 = 1 January 00:00 UTC
  float ndot2 = 0;             // rev/day^2
  float nddot6 = 0;            // rev/day^3
  float bstar = 0;             // 1/earth radii
  float incl = 0;              // rad
  float incl_deg = 0;          // deg, as read
  float raan = 0;              // rad
  float raan_deg = 0;          // deg, as read
  float ecc = 0;
  float argp = 0;              // rad
  float argp_deg = 0;          // deg, as read
  float mean_anom = 0;         // rad
  float mean_anom_deg = 0;     // deg, as read
  float mean_motion = 0;       // rev/day
  std::int32_t rev_number = 0;
  char ephem_type = 0;
  // The epoch day as the reader saw it, in double precision. The float epoch_day
  // rounds it by up to a second (kilometres along the track), so the epoch Julian
  // date is built from this one while it still agrees with epoch_day; an edited
  // epoch_day no longer agrees and then wins.
  double epoch_day_read = 0;
  // The mean motion as read, in double precision, on the same terms: the float rounds
  // it by up to 1e-6 rev/day, which puts a low satellite some 50 m further off its
  // track every day from the epoch.
  double mean_motion_read = 0;
  // Every other field the model takes, as read, on the same terms: a float keeps some
  // seven digits of an eccentricity of 0.995 or an angle of 244.0492 degrees, and over
  // months from the epoch those last digits become kilometres.
  double ndot2_read = 0;
  double nddot6_read = 0;
  double bstar_read = 0;
  double incl_deg_read = 0;
  double raan_deg_read = 0;
  double ecc_read = 0;
  double argp_deg_read = 0;
  double mean_anom_deg_read = 0;
  Sgp4Input sgp4_in;
  std::shared_ptr<const Sgp4Coef> sgp4_coef;  // empty until initialised
};

struct OrbitInfo {
  float period = 0;            // seconds
  float height = 0;            // mean height above the Earth, metres
  std::int32_t age_days = 0;   // whole days from epoch to initialisation; -1 = no elements yet
  std::int64_t epoch_unix = 0; // seconds since 1970-01-01 00:00 UTC
  float line_param = 0;        // scan-line parameter of weather satellites
  std::int32_t line_pixels = 0;
  TimeRec epoch_tm;            // msec unused; wday not filled; yday 0-based
  std::int32_t spare[2] = {0, 0};
};

// A position on or above the Earth. x, y, z are Earth-centred inertial (the frame SGP4
// gives); lon east positive -pi..pi, lat geocentric, both rad; height km (observer only).
struct GeoPos {
  float x = 0, y = 0, z = 0;
  float lon = 0;
  float lat = 0;
  float height = 0;
};

struct LookAngles {
  bool in_degrees = false;  // angle fields hold degrees instead of radians
  float elev = 0;
  float azim = 0;           // 0 = north, clockwise, 0..2pi
  float x_angle = 0;        // X-Y mount
  float y_angle = 0;
  double range_m = 0;       // observer to object, metres
  bool flipped = false;     // pointing comes from the high-pass rule
  float point_err = 0;      // degrees between pointed and true direction
  double height_m = 0;      // object's height above the spherical Earth, metres
  // The range rate in the one convention of the program: km/s, positive while the
  // range shrinks (approaching), as the Doppler shift has the sign of.
  double closing_kms = 0;
  double doppler_ppm = 0;   // positive while approaching
  bool extpos_err = false;  // external position file gave no position
  // The propagation failed (decayed, nearly parabolic, no convergence): the angles
  // above carry no meaning. Nothing may draw, send or count such a result as visible.
  bool failed = false;
};

struct Satellite;

// One pass; also the node type of the prediction list.
struct PassInfo {
  SatId sat = kNoSat;         // the satellite it belongs to
  std::int64_t aos_time = 0;  // Unix seconds
  TimeRec aos_tm;
  GeoPos aos_pos;
  std::int64_t los_time = 0;
  TimeRec los_tm;
  GeoPos los_pos;
  std::int64_t max_time = 0;
  TimeRec max_tm;
  GeoPos max_pos;
  float max_elev = 0;             // rad
  std::int32_t east = 0;          // observer lon < sub-satellite lon at maximum
  std::int32_t southbound = 0;    // sub-satellite lat at maximum < at AOS ("N->S")
  std::int64_t flip_start_time = 0;
  LookAngles flip_start_look;
  std::int64_t flip_end_time = 0;
  LookAngles flip_end_look;
};

enum SatKind : std::int32_t {
  SAT_NORMAL = 0,
  SAT_GEO = 1,
  SAT_SUN = 2,
  SAT_MOON = 3,
  SAT_EXTPOS = 4,
  SAT_FIXED = 5,
};

// Keeps a value a reader took from an element file: in double precision for the model
// (`read`), rounded to the float field that is shown, written and uploaded.
inline void store_read(float& field, double& read, double value) {
  read = value;
  field = static_cast<float>(value);
}

// A fresh id, never handed out before in this run (thread-safe).
SatId new_sat_id();

struct FileCloser {
  void operator()(std::FILE* f) const { if (f) std::fclose(f); }
};

struct Satellite {
  SatId id = new_sat_id();
  std::string name;            // at most kNameCap - 1 characters; the list key
  std::int32_t moon_phase = 0; // MOON only: illumination figure 0..200
  KeplerSet kepler;            // element set in use
  KeplerSet kepler_orig;       // as read from the file
  OrbitInfo orbit;
  GeoPos subsat;
  LookAngles look;
  float sel_pass_maxelev = 0;  // rad
  std::int32_t vis = 0;        // drawn on the map
  std::int32_t sel = 0;        // tracked, predicted, written to files
  std::int32_t kind = SAT_NORMAL;
  float freq_high = 0;         // MHz
  float freq_low = 0;          // MHz
  char freq_mark = 0;          // 'P' or 'Q' once assigned
  PassInfo pass;
  // The shown time (Unix seconds) `pass` was searched from: it is the current or next
  // pass for any shown time from here to its LOS. 0: never searched.
  std::int64_t pass_searched_from = 0;
  std::string extpos_path;
  std::unique_ptr<std::FILE, FileCloser> extpos_file;

  Satellite() = default;
  Satellite(const Satellite& o);
  Satellite& operator=(const Satellite& o);
  Satellite(Satellite&&) = default;
  Satellite& operator=(Satellite&&) = default;

  // Cuts to the name capacity (never inside a character) and shows control characters
  // and bytes that are no UTF-8 as substitutes (clean_name).
  void set_name(std::string_view n);
};

using SatList = std::list<Satellite>;

struct KeplerFile {
  SatList sats;      // element sets of the file, in file order
  std::string path;  // path the file was opened with
};

using KeplerFileList = std::list<KeplerFile>;

// A point of a pass track.
struct TrackPoint {
  float elev = 0;    // rad
  float azim = 0;    // rad
  std::int64_t time = 0;  // Unix seconds
};

using PassList = std::list<PassInfo>;

// Pseudo-entry distances (metres), as stored in orbit.height.
inline constexpr float kSunHeightInitial = 1.5e11f;
inline constexpr float kMoonHeightInitial = 1.5e8f;
inline constexpr float kSunHeight = 149599993856.0f;
inline constexpr float kMoonHeight = 384422016.0f;
inline constexpr float kFixedHeight = 800000.0f;

// List operations.
Satellite& sat_append(SatList& list);
Satellite* sat_find(SatList& list, std::string_view name);
const Satellite* sat_find(const SatList& list, std::string_view name);
// Removes `sat` from `list`; returns the head after the removal (nullptr when empty).
// The satellite with id `id`, or null when none (an id of a removed record included).
Satellite* sat_by_id(SatList& list, SatId id);
const Satellite* sat_by_id(const SatList& list, SatId id);
Satellite* sat_unlink(SatList& list, Satellite* sat);
// Creates "SUN" and "MOON" when no record of that name is in `list`; returns them as a
// list the caller puts in front of the main list.
SatList add_sun_moon(const SatList& list);
// Finds "FIXED" or creates it at the front; makes it the fixed point.
Satellite& add_fixed(SatList& list);
// Replaces the orbit records of `main` (kinds SAT_NORMAL and SAT_GEO) by `fresh`,
// carrying vis, sel, kind and id over by name; other kinds stay. `fresh` is appended.
void replace_elements(SatList& main, SatList&& fresh);
KeplerFile& file_append(KeplerFileList& list);
void file_list_free(KeplerFileList& list);
PassInfo& pass_append(PassList& list);

}  // namespace tarvex
