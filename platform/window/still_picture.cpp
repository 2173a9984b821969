// SPDX-License-Identifier: GPL-3.0-or-later
// Where the picture is drawn: the framebuffers, the still picture each
// frame starts from, and the finished frame shown in the window or read
// back.
//
// Where the picture is drawn depends on the driver. A software renderer
// (llvmpipe) in a window draws straight into the window's back buffer: its
// swap copies that into the window and leaves it readable, so no copy of
// the frame is made. Otherwise the picture is drawn in the renderer's own
// framebuffers, multisampled on hardware and resolved into the one that
// keeps the finished frame; the window copies that one to its own, and the
// off-screen backend and the tests read it back.
//
// The camera and the light never move, so the still models (the cabinet's
// walls, floor and nails, kit_set_model_still) look the same in every frame:
// their colour, depth and stencil are drawn once into a picture of their
// own, and each frame starts as a copy of it, only what moves drawn anew.
// The picture is drawn again when the drawable's size, the view or the
// still models drawn change. Their translucent parts (the glass) are in it
// too, blended over what lies behind them; where a moving model is drawn
// behind the glass, the glass is blended again over it. The stencil's top
// bit tells those pixels apart: set where the still picture's own surface
// (or nothing) is nearest, clear where a moving model has drawn.
//
// Index of this file:
// [SECTION] Framebuffers
// [SECTION] The still picture
// [SECTION] The finished frame
#include <algorithm>
#include <cstring>

#include "platform/window/renderer_internal.h"

namespace render {

bool keep_still_models = true;

// ---------------------------------------------------------------------------
// [SECTION] Framebuffers
// ---------------------------------------------------------------------------

void delete_framebuffers() {
    glDeleteFramebuffers(1, &renderer.draw_fbo);
    glDeleteRenderbuffers(1, &renderer.draw_colour);
    glDeleteRenderbuffers(1, &renderer.draw_depth);
    glDeleteFramebuffers(1, &renderer.frame_fbo);
    glDeleteRenderbuffers(1, &renderer.frame_colour);
    glDeleteFramebuffers(1, &renderer.still_fbo);
    glDeleteRenderbuffers(1, &renderer.still_colour);
    glDeleteRenderbuffers(1, &renderer.still_depth);
    renderer.draw_fbo = renderer.draw_colour = renderer.draw_depth = renderer.frame_fbo = renderer.frame_colour = 0;
    renderer.still_fbo = renderer.still_colour = renderer.still_depth = 0;
    renderer.still_drawn = false;
    renderer.width = renderer.height = 0;
    renderer.presented = false;
}

void make_framebuffers(int width, int height) {
    delete_framebuffers();
    renderer.width = width;
    renderer.height = height;
    renderer.picture = picture_rect(renderer.settings.width, renderer.settings.height, width, height);
    renderer.scale_x = static_cast<float>(renderer.picture.width) / static_cast<float>(renderer.settings.width);
    renderer.scale_y = static_cast<float>(renderer.picture.height) / static_cast<float>(renderer.settings.height);
    if (renderer.into_window) return;
    glGenFramebuffers(1, &renderer.frame_fbo);
    glGenRenderbuffers(1, &renderer.frame_colour);
    glBindRenderbuffer(GL_RENDERBUFFER, renderer.frame_colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, renderer.frame_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderer.frame_colour);

    glGenFramebuffers(1, &renderer.draw_fbo);
    glGenRenderbuffers(1, &renderer.draw_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, renderer.draw_depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, renderer.samples, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, renderer.draw_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderer.draw_depth);
    if (renderer.samples > 0) {
        glGenRenderbuffers(1, &renderer.draw_colour);
        glBindRenderbuffer(GL_RENDERBUFFER, renderer.draw_colour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, renderer.samples, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderer.draw_colour);
    } else {
        // Without multisampling the frame is drawn where it is kept.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderer.frame_colour);
    }
}

namespace {

// The drawing covers only the picture's rectangle, not the bars around it.
void use_picture_viewport() {
    const PictureRect& picture = renderer.picture;
    // OpenGL counts rows from the bottom.
    glViewport(picture.x, renderer.height - picture.y - picture.height, picture.width, picture.height);
}

}  // namespace

// The back buffer starts black every frame, its depth far and its stencil
// 0; alpha stays 1 so that a read-back frame is opaque. The clear covers the
// bars too.
void start_picture(GLuint framebuffer, GLint stencil) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    use_picture_viewport();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClearStencil(stencil);
    glStencilMask(0xFF);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

// ---------------------------------------------------------------------------
// [SECTION] The still picture
// ---------------------------------------------------------------------------

namespace {

// Made with the first frame that has still models, at the drawable's size
// and with its samples, so that the frame copies it whole.
void make_still_framebuffer() {
    glGenFramebuffers(1, &renderer.still_fbo);
    glGenRenderbuffers(1, &renderer.still_colour);
    glBindRenderbuffer(GL_RENDERBUFFER, renderer.still_colour);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, renderer.samples, GL_RGBA8, renderer.width, renderer.height);
    glGenRenderbuffers(1, &renderer.still_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, renderer.still_depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, renderer.samples, GL_DEPTH24_STENCIL8, renderer.width,
                                     renderer.height);
    glBindFramebuffer(GL_FRAMEBUFFER, renderer.still_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderer.still_colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderer.still_depth);
}

// The still models' picture: its stencil holds each pixel's run with the
// still bit, the still bit alone where nothing is drawn.
void draw_still_picture() {
    start_picture(renderer.still_fbo, STILL_BIT);
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    Mode mode = Mode::None;
    enter_models(&mode);
    draw_opaque(renderer.still_calls, true, STILL_BIT);
    for (const Call& call : renderer.still_overlays) {
        glStencilFunc(GL_GEQUAL, call.run, RUN_BITS);
        draw_translucent(call, &mode);
    }
    glDisable(GL_STENCIL_TEST);
    renderer.still_shown.swap(renderer.still_wanted);
    renderer.still_drawn = true;
}

}  // namespace

// Takes the still models out of the frame's run; when they are not what
// the still picture shows, their calls to draw it again.
void split_still_models(const KitFrame& frame) {
    renderer.still_calls.clear();
    renderer.still_overlays.clear();
    const auto moving_end = std::stable_partition(renderer.run.begin(), renderer.run.end(),
                                                  [](const RunEntry& entry) { return !entry.still; });
    renderer.still_run.assign(moving_end, renderer.run.end());
    renderer.run.erase(moving_end, renderer.run.end());
    renderer.still_wanted.clear();
    for (const RunEntry& entry : renderer.still_run) {
        renderer.still_wanted.push_back(static_cast<float>(entry.mesh));
        renderer.still_wanted.push_back(static_cast<float>(entry.run));
        const KitMatrix& matrix = frame.items[entry.item].matrix;
        renderer.still_wanted.insert(renderer.still_wanted.end(), &matrix.m[0][0], &matrix.m[0][0] + 16);
    }
    if (renderer.still_drawn && renderer.still_wanted == renderer.still_shown) return;
    add_opaque_calls(frame, renderer.still_run, renderer.still_calls);
    for (const Call& call : renderer.overlays)
        if (call.kind == CallKind::Translucent && call.still) renderer.still_overlays.push_back(call);
}

// The frame starts as the still picture: colour, depth and stencil copied.
void start_from_still_picture() {
    if (!renderer.still_fbo) make_still_framebuffer();
    if (!renderer.still_calls.empty() || !renderer.still_drawn) draw_still_picture();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, renderer.still_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, renderer.draw_fbo);
    glBlitFramebuffer(0, 0, renderer.width, renderer.height, 0, 0, renderer.width, renderer.height,
                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, renderer.draw_fbo);
    use_picture_viewport();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

}  // namespace render

using namespace render;

void renderer_keep_still_models(bool keep) { keep_still_models = keep; }

// ---------------------------------------------------------------------------
// [SECTION] The finished frame
// ---------------------------------------------------------------------------

// Only for a software renderer: its swap copies the back buffer into the
// window, so the picture can still be read from there after it.
bool renderer_draw_into_window() {
    if (!renderer.up || renderer.samples > 0 || !software_renderer()) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint depth_type = GL_NONE, stencil_type = GL_NONE, depth_bits = 0, stencil_bits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depth_type);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &stencil_type);
    if (depth_type == GL_NONE || stencil_type == GL_NONE) return false;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth_bits);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                          &stencil_bits);
    if (depth_bits < 24 || stencil_bits < 8) return false;
    delete_framebuffers();
    renderer.into_window = true;
    return true;
}

void renderer_show_in_window() {
    if (!renderer.presented || renderer.into_window) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, renderer.frame_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, renderer.width, renderer.height, 0, 0, renderer.width, renderer.height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
}

bool renderer_read_pixels(std::vector<uint8_t>* rgba, int* width, int* height) {
    if (!renderer.presented) return false;
    const size_t row_bytes = static_cast<size_t>(renderer.width) * 4;
    rgba->resize(row_bytes * renderer.height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, renderer.frame_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, renderer.width, renderer.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    // OpenGL reads the bottom row first.
    std::vector<uint8_t> row(row_bytes);
    for (int y = 0; y < renderer.height / 2; ++y) {
        uint8_t* top = rgba->data() + y * row_bytes;
        uint8_t* bottom = rgba->data() + (renderer.height - 1 - y) * row_bytes;
        std::memcpy(row.data(), top, row_bytes);
        std::memcpy(top, bottom, row_bytes);
        std::memcpy(bottom, row.data(), row_bytes);
    }
    *width = renderer.width;
    *height = renderer.height;
    return true;
}
