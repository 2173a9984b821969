// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "core/game_state.h"
#include "app/startup.h"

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
