// "Predict/Predict..." of the main window: opens the prediction window on the main
// window's time, "Run", map, polar plot, controller link and sink. Switching "Run" on
// stops a running simulation. `app` and `settings` are the main window's own.
#pragma once

#include "app/main_window.h"
#include "prefs/settings.h"
#include "station/app_state.h"

void attach_predict_window(tarvex::app::MainWindow& mw, tarvex::AppState& app, tarvex::Settings& settings);
