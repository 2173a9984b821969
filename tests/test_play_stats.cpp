// SPDX-License-Identifier: GPL-3.0-or-later
// The player's statistics: the sums and ratios, the pooling of runs, the
// minute samples of own_coin, and the events that feed the counters.
#include <cmath>
#include <limits>
#include <vector>

#include "bonus/awards.h"
#include "bonus/shower.h"
#include "bonus/slot.h"
#include "coins/launcher.h"
#include "coins/settlement.h"
#include "core/ledger.h"
#include "core/play_stats.h"
#include "tests/machine_fixture.h"

namespace {

// Checks the play counters from plain arithmetic up to the running machine. Hand-made PlayStats
// values go through add_stats, and the sums then go through payback_percent and net_coins; rates,
// the pooling of runs and the t factor are checked against worked figures. The later tests drive
// the global game instead and read game.session.stats. They compare absolute counters, so the game
// must be put back to a fresh state before each case, or one case's counts would run into the
// next.
constexpr uint64_t TOP = std::numeric_limits<uint64_t>::max();

// Fills only the four fields that the sum, payback and net cases look at. The rest keep their
// defaults; EveryCounterIsAdded covers those.
PlayStats figures(uint64_t inserted_count, uint64_t won_value, uint64_t biggest = 0, uint64_t ticks = 0) {
    PlayStats stats;
    stats.inserted_count = inserted_count;
    stats.won_value = won_value;
    stats.biggest_award = biggest;
    stats.ticks = ticks;
    return stats;
}

TEST(PlayStatsSums, AllTimeIsTheEarlierAndTheSessionTogether) {
    struct Case {
        const char* name;
        PlayStats earlier, session;
        uint64_t inserted_count, won_value, biggest, ticks;
        double payback;  // NaN: none
        int64_t net;
    };
    // NaN marks a payback that does not exist because nothing was inserted. It compares unequal
    // even to itself, so the loop below has to test for it with isnan.
    const double none = std::nan("");
    // The hour of automatic dropping, worked through: 25380 won for 27000 inserted is 94 percent,
    // and 25380 - 27000 is a net of -1620. In the last two rows the limits decide: TOP - 1 plus 5
    // stays at TOP instead of wrapping to 3, and a net outside int64_t is held at its nearest end.
    const Case cases[] = {
        {"nothing played", {}, {}, 0, 0, 0, 0, none, 0},
        // A session that only won what the field held at the start.
        {"zero dropped", {}, figures(0, 120), 0, 120, 0, 0, none, 120},
        {"an hour of automatic dropping", figures(0, 0), figures(27000, 25380, 1000, 216000), 27000, 25380, 1000,
         216000, 94.0, -1620},
        {"the biggest award is the larger, not the sum", figures(10, 5, 10000), figures(10, 5, 2000), 20, 10, 10000, 0,
         50.0, -10},
        // The HUD's 32-bit counters would have wrapped to 0x10 here.
        {"past the 32-bit counters' wrap", figures(0xFFFFFFF0u, 0xFFFFFFF0u), figures(0x20, 0x20), 0x100000010ull,
         0x100000010ull, 0, 0, 100.0, 0},
        {"huge counters", figures(1ull << 62, 1ull << 62), figures(1ull << 62, 1ull << 63), 1ull << 63, 3ull << 62, 0,
         0, 150.0, 1ll << 62},
        {"a sum past 64 bits stays at the top", figures(TOP - 1, 0, TOP, TOP), figures(5, 1, 1, 1), TOP, 1, TOP, TOP,
         100.0 / 18446744073709551615.0, std::numeric_limits<int64_t>::min()},
        {"a gain beyond 63 bits is held at the most", figures(0, TOP), figures(0, 0), 0, TOP, 0, 0, none,
         std::numeric_limits<int64_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayStats sum = add_stats(c.earlier, c.session);
        EXPECT_EQ(sum.inserted_count, c.inserted_count);
        EXPECT_EQ(sum.won_value, c.won_value);
        EXPECT_EQ(sum.biggest_award, c.biggest);
        EXPECT_EQ(sum.ticks, c.ticks);
        // The tolerance has a relative and an absolute part. The absolute one matters where the
        // expected payback is nearly zero, as in the row that divides 1 by TOP.
        if (std::isnan(c.payback)) EXPECT_TRUE(std::isnan(payback_percent(sum)));
        else EXPECT_NEAR(payback_percent(sum), c.payback, 1e-9 * std::fabs(c.payback) + 1e-12);
        EXPECT_EQ(net_coins(sum), c.net);
    }
}

TEST(PlayStatsSums, EveryCounterIsAdded) {
    PlayStats one;
    // biggest_award is missing here because add_stats takes the larger of the two instead of their
    // sum. A new summed counter has to be entered both here and in the list below to be covered.
    uint64_t* fields[] = {&one.inserted_count, &one.won_coins, &one.won_value,    &one.lost_coins, &one.side_total,
                          &one.spins,          &one.showers,   &one.shower_coins, &one.ticks};
    for (uint64_t* field : fields) *field = 3;
    for (uint64_t& hits : one.hits) hits = 3;
    // Adding the object to itself makes 3 + 3 = 6 the only right answer; a field that was merely
    // copied from one side would show 3.
    PlayStats sum = add_stats(one, one);
    for (uint64_t value : {sum.inserted_count, sum.won_coins, sum.won_value, sum.lost_coins, sum.side_total, sum.spins,
                           sum.showers, sum.shower_coins, sum.ticks})
        EXPECT_EQ(value, 6u);
    for (uint64_t hits : sum.hits) EXPECT_EQ(hits, 6u);
}

TEST(PlayStatsSums, RatesPerHour) {
    struct Case {
        uint64_t count, ticks;
        double per_hour;
    };
    // No time played gives a rate of 0, even with 10 counted, so the division by zero ticks is
    // never shown to the player. One count in a minute scales up to 60 an hour, and 27000 in two
    // hours down to 13500.
    const Case cases[] = {{0, 0, 0.0},
                          {10, 0, 0.0},
                          {10, TICKS_PER_HOUR, 10.0},
                          {1, TICKS_PER_MINUTE, 60.0},
                          {27000, 2 * TICKS_PER_HOUR, 13500.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(per_hour(c.count, c.ticks), c.per_hour) << c.count << " in " << c.ticks;
}

TEST(PlayStatsPooling, MeanAndConfidenceAcrossRuns) {
    const double none = std::nan("");
    struct Case {
        const char* name;
        std::vector<double> paybacks;
        int runs;
        double mean, half_width;  // NaN: none
    };
    // The half width is t times the sample deviation over the square root of the number of runs,
    // with one degree of freedom fewer than runs. For 90 and 100 the deviation is sqrt(50) =
    // 7.071, over sqrt(2) gives 5, and times 12.706 gives 63.53.
    const Case cases[] = {
        {"no runs", {}, 0, none, none},
        {"one run has no interval", {95.0}, 1, 95.0, none},
        {"two runs: t of one degree of freedom", {90.0, 100.0}, 2, 95.0, 12.706 * 5.0},
        {"a run without a payback is left out", {none, 90.0, 100.0}, 2, 95.0, 12.706 * 5.0},
        {"equal runs", std::vector<double>(32, 94.0), 32, 94.0, 0.0},
        // Sample deviation sqrt(10 / 7), t(7) = 2.365, sqrt(8) = 2.8284.
        {"eight runs", {93, 94, 95, 96, 94, 95, 93, 96}, 8, 94.5, 2.365 * 1.1952286093 / 2.8284271247},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PooledPayback pooled = pool_paybacks(c.paybacks);
        // The count is of the runs that went into the mean, not of the entries passed in: NaN, 90
        // and 100 count as 2.
        EXPECT_EQ(pooled.runs, c.runs);
        if (std::isnan(c.mean)) EXPECT_TRUE(std::isnan(pooled.mean));
        else EXPECT_NEAR(pooled.mean, c.mean, 1e-9);
        if (std::isnan(c.half_width)) EXPECT_TRUE(std::isnan(pooled.half_width));
        else EXPECT_NEAR(pooled.half_width, c.half_width, 1e-6);
    }
}

TEST(PlayStatsPooling, StudentT) {
    struct Case {
        int degrees;
        double t;
    };
    // Beyond the table the expansion must meet it where it ends and go on
    // falling towards the normal point.
    const Case cases[] = {{1, 12.706}, {7, 2.365}, {30, 2.042}, {31, 2.0395}, {60, 2.0003}, {1000, 1.9623}};
    for (const Case& c : cases) EXPECT_NEAR(student_t_975(c.degrees), c.t, 5e-4) << c.degrees;
    // A single run leaves zero degrees of freedom. NaN here matches the missing interval of one
    // run in the pooling test.
    EXPECT_TRUE(std::isnan(student_t_975(0)));
}

// A point a minute in every frame mode, each at the start of its minute.
TEST(PlayTime, OwnCoinIsSampledOnceAMinute) {
    struct Case {
        int frame_mode;
        int frames_a_minute;
    };
    // These are 30, 15 and 60 frames a second. The sampling has to go by time, as a fixed number
    // of frames would be right in one mode only.
    for (const Case& c : {Case{Normal, 1800}, Case{Lite, 900}, Case{HighSpec, 3600}}) {
        SCOPED_TRACE(c.frame_mode);
        reset_game_state();
        game.session.frame_mode = c.frame_mode;
        // Two whole minutes and one frame more: the extra frame opens the third minute and so
        // takes the third sample.
        int frames = 2 * c.frames_a_minute + 1;
        for (int frame = 0; frame < frames; ++frame) {
            // The coin count is set to the frame's number, so a sample tells when it was taken. In
            // Normal the samples must read 0, 1800 and 3600.
            game.saved.own_coin = frame;
            record_play_time();
        }
        EXPECT_EQ(game.session.own_coin_by_minute, (std::vector<int32_t>{0, c.frames_a_minute, 2 * c.frames_a_minute}));
        // Ticks measure time, not frames: a frame in Lite adds twice as many as one in Normal and
        // four times as many as one in HighSpec.
        EXPECT_EQ(game.session.stats.ticks, static_cast<uint64_t>(frames) * TICKS_PER_MINUTE / c.frames_a_minute);
    }
    reset_game_state();
}

// ---------------------------------------------------------------------------
// What the game counts, step by step

using PlayCountTest = MachineTest;

// A coin of that kind just below the field, so far across: over the front
// edge inside the side walls, off a side beyond them.
void settle_one(int kind, float x) {
    // A coin has to be settled before it can be awarded, so the calls keep this order. A coin lost
    // off the side goes through both as well and must come out with no award.
    place_coin(kind, x, -6.0f, 10.0f);
    settle_coins();
    award_won_coins();
}

TEST_F(PlayCountTest, EachEventCountsWhereItHappens) {
    struct Case {
        const char* name;
        std::function<void()> act;
        PlayStats expected;  // the change it makes
    };
    // Builds the expected change from the named fields alone. Whatever a case does not name stays
    // at its default, so a step that also moves some other compared counter fails.
    auto with = [](std::function<void(PlayStats&)> set) {
        PlayStats stats;
        set(stats);
        return stats;
    };
    const Case cases[] = {
        {"a coin dropped",
         [] {
             // With automatic dropping on and the cooldown run out, a single update_launcher call
             // drops one coin.
             game.input.mouse_x = 512;
             game.input.mouse_y = 384;
             game.play.auto_drop = 1;
             game.play.launch_cooldown = 0;
             update_launcher();
             game.play.auto_drop = 0;
         },
         with([](PlayStats& s) { s.inserted_count = 1; })},
        {"a gold coin over the front", [] { settle_one(gold_naga, 0.0f); }, with([](PlayStats& s) {
             // A gold_naga is worth 35. As the only award since start(), it is the biggest one
             // too.
             s.won_coins = 1;
             s.won_value = 35;
             s.biggest_award = 35;
         })},
        {"a coin off the side", [] { settle_one(gold_atsu, 14.0f); }, with([](PlayStats& s) {
             // The 15 of a gold_atsu goes to side_total; won_value and biggest_award must not
             // move.
             s.lost_coins = 1;
             s.side_total = 15;
         })},
        {"a pink coin's shower", [] { award_won_coin(pink); }, with([](PlayStats& s) {
             // The coin's own 100 goes to won_value, while the shower it sets off is the larger
             // award and sets biggest_award to 10000. shower_coins stays at 0, since those coins
             // count only as they are poured.
             s.won_coins = 1;
             s.won_value = 100;
             s.showers = 1;
             s.biggest_award = 10000;
         })},
        {"a Bell hit and its payout",
         [] {
             // The state is set to Spinning by hand, so no spin is counted here: spins goes up
             // when a spin starts, not when it ends.
             for (int& reel : game.saved.reels) reel = Bell;
             game.saved.slot_state = Spinning;
             game.saved.slot_timer = 1000;
             update_slot();  // the spin ends on three Bells
             // The timer is wound forward again because the payout is a step of its own, with its
             // own wait after the spin's end.
             game.saved.slot_timer = 1000;
             update_slot();  // the payout
         },
         with([](PlayStats& s) {
             s.hits[Bell] = 1;
             s.showers = 1;
             s.biggest_award = 2000;
         })},
        {"a spin started",
         [] {
             game.saved.spin_left = 1;
             game.saved.slot_state = Idle;
             game.saved.slot_timer = 99;
             update_slot();
         },
         with([](PlayStats& s) { s.spins = 1; })},
        {"a coin poured",
         [] {
             // One coin waiting and no cooldown left make a single update pour it. showers stays
             // at 0, as a shower counts when it is awarded.
             game.saved.shower_pool = 1;
             game.saved.shower_cooldown = 0;
             update_shower();
         },
         with([](PlayStats& s) { s.shower_coins = 1; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh machine for each case, so that the counters afterwards are exactly the change
        // the step made.
        start();
        c.act();
        const PlayStats& s = game.session.stats;
        const PlayStats& e = c.expected;
        EXPECT_EQ(s.inserted_count, e.inserted_count);
        EXPECT_EQ(s.won_coins, e.won_coins);
        EXPECT_EQ(s.won_value, e.won_value);
        EXPECT_EQ(s.lost_coins, e.lost_coins);
        EXPECT_EQ(s.side_total, e.side_total);
        EXPECT_EQ(s.spins, e.spins);
        for (int i = 0; i < SYMBOL_COUNT; ++i) EXPECT_EQ(s.hits[i], e.hits[i]) << "symbol " << i;
        EXPECT_EQ(s.showers, e.showers);
        EXPECT_EQ(s.shower_coins, e.shower_coins);
        EXPECT_EQ(s.biggest_award, e.biggest_award);
    }
}

}  // namespace
