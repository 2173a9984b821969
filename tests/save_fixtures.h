// SPDX-License-Identifier: GPL-3.0-or-later
// Save sets written and read byte by byte, and the game started and
// stopped over them, for the save tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/texts.h"
#include "save/stats_file.h"
#include "tests/harness.h"

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;
using SaveSet = std::map<std::string, Bytes>;  // file name in savedata/ -> contents

inline const char* const SAVE_NAMES[7] = {"own_coin.dat", "coin_position.dat", "shower.dat", "wall.dat",
                                          "pusher.dat",   "slot.dat",          "count.dat"};

// What a save commits, sorted as a folder listing is compared: the seven
// files and the statistics, and any other names given.
inline std::vector<std::string> committed_names(std::initializer_list<const char*> others = {}) {
    std::vector<std::string> names(std::begin(SAVE_NAMES), std::end(SAVE_NAMES));
    names.push_back("stats.dat");
    names.insert(names.end(), others.begin(), others.end());
    std::sort(names.begin(), names.end());
    return names;
}

inline void put(Bytes& out, uint32_t bits) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(bits >> shift));
}
inline Bytes ints(std::initializer_list<int32_t> values) {
    Bytes out;
    for (int32_t v : values) put(out, static_cast<uint32_t>(v));
    return out;
}
inline Bytes floats(std::initializer_list<float> values) {
    Bytes out;
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        put(out, bits);
    }
    return out;
}
inline int32_t int_at(const Bytes& bytes, size_t offset) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(bytes.at(offset + i)) << (8 * i);
    return static_cast<int32_t>(bits);
}
inline float float_at(const Bytes& bytes, size_t offset) {
    int32_t bits = int_at(bytes, offset);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// kind, position x y z, rotation w x y z, linear velocity, angular velocity
inline Bytes coin_record(int32_t kind, std::initializer_list<float> thirteen) {
    Bytes out = ints({kind});
    Bytes rest = floats(thirteen);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}
inline Bytes coin_file(int32_t count, const std::vector<Bytes>& records) {
    Bytes out = ints({count});
    for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

inline const Bytes LYING_COIN = coin_record(7, {1, 0.5f, 2, 0.70710677f, 0.70710677f, 0, 0, 0.25f, 0, 0, 0, 0, 0.5f});
inline const Bytes FALLING_COIN = coin_record(12, {-3, 12, -9, 1, 0, 0, 0, 0, -4, 0, 0, 0, 0});
inline const Bytes SIDE_COIN = coin_record(2, {9, 1, 1, 0, 0, 0.70710677f, 0.70710677f, 0, 0, 0, 0, 0, 0});

// A game in the middle of play, as a well-formed set.
inline SaveSet sample_set() {
    return {
        {"own_coin.dat", ints({4321})},
        {"coin_position.dat", coin_file(3, {LYING_COIN, FALLING_COIN, SIDE_COIN})},
        {"shower.dat", ints({3, 500, 2000})},
        {"wall.dat", ints({1200, -6})},
        {"pusher.dat", floats({90.0f})},
        {"slot.dat", ints({12, Spinning, 4, 2, 5, 7})},
        {"count.dat", ints({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
    };
}

inline void write_file(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void write_set(const SaveSet& set, const fs::path& folder = "savedata") {
    fs::create_directories(folder);
    for (const auto& [name, bytes] : set) write_file(folder / name, bytes);
    // As a save writes it, so that only what a test does to the set is reported.
    write_file(folder / "stats.dat", stats_file_bytes(PlayStats()));
}
inline SaveSet read_set(const fs::path& folder = "savedata") {
    SaveSet set;
    for (const char* name : SAVE_NAMES)
        if (fs::exists(folder / name)) set[name] = read_file(folder / name);
    return set;
}
inline std::vector<std::string> folder_entries(const fs::path& folder = "savedata") {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
inline std::vector<fs::path> damaged_copies() {
    std::vector<fs::path> found;
    if (!fs::is_directory("savedata")) return found;
    for (const auto& entry : fs::directory_iterator("savedata"))
        if (entry.path().filename().string().rfind("damaged-", 0) == 0) found.push_back(entry.path());
    return found;
}

inline std::vector<int> coin_kinds() {
    std::vector<int> kinds;
    for (const Coin* coin = game.coins.coin_first; coin; coin = coin->next) kinds.push_back(coin->kind);
    return kinds;
}

// Starts the game from what is in savedata/ and returns what it wrote on stderr.
inline std::string start_and_capture(uint32_t seed = 1) {
    testing::internal::CaptureStderr();
    start_headless_game(Normal, 0, seed);
    return testing::internal::GetCapturedStderr();
}
inline std::string stop_and_capture() {
    testing::internal::CaptureStderr();
    stop_headless_game();
    return testing::internal::GetCapturedStderr();
}
inline size_t line_count(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The words of a message in the game's language before its first
// argument: what a message box or a line shown must start with.
inline std::string text_before_argument(TextId id) {
    const std::string whole = text(id);
    return whole.substr(0, whole.find('%'));
}
