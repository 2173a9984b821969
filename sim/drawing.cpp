// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/drawing.h"

#include <ctime>

#include "platform/headless.h"
#include "platform/kit.h"
#include "sim/clock.h"
#ifdef BRASSHOLD_HAVE_WINDOW
#include "platform/window/window_backend.h"
#endif

DrawingState drawing_state;

#ifdef BRASSHOLD_HAVE_WINDOW
namespace {

KitBackend drawing_backend;
const KitBackend* drawing_with = nullptr;
KitFrame bare_frame;

double process_cpu_ms() {
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

void present_drawn(const KitFrame& frame) {
    if (!drawing_state.drawing) {
        ++headless().frames_presented;
        return;
    }
    double cpu = process_cpu_ms();
    drawing_with->present(frame);
    drawing_state.last_present_cpu_ms = process_cpu_ms() - cpu;
    ++headless().frames_presented;
    if (drawing_state.keep_bare_frame) {
        bare_frame.items.assign(frame.items.begin(), frame.items.end());
        bare_frame.cleared = frame.cleared;
    }
}

int32_t switched_now_ms() {
    return drawing_state.real_time ? drawing_with->now_ms() : headless_backend()->now_ms();
}

void switched_wait_ms(int ms) { (drawing_state.real_time ? drawing_with->wait_ms : headless_backend()->wait_ms)(ms); }

// The window's own messages, then the simulator's turn.
int both_messages() {
    int window = drawing_with->process_messages();
    int simulator = headless_backend()->process_messages();
    return window == -1 || simulator == -1 ? -1 : 0;
}

}  // namespace

void use_drawing(Render render, bool keep_still_models) {
    renderer_keep_still_models(keep_still_models);
    drawing_with = render == Render::Window ? window_backend() : offscreen_backend();
    drawing_backend = *drawing_with;
    const KitBackend* quiet = headless_backend();
    drawing_backend.name = "drawing with the headless input";
    drawing_backend.process_messages = render == Render::Window ? both_messages : quiet->process_messages;
    drawing_backend.now_ms = switched_now_ms;
    drawing_backend.wait_ms = switched_wait_ms;
    drawing_backend.mouse_buttons = quiet->mouse_buttons;
    drawing_backend.mouse_position = quiet->mouse_position;
    drawing_backend.read_keys = quiet->read_keys;
    drawing_backend.present = present_drawn;
    kit_use_backend(&drawing_backend);
}

bool save_last_picture(const std::string& path) { return window_save_picture(path); }

double draw_bare_frame() {
    Clock::time_point start = Clock::now();
    offscreen_draw_bare(bare_frame);
    return ms_between(start, Clock::now());
}
#else
void use_drawing(Render, bool) {}
bool save_last_picture(const std::string&) { return false; }
double draw_bare_frame() { return 0.0; }
#endif
