// Where core code shows what the user must see. Core code never prints and never
// touches a window: it tells a sink. The GUI fills one with its windows and fields,
// tarvex-cli with standard output and error (station/stdio_sink.h), the tests with a
// recorder. Every method has a do-nothing default, so a sink fills only what it shows.
#pragma once

#include <string>
#include <string_view>

namespace tarvex {

struct LabelColor {
  int red = 255, green = 255, blue = 255;  // each 0-255
};

// A value the controller reports about itself (the monitor's "get_ctrldata" items).
enum class ControllerValue { Date, Time, SubSat, CurPos, ReqPos, Speed, XY, AziEle, ToRot, EastPass };

// The controller's two axes: X or azimuth, Y or elevation.
enum class RotorAxis { X, Y };

class UiSink {
 public:
  virtual ~UiSink() = default;

  // A modal message box with a title ("Error", "Info", "Warning", "WiFi", "???") and
  // one text.
  virtual void message_box(std::string_view /*title*/, std::string_view /*text*/) {}
  // A window of text to read, with a title ("Error" with the start of a refused
  // download). A sink without such a window shows it as a message box.
  virtual void text_window(std::string_view title, std::string_view text) { message_box(title, text); }
  // One line of the main window's message area; `clear` empties the area first.
  virtual void message_line(std::string_view /*line*/, bool /*clear*/) {}
  // Texts the program writes on standard output ("Connected to ...",
  // "nr. keps downloaded=%d\n"), line ends included.
  virtual void console(std::string_view /*text*/) {}
  // Diagnostics for standard error ("Reading %s...\n"), line ends included.
  virtual void diag(std::string_view /*text*/) {}

  // The progress window: opened with a title, updated with the part done (0..1); an
  // update returns true when the user asked to cancel.
  virtual void progress_open(std::string_view /*title*/, bool /*cancel_button*/) {}
  virtual bool progress_update(double /*fraction*/) { return false; }
  virtual void progress_close() {}

  // Lets pending GUI events run; called before every pause of a blocking exchange.
  virtual void pump_events() {}

  // The command last sent to the controller.
  virtual void last_sent(std::string_view /*text*/) {}
  // What the controller answered to an exchange of its own calculation (elements,
  // reference position), or why there was none.
  virtual void controller_response(std::string_view /*text*/) {}
  // The satellite whose elements the controller calculates with.
  virtual void sat_uploaded(std::string_view /*name*/) {}
  // An axis's calibration state ("ready") and its pulse counter.
  virtual void calibration_state(RotorAxis /*axis*/, std::string_view /*text*/) {}
  virtual void pulse_count(RotorAxis /*axis*/, std::string_view /*text*/) {}
  // A value the controller reported, as it is shown.
  virtual void controller_value(ControllerValue /*which*/, std::string_view /*text*/) {}
  // The text area of the window "Rotor specs".
  virtual void specs_open() {}
  virtual void specs_clear() {}
  virtual void specs_append(std::string_view /*text*/) {}
  // The main window's connection label "!^Connection" and its "Disabled/Enabled" toggle.
  virtual void connection_label(std::string_view /*text*/, LabelColor /*background*/) {}
  virtual void connection_enable(bool /*on*/) {}
  // Where the rotator says it points (azimuth, elevation in degrees), read back from a
  // rotctld daemon; `stale`: the last reading failed and this is the one before.
  virtual void rotor_readback(double /*azim_deg*/, double /*elev_deg*/, bool /*stale*/) {}
  // A kept link went, could not be opened or came back: one line without its end
  // ("link tcp:...:23 lost (a write failed); reopening"). Unless shown otherwise, a
  // diagnostic.
  virtual void link_event(std::string_view line) {
    diag(line);
    diag("\n");
  }
};

// A sink that shows nothing (worker threads, dry runs).
UiSink& null_sink();

// Stands between a reader and its sink so that a damaged file cannot bury the user in
// messages: the first `limit` diagnostics and standard-output texts pass, the rest are
// counted, and finish() (or the destructor) says once how many were left out. Message
// boxes, text windows, message lines and progress pass unchanged; what only the
// controller tells (its fields, specs and connection) is no reader's and goes nowhere.
class MessageCap : public UiSink {
 public:
  MessageCap(UiSink& out, int limit, std::string what);
  ~MessageCap() override;
  MessageCap(const MessageCap&) = delete;
  MessageCap& operator=(const MessageCap&) = delete;

  void message_box(std::string_view title, std::string_view text) override { out_.message_box(title, text); }
  void text_window(std::string_view title, std::string_view text) override { out_.text_window(title, text); }
  void message_line(std::string_view line, bool clear) override { out_.message_line(line, clear); }
  void console(std::string_view text) override;
  void diag(std::string_view text) override;
  void progress_open(std::string_view title, bool cancel) override { out_.progress_open(title, cancel); }
  bool progress_update(double fraction) override { return out_.progress_update(fraction); }
  void progress_close() override { out_.progress_close(); }
  void pump_events() override { out_.pump_events(); }

  // "(N more messages about WHAT not shown)" when any was held back; once.
  void finish();
  long long held_back() const { return held_; }

 private:
  bool pass();
  UiSink& out_;
  int limit_;
  int shown_ = 0;
  long long held_ = 0;
  std::string what_;
};

}  // namespace tarvex
