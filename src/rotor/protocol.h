// The controller's text protocol: commands, the blocking exchanges with their pauses,
// the connection session and label, and the exchanges of the debug window. Every
// exchange works the same over serial and TCP: each read sequence is given a buffer
// length, and each read waits as long on either link.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "rotor/ctrldata.h"
#include "rotor/link.h"
#include "platform/ui_sink.h"

namespace tarvex {

struct Settings;

// Buffer lengths of the read sequences: the reply poller and every other exchange
// read up to kReplyBufSize bytes per sequence, the port search kSearchBufSize.
inline constexpr std::size_t kReplyBufSize = 1000;
inline constexpr std::size_t kSearchBufSize = 512;
// The pause between a command and the reading of its reply.
inline constexpr int kReplyPauseMs = 100;
// A read sequence ends after this many read waits even while text keeps coming.
inline constexpr int kSequenceMaxWaits = 5;

// A command formatted printf-style and cut to a protocol line (99 characters).
std::string format_cmd(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes `cmd` (cut to 99 characters); the write's result: 0 or less means failed.
long send_cmd(LineLink& link, std::string_view cmd);

// Lets pending GUI events run, then sleeps.
void rotor_pause(UiSink& sink, int ms);

// Runs one read sequence of at most `max` bytes and hands every non-empty line to
// `on_line`, which returns false to stop early (what was read and not handed on is then
// dropped: the caller has its answer). A sequence that keeps receiving text without
// line ends stops once it has gone a read wait without a complete line, and none waits
// longer than `max_waits` read waits. At that limit the lines already read are still
// handed on, and a line still arriving is kept for the next sequence.
// Returns the number of lines handed over.
int read_sequence(LineLink& link, std::size_t max,
                  const std::function<bool(std::string_view)>& on_line, int max_waits = kSequenceMaxWaits);

// "version": the controller's release text (at most 10 characters); empty when none.
std::string query_version(LineLink& link, UiSink& sink);

// Opens (host and port taken from "Eth_IP" and "Eth_PORT", and from "Rotctld_IP" and
// "Rotctld_PORT", then the controller's version read into `version`; a daemon has none)
// or closes the link (version cleared). 1 on success. The link reports to `sink` from
// then on.
int link_session(bool open, LineLink& link, const Settings& settings, std::string& version,
                 UiSink& sink);

// The main window's connection label: "port %d " (serial), "%s / %s" with the tooltip
// holding the host's numeric address (TCP), "rotctld %s / %s" likewise (rotctld),
// " Via decoder " with "USB_DECODER" on.
struct ConnectionLabel {
  std::string text;
  std::string tooltip;
};
ConnectionLabel connection_label(const Settings& settings);

// "request_id": true when a line holding "ID: rotorctrl" came back; `reply` gets the
// first line read.
bool request_id(LineLink& link, UiSink& sink, std::string* reply, int wait_ms);

// "cal"; when it cannot be written the error box "Error" / "No eth or serial active.".
bool calibrate(LineLink& link, UiSink& sink);

// The debug window's direct commands; each shows the command in "Last sent:".
// axis 'a' (X/azimuth) or 'b' (Y/elevation), speed -100..100 (held there).
long send_speed(LineLink& link, UiSink& sink, char axis, int speed);
// The "Command" entry: writes "Send %s" and sends the text with a line end.
long send_command(LineLink& link, UiSink& sink, std::string_view text);

// The "remote" page: clears "!response"; when the link is not open shows and writes
// "ERR : Eth not opened!" and returns false.
bool remote_page_ready(LineLink& link, UiSink& sink);
// "Track": "run_calc=1" or "run_calc=0".
long set_tracking(LineLink& link, UiSink& sink, bool on);
// "WiFi info": the "IP" line and the "PWR" lines, shown in a message box "WiFi".
std::optional<std::string> wifi_info(LineLink& link, UiSink& sink);
// "get pos" and one monitor tick: "get_ctrldata", every reply line parsed and shown.
// Nothing when no reply line came, or when an item was refused (reported through
// `sink.diag`).
std::optional<CtrlData> monitor_once(LineLink& link, UiSink& sink);

// The monitor timer: a tick is skipped while the previous one is still running (a
// pause lets GUI events, and so the timer, run inside an exchange).
class MonitorTimer {
 public:
  // Nothing when skipped or when no reply line came.
  std::optional<CtrlData> tick(LineLink& link, UiSink& sink);
  bool busy() const { return busy_; }

 private:
  bool busy_ = false;
};

// "get_pos": the controller's sub-satellite point (latitude, longitude in degrees);
// nothing when none came or a refused one came (see CtrlData::refused).
std::optional<std::pair<float, float>> get_remote_pos(LineLink& link, UiSink& sink);

// "upload_refpos=%.1f,%.1f" with the observer's latitude and longitude in degrees.
long upload_refpos(LineLink& link, const Settings& settings);
// "download_refpos": a reply line "refpos=[lat,lon]" sets the observer position in
// `settings` (0); any other line before it, or none, or a position that is not finite
// or outside -90..90, -180..180 degrees, changes nothing (1). `lat_lon_deg` receives
// the numbers read.
int download_refpos(LineLink& link, UiSink& sink, Settings& settings,
                    std::pair<float, float>* lat_lon_deg = nullptr);

}  // namespace tarvex
