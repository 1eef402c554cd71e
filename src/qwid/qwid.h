// The GUI layer in one include: text formatting, identity and lookup, colours and
// fonts, cursor and keys, packing, controls, windows and dialogs, canvas and RGB
// drawing, lists and trees, adjusters, menus and the GUI state. Application code
// includes only this header.
#pragma once

#include "qwid/qwid_args.h"
#include "qwid/text_format.h"
#include "qwid/identity.h"
#include "qwid/colours_fonts.h"
#include "qwid/cursor_keys.h"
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
