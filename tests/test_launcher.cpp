// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher: aim, cadence and the red cross.
#include <cmath>
#include <cstring>

#include "coins/launcher.h"
#include "core/maths.h"
#include "core/random.h"
#include "tests/machine_fixture.h"

namespace {

using LauncherTest = MachineTest;

// One frame of input as the frame loop reads it, then the launcher.
void launcher_frame(int buttons, bool enter) {
    // The old state has to be saved before the new one overwrites it, or a fresh press could not
    // be told from a held button.
    game.input.mouse_buttons_prev = game.input.mouse_buttons;
    game.input.mouse_buttons = buttons;
    std::memcpy(game.input.keys_prev, game.input.keys_now, sizeof game.input.keys_now);
    game.input.keys_now[KEY_ENTER] = enter ? 1 : 0;
    update_launcher();
}

TEST_F(LauncherTest, AimFollowsTheMouseAndIsClampedToTheBoard) {
    struct Case {
        int small_window;
        int mouse_x;
        float aim;
    };
    // The aim is the cursor's distance from the window's middle, scaled so that 168 pixels (small)
    // or 215 (large) make 9 units. It is mirrored: left of the middle is positive. With the small
    // window, x = 300 gives (400 - 300) * 9 / 168, about 5.36. The aims here are not yet clamped,
    // so x = 100 gives about 16.07.
    const Case cases[] = {
        {1, 400, 0.0f},
        {1, 232, 9.0f},
        {1, 568, -9.0f},
        {1, 100, 300.0f * 9.0f / 168.0f},
        {1, 300, 100.0f * 9.0f / 168.0f},
        {1, 799, -399.0f * 9.0f / 168.0f},
        {0, 512, 0.0f},
        {0, 297, 9.0f},
        {0, 727, -9.0f},
        {0, 0, 512.0f * 9.0f / 215.0f},
        {0, 400, 112.0f * 9.0f / 215.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "small " << c.small_window << ", mouse x " << c.mouse_x);
        start(Normal, c.small_window);
        game.input.mouse_x = c.mouse_x;
        game.input.mouse_y = 100;
        // Peek at the one draw the drop will make.
        RandomPosition before;
        // The generator's place is noted before and after this draw and then put back, so the
        // launcher draws this very number and the test can work out the exact landing place.
        float jitter = random_between(-2.0, 2.0);
        RandomPosition after_one_draw;
        before.restore();

        launcher_frame(1, false);
        ASSERT_NE(game.coins.coin_last, nullptr);
        // The jitter is added first and the sum is clamped. With an aim of 16.07 even a jitter of
        // -2 leaves 14.07, so the coin falls at exactly 9.
        float expected = std::min(std::max(jitter + c.aim, -9.0f), 9.0f);
        btVector3 at = coin_origin(game.coins.coin_last);
        EXPECT_EQ(at.x(), expected);
        EXPECT_LE(std::fabs(at.x()), 9.0f);
        EXPECT_EQ(at.y(), 22.0f);
        EXPECT_EQ(at.z(), -9.0f);
        EXPECT_EQ(game.coins.coin_last->kind, silver_normal);
        EXPECT_EQ(body_pose(game.coins.coin_last->body).getRotation(), btQuaternion(0, 0, 0, 1));
        EXPECT_EQ(game.coins.coin_last->body->getLinearVelocity(), btVector3(0, 0, 0));
        // The drop must use up one random number, no more and no less, or whatever draws next
        // would get a different one.
        EXPECT_TRUE(RandomPosition() == after_one_draw);
    }
}

TEST_F(LauncherTest, DropsLandOnTheBoardAcrossTheSpread) {
    start(Normal, 1);
    game.input.mouse_y = 100;
    // Starting each bound at the opposite end lets the first coin set both.
    float lowest = 9, highest = -9;
    for (int drop = 0; drop < 200; ++drop) {
        game.input.mouse_x = 232;  // aim +9: the upper part of the spread is clamped
        // Without this reset the held button would drop a coin in just one of every four frames.
        game.play.launch_cooldown = 0;
        launcher_frame(1, false);
        ASSERT_NE(game.coins.coin_last, nullptr);
        float x = coin_origin(game.coins.coin_last).x();
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
    }
    // With an aim of 9 the jitter of -2 to 2 spans 7 to 11, and the clamp folds what lies above 9
    // onto 9. Coming below 7.2 shows that the lower end of the spread is reached.
    EXPECT_GE(lowest, 7.0f);
    EXPECT_LT(lowest, 7.2f);
    EXPECT_EQ(highest, 9.0f);
}

TEST_F(LauncherTest, CadenceOfEachTrigger) {
    // The input is given as functions of the frame number, so one table can describe held, tapped
    // and repeated triggers.
    struct Case {
        const char* name;
        int mode;
        std::function<int(int)> buttons;  // mouse bits by frame
        std::function<bool(int)> enter;
        int auto_drop;
        std::vector<int> drop_frames;
    };
    auto none = [](int) { return 0; };
    auto no_enter = [](int) { return false; };
    auto left_held = [](int) { return 1; };
    auto left_click = [](int f) { return f == 0 ? 1 : 0; };
    // The cooldown is 4 frames in Normal, 2 in Lite and 8 in HighSpec. Left and enter repeat while
    // held; right needs a fresh press each time. A right press during the cooldown is lost, not
    // kept for later: pressed in frames 0, 2 and 4, it drops coins in 0 and 4. In the two-frame
    // Lite click the second coin falls in frame 2, when the button is already up but was still
    // down in frame 1.
    const Case cases[] = {
        {"left held", Normal, left_held, no_enter, 0, {0, 4, 8, 12, 16}},
        {"left held", Lite, left_held, no_enter, 0, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}},
        {"left held", HighSpec, left_held, no_enter, 0, {0, 8, 16}},
        {"left click", Normal, left_click, no_enter, 0, {0}},
        {"left click", Lite, left_click, no_enter, 0, {0}},
        {"left click", HighSpec, left_click, no_enter, 0, {0}},
        {"left click held two frames in Lite", Lite, [](int f) { return f < 2 ? 1 : 0; }, no_enter, 0, {0, 2}},
        {"right held", Normal, [](int) { return 2; }, no_enter, 0, {0}},
        {"right pressed again and again",
         Normal,
         [](int f) { return f % 2 == 0 ? 2 : 0; },
         no_enter,
         0,
         {0, 4, 8, 12, 16}},
        {"right pressed in the cooldown", Normal, [](int f) { return f == 0   ? 1
                                                                     : f == 2 ? 2
                                                                              : 0; }, no_enter, 0, {0}},
        {"middle button", Normal, [](int) { return 4; }, no_enter, 0, {}},
        {"enter held", Normal, none, [](int) { return true; }, 0, {0, 4, 8, 12, 16}},
        {"enter tapped", HighSpec, none, [](int f) { return f == 0; }, 0, {0}},
        {"automatic", Normal, none, no_enter, 1, {0, 4, 8, 12, 16}},
        {"automatic", HighSpec, none, no_enter, 1, {0, 8, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", mode " << c.mode);
        start(c.mode);
        game.input.mouse_x = 512;
        game.input.mouse_y = 300;
        game.play.auto_drop = c.auto_drop;
        std::vector<int> drops;
        for (int frame = 0; frame < 20; ++frame) {
            // A drop is recognised by the counter moving within this one frame.
            int32_t before = game.saved.counts.inserted_count;
            launcher_frame(c.buttons(frame), c.enter(frame));
            if (game.saved.counts.inserted_count != before) drops.push_back(frame);
        }
        EXPECT_EQ(drops, c.drop_frames);
        // No physics runs here, so each dropped coin is still in the registry to be counted.
        EXPECT_EQ(registry_walk().size(), c.drop_frames.size());
    }
}

TEST_F(LauncherTest, NothingHappensWhileTheCursorIsOutside) {
    struct Case {
        int small_window;
        int x, y;
    };
    // The edges are tested exactly: -1 is outside, and so is a coordinate equal to the width or
    // height, since the last pixel inside is one less.
    const Case cases[] = {{1, -1, 100}, {1, 800, 100}, {1, 100, 600}, {1, 100, -1}, {0, 1024, 100}, {0, 100, 768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "small " << c.small_window << " at " << c.x << ", " << c.y);
        start(Normal, c.small_window);
        game.saved.own_coin = 10;
        game.play.auto_drop = 1;
        game.input.mouse_x = c.x;
        game.input.mouse_y = c.y;
        // With the left button, enter and automatic dropping all active, the random generator must
        // still stand where it stood.
        RandomPosition before;
        launcher_frame(1, true);
        EXPECT_EQ(game.coins.coin_first, nullptr);
        EXPECT_EQ(game.saved.own_coin, 10);
        EXPECT_EQ(game.saved.counts.inserted_count, 0);
        // A cooldown started out here would delay the first drop after the cursor returns.
        EXPECT_EQ(game.play.launch_cooldown, 0);
        EXPECT_TRUE(RandomPosition() == before);
        EXPECT_TRUE(frame_of(draw_launcher_cursor).items.empty());
        // Back inside, the held trigger fires at once.
        game.input.mouse_x = 300;
        game.input.mouse_y = 300;
        launcher_frame(1, true);
        EXPECT_EQ(game.saved.counts.inserted_count, 1);
    }
}

TEST_F(LauncherTest, OwnCoinNeverGoesBelowZero) {
    start();
    game.input.mouse_x = 512;
    game.input.mouse_y = 300;
    game.saved.own_coin = 1;
    // The first drop spends the one coin; the second finds none left and still drops, so the stock
    // stays at 0 while the inserted count reaches 2.
    for (int expected_own_coin : {0, 0}) {
        game.play.launch_cooldown = 0;
        launcher_frame(2, false);
        // A frame with the button released is needed between drops, because the right button acts
        // on a new press.
        launcher_frame(0, false);
        EXPECT_EQ(game.saved.own_coin, expected_own_coin);
    }
    EXPECT_EQ(game.saved.counts.inserted_count, 2);
    EXPECT_EQ(registry_walk().size(), 2u);
}

TEST_F(LauncherTest, CrossStandsAtTheClampedCursorAndTurns) {
    struct Case {
        int small_window;
        int mouse_x;
        int cx, cy;
    };
    // The cross keeps to the columns where the aim reaches its limits: 232 to 568 in the small
    // window, 297 to 727 in the large one. Its height is fixed at 40 or 50, whatever mouse_y says.
    const Case cases[] = {{1, 100, 232, 40}, {1, 232, 232, 40}, {1, 400, 400, 40}, {1, 567, 567, 40},
                          {1, 568, 568, 40}, {1, 799, 568, 40}, {0, 0, 297, 50},   {0, 1023, 727, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "small " << c.small_window << ", mouse x " << c.mouse_x);
        start(Normal, c.small_window);
        game.input.mouse_x = c.mouse_x;
        game.input.mouse_y = 10;
        game.session.frame_count = 0;  // unturned: the first line lies flat
        KitFrame flat = frame_of(draw_launcher_cursor);
        ASSERT_EQ(flat.items.size(), 2u);
        const KitDrawItem& a = flat.items[0];
        const KitDrawItem& b = flat.items[1];
        EXPECT_EQ(std::vector<int>({a.x1, a.y1, a.x2, a.y2}), std::vector<int>({c.cx - 10, c.cy, c.cx + 10, c.cy}));
        EXPECT_EQ(std::vector<int>({b.x1, b.y1, b.x2, b.y2}), std::vector<int>({c.cx, c.cy - 10, c.cx, c.cy + 10}));
        for (const KitDrawItem& line : flat.items) {
            EXPECT_EQ(line.kind, KitDrawKind::Line);
            EXPECT_EQ(line.colour, 0xFF0000u);
            EXPECT_EQ(line.thickness, 3);
        }
        // The cross turns 3 degrees a frame, so 30 frames make 90. The second line then runs from
        // right to left, which shows the direction of the turn.
        game.session.frame_count = 30;  // a quarter turn: the first line stands upright
        KitFrame upright = frame_of(draw_launcher_cursor);
        ASSERT_EQ(upright.items.size(), 2u);
        const KitDrawItem& p = upright.items[0];
        const KitDrawItem& q = upright.items[1];
        EXPECT_EQ(std::vector<int>({p.x1, p.y1, p.x2, p.y2}), std::vector<int>({c.cx, c.cy - 10, c.cx, c.cy + 10}));
        EXPECT_EQ(std::vector<int>({q.x1, q.y1, q.x2, q.y2}), std::vector<int>({c.cx + 10, c.cy, c.cx - 10, c.cy}));
    }
}

TEST_F(LauncherTest, CrossTurnsAtHighFrameCounts) {
    start();
    game.input.mouse_x = 512;
    game.input.mouse_y = 10;
    // Read as unsigned, the count keeps turning forward near the wrap.
    game.session.frame_count = 4294967295u;
    KitFrame frame = frame_of(draw_launcher_cursor);
    ASSERT_EQ(frame.items.size(), 2u);
    // This repeats the conversion from frames to radians in single precision, where the count
    // itself rounds to 4294967296. Taken as signed, it would be -1 and turn the cross back by 3
    // degrees.
    float angle = 4294967295.0f * 3.0f * 6.2831855f / 360.0f;
    float u = game_cos(angle) * 10.0f;
    float v = game_sin(angle) * 10.0f;
    // The first end lies at the centre minus the turned arm, and the cast drops the fraction.
    EXPECT_EQ(frame.items[0].x1, static_cast<int>(512 - u));
    EXPECT_EQ(frame.items[0].y1, static_cast<int>(50 - v));
}

}  // namespace
