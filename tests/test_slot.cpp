// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/random.h"
#include "bonus/slot.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/kit_backend.h"
#include "tests/bonus_fixtures.h"
#include "tests/harness.h"

namespace {
// Single precision, because drawn_at compares matrices byte for byte and a wider value could round
// to another angle.
constexpr float PI = 3.1415927f;
// Reel 0 sits at +x, which the camera shows on the left.
const KitVector REEL_POSITIONS[3] = {{6, 14, -18}, {0, 14, -18}, {-6, 14, -18}};

// The order is part of the test: it is compared as a whole with the order of loading, and again
// with the order of playing.
const std::vector<std::string> SLOT_SOUNDS = {
    "sound/se/slot/insert/insert1.ogg", "sound/se/slot/insert/insert2.ogg", "sound/se/slot/insert/insert3.ogg",
    "sound/se/slot/insert/insert4.ogg", "sound/se/slot/insert/insert5.ogg", "sound/se/slot/insert/insert6.ogg",
    "sound/se/slot/insert/insert7.ogg", "sound/se/slot/hitted1.mp3",        "sound/se/slot/hitted2.mp3",
    "sound/se/slot/hitted3.mp3",        "sound/se/slot/hitted4.mp3",        "sound/se/slot/seven_hitted.mp3",
    "sound/se/slot/attention.mp3",
};
const std::string SEVEN_SOUND = "sound/se/slot/seven_hitted.mp3";
const std::string ATTENTION_SOUND = "sound/se/slot/attention.mp3";

std::string insert_sound(uint32_t number) { return "sound/se/slot/insert/insert" + std::to_string(number) + ".ogg"; }
std::string hit_sound(uint32_t number) { return "sound/se/slot/hitted" + std::to_string(number) + ".mp3"; }

struct Reels {
    int symbols[3];
};

// Braces evaluate their items from left to right, so the symbols are drawn in reel order. The
// source is left as it was, and the code under test then meets the same draws.
Reels peek_reels() {
    return peek_random([] { return Reels{{draw_symbol(), draw_symbol(), draw_symbol()}}; });
}

// Tests drive the machine through frame() and judge it by the saved state, the sounds played and
// the matrices drawn. The seed is fixed, so a run repeats exactly.
class SlotTest : public ::testing::Test {
  protected:
    GameFolder folder{false};
    // Every spin that starts is made a miss, so that timing runs never hit.
    bool force_misses = false;

    void SetUp() override {
        write_asset("model/slot.mqo");
        for (const std::string& path : SLOT_SOUNDS) write_asset(path);
        boot_headless(Normal);
        seed_random(2024);
        game.assets.slot_models[0] = kit_load_model("model/slot.mqo");
        // Each reel needs its own handle, since drawn_at tells the reels apart by model handle
        // alone.
        game.assets.slot_models[1] = kit_duplicate_model(game.assets.slot_models[0]);
        game.assets.slot_models[2] = kit_duplicate_model(game.assets.slot_models[0]);
        load_slot_sounds();
        reset_slot();
        // Far from the symbol angles, so a turning reel never looks stopped.
        game.session.frame_count = 1000;
    }
    void TearDown() override { kit_shutdown(); }

    // One frame of the machine, in the frame loop's order.
    void frame() {
        update_slot();
        // Spinning with the timer at 0 is true only in the frame where a spin starts. The symbols
        // are replaced after the update and before drawing, so the reels are drawn with the values
        // the test will look for.
        if (force_misses && game.saved.slot_state == Spinning && game.saved.slot_timer == 0) {
            game.saved.reels[0] = Lemon;
            game.saved.reels[1] = Orange;
            game.saved.reels[2] = Lemon;
        }
        kit_clear_screen();
        draw_slot();
        kit_flip();
        ++game.session.frame_count;
    }

    // Whether the last frame drew the reel at its place turned by `angle` about x.
    static bool drawn_at(int reel, float angle) {
        // The comparison is exact to the bit, so callers must build the angle with the same float
        // arithmetic as the drawing code. The first item with this reel's model decides, and a
        // reel that was not drawn gives false.
        KitMatrix expected = kit_placement_matrix(REEL_POSITIONS[reel], {angle, 0, 0});
        for (const KitDrawItem& item : headless().last_frame.items)
            if (item.kind == KitDrawKind::Model && item.handle == game.assets.slot_models[reel])
                return std::memcmp(&item.matrix, &expected, sizeof expected) == 0;
        return false;
    }
    static bool shows_symbol(int reel) {
        // A symbol is an eighth of a turn: symbol 2 gives 180 * PI / 360, a quarter turn.
        return drawn_at(reel, static_cast<float>(game.saved.reels[reel] * 90) * PI / 360.0f);
    }
    // The frame counter has moved on since the reel was drawn.
    static bool turning(int reel) {
        // frame() raises the counter after drawing, so the picture belongs to the number before. A
        // turning reel moves an eighth of a turn per frame, with each reel one step ahead of the
        // one before it.
        uint32_t drawn_frame = game.session.frame_count - 1;
        return drawn_at(reel, static_cast<float>((drawn_frame + reel) * 90u) * PI / 360.0f);
    }

    static void expect_announcement(const char* text, int ticks, int style) {
        EXPECT_STREQ(game.play.announce_text, text);
        EXPECT_EQ(game.play.announce_frames, ticks);
        EXPECT_EQ(game.play.announce_style, style);
    }
};

// Higher symbols are more likely: remainder 0 gives symbol 0, remainders 1 and 2 give symbol 1,
// and 28 to 35 give symbol 7.
TEST_F(SlotTest, DrawSymbolGivesSymbolKTheNextKPlusOneRemainders) {
    std::vector<int> symbol_of_remainder;
    for (int symbol = 0; symbol < SYMBOL_COUNT; ++symbol)
        symbol_of_remainder.insert(symbol_of_remainder.end(), symbol + 1, symbol);
    // One to eight add up to 36; another symbol count would make the remainders below index the
    // wrong table.
    ASSERT_EQ(symbol_of_remainder.size(), 36u);

    std::vector<uint32_t> draws = peek_random([] {
        std::vector<uint32_t> coming(2000);
        for (uint32_t& d : coming) d = random_u32();
        return coming;
    });
    bool seen[36] = {};
    for (uint32_t d : draws) {
        // Each call has to use exactly one draw, or the symbols would slip out of step with the
        // list taken beforehand.
        ASSERT_EQ(draw_symbol(), symbol_of_remainder[d % 36]) << "draw " << d;
        seen[d % 36] = true;
    }
    // Without this, a remainder that did not come up in the 2000 draws would go untested
    // unnoticed.
    for (int remainder = 0; remainder < 36; ++remainder) EXPECT_TRUE(seen[remainder]) << remainder;
}

TEST_F(SlotTest, LoadsThirteenQuietSoundsIntoTheirPlaces) {
    EXPECT_EQ(headless().sound_paths, SLOT_SOUNDS);
    for (int volume : headless().sound_volumes) EXPECT_EQ(volume, 63);
    // Playing every handle in table order shows that each sound was stored in its own place, which
    // the load order alone does not prove.
    for (int sound : game.assets.insert_sounds) kit_play_sound(sound);
    for (int sound : game.assets.hit_sounds) kit_play_sound(sound);
    kit_play_sound(game.assets.seven_sound);
    kit_play_sound(game.assets.attention_sound);
    EXPECT_EQ(headless().sounds_played, SLOT_SOUNDS);
}

TEST_F(SlotTest, ResetDrawsTheReelsLeftToRightAndStopsTheMachine) {
    // Starts from a machine in mid-spin, so the reset has something to undo. Spins owed are not
    // part of that and must survive it.
    game.saved.slot_state = Spinning;
    game.saved.slot_timer = 17;
    game.saved.spin_left = 5;
    Reels expected = peek_reels();
    reset_slot();
    EXPECT_EQ(game.saved.reels[0], expected.symbols[0]);
    EXPECT_EQ(game.saved.reels[1], expected.symbols[1]);
    EXPECT_EQ(game.saved.reels[2], expected.symbols[2]);
    EXPECT_EQ(game.saved.slot_state, Idle);
    EXPECT_EQ(game.saved.slot_timer, 0);
    EXPECT_EQ(game.saved.spin_left, 5);
}

TEST_F(SlotTest, ReelStepAndPayoutDelayChangeAtTheirBounds) {
    struct Step {
        int spins, normal, lite, high;
    };
    // The step is the number of frames between reel stops and shrinks as more spins are owed. Rows
    // stand on both sides of each bound: in Normal, 10 owed gives 5 and 9 gives 10. A negative
    // count acts like zero. Lite is not simply half of Normal, as 5 becomes 3 and 1 becomes 0.
    const Step steps[] = {
        {1000, 0, 0, 0}, {300, 0, 0, 0}, {299, 0, 0, 1}, {100, 0, 0, 1}, {99, 1, 0, 2},
        {50, 1, 0, 2},   {49, 2, 1, 4},  {30, 2, 1, 4},  {29, 3, 2, 6},  {20, 3, 2, 6},
        {19, 5, 3, 10},  {10, 5, 3, 10}, {9, 10, 5, 20}, {0, 10, 5, 20}, {-3, 10, 5, 20},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(reel_step(Normal, s.spins), s.normal) << s.spins;
        EXPECT_EQ(reel_step(Lite, s.spins), s.lite) << s.spins;
        EXPECT_EQ(reel_step(HighSpec, s.spins), s.high) << s.spins;
    }
    struct Delay {
        int symbol, normal, lite, high;
    };
    // Here Lite is exactly half and HighSpec double. Symbols outside the range, such as 8 and -1,
    // get the shortest delay, the same as symbols 6 and 7.
    const Delay delays[] = {
        {0, 300, 150, 600}, {1, 210, 105, 420}, {2, 150, 75, 300}, {3, 90, 45, 180}, {4, 60, 30, 120},
        {5, 60, 30, 120},   {6, 30, 15, 60},    {7, 30, 15, 60},   {8, 30, 15, 60},  {-1, 30, 15, 60},
    };
    for (const Delay& d : delays) {
        EXPECT_EQ(payout_delay(Normal, d.symbol), d.normal) << d.symbol;
        EXPECT_EQ(payout_delay(Lite, d.symbol), d.lite) << d.symbol;
        EXPECT_EQ(payout_delay(HighSpec, d.symbol), d.high) << d.symbol;
    }
}

TEST_F(SlotTest, ReelsStopLeftToRightThenTheMachinePausesBeforeTheNextSpin) {
    struct Pace {
        int frame_mode, step;
    };
    // A win would move the machine to Won and add a payout delay to the frames counted here.
    force_misses = true;
    for (Pace pace : {Pace{Normal, 10}, Pace{Lite, 5}, Pace{HighSpec, 20}}) {
        SCOPED_TRACE(pace.frame_mode);
        game.session.frame_mode = pace.frame_mode;
        game.saved.spin_left = 2;
        game.saved.slot_state = Idle;
        // A timer past the pause lets the first frame start a spin at once.
        game.saved.slot_timer = 99;
        frame();
        ASSERT_EQ(game.saved.slot_state, Spinning);
        EXPECT_EQ(game.saved.spin_left, 1);
        for (int reel = 0; reel < 3; ++reel) EXPECT_TRUE(turning(reel)) << reel;

        int stopped_at[3] = {-1, -1, -1};
        int frames = 0;
        while (game.saved.slot_state == Spinning && frames < 1000) {
            frame();
            ++frames;
            for (int reel = 0; reel < 3; ++reel) {
                if (stopped_at[reel] < 0 && shows_symbol(reel)) stopped_at[reel] = frames;
                // Checked in every frame, so a reel may not stop early, nor turn again once it has
                // stopped.
                if (stopped_at[reel] < 0) EXPECT_TRUE(turning(reel)) << "reel " << reel << " frame " << frames;
                else EXPECT_TRUE(shows_symbol(reel)) << "reel " << reel << " frame " << frames;
            }
        }
        EXPECT_EQ(stopped_at[0], pace.step);
        EXPECT_EQ(stopped_at[1], 2 * pace.step);
        // Reels 0 and 1 stop when the timer reaches one and two steps. The last one stops only
        // when the spin ends, which takes a timer beyond three steps: with a step of 10, frame 31.
        EXPECT_EQ(stopped_at[2], 3 * pace.step + 1);
        EXPECT_EQ(frames, 3 * pace.step + 1);
        EXPECT_EQ(game.saved.slot_state, Idle);

        int pause = 0;
        do {
            frame();
            ++pause;
        } while (game.saved.slot_state == Idle && pause < 1000);
        // The pause ends when the idle timer passes the step, so with a step of 10 the eleventh
        // frame already starts the next spin.
        EXPECT_EQ(pause, pace.step + 1);
        EXPECT_EQ(game.saved.spin_left, 0);
    }
}

TEST_F(SlotTest, WithHundredsOwedASpinStartsEveryOtherFrame) {
    force_misses = true;
    // From 100 owed upward the Normal step is 0, and the 139 left at the end still keep it there.
    game.saved.spin_left = 150;
    game.saved.slot_timer = 99;
    for (int n = 0; n <= 20; ++n) {
        frame();
        if (n % 2 == 0) {
            ASSERT_EQ(game.saved.slot_state, Spinning) << n;
            // With a step of 0 the first two reels are due in the starting frame itself; the third
            // turns until the spin ends in the next.
            EXPECT_TRUE(shows_symbol(0));
            EXPECT_TRUE(shows_symbol(1));
            EXPECT_TRUE(turning(2));
        } else {
            ASSERT_EQ(game.saved.slot_state, Idle) << n;
            for (int reel = 0; reel < 3; ++reel) EXPECT_TRUE(shows_symbol(reel));
        }
    }
    // Spins start at n = 0, 2, up to 20, which makes eleven.
    EXPECT_EQ(game.saved.spin_left, 150 - 11);
    EXPECT_EQ(game.saved.counts.spin_count, 11);
}

TEST_F(SlotTest, SpinsOwedStartInTheFrameTheyArriveWithAnInsertSoundAfterTheReels) {
    // Nothing owed: past the pause the timer is held at 99.
    for (int n = 1; n <= 14; ++n) {
        frame();
        EXPECT_EQ(game.saved.slot_state, Idle);
        // With nothing owed the step is 10, so the eleventh frame is the first one past the pause.
        // Holding the timer at 99 lets a later spin start without waiting.
        EXPECT_EQ(game.saved.slot_timer, n <= 10 ? n : 99);
    }
    EXPECT_EQ(game.saved.counts.spin_count, 0);
    EXPECT_TRUE(headless().sounds_played.empty());

    game.saved.spin_left = 30;  // a bronze coin won in this frame's settlement
    struct Coming {
        Reels reels;
        uint32_t sound_draw, next_draw;
    };
    // A start takes four draws, three for the reels and one for the sound; the fifth is kept to
    // show that nothing more was taken.
    Coming coming = peek_random([] {
        Reels reels{{draw_symbol(), draw_symbol(), draw_symbol()}};
        uint32_t sound_draw = random_u32();
        return Coming{reels, sound_draw, random_u32()};
    });
    frame();
    EXPECT_EQ(game.saved.slot_state, Spinning);
    EXPECT_EQ(game.saved.slot_timer, 0);
    EXPECT_EQ(game.saved.spin_left, 29);
    EXPECT_EQ(game.saved.counts.spin_count, 1);
    for (int reel = 0; reel < 3; ++reel) EXPECT_EQ(game.saved.reels[reel], coming.reels.symbols[reel]);
    // The remainder of 7 is raised by one to match the file numbers: a draw of 13 leaves 6 and
    // plays insert7.
    EXPECT_EQ(headless().sounds_played, std::vector<std::string>{insert_sound(coming.sound_draw % 7 + 1)});
    EXPECT_EQ(random_u32(), coming.next_draw);
}

TEST_F(SlotTest, SpinsOwedArrivingMidSpinQuickenThatSpin) {
    force_misses = true;
    game.saved.spin_left = 1;
    game.saved.slot_timer = 99;
    frame();
    ASSERT_EQ(game.saved.slot_state, Spinning);
    // One spin was owed and is now used, so the step is 10 and a timer of 5 stops no reel yet.
    for (int n = 0; n < 5; ++n) frame();
    EXPECT_TRUE(turning(0));
    EXPECT_EQ(game.saved.slot_timer, 5);

    game.saved.spin_left = 30;  // reel step 2: reels 0 and 1 due, the spin ends after 6
    // The step is looked up again in each frame from the spins owed now. This frame brings the
    // timer to 6, which is not beyond 3 * 2; the next one makes it 7 and ends the spin.
    frame();
    EXPECT_EQ(game.saved.slot_state, Spinning);
    EXPECT_TRUE(shows_symbol(0));
    EXPECT_TRUE(shows_symbol(1));
    EXPECT_TRUE(turning(2));
    frame();
    EXPECT_EQ(game.saved.slot_state, Idle);
}

TEST_F(SlotTest, ThreeOfAKindIsAnnouncedThenPaysIntoTheShowerAfterItsDelay) {
    struct Case {
        int frame_mode, symbol, spins_owed, delay;
        int32_t pool, special_pool;
        const char* text;
        bool seven;
    };
    // The two pools together make up the announced sum. BlackSeven sends 10000 of its 300000 to
    // the special pool, while Bell sends its whole 2000 there.
    const Case cases[] = {
        {Normal, Bell, 0, 90, 0, 2000, "2000コイン!", false},
        {Normal, BlackSeven, 5, 300, 290000, 10000, "300000コイン!", true},
        {HighSpec, RedSeven, 0, 420, 50000, 0, "50000コイン!", true},
        {Lite, Lemon, 2, 15, 100, 0, "100コイン!", false},
        {Normal, Plum, 12, 60, 1000, 0, "1000コイン!", false},
        // Only a damaged save holds this: pays as the lowest symbol, counts nothing.
        {Normal, 9, 0, 30, 100, 0, "100コイン!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        game.session.frame_mode = c.frame_mode;
        game.saved.spin_left = c.spins_owed;
        game.saved.slot_state = Spinning;
        // The last timer value at which the spin still runs, so a single frame ends it and finds
        // the win.
        game.saved.slot_timer = 3 * reel_step(c.frame_mode, c.spins_owed);
        for (int& reel : game.saved.reels) reel = c.symbol;
        game.saved.shower_pool = 0;
        game.saved.shower_special_pool = 0;
        game.saved.counts = CountBlock{};
        headless().sounds_played.clear();

        frame();
        ASSERT_EQ(game.saved.slot_state, Won);
        EXPECT_EQ(game.saved.slot_timer, 0);
        // Only the symbol that hit is counted; for symbol 9 every counter must stay at 0.
        for (int symbol = 0; symbol < SYMBOL_COUNT; ++symbol)
            EXPECT_EQ(game.saved.counts.symbol_hits[symbol], symbol == c.symbol ? 1 : 0) << symbol;
        // The announcement lasts 60 in all three speed classes, unlike the payout delay, which
        // changes with them.
        expect_announcement("アタリ!", 60, Flash);
        EXPECT_EQ(headless().sounds_played, std::vector<std::string>{ATTENTION_SOUND});
        for (int reel = 0; reel < 3; ++reel) EXPECT_TRUE(shows_symbol(reel));

        // The whole delay passes without payment even when spins are owed; the frame after it
        // pays.
        for (int n = 0; n < c.delay; ++n) frame();
        EXPECT_EQ(game.saved.slot_state, Won);
        EXPECT_EQ(game.saved.shower_pool, 0);
        EXPECT_EQ(game.saved.shower_special_pool, 0);
        EXPECT_EQ(game.saved.spin_left, c.spins_owed);

        struct Coming {
            uint32_t sound_draw;
            Reels reels;
        };
        bool owed = c.spins_owed > 0;
        // Sevens have a fixed sound and spend no draw on it, so their next reels begin one draw
        // earlier. Reels are drawn only if a spin is owed.
        Coming coming = peek_random([&] {
            Coming next{};
            if (!c.seven) next.sound_draw = random_u32();
            if (owed) next.reels = Reels{{draw_symbol(), draw_symbol(), draw_symbol()}};
            return next;
        });
        frame();
        EXPECT_EQ(game.saved.shower_pool, c.pool);
        EXPECT_EQ(game.saved.shower_special_pool, c.special_pool);
        expect_announcement(c.text, 600, Rainbow);
        // The low two bits pick one of four files: a draw of 6 gives 2 and plays hitted3.
        std::string payout_sound = c.seven ? SEVEN_SOUND : hit_sound((coming.sound_draw & 3) + 1);
        EXPECT_EQ(headless().sounds_played, (std::vector<std::string>{ATTENTION_SOUND, payout_sound}));
        EXPECT_EQ(game.saved.slot_timer, 0);
        // An owed spin starts in the payout frame itself, without the usual pause. It adds no
        // insert sound, as the list above holds only the attention and payout sounds.
        if (owed) {
            EXPECT_EQ(game.saved.slot_state, Spinning);
            EXPECT_EQ(game.saved.spin_left, c.spins_owed - 1);
            EXPECT_EQ(game.saved.counts.spin_count, 1);
            for (int reel = 0; reel < 3; ++reel) EXPECT_EQ(game.saved.reels[reel], coming.reels.symbols[reel]);
        } else {
            EXPECT_EQ(game.saved.slot_state, Idle);
            EXPECT_EQ(game.saved.counts.spin_count, 0);
        }
    }
}

TEST_F(SlotTest, AStateNoSaveShouldHoldStopsTheMachineWhereItIs) {
    game.saved.reels[0] = Bar;
    game.saved.reels[1] = Bell;
    game.saved.reels[2] = Plum;
    // Draws the reels once at known symbols, so there is a last picture to compare with.
    frame();
    game.saved.slot_state = 5;
    game.saved.slot_timer = 7;
    game.saved.spin_left = 10;
    // Changed after that frame on purpose: reel 0 must still be drawn at Bar, which shows that an
    // unknown state keeps the last angles and does not read the symbols again.
    game.saved.reels[0] = Lemon;
    uint32_t next_draw = peek_random([] { return random_u32(); });
    for (int n = 0; n < 3; ++n) frame();
    EXPECT_EQ(game.saved.slot_state, 5);
    EXPECT_EQ(game.saved.slot_timer, 7);
    EXPECT_EQ(game.saved.spin_left, 10);
    EXPECT_EQ(game.saved.counts.spin_count, 0);
    // The stopped machine must also leave the random source alone, although ten spins are owed.
    EXPECT_EQ(random_u32(), next_draw);
    EXPECT_TRUE(drawn_at(0, static_cast<float>(Bar * 90) * PI / 360.0f));
    EXPECT_TRUE(drawn_at(1, static_cast<float>(Bell * 90) * PI / 360.0f));
    EXPECT_TRUE(drawn_at(2, static_cast<float>(Plum * 90) * PI / 360.0f));
}

}  // namespace
