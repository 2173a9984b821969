// SPDX-License-Identifier: GPL-3.0-or-later
// The OpenGL the renderer draws with: OpenGL 3.3 core through libepoxy on
// the desktop, OpenGL ES 3.0 (WebGL 2) in the browser. The renderer keeps
// to what both have; the few names that differ are bridged here.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>

inline void glClearDepth(double depth) { glClearDepthf(static_cast<float>(depth)); }
// A shader's first line: its language, and the precision ES asks for.
constexpr const char* GLSL_VERSION_LINE = "#version 300 es\nprecision highp float;\n";
#else
#include <epoxy/gl.h>

constexpr const char* GLSL_VERSION_LINE = "#version 330 core\n";
#endif
