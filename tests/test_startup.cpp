#include <gtest/gtest.h>

#include <vector>

#include "core/game_state.h"
#include "app/startup.h"

TEST(Options, ReadExactlyAndInOrder) {
    struct Case {
        std::vector<const char*> args;
        int small_window;
        int frame_mode;
    };
    const Case cases[] = {
        {{"brasshold"}, 0, Normal},
        {{"brasshold", "-lite"}, 0, Lite},
        {{"brasshold", "-highspec"}, 0, HighSpec},
        {{"brasshold", "-lite", "-highspec"}, 0, HighSpec},
        {{"brasshold", "-highspec", "-lite"}, 0, Lite},
        {{"brasshold", "-smallwindow", "-lite"}, 1, Lite},
        {{"brasshold", "-highspec", "-smallwindow"}, 1, HighSpec},
        {{"brasshold", "-LITE", "--highspec", "-smallwindow=1", "lite", "-lite2"}, 0, Normal},
        {{"-smallwindow"}, 0, Normal},  // the program path is never an option
        {{"brasshold", "", "x"}, 0, Normal},
    };
    for (const Case& c : cases) {
        game.small_window = 7;
        game.frame_mode = 7;
        read_options(static_cast<int>(c.args.size()), c.args.data());
        std::string label;
        for (const char* a : c.args) label += std::string(a) + " ";
        EXPECT_EQ(game.small_window, c.small_window) << label;
        EXPECT_EQ(game.frame_mode, c.frame_mode) << label;
    }
}
