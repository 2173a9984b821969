// SPDX-License-Identifier: GPL-3.0-or-later
// The kit without a display: the window backend's renderer on an EGL
// context that has no surface at all (Mesa's surfaceless platform), drawing
// only into its own framebuffer. Sound plays on SDL's dummy driver; there is
// no input; the clock is real.
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>

#include "platform/window/window_backend.h"
#include "platform/window/window_internal.h"

namespace {

struct Offscreen {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    int width = 0, height = 0;
};

Offscreen offscreen;

void release_context() {
    if (offscreen.display != EGL_NO_DISPLAY) {
        eglMakeCurrent(offscreen.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (offscreen.context != EGL_NO_CONTEXT) eglDestroyContext(offscreen.display, offscreen.context);
        eglTerminate(offscreen.display);
    }
    offscreen = Offscreen{};
}

bool make_context(std::string* error) {
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        *error = "EGL has no surfaceless platform";
        return false;
    }
    offscreen.display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (offscreen.display == EGL_NO_DISPLAY || !eglInitialize(offscreen.display, nullptr, nullptr)) {
        offscreen.display = EGL_NO_DISPLAY;
        *error = "EGL cannot start";
        return false;
    }
    const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                        EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglBindAPI(EGL_OPENGL_API) || !eglChooseConfig(offscreen.display, config_attributes, &config, 1, &configs) ||
        configs < 1) {
        *error = "EGL offers no OpenGL configuration";
        return false;
    }
    const EGLint context_attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    offscreen.context = eglCreateContext(offscreen.display, config, EGL_NO_CONTEXT, context_attributes);
    if (offscreen.context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(offscreen.display, EGL_NO_SURFACE, EGL_NO_SURFACE, offscreen.context)) {
        *error = "OpenGL 3.3 core is not available";
        return false;
    }
    return true;
}

int init(const KitDisplaySettings& settings) {
    std::string error;
    if (!make_context(&error) || !renderer_init(settings, &error)) {
        std::fprintf(stderr, "brasshold: cannot draw off screen: %s\n", error.c_str());
        release_context();
        return -1;
    }
    offscreen.width = settings.width;
    offscreen.height = settings.height;
    fonts_open();
    sound_open(false);
    return 0;
}

void shutdown() {
    keep_libraries_loaded();
    sound_close();
    fonts_close();
    renderer_shutdown();
    release_context();
}

int process_messages() { return 0; }
int mouse_buttons() { return 0; }
void mouse_position(int* x, int* y) { *x = *y = 0; }
void read_keys(uint8_t* /*keys*/) {}
void read_pad(KitPad* /*pad*/) {}
void set_fullscreen(bool /*on*/) {}
// Always seen, never minimised: the pictures are the point.
KitWindow window_state() { return KitWindow{true, true, false, offscreen.width, offscreen.height}; }

// Pictures are all it makes: a message is only the kit's line on stderr.
void show_no_message(const char* /*text*/, const char* /*caption*/, const char* /*font_file*/) {}

// llvmpipe may leave the work queued until the picture is read; a present
// waits for it, so the frame is done when the game goes on.
void present(const KitFrame& frame) {
    renderer_draw(frame, offscreen.width, offscreen.height);
    glFinish();
}

const KitBackend OFFSCREEN_BACKEND = {
    "offscreen",  // name
    init,
    shutdown,
    renderer_set_view,  // set_view
    process_messages,
    clock_now_ms,    // now_ms
    clock_wait_ms,   // wait_ms
    clock_sleep_ms,  // sleep_ms
    mouse_buttons,
    mouse_position,
    read_keys,
    read_pad,
    set_fullscreen,
    window_state,
    present,
    renderer_load_mesh,       // load_mesh
    renderer_load_image,      // load_image
    fonts_create,             // create_font
    fonts_text_width,         // text_width
    sound_load,               // load_sound
    sound_set_volume,         // set_sound_volume
    sound_play,               // play_sound
    sound_set_master_volume,  // set_master_volume
    fonts_add_private,        // add_private_font
    fonts_remove_private,     // remove_private_font
    show_no_message,          // message_box
    nullptr,                  // save_clip: it draws clips, it makes none of its own
    nullptr,                  // clip_status
};

}  // namespace

const KitBackend* offscreen_backend() { return &OFFSCREEN_BACKEND; }

void offscreen_draw_instanced(const std::vector<KitMatrix>& placements, const std::vector<InstancedCall>& calls) {
    renderer_draw_instanced(placements, calls, offscreen.width, offscreen.height);
    glFinish();
}
