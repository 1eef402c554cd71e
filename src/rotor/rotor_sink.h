// What the rotor exchanges show, and where: the core calls this interface; the
// application fills it with the GTK windows, tarvex-cli with printing, the tests with a
// recorder. Every method has a do-nothing default so a caller fills only what it shows.
#pragma once

#include <string_view>

namespace tarvex {

struct LabelColor {
  int red = 255, green = 255, blue = 255;  // each 0-255
};

class RotorSink {
 public:
  virtual ~RotorSink() = default;

  // Lets pending GUI events run; called before every pause of a blocking exchange.
  virtual void pump_events() {}
  // A modal message box ("Error", "WiFi", ...).
  virtual void message_box(std::string_view /*title*/, std::string_view /*text*/) {}
  // An entry of the debug window by identifier: "AX", "EY", "axcnt", "eycnt",
  // "Last sent:", "!response", "!Date", "!Time", "!subsat", "!curpos", "!reqpos",
  // "!speed", "!X/Y", "!AZI/ELE", "!to rot", "!east pass".
  virtual void set_entry(std::string_view /*id*/, std::string_view /*text*/) {}
  // The text area "text" of the window "Rotor specs".
  virtual void specs_open() {}
  virtual void specs_clear() {}
  virtual void specs_append(std::string_view /*text*/) {}
  // The main window's connection label "!^Connection" and its "Disabled/Enabled" toggle.
  virtual void connection_label(std::string_view /*text*/, LabelColor /*background*/) {}
  virtual void connection_enable(bool /*on*/) {}
};

}  // namespace tarvex
