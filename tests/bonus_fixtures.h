// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers for the bonus and help-wall tests.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/game_state.h"

// Writes a file the kit can load (the headless backend only needs it to
// exist), with its folders. Models get a minimal valid Metasequoia document.
inline void write_asset(const std::string& path) {
    std::filesystem::path file(path);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    if (file.extension() == ".mqo") out << "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nEof\r\n";
}

// Runs `look` against the game's random source, then puts the source back
// where it was: what the next draws will be, without taking them.
template <typename Look>
auto peek_random(Look look) {
    uint32_t saved_state[624];
    std::copy(std::begin(game.session.mt_state), std::end(game.session.mt_state), saved_state);
    int32_t saved_index = game.session.mt_index;
    auto result = look();
    std::copy(std::begin(saved_state), std::end(saved_state), game.session.mt_state);
    game.session.mt_index = saved_index;
    return result;
}
