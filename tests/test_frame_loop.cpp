#include <gtest/gtest.h>

#include <vector>

#include "app/frame_loop.h"
#include "core/game_state.h"
#include "platform/kit.h"
#include "tests/harness.h"

TEST(FrameLoop, EscapeDownAtStartEndsBeforeTheFirstFrameButStillShutsDown) {
    GameFolder folder;
    run_headless(100, [](uint64_t) { headless().keys[KEY_ESCAPE] = 1; });
    EXPECT_EQ(headless().frames_presented, 0u);
    EXPECT_EQ(game.frame_count, 0u);
    EXPECT_EQ(headless().fonts.size(), 3u);                // initialise_game ran
    EXPECT_EQ(game.physics.dynamics_world, nullptr);       // and shutdown_game too
    EXPECT_TRUE(game.physics.shape_catalogue.empty());
}

TEST(FrameLoop, ClosingTheWindowEndsAfterTheFrameAndShutsDown) {
    GameFolder folder;
    EXPECT_EQ(run_headless(7), 0);
    EXPECT_EQ(headless().frames_presented, 7u);
    EXPECT_EQ(game.frame_count, 7u);
    EXPECT_EQ(game.physics.dynamics_world, nullptr);
}

TEST(FrameLoop, KeyATogglesOncePerPress) {
    GameFolder folder;
    std::vector<int> seen;
    // A held for frames 1-5, up for 6-7, held again from frame 8.
    run_headless(12, [&](uint64_t presented) {
        if (presented > 0) seen.push_back(game.auto_drop);
        headless().keys[KEY_A] = (presented < 5 || presented >= 7) ? 1 : 0;
    });
    std::vector<int> expected = {1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(seen, expected);
}

TEST(FrameLoop, FrameRateReadsZeroForFiftyOneFramesThenChangesEveryFiftyOne) {
    GameFolder folder;
    std::vector<double> fps;
    run_headless(160, [&](uint64_t presented) {
        if (presented > 0) fps.push_back(game.fps);
        // The second window's frames overrun their period to 50 ms and
        // more, so each measurement differs from the one before it.
        if (presented >= 51 && presented < 102) headless().clock_ms += 50;
    });
    for (int frame = 1; frame <= 50; ++frame) EXPECT_EQ(fps[frame - 1], 0.0) << frame;
    // Measurements land at frames 51, 102 and 153 and hold in between.
    for (int frame = 52; frame <= 159; ++frame) {
        if (frame == 102 || frame == 153) EXPECT_NE(fps[frame - 1], fps[frame - 2]) << frame;
        else EXPECT_EQ(fps[frame - 1], fps[frame - 2]) << frame;
    }
    // 50 periods of at least 33 ms each on the virtual clock, then of 50.
    EXPECT_LE(fps[50], 1000.0 / 33.0);
    EXPECT_GT(fps[50], 1000.0 / 40.0);
    EXPECT_LE(fps[101], 1000.0 / 50.0);
    EXPECT_GT(fps[101], 1000.0 / 60.0);
    EXPECT_EQ(fps[152], fps[50]);
}

TEST(FrameLoop, FrameCountWrapsToZero) {
    GameFolder folder;
    std::vector<uint32_t> counts;
    run_headless(3, [&](uint64_t presented) {
        if (presented == 0) game.frame_count = 0xFFFFFFFEu;
        else counts.push_back(game.frame_count);
    });
    std::vector<uint32_t> expected = {0xFFFFFFFFu, 0u};
    EXPECT_EQ(counts, expected);
}

TEST(FrameLoop, PacesEachModeAndKeepsPacingAcrossTheClockWrap) {
    for (int mode : {Normal, Lite, HighSpec}) {
        GameFolder folder;
        std::vector<int32_t> starts;
        headless().clock_ms = 0;
        run_headless(40, [&](uint64_t presented) {
            if (presented == 0) headless().clock_ms = 0x7FFFFF00u;  // wraps within a few frames
            starts.push_back(game.frame_start_ms);
        }, mode);
        ASSERT_EQ(starts.size(), 40u);
        for (size_t i = 2; i < starts.size(); ++i) {
            int32_t period = (starts[i] - starts[i - 1]) & 0x7FFFFFFF;
            EXPECT_GE(period, frame_timing(mode).period_ms) << "mode " << mode << " frame " << i;
            EXPECT_LE(period, frame_timing(mode).period_ms + 3) << "mode " << mode << " frame " << i;
        }
        EXPECT_LT(starts.back(), 0x7FFFFF00) << "the clock wrapped during the run";
    }
}
