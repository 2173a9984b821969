// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/startup.h"
#include "bonus/awards.h"
#include "core/game_state.h"
#include "core/texts.h"
#include "platform/kit.h"
#include "tests/harness.h"

namespace {

// Presses the keys one after another, each down for one frame and up for
// the next, from the second frame on.
void press_in_turn(const std::vector<int>& keys, uint64_t presented) {
    // All keys are let go first, so a key listed twice running is seen to come up in between and
    // counts as two presses, not one long one.
    for (int key : keys) headless().keys[key] = 0;
    // Odd counts press and even ones release: 1 presses the first key, 3 the second, 5 the third.
    // Past the end of the list nothing is pressed.
    if (presented >= 1 && presented % 2 == 1 && (presented - 1) / 2 < keys.size())
        headless().keys[keys[(presented - 1) / 2]] = 1;
}

TEST(PlayerControls, VolumeStepsInTensAndMuteKeepsTheLevel) {
    struct Case {
        const char* name;
        int32_t volume;  // as the file had it
        bool mute;
        std::vector<int> keys;
        int32_t expected_volume;
        bool expected_mute;
    };
    // A step goes to the next multiple of ten in its direction, so 35 becomes 30 or 40, not 25 or
    // 45. It also ends a mute, and the ends at 0 and 100 hold.
    const Case cases[] = {
        {"down three", 100, false, {KEY_MINUS, KEY_MINUS, KEY_MINUS}, 70, false},
        {"down three and mute", 100, false, {KEY_MINUS, KEY_MINUS, KEY_MINUS, KEY_M}, 70, true},
        {"unmute", 70, true, {KEY_M}, 70, false},
        {"no louder than 100", 100, false, {KEY_EQUALS}, 100, false},
        {"no quieter than 0", 10, false, {KEY_MINUS, KEY_MINUS}, 0, false},
        {"from between two steps, down", 35, false, {KEY_MINUS}, 30, false},
        {"from between two steps, up", 35, false, {KEY_EQUALS}, 40, false},
        {"a step while muted unmutes", 50, true, {KEY_EQUALS}, 60, false},
        {"the keypad's keys", 50, false, {KEY_PAD_MINUS, KEY_PAD_PLUS, KEY_PAD_PLUS}, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder folder;
        // Two frames for each key, and three to spare so that the last press takes effect before
        // the run ends. Three keys make 9 frames, with the last press at count 5.
        run_headless(2 * c.keys.size() + 3, [&](uint64_t presented) {
            // Set at count 0, before the first key goes down at count 1.
            if (presented == 0) {
                game.session.settings.volume = c.volume;
                game.session.settings.mute = c.mute;
            }
            press_in_turn(c.keys, presented);
        });
        EXPECT_EQ(game.session.settings.volume, c.expected_volume);
        EXPECT_EQ(game.session.settings.mute, c.expected_mute);
        // What the backend plays at is 0 while muted, although the setting still holds the level
        // to come back to.
        EXPECT_EQ(headless().master_volume, c.expected_mute ? 0 : c.expected_volume);
    }
}

TEST(PlayerControls, TheVolumeShowsForASecondAfterAChange) {
    GameFolder folder;
    std::vector<bool> shown;
    run_headless(80, [&](uint64_t presented) {
        // Recorded before the key changes, so shown[n] is the screen after n frames, and a key set
        // at count 10 first acts in frame 11. VOLUME 90 is one step down from the default 100.
        shown.push_back(frame_shows("VOLUME 90"));
        headless().keys[KEY_MINUS] = presented == 10;
    });
    // Pressed for frame 11: shown in it and the second that follows.
    EXPECT_FALSE(shown[10]);
    for (int frame = 11; frame <= 39; ++frame) EXPECT_TRUE(shown[frame]) << frame;
    // Frame 40 is in neither loop, which leaves the exact frame of the switch-off open by one.
    for (int frame = 41; frame < 80; ++frame) EXPECT_FALSE(shown[frame]) << frame;
}

// L switches everything shown at once, the announcement on show too, and
// the choice reaches the file a second later.
TEST(PlayerControls, LSwitchesTheLanguageAtOnceAndTheFileKeepsIt) {
    GameFolder folder;
    // Named in the file, so that no locale's choice stands in for it.
    std::ofstream("settings.ini") << "language = ja\n";
    std::vector<std::string> announced, file;
    std::vector<bool> hud_in_english;
    run_headless(100, [&](uint64_t presented) {
        if (presented == 0) load_settings("settings.ini");
        // Posted in Japanese before the first switch and with time enough to last past the second,
        // so the same announcement is seen in both languages.
        if (presented == 2) post_announcement(600, Rainbow, text(TextId::Payout), 30);
        // The four records are taken before the key is set, so index n holds the state after frame
        // n; the presses at 10 and 60 show from index 11 and 61.
        announced.push_back(game.play.announce_text);
        hud_in_english.push_back(frame_shows(text_in(TextId::HudCoins, English)));
        file.push_back(read_text("settings.ini"));
        headless().keys[KEY_L] = presented == 10 || presented == 60;
    });
    EXPECT_EQ(announced[10], "30コイン!");
    EXPECT_FALSE(hud_in_english[10]);
    // The amount must survive the switch: the 30 is put into the new language's wording.
    EXPECT_EQ(announced[11], "30 COINS!");
    EXPECT_TRUE(hud_in_english[11]);
    EXPECT_EQ(game.play.announce_style, Rainbow) << "the announcement goes on as it was";
    // The change of frame 11 is not written until frame 40. Until then the file is still the
    // single line the test wrote.
    EXPECT_EQ(file[39], "language = ja\n");
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the file begins with the line. The other settings may follow it.
    EXPECT_EQ(file[40].rfind("language = en\n", 0), 0u) << file[40];
    // And back.
    EXPECT_EQ(announced[61], "30コイン!");
    EXPECT_FALSE(hud_in_english[61]);
    // The second change, in frame 61, waits just as long: 61 + 29 = 90.
    EXPECT_EQ(file[90].rfind("language = ja\n", 0), 0u) << file[90];
    EXPECT_EQ(game.session.language, Japanese);
}

TEST(PlayerControls, TheWindowStartsAsTheSettingsSay) {
    GameFolder folder;
    run_headless(2, [](uint64_t presented) {
        if (presented == 0) {
            EXPECT_EQ(headless().settings.window_width, 0);
            EXPECT_FALSE(headless().settings.fullscreen);
            EXPECT_EQ(headless().master_volume, 100);
        }
    });
    // The second half runs the loop directly, since a callback of run_headless comes too late to
    // affect how the window opens. The settings must go in after the reset and before the loop
    // starts.
    reset_game_state();
    use_headless_backend();
    // A volume of 30 together with mute: the backend must start at 0, not at 30.
    game.session.settings = PlayerSettings{30, true, true, 1280, 720};
    // Answering false ends the loop at once, so what is checked below is how the window was
    // opened.
    headless().on_messages = [](uint64_t) { return false; };
    run_frame_loop();
    EXPECT_EQ(headless().settings.window_width, 1280);
    EXPECT_EQ(headless().settings.window_height, 720);
    EXPECT_TRUE(headless().settings.fullscreen);
    EXPECT_EQ(headless().master_volume, 0);
}

TEST(PlayerControls, FullscreenByF11OrAltEnterWhichDropsNoCoin) {
    struct Case {
        const char* name;
        std::vector<int> held;  // down together for one frame
        bool fullscreen;
        int inserted_count;
    };
    const Case cases[] = {
        {"F11", {KEY_F11}, true, 0},
        {"left Alt and Enter", {KEY_LEFT_ALT, KEY_ENTER}, true, 0},
        {"right Alt and Enter", {KEY_RIGHT_ALT, KEY_ENTER}, true, 0},
        {"Enter alone drops a coin", {KEY_ENTER}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder folder;
        run_headless(12, [&](uint64_t presented) {
            // The pointer is where Enter does drop a coin, as the last case shows. Without that, a
            // count of 0 for Alt and Enter would prove nothing.
            headless().mouse_x = 512;
            headless().mouse_y = 384;
            // Down for frame 6 only; the remaining frames leave time for the coin or the switch to
            // happen.
            for (int key : c.held) headless().keys[key] = presented == 5;
        });
        // The window and the setting must agree, or the file would remember the wrong mode.
        EXPECT_EQ(headless().window.fullscreen, c.fullscreen);
        EXPECT_EQ(game.session.settings.fullscreen, c.fullscreen);
        EXPECT_EQ(game.saved.counts.inserted_count, c.inserted_count);
    }
    GameFolder folder;
    // Two separate presses, with the key up in between, bring the window back to where it began.
    run_headless(12, [](uint64_t presented) { headless().keys[KEY_F11] = presented == 3 || presented == 7; });
    EXPECT_FALSE(headless().window.fullscreen);
    EXPECT_FALSE(game.session.settings.fullscreen);
}

TEST(PlayerControls, PAndPauseToggleAndFocusLossPausesOnlyWhenAsked) {
    struct Case {
        const char* name;
        bool pause_on_focus_loss;
        bool focused_at_start;
        bool paused_by_focus;
    };
    // The focus comes at frame 3 unless it was there, goes at frame 10 and
    // comes back at 20; P is pressed for frame 30, Pause for frame 40.
    const Case cases[] = {
        {"the game runs on by default", false, true, false},
        {"asked to, it pauses and stays paused", true, true, true},
        {"not paused before it ever had the focus", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder folder;
        std::vector<bool> paused;
        run_headless(45, [&](uint64_t presented) {
            if (presented == 0) game.session.settings.pause_on_focus_loss = c.pause_on_focus_loss;
            // Read before the inputs change, so paused[n] is the state after frame n.
            paused.push_back(game.session.paused);
            HeadlessState& window = headless();
            // With focus at the start the window has it for frames 1 to 9, lacks it for 10 to 19
            // and has it again from 20. Otherwise it is missing from frames 1 and 2 as well.
            window.window.focused = (c.focused_at_start || presented >= 2) && (presented < 9 || presented >= 19);
            window.keys[KEY_P] = presented == 29;
            window.keys[KEY_PAUSE] = presented == 39;
        });
        // Frames 1 and 2 matter for the case without focus at the start: a pause needs focus to be
        // lost, not merely absent.
        for (int frame : {1, 2, 3, 8, 9}) EXPECT_FALSE(paused[frame]) << frame;
        // Frames 20 and 29 lie after the focus has come back, so a pause it caused must outlast
        // its return.
        for (int frame : {10, 20, 29}) EXPECT_EQ(paused[frame], c.paused_by_focus) << frame;
        // P inverts whatever state it finds: it resumes a game that the focus paused and pauses
        // one that was running.
        EXPECT_EQ(paused[30], !c.paused_by_focus) << "P toggles";
        EXPECT_EQ(paused[40], c.paused_by_focus) << "and so does Pause";
    }
}

// The window's changes reach the file a second after the last of them, in
// one write; the size the window opened at is not a change.
TEST(PlayerControls, TheWindowsSizeIsSavedASecondAfterItSettles) {
    GameFolder folder;
    std::vector<std::string> file;
    run_headless(120, [&](uint64_t presented) {
        if (presented == 0) load_settings("settings.ini");
        file.push_back(read_text("settings.ini"));
        KitWindow& window = headless().window;
        if (presented == 10) window.windowed_width = 1200, window.windowed_height = 900;
        // The width changes again ten frames later, which restarts the wait. Counted from this
        // change the write would come in frame 80; counted from the last, in frame 90.
        if (presented == 50) window.windowed_width = 1300;
        if (presented == 60) window.windowed_width = 1400;
    });
    // Changed in frame 11: written in frame 40.
    EXPECT_EQ(file[10], "") << "nothing had changed";
    EXPECT_EQ(file[39], "");
    // The leading line break makes the match start at a whole line, and the height must follow the
    // width directly.
    EXPECT_NE(file[40].find("\nwindow_width = 1200\nwindow_height = 900\n"), std::string::npos) << file[40];
    // Changed in frames 51 and 61: written once, in frame 90.
    EXPECT_EQ(file[89], file[40]);
    EXPECT_NE(file[90].find("\nwindow_width = 1400\n"), std::string::npos) << file[90];
}

}  // namespace
