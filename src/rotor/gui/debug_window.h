// The window "Debug": the rotor controller driven by hand. Page "rotorctrl" forces the
// tracking output, sends speeds and raw commands, reads the calibration status and the
// controller's specification ("Rotor specs"); page "remote" handles the element set and
// the reference position of the controller's own calculation and monitors it.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/ui_sink.h"
#include "prefs/settings.h"
#include "rotor/link.h"
#include "rotor/reply_poll.h"
#include "station/app_state.h"

// What the window needs from the running program.
struct DebugWindowHost {
  DebugWindowHost(tarvex::AppState& a, tarvex::Settings& s, tarvex::RotorLink& l, tarvex::UiSink& k,
                  tarvex::PollShared& p)
      : app(a), settings(s), link(l), sink(k), polls(p) {}
  tarvex::AppState& app;
  tarvex::Settings& settings;
  tarvex::RotorLink& link;
  tarvex::UiSink& sink;
  // Shared by every reply poll of the run.
  tarvex::PollShared& polls;
  // A window of the program's window list (the main window).
  GtkWidget* parent = nullptr;
  // Shows or hides the "FIXED" row of the satellite selection ("Sat pos.").
  std::function<void(bool)> show_fixed_row;
  // Told when the window opens and closes: the tracking output shows "Last sent:" only
  // while it is open (TrackingCycle::debug_window_open).
  std::function<void(bool open)> set_debug_open;
  // The number behind "Last sent:", shared with the tracking output
  // (TrackingCycle::output.last_sent_count); null: the window counts on its own.
  std::int32_t* last_sent_count = nullptr;
};

// Opens "Debug" (or raises it). Closing it puts the east/west mode back to automatic
// and ends the forcing. The host must outlive the window.
GtkWidget* debug_window(DebugWindowHost& host);

// Shows `text` in the field `id` of the open "Debug" window (the main window's sink
// hands "Last sent:" and the status fields on to it); nothing when it is not open.
// `any` is any window of the program's list.
void debug_window_set_field(GtkWidget* any, std::string_view id, std::string_view text);

// The window "Rotor specs" with its text area "text": opened, cleared, appended to.
void rotor_specs_open(GtkWidget* any);
void rotor_specs_clear(GtkWidget* any);
void rotor_specs_append(GtkWidget* any, std::string_view text);

// A status or configuration poll is still reading.
bool debug_window_polling(GtkWidget* wnd);
