// SPDX-License-Identifier: GPL-3.0-or-later
// The kit in a real window: SDL2 opens it with an OpenGL 3.3 core context,
// pumps its events and reads the mouse, the keyboard and the game
// controllers (gamepad.cpp). Each frame is drawn on a thread of its own
// while the game goes on with the next, and F12 saves the next frame drawn
// as a screenshot. The window takes any size and the desktop's full
// screen; the picture is letterboxed into it and the cursor read back
// through the same placement (platform/letterbox.h).
//
// Index of this file:
// [SECTION] The window
// [SECTION] The drawing thread
// [SECTION] Opening and closing
// [SECTION] Messages, frames and loading
// [SECTION] Size, fullscreen and visibility
// [SECTION] Input
// [SECTION] The message box and the backend table
// [SECTION] What the programs call
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>
#include <epoxy/gl.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/letterbox.h"
#include "platform/window/scancodes.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_internal.h"

namespace {

// ---------------------------------------------------------------------------
// [SECTION] The window
// ---------------------------------------------------------------------------

struct GameWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    int picture_width = 0, picture_height = 0;
    // The size to come back to from fullscreen, and to remember.
    int windowed_width = 0, windowed_height = 0;
    bool closed = false;
    bool screenshot_wanted = false;
    std::string screenshot_folder;
    // Presses seen since the game last read the input. A tap or a click
    // shorter than a frame comes and goes between two reads; it still
    // reads as down once, so it is never lost.
    uint8_t keys_pressed[256] = {};
    int buttons_pressed = 0;
};

GameWindow game_window;

// ---------------------------------------------------------------------------
// [SECTION] The drawing thread
// ---------------------------------------------------------------------------

// A software renderer spends most of a frame on its picture. The window
// draws each frame on a thread of its own while the game updates the next:
// the game hands over a copy of the frame's list and goes on, and waits only
// when it hands over the next one before the last is on the screen. The
// OpenGL context lives on that thread; whatever else the window does with
// OpenGL is run there too, the caller waiting for it.

struct Drawing {
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;  // work for the thread, or time to stop
    std::condition_variable done;  // the thread finished its work
    bool busy = false;
    bool stopping = false;
    // The work: a job, or else the frame.
    std::function<void()> job;
    KitFrame frame;
    int width = 0, height = 0;  // the drawable's, in device pixels
    bool screenshot = false;
};

// Never destroyed: a process that exits without closing the window must
// not meet a running thread's destructor.
Drawing& drawing = *new Drawing;

void draw_frame() {
    renderer_draw(drawing.frame, drawing.width, drawing.height);
    renderer_show_in_window();
    // The frame drawn after the key, so that a key pressed while the game
    // was still starting is not lost; read before the window shows it.
    if (drawing.screenshot) save_screenshot(game_window.screenshot_folder);
    SDL_GL_SwapWindow(game_window.window);
}

void drawing_loop() {
    SDL_GL_MakeCurrent(game_window.window, game_window.context);
    std::unique_lock<std::mutex> hold(drawing.lock);
    for (;;) {
        drawing.wake.wait(hold, [] { return drawing.busy || drawing.stopping; });
        if (!drawing.busy) break;
        hold.unlock();
        if (drawing.job) drawing.job();
        else draw_frame();
        hold.lock();
        drawing.job = nullptr;
        drawing.busy = false;
        drawing.done.notify_all();
    }
    SDL_GL_MakeCurrent(game_window.window, nullptr);
}

// Runs an OpenGL task where the context is, once the frame being drawn is
// finished, and returns when the task has.
void run_drawing(const std::function<void()>& job) {
    if (!drawing.thread.joinable() || std::this_thread::get_id() == drawing.thread.get_id()) {
        job();
        return;
    }
    std::unique_lock<std::mutex> hold(drawing.lock);
    drawing.done.wait(hold, [] { return !drawing.busy; });
    drawing.job = job;
    drawing.busy = true;
    drawing.wake.notify_one();
    drawing.done.wait(hold, [] { return !drawing.busy; });
}

void start_drawing() {
    SDL_GL_MakeCurrent(game_window.window, nullptr);
    drawing.thread = std::thread(drawing_loop);
}

// The context comes back to the caller's thread.
void stop_drawing() {
    if (!drawing.thread.joinable()) return;
    {
        std::unique_lock<std::mutex> hold(drawing.lock);
        drawing.done.wait(hold, [] { return !drawing.busy; });
        drawing.stopping = true;
        drawing.wake.notify_one();
    }
    drawing.thread.join();
    drawing.stopping = false;
    SDL_GL_MakeCurrent(game_window.window, game_window.context);
}

// ---------------------------------------------------------------------------
// [SECTION] Opening and closing
// ---------------------------------------------------------------------------

}  // namespace

bool video_open(std::string* why) {
#if defined(__unix__) && !defined(__APPLE__)
    // Without a display SDL would probe every driver it knows, and some of
    // their libraries complain on stderr on their own.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
        *why = "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)";
        return false;
    }
    forgive_vanished_windows();
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *why = std::string("no display to open a window on: ") + SDL_GetError();
        return false;
    }
    // Without a display SDL falls back to drivers that show nothing; the
    // game would then run unseen. Only a user who names one gets it.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
        *why = "no display to open a window on";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

namespace {

void close_window() {
    if (game_window.context) SDL_GL_DeleteContext(game_window.context);
    if (game_window.window) SDL_DestroyWindow(game_window.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    game_window = GameWindow{};
}

SDL_Window* create_window(const KitDisplaySettings& settings) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // A software renderer draws straight into the window, which needs depth
    // and stencil for it; with multisampling the picture is drawn in the
    // renderer's own framebuffer and the window receives the finished frame.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    return SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            game_window.windowed_width, game_window.windowed_height, flags);
}

int init(const KitDisplaySettings& settings) {
    game_window = GameWindow{};
    game_window.screenshot_folder = settings.screenshot_folder;
    // The window's class, read when SDL starts its video; one the user set
    // stays.
    if (!settings.application_id.empty()) {
        setenv("SDL_VIDEO_X11_WMCLASS", settings.application_id.c_str(), 0);
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", settings.application_id.c_str(), 0);
    }
    // The game keeps running and drawing while another window has the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    std::string why;
    if (!video_open(&why)) {
        std::fprintf(stderr, "brasshold: %s\n", why.c_str());
        return -1;
    }
    game_window.picture_width = settings.width;
    game_window.picture_height = settings.height;
    game_window.windowed_width = settings.window_width > 0 ? settings.window_width : settings.width;
    game_window.windowed_height = settings.window_height > 0 ? settings.window_height : settings.height;
    game_window.window = create_window(settings);
    if (!game_window.window) {
        std::fprintf(stderr, "brasshold: cannot open a %dx%d window: %s\n", game_window.windowed_width,
                     game_window.windowed_height, SDL_GetError());
        close_window();
        return -1;
    }
    game_window.context = SDL_GL_CreateContext(game_window.window);
    if (!game_window.context || SDL_GL_MakeCurrent(game_window.window, game_window.context) != 0) {
        std::fprintf(stderr, "brasshold: OpenGL 3.3 core is not available: %s\n", SDL_GetError());
        close_window();
        return -1;
    }
    if (epoxy_gl_version() < 33) {
        std::fprintf(stderr, "brasshold: OpenGL 3.3 core is not available: the driver offers %d.%d\n",
                     epoxy_gl_version() / 10, epoxy_gl_version() % 10);
        close_window();
        return -1;
    }
    // The game paces its own frames.
    SDL_GL_SetSwapInterval(0);
    std::string error;
    if (!renderer_init(settings, &error)) {
        std::fprintf(stderr, "brasshold: cannot draw: %s\n", error.c_str());
        close_window();
        return -1;
    }
    renderer_draw_into_window();
    // Without controllers the game is still played with the mouse and keys.
    gamepads_open(settings.config_folder);
    fonts_open();
    sound_open(true);
    clip_capture_open(settings);
    start_drawing();
    return 0;
}

void shutdown() {
    stop_drawing();
    clip_capture_close();
    keep_libraries_loaded();
    sound_close();
    fonts_close();
    gamepads_close();
    renderer_shutdown();
    close_window();
}

// ---------------------------------------------------------------------------
// [SECTION] Messages, frames and loading
// ---------------------------------------------------------------------------

int process_messages() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) game_window.closed = true;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) game_window.closed = true;
        if (event.type == SDL_KEYDOWN && !event.key.repeat) {
            if (event.key.keysym.scancode == SDL_SCANCODE_F12) game_window.screenshot_wanted = true;
            int code = direct_input_code(event.key.keysym.scancode);
            if (code) game_window.keys_pressed[code] = 1;
        }
        gamepads_handle_event(event);
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            if (event.button.button == SDL_BUTTON_LEFT) game_window.buttons_pressed |= 1;
            if (event.button.button == SDL_BUTTON_RIGHT) game_window.buttons_pressed |= 2;
            if (event.button.button == SDL_BUTTON_MIDDLE) game_window.buttons_pressed |= 4;
        }
    }
    return game_window.closed ? -1 : 0;
}

void present(const KitFrame& frame) {
    if (!game_window.window) return;
    std::unique_lock<std::mutex> hold(drawing.lock);
    drawing.done.wait(hold, [] { return !drawing.busy; });
    // Copied into the storage the last frames used: no allocation once the
    // field has filled.
    drawing.frame = frame;
    SDL_GL_GetDrawableSize(game_window.window, &drawing.width, &drawing.height);
    drawing.screenshot = game_window.screenshot_wanted;
    game_window.screenshot_wanted = false;
    drawing.busy = true;
    drawing.wake.notify_one();
    // Kept while the drawing thread draws it.
    clip_note_frame(frame);
}

// What a clip is drawn and mixed from again is noted on the way
// (clip_capture.cpp): every load, the view, the volumes and the plays.

void set_view(const KitView& view) {
    run_drawing([&] { renderer_set_view(view); });
    clip_note_view(view);
}

int note_load(ClipLoad::Kind kind, const char* path, int id) {
    ClipLoad load;
    load.kind = kind;
    load.path = path ? path : "";
    load.id = id;
    clip_note_load(load);
    return id;
}

int load_mesh(const char* path) {
    int mesh = -1;
    run_drawing([&] { mesh = renderer_load_mesh(path); });
    return note_load(ClipLoad::Mesh, path, mesh);
}

int load_image(const char* path) {
    int image = -1;
    run_drawing([&] { image = renderer_load_image(path); });
    return note_load(ClipLoad::Image, path, image);
}

int create_font(const KitFontSpec& spec) {
    ClipLoad load;
    load.kind = ClipLoad::Font;
    load.path = spec.face;
    load.font = spec;
    load.id = fonts_create(spec);
    clip_note_load(load);
    return load.id;
}

int add_private_font(const char* path) { return note_load(ClipLoad::PrivateFont, path, fonts_add_private(path)); }

int load_sound(const char* path, int buffers) {
    ClipLoad load;
    load.kind = ClipLoad::Sound;
    load.path = path ? path : "";
    load.buffers = buffers;
    load.id = sound_load(path, buffers);
    clip_note_load(load);
    return load.id;
}

void set_sound_volume(int sound, int volume) {
    sound_set_volume(sound, volume);
    clip_note_volume(sound, volume);
}

void play_sound(int sound) {
    sound_play(sound);
    clip_note_play(sound);
}

void set_master_volume(int percent) {
    sound_set_master_volume(percent);
    clip_note_master_volume(percent);
}

// ---------------------------------------------------------------------------
// [SECTION] Size, fullscreen and visibility
// ---------------------------------------------------------------------------

// A window the player maximised is not the size to remember.
void follow_windowed_size(Uint32 flags) {
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) return;
    SDL_GetWindowSize(game_window.window, &game_window.windowed_width, &game_window.windowed_height);
}

void set_fullscreen(bool on) {
    if (!game_window.window) return;
    follow_windowed_size(SDL_GetWindowFlags(game_window.window));
    SDL_SetWindowFullscreen(game_window.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

KitWindow window_state() {
    KitWindow state = {false, false, false, game_window.windowed_width, game_window.windowed_height};
    if (!game_window.window) return state;
    const Uint32 flags = SDL_GetWindowFlags(game_window.window);
    follow_windowed_size(flags);
    state.shown = !(flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
    state.focused = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
    state.fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    state.windowed_width = game_window.windowed_width;
    state.windowed_height = game_window.windowed_height;
    return state;
}

// ---------------------------------------------------------------------------
// [SECTION] Input
// ---------------------------------------------------------------------------

int mouse_buttons() {
    Uint32 state = SDL_GetMouseState(nullptr, nullptr);
    int buttons = ((state & SDL_BUTTON_LMASK) ? 1 : 0) | ((state & SDL_BUTTON_RMASK) ? 2 : 0) |
                  ((state & SDL_BUTTON_MMASK) ? 4 : 0) | game_window.buttons_pressed;
    game_window.buttons_pressed = 0;
    return buttons;
}

// Where the X server sees the pointer, relative to the window's client
// area, wherever the pointer is on the screen. SDL's own global position
// under X11 is queried once and then only refreshed by raw input events,
// which not every server sends, so it can go stale once the pointer is out.
bool x11_pointer(int* x, int* y) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(game_window.window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    using QueryPointer = Bool (*)(Display*, ::Window, ::Window*, ::Window*, int*, int*, int*, int*, unsigned*);
    // SDL has loaded the X library already; borrow its XQueryPointer.
    static QueryPointer query = [] {
        void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return library ? reinterpret_cast<QueryPointer>(dlsym(library, "XQueryPointer")) : nullptr;
    }();
    ::Window root, child;
    int root_x, root_y;
    unsigned buttons;
    return query && query(info.info.x11.display, info.info.x11.window, &root, &child, &root_x, &root_y, x, y, &buttons);
#else
    (void)x;
    (void)y;
    return false;
#endif
}

// In the window's points even on a high-density display. Once the cursor
// has left the window SDL keeps its last position inside, so the desktop
// position tells where it really is.
void window_point(int* x, int* y) {
    if (SDL_GetMouseFocus() == game_window.window) {
        SDL_GetMouseState(x, y);
        return;
    }
    if (x11_pointer(x, y)) return;
    int global_x = 0, global_y = 0, window_x = 0, window_y = 0;
    SDL_GetGlobalMouseState(&global_x, &global_y);
    SDL_GetWindowPosition(game_window.window, &window_x, &window_y);
    *x = global_x - window_x;
    *y = global_y - window_y;
}

void mouse_position(int* x, int* y) {
    if (!game_window.window) return;
    int point_x = 0, point_y = 0;
    window_point(&point_x, &point_y);
    WindowLayout layout = {game_window.picture_width, game_window.picture_height, 0, 0, 0, 0};
    SDL_GetWindowSize(game_window.window, &layout.window_width, &layout.window_height);
    SDL_GL_GetDrawableSize(game_window.window, &layout.drawable_width, &layout.drawable_height);
    window_to_picture(layout, point_x, point_y, x, y);
}

void read_keys(uint8_t keys[256]) {
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (int scancode = 0; scancode < count; ++scancode)
        if (state[scancode]) {
            int code = direct_input_code(scancode);
            if (code) keys[code] = 1;
        }
    for (int code = 0; code < 256; ++code) {
        keys[code] |= game_window.keys_pressed[code];
        game_window.keys_pressed[code] = 0;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] The message box and the backend table
// ---------------------------------------------------------------------------

// The frame on the drawing thread is finished first: the box's faces come
// from the same SDL_ttf. SDL's own box, drawn with the X server's fonts
// (no kana), only when no face at all can be opened.
void message_box(const char* text, const char* caption, const char* font_file) {
    run_drawing([] {});
    if (dialog_show(text, caption, font_file, game_window.window) == Dialog::NoFace)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, nullptr);
}

const KitBackend WINDOW_BACKEND = {
    "window",  // name
    init,
    shutdown,
    set_view,
    process_messages,
    clock_now_ms,    // now_ms
    clock_wait_ms,   // wait_ms
    clock_sleep_ms,  // sleep_ms
    mouse_buttons,
    mouse_position,
    read_keys,
    gamepads_read,  // read_pad
    set_fullscreen,
    window_state,
    present,
    load_mesh,
    load_image,
    create_font,
    fonts_text_width,  // text_width
    load_sound,
    set_sound_volume,
    play_sound,
    set_master_volume,
    add_private_font,
    fonts_remove_private,  // remove_private_font
    message_box,
    clip_save,    // save_clip
    clip_status,  // clip_status
};

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] What the programs call
// ---------------------------------------------------------------------------

const KitBackend* window_backend() { return &WINDOW_BACKEND; }

bool window_read_pixels(std::vector<uint8_t>* rgba, int* width, int* height) {
    bool read = false;
    run_drawing([&] { read = renderer_read_pixels(rgba, width, height); });
    return read;
}
