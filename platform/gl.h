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
// ES 3.0 copies no multisampled framebuffer into another, which each frame
// does from the still picture: multisampling goes.
constexpr bool GL_COPIES_MULTISAMPLED = false;
#else
#include <epoxy/gl.h>

constexpr const char* GLSL_VERSION_LINE = "#version 330 core\n";
constexpr bool GL_COPIES_MULTISAMPLED = true;
#endif
