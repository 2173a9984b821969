// SPDX-License-Identifier: GPL-3.0-or-later
// What the window and the off-screen backends share besides drawing, fonts
// and sound: the clock and the leak-checked build's hold on the driver's
// libraries; and the window's screenshots.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "platform/window/window_backend.h"
#include "platform/window/window_internal.h"

int32_t clock_now_ms() { return static_cast<int32_t>(SDL_GetTicks64() & 0x7FFFFFFF); }

// A busy wait: the game paces its frames to the millisecond and a sleep
// may overshoot by a scheduler tick.
void clock_wait_ms(int ms) {
    if (ms <= 0) return;
    const uint64_t start = SDL_GetPerformanceCounter();
    const uint64_t ticks = SDL_GetPerformanceFrequency() * static_cast<uint64_t>(ms) / 1000;
    while (SDL_GetPerformanceCounter() - start < ticks) {
    }
}

void clock_sleep_ms(int ms) { SDL_Delay(static_cast<Uint32>(ms)); }

bool window_save_picture(const std::string& path) {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!window_read_pixels(&rgba, &width, &height)) return false;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    // Written aside and renamed, so whoever watches the folder never picks
    // up half a picture.
    std::string partial = path + ".part";
    int result = IMG_SavePNG(surface, partial.c_str());
    SDL_FreeSurface(surface);
    if (result != 0 || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

std::string dated_path(const std::string& folder, const char* extension) {
    mkdir(folder.c_str(), 0755);
    std::time_t now = std::time(nullptr);
    std::tm utc = {};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    // Two files within one second get a number after the time.
    std::string path;
    for (int n = 1;; ++n) {
        path = folder + "/" + stamp + (n > 1 ? "-" + std::to_string(n) : "") + extension;
        struct stat existing;
        if (stat(path.c_str(), &existing) != 0) break;
    }
    return path;
}

std::string save_screenshot(const std::string& folder) {
    const std::string path = dated_path(folder, ".png");
    return window_save_picture(path) ? path : "";
}

#if defined(__SANITIZE_ADDRESS__)
#define WINDOW_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WINDOW_LEAK_CHECKED 1
#endif
#endif

#ifdef WINDOW_LEAK_CHECKED
#include <dlfcn.h>
#include <link.h>

// The tally of suppressions used is the sanitizer's, printed at exit on
// the game's stderr, where the player's one line about the sound would no
// longer be alone.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

// Mesa, LLVM, X11, fontconfig and the audio libraries keep some memory to
// the end of the process on purpose; their leaks are not ours to report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa\n"
           "leak:libEGL_mesa\n"
           "leak:libgallium\n"
           "leak:swrast_dri\n"
           "leak:libLLVM\n"
           "leak:libX11\n"
           "leak:libxcb\n"
           "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libasound\n"
           "leak:libpulse\n"
           "leak:libSDL2\n";
}

// The OpenGL driver is unloaded when its context goes, and a leak made in
// an unloaded library names no library the suppressions could match: keep
// every library loaded to the end of the process.
void keep_libraries_loaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
void keep_libraries_loaded() {}
#endif
