// The GUI layer in one include: identity and lookup, packing, controls, windows and
// dialogs, canvas and RGB drawing, lists and trees, adjusters, menus and the GUI
// state. Application code includes only this header.
#pragma once

#include "qwid/qwid_args.h"
#include "qwid/qwid_misc.h"
#include "qwid/packing.h"
#include "qwid/buttons.h"
#include "qwid/gtk_led.h"
#include "qwid/windows.h"
#include "qwid/canvas.h"
#include "raster/rgbdraw.h"
#include "qwid/listtree.h"
#include "qwid/adjust.h"
#include "qwid/menus.h"
#include "qwid/guistate.h"
