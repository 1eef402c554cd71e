// The GUI layer in one include: identity and lookup, packing, controls, windows and
// dialogs, and the areas built beside them (canvas, RGB drawing, lists and trees,
// adjusters, menus, GUI state). Application code includes only this header.
#pragma once

#include "qwid/qwid_args.h"
#include "qwid/qwid_misc.h"
#include "qwid/packing.h"
#include "qwid/buttons.h"
#include "qwid/gtk_led.h"
#include "qwid/windows.h"

// Areas in their own headers; each joins once it is part of the tree.
#if __has_include("qwid/canvas.h")
#include "qwid/canvas.h"
#endif
#if __has_include("qwid/rgbdraw.h")
#include "qwid/rgbdraw.h"
#endif
#if __has_include("qwid/listtree.h")
#include "qwid/listtree.h"
#endif
#if __has_include("qwid/adjust.h")
#include "qwid/adjust.h"
#endif
#if __has_include("qwid/menus.h")
#include "qwid/menus.h"
#endif
#if __has_include("qwid/guistate.h")
#include "qwid/guistate.h"
#endif
