// SPDX-License-Identifier: GPL-3.0-or-later
// The HUD's counters and the frame rate.
#include <cstdio>
#include <string>

#include "core/texts.h"
#include "tests/machine_fixture.h"
#include "ui/hud.h"

namespace {

using HudTest = MachineTest;

// The HUD is compared as one flat, ordered list: each counter's label, then its value 20 pixels
// lower in the same colour and font, with the frame rate last. A text that moves, changes colour
// or swaps places with another fails the test.
TEST_F(HudTest, EveryCounterInItsPlaceInBothWindows) {
    struct Line {
        const char* label;
        const char* value;
        uint32_t colour;
        int small_x, small_y, large_x, large_y;
    };
    // Values are padded on the left to nine characters, so 7 becomes eight spaces and a digit.
    // Nine is a minimum: the ten digits of 1234567890 are shown whole.
    const Line lines[] = {
        {"コイン", "1234567890", 0xFFFF00, 600, 30, 830, 30},
        {"のこりスピン", "        7", 0xFFFFFF, 600, 70, 830, 70},
        {"のこりシャワー", "   300000", 0xFFFFFF, 600, 110, 830, 110},
        {"のこりウォール", "        2", 0xFFFFFF, 600, 150, 830, 150},
        {"かくとくコイン", "       55", 0xFFFFFF, 30, 30, 830, 230},
        {"いれたコイン", "       66", 0xFFFFFF, 30, 70, 830, 270},
        {"よこおちコイン", "       77", 0xFFFFFF, 30, 110, 830, 310},
        {"スピンかいすう", "       88", 0xFFFFFF, 600, 210, 830, 390},
        {"ブラックセブン", "        1", 0x808080, 600, 250, 830, 430},
        {"レッドセブン", "        2", 0xFF8080, 600, 290, 830, 470},
        {"BAR", "        3", 0xFFFFFF, 600, 330, 830, 510},
        {"ベル", "        4", 0xFFD020, 600, 370, 830, 550},
        {"プラム", "        5", 0x8080FF, 600, 410, 830, 590},
        {"スイカ", "        6", 0x80FF80, 600, 450, 830, 630},
        {"オレンジ", "        7", 0xFFB080, 600, 490, 830, 670},
        {"レモン", "  -123456", 0xFFFF00, 600, 530, 830, 710},
        {"だいのうえのコイン", "        3", 0xFFFFFF, 30, 520, 30, 690},
    };
    for (int small : {1, 0}) {
        SCOPED_TRACE(small ? "800x600" : "1024x768");
        start(Normal, small);
        game.saved.own_coin = 1234567890;
        game.saved.spin_left = 7;
        // The two pools share one counter: 290000 + 10000 gives the 300000 in the table.
        game.saved.shower_pool = 290000;
        game.saved.shower_special_pool = 10000;
        game.saved.wall_left = 61;
        // The values differ so that swapped counters show up. The record is not in screen order:
        // its 66, 77, 55 appear from top to bottom as 55, 66, 77. The negative last entry checks
        // that the sign fits inside the padding.
        game.saved.counts = {66, 77, 55, 88, {1, 2, 3, 4, 5, 6, 7, -123456}};
        // Shown with one decimal, 29.96 rounds to 30.0.
        game.presentation.fps = 29.96;
        for (int i = 0; i < 3; ++i) place_coin(silver_normal, 3.0f * i, 1, 0);

        std::vector<DrawnText> expected;
        for (const Line& line : lines) {
            int x = small ? line.small_x : line.large_x;
            int y = small ? line.small_y : line.large_y;
            expected.push_back({line.label, x, y, line.colour, game.assets.hud_font});
            expected.push_back({line.value, x, y + 20, line.colour, game.assets.hud_font});
        }
        expected.push_back({"FPS: 30.0", 30, small ? 560 : 730, 0x00FFFF, game.assets.hud_font});
        EXPECT_EQ(texts_of(frame_of(draw_hud)), expected);
    }
}

std::string hud_value_below(const char* label) {
    std::vector<DrawnText> texts = texts_of(frame_of(draw_hud));
    // Testing i + 1 keeps the value's index in range and ends the loop at once on an empty list,
    // where size() - 1 would wrap round.
    for (size_t i = 0; i + 1 < texts.size(); ++i)
        if (texts[i].text == label) return texts[i + 1].text;
    // Naming the label in the result makes a failed comparison say which counter was not found.
    return "(no " + std::string(label) + ")";
}

// The English HUD is the Japanese one with other words: every text, colour
// and place the same but the labels, which come from the English column.
TEST_F(HudTest, InEnglishEveryLineStandsWhereTheJapaneseOneDoes) {
    for (int small : {1, 0}) {
        SCOPED_TRACE(small ? "800x600" : "1024x768");
        start(Normal, small);
        game.saved.own_coin = 12345;
        game.saved.counts = {1, 2, 3, 4, {5, 6, 7, 8, 9, 10, 11, 12}};
        game.session.language = Japanese;
        std::vector<DrawnText> japanese = texts_of(frame_of(draw_hud));
        game.session.language = English;
        std::vector<DrawnText> english = texts_of(frame_of(draw_hud));
        // Fatal, because the loop below indexes the Japanese list by the English one's length.
        ASSERT_EQ(english.size(), japanese.size());
        int label = 0;
        // Of 35 texts, the even places 0 to 32 are labels and 34 is the frame rate. Label ids are
        // found by counting up from HudCoins, so the ids must stay consecutive and in drawing
        // order.
        for (size_t i = 0; i < english.size(); ++i) {
            DrawnText expected = japanese[i];
            // Labels and values alternate, the frame rate closes the list.
            if (i % 2 == 0 && i + 1 < english.size())
                expected.text = text_in(static_cast<TextId>(static_cast<int>(TextId::HudCoins) + label++), English);
            EXPECT_EQ(english[i], expected) << i;
        }
        EXPECT_EQ(label, 17);
    }
}

TEST_F(HudTest, WallTimeIsShownInWholeSecondsRoundedUp) {
    start();
    EXPECT_EQ(hud_value_below("だいのうえのコイン"), "        0");
    // At 60 ticks a second any started second counts whole: 60 ticks still show 1, 61 show 2.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "        0"}, {1, "        1"}, {60, "        1"}, {61, "        2"}, {3600, "       60"}};
    for (const auto& [ticks, shown] : cases) {
        game.saved.wall_left = ticks;
        EXPECT_EQ(hud_value_below("のこりウォール"), shown) << ticks << " ticks";
    }
}

TEST_F(HudTest, FrameRateColourByMode) {
    struct Case {
        int mode;
        double fps;
        uint32_t colour;  // 0: not drawn
    };
    // Each pair sits on either side of a limit, and the limit itself belongs to the better colour.
    // An unknown mode draws no frame rate.
    const Case cases[] = {
        {Normal, 25.0, 0x00FFFF},
        {Normal, 24.9, 0xFFFF00},
        {Normal, 15.0, 0xFFFF00},
        {Normal, 14.9, 0xFF0000},
        {Lite, 10.0, 0x00FFFF},
        {Lite, 9.9, 0xFFFF00},
        {Lite, 5.0, 0xFFFF00},
        {Lite, 4.9, 0xFF0000},
        {HighSpec, 50.0, 0x00FFFF},
        {HighSpec, 49.9, 0xFFFF00},
        {HighSpec, 30.0, 0xFFFF00},
        {HighSpec, 29.9, 0xFF0000},
        {3, 60.0, 0},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.fps << " fps");
        game.session.frame_mode = c.mode;
        game.presentation.fps = c.fps;
        std::vector<DrawnText> texts = texts_of(frame_of(draw_hud));
        // 17 labels and 17 values make 34 texts; the frame rate is the 35th.
        ASSERT_EQ(texts.size(), c.colour ? 35u : 34u);
        if (c.colour) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "FPS: %4.1f", c.fps);
            EXPECT_EQ(texts.back(), (DrawnText{expected, 30, 730, c.colour, game.assets.hud_font}));
        }
    }
}

}  // namespace
