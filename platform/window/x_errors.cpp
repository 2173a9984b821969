// SPDX-License-Identifier: GPL-3.0-or-later
// X11's errors about windows that are gone. A window of another client (the
// window manager's frame of a box just closed) may be destroyed between a
// request that names it and the request's arrival; Xlib's default handler
// ends the process for that, with a box still closing. The game loses
// nothing by going on, so those errors are let pass; every other goes to
// the handler that was there before (SDL chains its own around it).
#include <X11/Xlib.h>

#include "platform/window/window_internal.h"

namespace {

XErrorHandler earlier_handler = nullptr;
bool installed = false;

int forgive_vanished_window(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow) return 0;
    return earlier_handler ? earlier_handler(display, error) : 0;
}

}  // namespace

void forgive_vanished_windows() {
    if (installed) return;
    earlier_handler = XSetErrorHandler(forgive_vanished_window);
    installed = true;
}
