// SPDX-License-Identifier: GPL-3.0-or-later
// The controls screen and its hint, driven by the keys and the mouse; the
// controller's buttons are tried in tests/window/gamepad_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "core/game_state.h"
#include "core/texts.h"
#include "platform/kit.h"
#include "tests/harness.h"

namespace {

// Runs the game headless with scripted keys and mouse buttons and looks for the screen's title or
// the hint among the texts of the last frame presented. The callback given to run_headless is
// called between frames with the number presented so far. It first reads the frame just shown,
// then sets the input for the next, so a key pressed at 2 can first show its effect in frame 3. A
// run of 8 frames is therefore read up to frame 7.
bool frame_shows(const char* wanted) {
    const KitFrame& frame = headless().last_frame;
    for (const KitDrawItem& item : frame.items)
        if (item.kind == KitDrawKind::Text && frame.text_of(item) == wanted) return true;
    return false;
}

struct Input {
    uint64_t frame;  // set before this frame and released before the next
    int key;         // scan code, or 0
    int buttons;     // mouse
};

// Which frames show the screen's title, when these inputs come one frame
// each.
std::vector<int> shown_frames(const std::vector<Input>& inputs, uint64_t frames) {
    std::vector<int> shown;
    run_headless(frames, [&](uint64_t presented) {
        // At 0 there is no frame to read yet. The title is looked up anew each time, so it follows
        // a change of language during the run.
        if (presented > 0 && frame_shows(text(TextId::ControlsTitle))) shown.push_back(static_cast<int>(presented));
        HeadlessState& input = headless();
        // Everything is released on each call before this frame's inputs are applied; otherwise a
        // key would stay held and no longer be a single press.
        for (uint8_t& key : input.keys) key = 0;
        input.mouse_buttons = 0;
        for (const Input& i : inputs)
            if (i.frame == presented) {
                if (i.key) input.keys[i.key] = 1;
                input.mouse_buttons |= i.buttons;
            }
    });
    return shown;
}

TEST(ControlsScreen, F1ShowsItAndF1OrAnyPlayInputHidesIt) {
    constexpr int KEY_SPACE = 57;
    struct Case {
        const char* name;
        std::vector<Input> inputs;
        std::vector<int> shown;
    };
    // In the first case F1 at 2 opens the screen in frame 3, and F1 at 5 closes it from frame 6,
    // so 5 is the last frame listed. Lists that run to 7 mean the screen was still open at the
    // end.
    const Case cases[] = {
        {"F1, F1", {{2, KEY_F1, 0}, {5, KEY_F1, 0}}, {3, 4, 5}},
        {"F1, Enter", {{2, KEY_F1, 0}, {4, KEY_ENTER, 0}}, {3, 4}},
        {"F1, any key", {{2, KEY_F1, 0}, {4, KEY_SPACE, 0}}, {3, 4}},
        {"F1, a click", {{2, KEY_F1, 0}, {4, 0, 1}}, {3, 4}},
        {"F1, the right button", {{2, KEY_F1, 0}, {4, 0, 2}}, {3, 4}},
        {"F1, F12 for a screenshot", {{2, KEY_F1, 0}, {4, KEY_F12, 0}}, {3, 4, 5, 6, 7}},
        // The title looked for is the game's language's: the screen switches with it.
        {"F1, L to read it in the other language", {{2, KEY_F1, 0}, {4, KEY_L, 0}}, {3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so no saved game carries over from the one before.
        GameFolder folder;
        EXPECT_EQ(shown_frames(c.inputs, 8), c.shown);
    }
}

TEST(ControlsScreen, ShownInTheGamesLanguage) {
    GameFolder folder;
    game.session.language = English;
    const char* argv[] = {"brasshold", "-lang", "en"};
    reset_game_state();
    use_headless_backend();
    // F1 is down only after the first frame, so the screen opens in the second. Returning false at
    // 3 ends the loop, and the checks below read the last frame presented.
    headless().on_messages = [](uint64_t presented) {
        headless().keys[KEY_F1] = presented == 1;
        return presented < 3;
    };
    read_options(3, argv);
    run_frame_loop();
    EXPECT_TRUE(frame_shows("CONTROLS"));
    EXPECT_TRUE(frame_shows("AUTO DROP ON/OFF"));
    EXPECT_FALSE(frame_shows(text_in(TextId::ControlsTitle, Japanese)));
}

// Eight seconds of hint on a new game's first start, in every frame mode;
// none when a saved game goes on.
TEST(ControlsScreen, HintOnANewGamesFirstStartOnly) {
    for (int mode : {Normal, Lite, HighSpec}) {
        SCOPED_TRACE(mode);
        GameFolder folder;
        // Eight seconds are 480 ticks; at 2 ticks a frame that is 240 frames, and the 4 extra let
        // the hint's end be seen.
        const int frames = 8 * 60 / frame_timing(mode).ticks_per_frame + 4;
        std::vector<int> hinted;
        run_headless(
            frames,
            [&](uint64_t presented) {
                if (presented > 0 && frame_shows(text(TextId::ControlsHint)))
                    hinted.push_back(static_cast<int>(presented));
            },
            mode);
        ASSERT_FALSE(hinted.empty());
        EXPECT_EQ(hinted.front(), 1);
        const int ticks = frame_timing(mode).ticks_per_frame;  // 1/60 s
        // One frame either way is allowed for.
        EXPECT_NEAR(static_cast<int>(hinted.size()) * ticks, 8 * 60, ticks);
        // Each frame is listed at most once and the first is 1, so a last number equal to the
        // count means the hint showed without a gap.
        EXPECT_EQ(hinted.back(), static_cast<int>(hinted.size()));

        hinted.clear();
        // The second run uses the same folder, where the first left its saved game. Five frames
        // are enough, as a hint would show from frame 1.
        run_headless(
            5,
            [&](uint64_t presented) {
                if (presented > 0 && frame_shows(text(TextId::ControlsHint)))
                    hinted.push_back(static_cast<int>(presented));
            },
            mode);
        EXPECT_TRUE(hinted.empty()) << "a saved game was found";
    }
}

TEST(ControlsScreen, TheHintFollowsTheLanguage) {
    GameFolder folder;
    std::vector<std::string> hints;
    run_headless(6, [&](uint64_t presented) {
        // Both languages are looked for in every frame, so one showing both hints would add an
        // entry too many.
        for (int language : {Japanese, English})
            if (presented > 0 && frame_shows(text_in(TextId::ControlsHint, language)))
                hints.push_back(text_in(TextId::ControlsHint, language));
        headless().keys[KEY_L] = presented == 3;
    });
    EXPECT_EQ(hints, (std::vector<std::string>{"F1: そうさほうほう", "F1: そうさほうほう", "F1: そうさほうほう",
                                               "F1: CONTROLS", "F1: CONTROLS"}));
}

TEST(ControlsScreen, OpeningTheScreenEndsTheHint) {
    GameFolder folder;
    std::vector<int> hinted;
    run_headless(10, [&](uint64_t presented) {
        if (presented > 0 && frame_shows(text(TextId::ControlsHint))) hinted.push_back(static_cast<int>(presented));
        // The first F1 opens the screen in frame 4 and the second closes it in frame 6. The hint
        // must stay away in frames 6 to 9 too, though its eight seconds are not over.
        headless().keys[KEY_F1] = presented == 3 || presented == 5;
    });
    EXPECT_EQ(hinted, (std::vector<int>{1, 2, 3}));
}

}  // namespace
