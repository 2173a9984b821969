// The kit in a real window: SDL2 opens it with an OpenGL 3.3 core context,
// pumps its events and reads the mouse and keyboard.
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

#include "platform/window/scancodes.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_internal.h"

namespace {

struct GameWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool closed = false;
    bool screenshot_wanted = false;
    std::string screenshot_folder;
    // Presses seen since the game last read the input. A tap or a click
    // shorter than a frame comes and goes between two reads; it still
    // reads as down once, so it is never lost.
    uint8_t keys_pressed[256] = {};
    int buttons_pressed = 0;
};

GameWindow w;

// ---------------------------------------------------------------------------
// The drawing thread
//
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
Drawing& d = *new Drawing;

void draw_frame() {
    renderer_draw(d.frame, d.width, d.height);
    renderer_show_in_window();
    // The frame drawn after the key, so that a key pressed while the game
    // was still starting is not lost; read before the window shows it.
    if (d.screenshot) save_screenshot(w.screenshot_folder);
    SDL_GL_SwapWindow(w.window);
}

void drawing_loop() {
    SDL_GL_MakeCurrent(w.window, w.context);
    std::unique_lock<std::mutex> hold(d.lock);
    for (;;) {
        d.wake.wait(hold, [] { return d.busy || d.stopping; });
        if (!d.busy) break;
        hold.unlock();
        if (d.job) d.job();
        else draw_frame();
        hold.lock();
        d.job = nullptr;
        d.busy = false;
        d.done.notify_all();
    }
    SDL_GL_MakeCurrent(w.window, nullptr);
}

// Runs an OpenGL task where the context is, once the frame being drawn is
// finished, and returns when the task has.
void run_drawing(const std::function<void()>& job) {
    if (!d.thread.joinable() || std::this_thread::get_id() == d.thread.get_id()) {
        job();
        return;
    }
    std::unique_lock<std::mutex> hold(d.lock);
    d.done.wait(hold, [] { return !d.busy; });
    d.job = job;
    d.busy = true;
    d.wake.notify_one();
    d.done.wait(hold, [] { return !d.busy; });
}

void start_drawing() {
    SDL_GL_MakeCurrent(w.window, nullptr);
    d.thread = std::thread(drawing_loop);
}

// The context comes back to the caller's thread.
void stop_drawing() {
    if (!d.thread.joinable()) return;
    {
        std::unique_lock<std::mutex> hold(d.lock);
        d.done.wait(hold, [] { return !d.busy; });
        d.stopping = true;
        d.wake.notify_one();
    }
    d.thread.join();
    d.stopping = false;
    SDL_GL_MakeCurrent(w.window, w.context);
}

void close_window() {
    if (w.context) SDL_GL_DeleteContext(w.context);
    if (w.window) SDL_DestroyWindow(w.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    w = GameWindow{};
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
    return SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            settings.width, settings.height, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
}

int init(const KitDisplaySettings& settings) {
    w = GameWindow{};
    w.screenshot_folder = settings.screenshot_folder;
    // The window's class, read when SDL starts its video; one the user set
    // stays.
    if (!settings.application_id.empty()) {
        setenv("SDL_VIDEO_X11_WMCLASS", settings.application_id.c_str(), 0);
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", settings.application_id.c_str(), 0);
    }
    // The game keeps running and drawing while another window has the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
#if defined(__unix__) && !defined(__APPLE__)
    // Without a display SDL would probe every driver it knows, and some of
    // their libraries complain on stderr on their own.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
        std::fprintf(stderr, "brasshold: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)\n");
        return -1;
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "brasshold: no display to open a window on: %s\n", SDL_GetError());
        return -1;
    }
    // Without a display SDL falls back to drivers that show nothing; the
    // game would then run unseen. Only a user who names one gets it.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
        std::fprintf(stderr, "brasshold: no display to open a window on\n");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return -1;
    }
    w.window = create_window(settings);
    if (!w.window) {
        std::fprintf(stderr, "brasshold: cannot open a %dx%d window: %s\n", settings.width, settings.height,
                     SDL_GetError());
        close_window();
        return -1;
    }
    w.context = SDL_GL_CreateContext(w.window);
    if (!w.context || SDL_GL_MakeCurrent(w.window, w.context) != 0) {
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
    fonts_open();
    sound_open(true);
    start_drawing();
    return 0;
}

void shutdown() {
    stop_drawing();
    keep_libraries_loaded();
    sound_close();
    fonts_close();
    renderer_shutdown();
    close_window();
}

int process_messages() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) w.closed = true;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) w.closed = true;
        if (event.type == SDL_KEYDOWN && !event.key.repeat) {
            if (event.key.keysym.scancode == SDL_SCANCODE_F12) w.screenshot_wanted = true;
            int code = direct_input_code(event.key.keysym.scancode);
            if (code) w.keys_pressed[code] = 1;
        }
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            if (event.button.button == SDL_BUTTON_LEFT) w.buttons_pressed |= 1;
            if (event.button.button == SDL_BUTTON_RIGHT) w.buttons_pressed |= 2;
            if (event.button.button == SDL_BUTTON_MIDDLE) w.buttons_pressed |= 4;
        }
    }
    return w.closed ? -1 : 0;
}

void present(const KitFrame& frame) {
    if (!w.window) return;
    std::unique_lock<std::mutex> hold(d.lock);
    d.done.wait(hold, [] { return !d.busy; });
    // Copied into the storage the last frames used: no allocation once the
    // field has filled.
    d.frame = frame;
    SDL_GL_GetDrawableSize(w.window, &d.width, &d.height);
    d.screenshot = w.screenshot_wanted;
    w.screenshot_wanted = false;
    d.busy = true;
    d.wake.notify_one();
}

void set_view(const KitView& view) {
    run_drawing([&] { renderer_set_view(view); });
}

int load_mesh(const char* path) {
    int mesh = -1;
    run_drawing([&] { mesh = renderer_load_mesh(path); });
    return mesh;
}

int load_image(const char* path) {
    int image = -1;
    run_drawing([&] { image = renderer_load_image(path); });
    return image;
}

int mouse_buttons() {
    Uint32 state = SDL_GetMouseState(nullptr, nullptr);
    int buttons = ((state & SDL_BUTTON_LMASK) ? 1 : 0) | ((state & SDL_BUTTON_RMASK) ? 2 : 0) |
                  ((state & SDL_BUTTON_MMASK) ? 4 : 0) | w.buttons_pressed;
    w.buttons_pressed = 0;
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
    if (!SDL_GetWindowWMInfo(w.window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    using QueryPointer = Bool (*)(Display*, ::Window, ::Window*, ::Window*, int*, int*, int*, int*, unsigned*);
    // SDL has loaded the X library already; borrow its XQueryPointer.
    static QueryPointer query = [] {
        void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return library ? reinterpret_cast<QueryPointer>(dlsym(library, "XQueryPointer")) : nullptr;
    }();
    ::Window root, child;
    int root_x, root_y;
    unsigned buttons;
    return query && query(info.info.x11.display, info.info.x11.window, &root, &child, &root_x, &root_y, x, y,
                          &buttons);
#else
    (void)x;
    (void)y;
    return false;
#endif
}

// In the window's logical pixels even on a high-density display. Once the
// cursor has left the window SDL keeps its last position inside, so the
// desktop position tells where it really is.
void mouse_position(int* x, int* y) {
    if (!w.window) return;
    if (SDL_GetMouseFocus() == w.window) {
        SDL_GetMouseState(x, y);
        return;
    }
    if (x11_pointer(x, y)) return;
    int global_x = 0, global_y = 0, window_x = 0, window_y = 0;
    SDL_GetGlobalMouseState(&global_x, &global_y);
    SDL_GetWindowPosition(w.window, &window_x, &window_y);
    *x = global_x - window_x;
    *y = global_y - window_y;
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
        keys[code] |= w.keys_pressed[code];
        w.keys_pressed[code] = 0;
    }
}

// On stderr as well: a player who started the game from a terminal, or
// a desktop's log, keeps the text after the box is gone.
void message_box(const char* text, const char* caption) {
    message_to_stderr(text, caption);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption ? caption : "", text ? text : "", nullptr);
}

const KitBackend WINDOW_BACKEND = {
    "window",
    init,
    shutdown,
    set_view,
    process_messages,
    clock_now_ms,
    clock_wait_ms,
    mouse_buttons,
    mouse_position,
    read_keys,
    present,
    load_mesh,
    load_image,
    fonts_create,
    fonts_text_width,
    sound_load,
    sound_set_volume,
    sound_play,
    fonts_add_private,
    fonts_remove_private,
    message_box,
};

}  // namespace

const KitBackend* window_backend() { return &WINDOW_BACKEND; }

bool window_read_pixels(std::vector<uint8_t>* rgba, int* width, int* height) {
    bool read = false;
    run_drawing([&] { read = renderer_read_pixels(rgba, width, height); });
    return read;
}
