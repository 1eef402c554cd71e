// Every value the preference file can set, plus the records derived from it at load
// (observer, element-file slots). Angles are radians
// after loading; the file holds degrees. The binding of keys to fields, with kinds,
// defaults and capacities, is the table in prefs/pref_table.cpp.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "orbit/clock.h"
#include "orbit/look.h"
#include "orbit/records.h"
#include "platform/rgb_color.h"

namespace tarvex {

// One of the four element-file slots.
struct KeplerFileSlot {
  bool use = false;
  std::string name;  // as configured (capacity kPathCap)
  std::string path;  // resolved to an existing file; empty when none was found
};

// One line of a key that may appear many times ("Satellite"): the key as read, its
// value and the rest of the line after the value (empty when there was none).
// "Hour_Offset" in whole quarter hours, cut toward zero, wherever it comes from (the
// file, the command line, the dialog): the clock adds it in whole minutes, and the
// same file must not give 1 h 18 min at start and 1 h 15 min after the dialog.
inline double whole_quarter_hours(double hours) { return std::trunc(hours * 4.0) / 4.0; }

// The DiSEqC rotor's steps per degree in use: "DiSEqC_Deg2step", or its default 16 when
// the value is none (0 or below); the limit in degrees is "DiSEqC_Limit" over it. One
// rule for the dialog's "Limit deg" as built and as updated, and for the steps it sets.
inline constexpr std::int32_t kDiseqcDeg2stepDefault = 16;
inline std::int32_t diseqc_deg2step_in_use(std::int32_t deg2step) {
  return deg2step > 0 ? deg2step : kDiseqcDeg2stepDefault;
}

struct PrefEntry {
  std::string key;
  std::string value;
  std::string rest;
};

struct Settings {
  bool wnd_autoplace = true;
  bool show_rot_surr = false;
  std::array<KeplerFileSlot, 4> kepler_slots;
  std::int32_t nor_elem_max_age = 5;  // days
  std::string element_service = "https://celestrak.org";  // base address of the element service
  float hour_offset = 0;              // hours
  float sec_offset = 0;               // seconds
  float localtime_utcoffset = 1.0f;   // hours the displayed time is ahead of UTC
  // "Localtime_UTCOffset : auto": the system's zone, with its daylight saving, instead of
  // the fixed offset (predict/local_time.h)
  bool localtime_auto = false;
  std::string observer_name;
  GeoPos observer;                    // lon, lat in rad after loading (degrees in the file)
  bool rotortype_xy = false;          // "Rotortype": false "Elev-Azim", true "X-Y"
  bool x_at_disc = false;
  bool x_dir_0_west = false;          // "X_Dir_0": false "east", true "west"
  bool y_dir_0_south = false;         // "Y_Dir_0": false "north", true "south"
  bool highpass_flip = false;
  float passflip_if_maxelev = 87;     // rad after loading (+0.01 deg)
  float passflip_start_elev = 83;     // rad after loading (+0.01 deg)
  bool ena_lookahead = false;
  float look_ahead = 0;               // degrees
  float elev_detect = 0;              // rad after loading (+0.01 deg)
  float elev_horizon = 0;             // rad after loading (+0.01 deg)
  bool radio_horizon = true;
  bool radio_horizon_obs = false;
  bool sat_visual_area = true;
  float stormpos_x = 90, stormpos_y = 90;  // degrees
  std::int32_t storm_wait_x = 0, storm_wait_y = 0;
  float stormpos_elev = 90, stormpos_azim = 0;  // degrees
  float offset_x = 0, offset_y = 0, offset_elev = 0, offset_azim = 0;  // degrees
  // A position command that moves neither axis by this much is not sent (0: every
  // tick's goes out); degrees.
  float min_move = 0;
  float ax_minspeed = 0, ax_maxspeed = 0, ey_minspeed = 0, ey_maxspeed = 0;
  std::int32_t diseqc_deg2step = kDiseqcDeg2stepDefault;
  std::int32_t diseqc_limit = 0;
  bool flip_x = false;
  bool flip_y = false;
  std::string map_file = "earthmap.gif";
  std::string places_file;
  float rep_time = 1.0f;              // seconds
  std::int32_t dec_display = 1;
  bool run_at_start = false;
  bool output_pos = false;
  bool ext_progs = false;
  bool freq_high = false;             // "Freq": false "L", true "H"
  bool usb_decoder = false;           // "USB" and "USB_DECODER"
  bool serial = false;
  bool ethernet = false;
  bool calc_remote = false;
  // "Deep_space": the lunar-solar and resonance terms for periods of 225 minutes or
  // more; off, every orbit takes the near-earth model, as a controller computing on
  // its own does.
  bool deep_space = true;
  bool rotctld = false;               // drive the rotor through a rotctld daemon
  std::string rotctld_ip = "127.0.0.1";  // capacity 20
  std::string rotctld_port = "4533";     // capacity 20
  std::string eth_ip, eth_ip1, eth_ip2, eth_ip3, eth_ip4, eth_ipa;  // capacity 20
  std::string eth_port = "23", eth_port1, eth_port2;                 // capacity 20
  std::int32_t portnr = 0;            // 1-based in the file, 0-based after loading
  std::string port_device;            // "Port_device": a device path used instead of "Portnr"; capacity 512
  std::int32_t baudrate = 19200;
  std::string poscmd = "%d,%d,%d";    // capacity 100
  std::string prog_up, prog_down, prog_track, prog_trackup;  // capacity 200
  std::string frmt_track;             // capacity 200
  float map_size = 2.0f;              // pixels per degree
  std::int32_t compass_size = 300;
  std::int32_t font_size = 0;
  bool buttonsatsel_bottom = false;   // "Buttonsatsel_position": false "right", true "bottom"
  RgbColor clr_sat_mark_sel, clr_sat_area_sel, clr_sat_track_sel, clr_sat_scanline_sel;
  RgbColor clr_sat_mark_ext, clr_sat_mark_nsel, clr_sat_area_nsel, clr_sat_track_nsel;
  RgbColor clr_sat_scanline_nsel, clr_ref_mark, clr_radio_hor, clr_radio_hor_obs;
  RgbColor clr_raster, clr_number;
  bool sunshadow = true;
  float shadow_fact = 0.8f;
  std::string sat_posfile;
  std::vector<PrefEntry> satellite_entries;  // "Satellite" lines, in file order
  // The radio tuned for Doppler through a rigctld daemon.
  bool radio = false;
  std::string radio_ip = "127.0.0.1";  // capacity 20
  std::string radio_port = "4532";     // capacity 20
  std::int32_t radio_cycle = 1000;     // ms of shown time between tunings
  std::int32_t radio_step = 10;        // Hz: a smaller change is not sent
  bool radio_follow = false;           // "follow the dial": a turn of the rig's dial becomes the offset
};

// The clock offsets of the settings for a tick at repetition time `rep_time`.
ClockOffsets clock_offsets(const Settings& s, float rep_time);

// The settings the observer geometry reads.
LookConfig look_config(const Settings& s);

}  // namespace tarvex
