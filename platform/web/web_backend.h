// SPDX-License-Identifier: GPL-3.0-or-later
// The kit in a browser: WebGL 2 on the page's canvas for the pictures
// (the window's renderer, compiled for OpenGL ES 3.0), Web Audio for the
// sound, the page's mouse and keyboard events for the input.
#pragma once

#include "platform/kit_backend.h"

const KitBackend* web_backend();
