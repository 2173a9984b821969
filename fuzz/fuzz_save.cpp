// SPDX-License-Identifier: GPL-3.0-or-later
// A whole save set from one input: for each of the seven files in order, a
// two-byte little-endian length (0xFFFF: the file is missing) and that many
// bytes, cut at the end of the input; files after the input's end are
// missing. The game starts on the headless backend and loads the set, then
// shuts down, saving over it, and starts once more from what it saved.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/layout.h"
#include "app/startup.h"
#include "platform/headless.h"
#include "platform/kit.h"

namespace fs = std::filesystem;

namespace {
const char* const SAVE_NAMES[7] = {"own_coin.dat", "coin_position.dat", "shower.dat", "wall.dat",
                                   "pusher.dat",   "slot.dat",          "count.dat"};
constexpr size_t COIN_RECORD_SIZE = 56;
std::string home;    // where the fuzzer was started: corpus and crash files
std::string folder;  // where the game runs

void remove_folder() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

void start_headless_game() {
    reset_game_state();
    use_headless_backend();
    set_fixed_seed(1);
    kit_set_graphics_mode(layout_of(false).width, layout_of(false).height);
    kit_init();
    initialise_game();
}

void stop_game() {
    shutdown_game();
    kit_shutdown();
}

int damaged_copies() {
    int copies = 0;
    for (const auto& entry : fs::directory_iterator("savedata"))
        if (entry.path().filename().string().rfind("damaged-", 0) == 0) ++copies;
    return copies;
}

void require(bool holds) {
    if (!holds) std::abort();
}

// What no save set, however damaged, may leave behind.
void check_loaded_game(size_t whole_records) {
    size_t coins = 0;
    for (const Coin* coin = game.coins.coin_first; coin; coin = coin->next) {
        require(coin->kind >= 0 && coin->kind < KIND_COUNT);
        ++coins;
    }
    require(coins <= (whole_records > 30 ? whole_records : 30));
    require(game.saved.slot_state >= Idle && game.saved.slot_state <= Won);
    for (int reel : game.saved.reels) require(reel >= 0 && reel < SYMBOL_COUNT);
    require(game.saved.pusher_phase >= 0.0f && game.saved.pusher_phase < 360.0f);
    require(game.saved.wall_height >= -10.0 && game.saved.wall_height <= 0.0);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    home = fs::current_path().string();
    // Memory-backed where there is such a place: the game flushes every file.
    std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
    std::string pattern = base + "/brasshold-fuzz-save-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    std::atexit(remove_folder);
    // A crash happens while the game's folder is the current one; its input
    // must still be written where the fuzzer was started.
    static std::vector<char*> args(*argv, *argv + *argc);
    static std::string prefix = "-artifact_prefix=" + home + "/";
    for (char* arg : args)
        if (std::string(arg).rfind("-artifact_prefix=", 0) == 0) return 0;
    args.push_back(prefix.data());
    *argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (chdir(folder.c_str()) != 0) std::abort();
    fs::remove_all("savedata");
    fs::create_directory("savedata");
    size_t at = 0;
    size_t whole_records = 0;
    for (int file = 0; file < 7 && at + 2 <= size; ++file) {
        size_t length = data[at] | static_cast<size_t>(data[at + 1]) << 8;
        at += 2;
        if (length == 0xFFFF) continue;
        if (length > size - at) length = size - at;
        std::ofstream(fs::path("savedata") / SAVE_NAMES[file], std::ios::binary)
            .write(reinterpret_cast<const char*>(data + at), static_cast<std::streamsize>(length));
        if (file == 1 && length >= 4) whole_records = (length - 4) / COIN_RECORD_SIZE;
        at += length;
    }

    start_headless_game();
    check_loaded_game(whole_records);
    stop_game();
    // What the game wrote over the set loads again without a fault.
    int copies = damaged_copies();
    start_headless_game();
    check_loaded_game(whole_records > 30 ? whole_records : 30);
    stop_game();
    require(damaged_copies() == copies);
    if (chdir(home.c_str()) != 0) std::abort();
    return 0;
}
