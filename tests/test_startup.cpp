// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/startup.h"
#include "core/game_state.h"
#include "platform/kit.h"
#include "tests/harness.h"

TEST(Options, ReadExactlyAndInOrder) {
    struct Case {
        std::vector<const char*> args;
        int small_window;
        int frame_mode;
        int language;  // from a record that held Japanese
    };
    const Case cases[] = {
        {{"brasshold"}, 0, Normal, Japanese},
        {{"brasshold", "-lite"}, 0, Lite, Japanese},
        {{"brasshold", "-highspec"}, 0, HighSpec, Japanese},
        {{"brasshold", "-lite", "-highspec"}, 0, HighSpec, Japanese},
        {{"brasshold", "-highspec", "-lite"}, 0, Lite, Japanese},
        {{"brasshold", "-smallwindow", "-lite"}, 1, Lite, Japanese},
        {{"brasshold", "-highspec", "-smallwindow"}, 1, HighSpec, Japanese},
        {{"brasshold", "-LITE", "--highspec", "-smallwindow=1", "lite", "-lite2"}, 0, Normal, Japanese},
        {{"-smallwindow"}, 0, Normal, Japanese},  // the program path is never an option
        {{"brasshold", "", "x"}, 0, Normal, Japanese},
        {{"brasshold", "-lang", "en"}, 0, Normal, English},
        {{"brasshold", "-lang", "en", "-smallwindow", "-lang", "ja"}, 1, Normal, Japanese},
        {{"brasshold", "-lang", "EN", "-lite"}, 0, Lite, Japanese},
        {{"brasshold", "-lang", "-lite"}, 0, Normal, Japanese},  // the value is never an option
        {{"brasshold", "-lite", "-lang"}, 0, Lite, Japanese},
        {{"brasshold", "-lang=en", "--lang", "en"}, 0, Normal, Japanese},
    };
    for (const Case& c : cases) {
        game.session.small_window = 7;
        game.session.frame_mode = 7;
        game.session.language = Japanese;
        read_options(static_cast<int>(c.args.size()), c.args.data());
        std::string label;
        for (const char* a : c.args) label += std::string(a) + " ";
        EXPECT_EQ(game.session.small_window, c.small_window) << label;
        EXPECT_EQ(game.session.frame_mode, c.frame_mode) << label;
        EXPECT_EQ(game.session.language, c.language) << label;
    }
}

// The settings' language stands unless -lang is given.
TEST(Options, LanguageFromTheSettingsUnlessLangIsGiven) {
    const char* plain[] = {"brasshold", "-lite"};
    const char* japanese[] = {"brasshold", "-lang", "ja"};
    game.session.settings.language = English;
    read_options(2, plain);
    EXPECT_EQ(game.session.language, English);
    read_options(3, japanese);
    EXPECT_EQ(game.session.language, Japanese);
    game.session.settings = PlayerSettings{};
}

namespace {

// A played game as its files: the save set and the statistics.
std::vector<std::string> saved_files() {
    std::vector<std::string> files;
    for (const char* name : {"own_coin.dat", "coin_position.dat", "shower.dat", "wall.dat", "pusher.dat", "slot.dat",
                             "count.dat", "stats.dat"})
        files.push_back(read_text(std::string("savedata/") + name));
    return files;
}

}  // namespace

// The browser cannot block: it asks whether the frame's period is over on
// each of its calls and plays a frame when it is. Driven that way, the
// game's steps must play and save the same game as run_frame_loop's paced loop.
TEST(GameLife, TheBrowsersStepsPlayTheSameGameAsTheDesktopsLoop) {
    constexpr uint64_t FRAMES = 200;
    std::vector<std::string> saved[2];
    for (int browser = 0; browser < 2; ++browser) {
        GameFolder folder;
        reset_game_state();
        use_headless_backend();
        set_fixed_seed(7);
        headless().on_messages = [](uint64_t presented) {
            headless().keys[KEY_A] = presented == 0;
            headless().mouse_x = 300 + static_cast<int>(presented * 5 % 400);
            headless().mouse_y = 300;
            return presented < FRAMES;
        };
        const char* const argv[] = {"brasshold"};
        read_options(1, argv);
        if (browser) {
            ASSERT_TRUE(begin_game());
            for (;;) {
                if (!frame_period_over()) continue;
                if (!play_frame()) break;
            }
            end_game();
        } else {
            ASSERT_EQ(run_frame_loop(), 0);
        }
        EXPECT_EQ(headless().frames_presented, FRAMES);
        EXPECT_EQ(game.physics.dynamics_world, nullptr);  // shut down
        EXPECT_GT(game.saved.counts.inserted_count, 20);  // the launcher was at work
        saved[browser] = saved_files();
    }
    EXPECT_FALSE(saved[0][0].empty());
    EXPECT_EQ(saved[0], saved[1]);
}
