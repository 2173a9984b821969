// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/harness.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/startup.h"
#include "platform/kit.h"

namespace fs = std::filesystem;

// Sets up and tears down the headless game for tests, and lets them look at what it drew.
// GameFolder makes a folder and moves the process into it, so it must exist before a game that
// uses relative paths starts. Tests then either drive the frames themselves between
// start_headless_game and stop_headless_game, or hand the whole loop to run_headless.
GameFolder::GameFolder(bool with_assets, bool in_memory) {
    fs::path base = in_memory && fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "brasshold-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    previous_ = fs::current_path().string();
    if (with_assets)
        for (const char* folder : {"model", "sound", "font", "image"})
            fs::create_directory_symlink(fs::path(BRASSHOLD_GAME_DIR) / folder, fs::path(path_) / folder);
    fs::current_path(path_);
}

// Steps out of the folder before deleting it. The error code keeps a failed removal from throwing
// out of the destructor.
GameFolder::~GameFolder() {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void boot_headless(int frame_mode, int small_window, uint32_t seed) {
    // The reset comes first, as the settings below are written into the game record.
    reset_game_state();
    use_headless_backend();
    game.session.frame_mode = frame_mode;
    game.session.small_window = small_window;
    set_fixed_seed(seed);
    if (small_window) kit_set_graphics_mode(800, 600);
    else kit_set_graphics_mode(1024, 768);
    kit_init();
}

void start_headless_game(int frame_mode, int small_window, uint32_t seed) {
    boot_headless(frame_mode, small_window, seed);
    initialise_game();
}

void stop_headless_game() {
    shutdown_game();
    kit_shutdown();
}

int run_headless(uint64_t frames, const std::function<void(uint64_t)>& before_frame, int frame_mode, int small_window,
                 uint32_t seed, const KitBackend* backend) {
    reset_game_state();
    use_headless_backend();
    // Swapped in after the headless backend is set up, because the frame callback below still goes
    // through headless().
    if (backend) kit_use_backend(backend);
    set_fixed_seed(seed);
    headless().on_messages = [frames, before_frame](uint64_t presented) {
        // Returning false ends the run, and is decided before before_frame: with frames at 0 it is
        // not called at all.
        if (presented >= frames) return false;
        if (before_frame) before_frame(presented);
        return true;
    };
    // Room for the name, one mode flag, the window flag and a closing null; Lite and HighSpec
    // cannot both apply.
    const char* argv[4] = {"brasshold", nullptr, nullptr, nullptr};
    int argc = 1;
    if (frame_mode == Lite) argv[argc++] = "-lite";
    if (frame_mode == HighSpec) argv[argc++] = "-highspec";
    if (small_window) argv[argc++] = "-smallwindow";
    read_options(argc, argv);
    return run_frame_loop();
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool frame_shows(const std::string& text) {
    const KitFrame& frame = headless().last_frame;
    // The whole text of an item must match; a part of a longer one does not count.
    for (const KitDrawItem& item : frame.items)
        if (item.kind == KitDrawKind::Text && frame.text_of(item) == text) return true;
    return false;
}
