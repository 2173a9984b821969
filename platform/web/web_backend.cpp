// SPDX-License-Identifier: GPL-3.0-or-later
// The kit's backend for a browser page. The page's canvas fills the
// browser's window; the renderer draws the picture in the largest 4:3
// rectangle inside it, black bars around (platform/letterbox.h), at the
// canvas's device pixels. Input arrives as the page's events between two
// frames and is kept here until the game reads it; a click or a key that
// starts and ends between two frames still counts once, as on the desktop.
// A finger on the canvas is the mouse's left button held where it is;
// controllers come through the browser's Gamepad API. The page owns the loop
// (app/web_main.cpp): nothing here ever waits.
//
// Index of this file:
// [SECTION] State
// [SECTION] Events
// [SECTION] The table's entries
#include "platform/web/web_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/letterbox.h"
#include "platform/pad_mapping.h"
#include "platform/web/keys.h"
#include "platform/window/window_internal.h"

// ---------------------------------------------------------------------------
// [SECTION] State
// ---------------------------------------------------------------------------

namespace {

constexpr const char* CANVAS = "#canvas";

struct Page {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    KitDisplaySettings settings;
    uint8_t keys_held[256] = {};
    uint8_t keys_pressed[256] = {};  // since the game last read them
    int buttons_held = 0;
    int buttons_pressed = 0;                 // since the game last read them
    double mouse_x = -1, mouse_y = -1;       // CSS pixels from the canvas's corner
    long finger = -1;                        // the touch that holds the button, -1 for none
    std::vector<std::string> pads_reported;  // controllers named once as not "standard"
    bool shown = true;
    bool focused = true;
};

Page page;

// The canvas's size in CSS pixels, and in the device pixels drawn.
void canvas_sizes(double* css_width, double* css_height, int* width, int* height) {
    emscripten_get_element_css_size(CANVAS, css_width, css_height);
    const double ratio = emscripten_get_device_pixel_ratio();
    *width = static_cast<int>(std::lround(*css_width * ratio));
    *height = static_cast<int>(std::lround(*css_height * ratio));
    if (*width < 1) *width = 1;
    if (*height < 1) *height = 1;
}

// ---------------------------------------------------------------------------
// [SECTION] Events
// ---------------------------------------------------------------------------

// The keys the browser itself needs stay the browser's and the game never
// sees them: F5 reloads, F11 makes the page fullscreen, F12 opens the
// browser's tools, Escape leaves fullscreen (and a page is closed by its
// tab, not by a key). Every other key of the game's is the game's alone.
bool browser_key(const char* code) {
    for (const char* own : {"Escape", "F5", "F11", "F12"})
        if (std::strcmp(code, own) == 0) return true;
    return false;
}

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* event, void* /*data*/) {
    const int code = direct_input_code_of(event->code);
    if (code == 0 || browser_key(event->code)) return EM_FALSE;
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    page.keys_held[code] = down ? 1 : 0;
    if (down) page.keys_pressed[code] = 1;
    return EM_TRUE;
}

int button_bit(unsigned short button) { return button == 0 ? 1 : button == 2 ? 2 : button == 1 ? 4 : 0; }

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* event, void* /*data*/) {
    page.mouse_x = event->targetX;
    page.mouse_y = event->targetY;
    const int bit = button_bit(event->button);
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        page.buttons_held |= bit;
        page.buttons_pressed |= bit;
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP) {
        page.buttons_held &= ~bit;
    }
    return type != EMSCRIPTEN_EVENT_MOUSEMOVE;
}

// The first finger down is the left button held, and the cursor follows it
// until it lifts; other fingers at the same time do nothing, so that no
// gesture of several can do what a key must be pressed for (D clears the
// field). Every touch on the canvas is the game's: the page neither
// scrolls nor zooms under it, nor makes mouse events of it.
EM_BOOL on_touch(int type, const EmscriptenTouchEvent* event, void* /*data*/) {
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& touch = event->touches[i];
        if (!touch.isChanged) continue;
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART && page.finger < 0) {
            page.finger = touch.identifier;
            page.buttons_held |= 1;
            page.buttons_pressed |= 1;
        }
        if (touch.identifier != page.finger) continue;
        page.mouse_x = touch.targetX;
        page.mouse_y = touch.targetY;
        if (type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL) {
            page.finger = -1;
            page.buttons_held &= ~1;
        }
    }
    return EM_TRUE;
}

EM_BOOL on_visibility(int /*type*/, const EmscriptenVisibilityChangeEvent* event, void* /*data*/) {
    page.shown = !event->hidden;
    return EM_FALSE;
}

// Keys and buttons held as the page loses the focus would never be let go.
EM_BOOL on_focus(int type, const EmscriptenFocusEvent* /*event*/, void* /*data*/) {
    page.focused = type == EMSCRIPTEN_EVENT_FOCUS;
    if (!page.focused) {
        std::memset(page.keys_held, 0, sizeof page.keys_held);
        page.buttons_held = 0;
        page.finger = -1;
    }
    return EM_FALSE;
}

// The page's events for the game, or, with on false, none any more.
void listen(bool on) {
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, nullptr, EM_TRUE, on ? on_key : nullptr);
    emscripten_set_keyup_callback(window, nullptr, EM_TRUE, on ? on_key : nullptr);
    emscripten_set_mousedown_callback(CANVAS, nullptr, EM_TRUE, on ? on_mouse : nullptr);
    emscripten_set_mouseup_callback(window, nullptr, EM_TRUE, on ? on_mouse : nullptr);
    emscripten_set_mousemove_callback(CANVAS, nullptr, EM_TRUE, on ? on_mouse : nullptr);
    emscripten_set_touchstart_callback(CANVAS, nullptr, EM_TRUE, on ? on_touch : nullptr);
    emscripten_set_touchmove_callback(CANVAS, nullptr, EM_TRUE, on ? on_touch : nullptr);
    emscripten_set_touchend_callback(CANVAS, nullptr, EM_TRUE, on ? on_touch : nullptr);
    emscripten_set_touchcancel_callback(CANVAS, nullptr, EM_TRUE, on ? on_touch : nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, on ? on_visibility : nullptr);
    emscripten_set_focus_callback(window, nullptr, EM_TRUE, on ? on_focus : nullptr);
    emscripten_set_blur_callback(window, nullptr, EM_TRUE, on ? on_focus : nullptr);
}

// ---------------------------------------------------------------------------
// [SECTION] The table's entries
// ---------------------------------------------------------------------------

// Depth and stencil for the renderer's passes; no multisampling of the
// page's own, as the renderer draws in framebuffers of its own and copies
// the finished picture in.
bool make_context(std::string* error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_TRUE;
    attributes.antialias = EM_FALSE;
    page.context = emscripten_webgl_create_context(CANVAS, &attributes);
    if (page.context <= 0) {
        *error = "this browser has no WebGL 2";
        page.context = 0;
        return false;
    }
    emscripten_webgl_make_context_current(page.context);
    return true;
}

int init(const KitDisplaySettings& settings) {
    page = Page{};
    page.settings = settings;
    std::string error;
    if (!make_context(&error)) {
        std::fprintf(stderr, "brasshold: %s\n", error.c_str());
        return -1;
    }
    if (!renderer_init(settings, &error)) {
        std::fprintf(stderr, "brasshold: the renderer cannot start: %s\n", error.c_str());
        emscripten_webgl_destroy_context(page.context);
        page.context = 0;
        return -1;
    }
    fonts_open();
    sound_open(true);
    listen(true);
    return 0;
}

void shutdown() {
    listen(false);
    sound_close();
    fonts_close();
    renderer_shutdown();
    if (page.context) emscripten_webgl_destroy_context(page.context);
    page.context = 0;
}

void set_view(const KitView& view) { renderer_set_view(view); }

// The events came in between the frames; a closed page sends none.
int process_messages() { return 0; }

int32_t now_ms() { return static_cast<int32_t>(static_cast<int64_t>(emscripten_get_now()) & 0x7FFFFFFF); }

// The page's one thread must never stop: a wait ends at once, as the
// browser paces the frames.
void wait_ms(int /*ms*/) {}

int mouse_buttons() {
    const int buttons = page.buttons_held | page.buttons_pressed;
    page.buttons_pressed = 0;
    return buttons;
}

void mouse_position(int* x, int* y) {
    double css_width = 0, css_height = 0;
    int width = 0, height = 0;
    canvas_sizes(&css_width, &css_height, &width, &height);
    const WindowLayout layout = {page.settings.width,
                                 page.settings.height,
                                 static_cast<int>(std::lround(css_width)),
                                 static_cast<int>(std::lround(css_height)),
                                 width,
                                 height};
    window_to_picture(layout, static_cast<int>(page.mouse_x), static_cast<int>(page.mouse_y), x, y);
}

void read_keys(uint8_t keys[256]) {
    for (int code = 0; code < 256; ++code) keys[code] = page.keys_held[code] | page.keys_pressed[code];
    std::memset(page.keys_pressed, 0, sizeof page.keys_pressed);
}

// Controllers the browser lays out as "standard" play as SDL's game
// controllers do on the desktop; any other is named once on the console
// and left alone, as the desktop leaves one without a mapping. The browser
// is asked afresh each frame: it tells of no press between two asks.
void read_pad(KitPad* pad) {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    const int count = emscripten_get_num_gamepads();
    for (int index = 0; index < count; ++index) {
        EmscriptenGamepadEvent state;
        if (emscripten_get_gamepad_status(index, &state) != EMSCRIPTEN_RESULT_SUCCESS || !state.connected) continue;
        if (std::strcmp(state.mapping, "standard") != 0) {
            const std::string id = state.id;
            if (std::find(page.pads_reported.begin(), page.pads_reported.end(), id) == page.pads_reported.end()) {
                page.pads_reported.push_back(id);
                std::fprintf(stderr,
                             "brasshold: the controller \"%s\" has no standard layout in this browser and is ignored\n",
                             state.id);
            }
            continue;
        }
        pad_add_controller(pad, standard_pad_buttons(state.digitalButton, state.numButtons),
                           state.numAxes > 0 ? standard_pad_stick(state.axis[0]) : 0);
    }
}

void set_fullscreen(bool on) {
    // A browser goes fullscreen only inside a player's event: the request
    // waits for the next one when the game asks between events.
    if (on) emscripten_request_fullscreen(CANVAS, EM_TRUE);
    else emscripten_exit_fullscreen();
}

KitWindow window_state() {
    EmscriptenFullscreenChangeEvent fullscreen;
    const bool full =
        emscripten_get_fullscreen_status(&fullscreen) == EMSCRIPTEN_RESULT_SUCCESS && fullscreen.isFullscreen;
    double css_width = 0, css_height = 0;
    int width = 0, height = 0;
    canvas_sizes(&css_width, &css_height, &width, &height);
    return KitWindow{page.shown, page.focused, full, static_cast<int>(css_width), static_cast<int>(css_height)};
}

// The canvas follows the page's size in device pixels, so the picture is
// drawn sharp at whatever size the browser's window has.
void present(const KitFrame& frame) {
    double css_width = 0, css_height = 0;
    int width = 0, height = 0;
    canvas_sizes(&css_width, &css_height, &width, &height);
    int canvas_width = 0, canvas_height = 0;
    emscripten_get_canvas_element_size(CANVAS, &canvas_width, &canvas_height);
    if (canvas_width != width || canvas_height != height) emscripten_set_canvas_element_size(CANVAS, width, height);
    renderer_draw(frame, width, height);
    renderer_show_in_window();
}

int load_mesh(const char* path) { return renderer_load_mesh(path); }
int load_image(const char* path) { return renderer_load_image(path); }
int create_font(const KitFontSpec& spec) { return fonts_create(spec); }

// The page shows the text itself when it can (web/brasshold.js); the kit's
// front has written it on the console.
// clang-format off
EM_JS(void, show_on_page, (const char* text, const char* caption), {
    if (Module.showMessage) Module.showMessage(UTF8ToString(caption), UTF8ToString(text));
});
// clang-format on

void message_box(const char* text, const char* caption, const char* /*font_file*/) { show_on_page(text, caption); }

const KitBackend WEB_BACKEND = {
    "web",
    init,
    shutdown,
    set_view,
    process_messages,
    now_ms,
    wait_ms,
    wait_ms,  // sleep_ms: the same, never a stop
    mouse_buttons,
    mouse_position,
    read_keys,
    read_pad,
    set_fullscreen,
    window_state,
    present,
    load_mesh,
    load_image,
    create_font,
    fonts_text_width,
    sound_load,
    sound_set_volume,
    sound_play,
    sound_set_master_volume,
    fonts_add_private,
    fonts_remove_private,
    message_box,
    nullptr,  // save_clip: a page has no second process to make one in
    nullptr,  // clip_status
};

}  // namespace

const KitBackend* web_backend() { return &WEB_BACKEND; }
