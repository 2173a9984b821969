// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/frame_loop.h"
#include "core/game_state.h"
#include "platform/kit.h"
#include "tests/harness.h"

// These tests drive the whole game loop through run_headless, which calls back before each frame
// with the number of frames presented so far. A callback sets keys, mouse or clock for the coming
// frame and reads what the previous frame left, so a value read at call n is the state after n
// frames. The state of the game and of the headless platform can still be read once the run has
// returned. Here Escape is already down at call 0, so no frame runs, though start-up and shutdown
// both do.
TEST(FrameLoop, EscapeDownAtStartEndsBeforeTheFirstFrameButStillShutsDown) {
    GameFolder folder;
    run_headless(100, [](uint64_t) { headless().keys[KEY_ESCAPE] = 1; });
    EXPECT_EQ(headless().frames_presented, 0u);
    EXPECT_EQ(game.session.frame_count, 0u);
    EXPECT_EQ(headless().fonts.size(), 3u);           // initialise_game ran
    EXPECT_EQ(game.physics.dynamics_world, nullptr);  // and shutdown_game too
    EXPECT_TRUE(game.physics.shape_catalogue.empty());
}

TEST(FrameLoop, ClosingTheWindowEndsAfterTheFrameAndShutsDown) {
    GameFolder folder;
    // The frame limit closes the window here. The seventh frame is finished and counted before the
    // loop ends, and the run returns 0.
    EXPECT_EQ(run_headless(7), 0);
    EXPECT_EQ(headless().frames_presented, 7u);
    EXPECT_EQ(game.session.frame_count, 7u);
    EXPECT_EQ(game.physics.dynamics_world, nullptr);
}

TEST(FrameLoop, KeyATogglesOncePerPress) {
    GameFolder folder;
    std::vector<int> seen;
    // A held for frames 1-5, up for 6-7, held again from frame 8.
    run_headless(12, [&](uint64_t presented) {
        // The value read at this call is what the previous frame left, so the first entry belongs
        // to frame 1 and frame 12 is never recorded.
        if (presented > 0) seen.push_back(game.play.auto_drop);
        headless().keys[KEY_A] = (presented < 5 || presented >= 7) ? 1 : 0;
    });
    // The press in frame 1 switches dropping on, and holding the key through frame 5 changes
    // nothing. Releasing it in frame 6 changes nothing either. The second press, in frame 8,
    // switches it off: seven ones, then four zeros.
    std::vector<int> expected = {1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(seen, expected);
}

TEST(FrameLoop, FrameRateReadsZeroForFiftyOneFramesThenChangesEveryFiftyOne) {
    GameFolder folder;
    std::vector<double> fps;
    run_headless(160, [&](uint64_t presented) {
        // The entry at index i is the reading after frame i + 1, so fps[50] is the first
        // measurement, made in frame 51.
        if (presented > 0) fps.push_back(game.presentation.fps);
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
    // The bounds allow for a few milliseconds of overshoot in each period: between 33 and 40 ms is
    // 25 to 30.3 frames a second, and between 50 and 60 ms is 16.7 to 20.
    EXPECT_GT(fps[50], 1000.0 / 40.0);
    EXPECT_LE(fps[101], 1000.0 / 50.0);
    EXPECT_GT(fps[101], 1000.0 / 60.0);
    // The third window is paced like the first, and on the virtual clock that gives exactly the
    // same number. It also shows that nothing of the slow window is carried over.
    EXPECT_EQ(fps[152], fps[50]);
}

TEST(FrameLoop, FrameCountWrapsToZero) {
    GameFolder folder;
    std::vector<uint32_t> counts;
    run_headless(3, [&](uint64_t presented) {
        // The counter starts two below the wrap. Frame 1 leaves 0xFFFFFFFF and frame 2 leaves 0;
        // the third call is needed only to read that zero.
        if (presented == 0) game.session.frame_count = 0xFFFFFFFEu;
        else counts.push_back(game.session.frame_count);
    });
    std::vector<uint32_t> expected = {0xFFFFFFFFu, 0u};
    EXPECT_EQ(counts, expected);
}

TEST(FrameLoop, PacesEachModeAndKeepsPacingAcrossTheClockWrap) {
    for (int mode : {Normal, Lite, HighSpec}) {
        GameFolder folder;
        std::vector<int32_t> starts;
        headless().clock_ms = 0;
        run_headless(
            40,
            [&](uint64_t presented) {
                // This is 256 ms short of 0x80000000, where the frame clock goes back to zero.
                if (presented == 0) headless().clock_ms = 0x7FFFFF00u;  // wraps within a few frames
                starts.push_back(game.session.frame_start_ms);
            },
            mode);
        ASSERT_EQ(starts.size(), 40u);
        // The first entry is read before any frame has begun, so the first true period lies
        // between entries 1 and 2.
        for (size_t i = 2; i < starts.size(); ++i) {
            // The mask takes the difference modulo 2^31, so it holds across the wrap. From
            // 0x7FFFFFF0 to 0x11 the plain difference is negative, 0x80000021 as bits, and the
            // mask leaves 0x21, which is 33 ms.
            int32_t period = (starts[i] - starts[i - 1]) & 0x7FFFFFFF;
            EXPECT_GE(period, frame_timing(mode).period_ms) << "mode " << mode << " frame " << i;
            EXPECT_LE(period, frame_timing(mode).period_ms + 3) << "mode " << mode << " frame " << i;
        }
        // Without a wrap the last start would lie at or above the value set at the beginning, and
        // the loop above would have proved nothing about wrapping.
        EXPECT_LT(starts.back(), 0x7FFFFF00) << "the clock wrapped during the run";
    }
}

namespace {

// Everything a frame moves on, as numbers: equal digests, the same game.
std::vector<double> game_digest() {
    const SavedState& s = game.saved;
    // A double holds every 32-bit integer exactly, so mixing counters and positions in one vector
    // loses nothing of them. The comparison is exact, with no tolerance.
    std::vector<double> d = {static_cast<double>(game.session.frame_count),
                             s.pusher_phase,
                             double(s.wall_left),
                             s.wall_height,
                             double(s.spin_left),
                             double(s.slot_state),
                             double(s.slot_timer),
                             double(s.shower_pool),
                             double(s.shower_special_pool),
                             double(s.shower_cooldown),
                             double(game.play.announce_frames),
                             double(game.play.announce_lit),
                             double(game.play.launch_cooldown),
                             double(s.own_coin),
                             double(game.play.auto_drop),
                             double(game.session.mt_index)};
    for (int32_t reel : game.saved.reels) d.push_back(reel);
    // The counters are read as a plain run of 32-bit integers, so a new int32_t counter joins the
    // digest by itself. A member of another size would be compared as raw words.
    const int32_t* counters = reinterpret_cast<const int32_t*>(&game.saved.counts);
    d.insert(d.end(), counters, counters + sizeof game.saved.counts / sizeof(int32_t));
    const CoinTally& tally = game.session.tally;
    for (uint64_t n : {tally.inserted_count, tally.poured, tally.won, tally.lost, tally.cleared})
        d.push_back(static_cast<double>(n));
    for (uint32_t word : game.session.mt_state) d.push_back(word);
    // Each body adds thirteen numbers: position, linear and angular velocity, then the rotation as
    // a quaternion.
    auto add_body = [&](const btRigidBody* body) {
        const btTransform& pose = body->getWorldTransform();
        const btQuaternion turn = pose.getRotation();
        const btVector3 values[] = {pose.getOrigin(), body->getLinearVelocity(), body->getAngularVelocity()};
        for (const btVector3& v : values) d.insert(d.end(), {v.x(), v.y(), v.z()});
        d.insert(d.end(), {turn.x(), turn.y(), turn.z(), turn.w()});
    };
    if (game.bodies.pusher_body) add_body(game.bodies.pusher_body);
    // Coins are taken in list order, so the same coins linked in another order give another
    // digest, and one coin more or less changes its length.
    for (const Coin* coin = game.coins.coin_first; coin; coin = coin->next) {
        d.push_back(coin->kind);
        add_body(coin->body);
    }
    return d;
}

// Something of everything under way: automatic dropping, spins, a shower,
// the help wall and the welcome.
void busy_start(uint64_t presented) {
    if (presented == 0) {
        game.saved.spin_left = 30;
        game.saved.shower_pool = 400;
        game.saved.wall_left = 1200;
    }
    // The key is down for the first frame only, which makes one press and leaves automatic
    // dropping on.
    headless().keys[KEY_A] = presented == 0;
}

}  // namespace

TEST(Pause, HoldsEveryCounterFrameByFrameWhileThePictureStays) {
    GameFolder folder;
    constexpr uint64_t PAUSED_AT = 60, RESUMED_AT = 120;
    std::vector<std::vector<double>> digests;
    std::vector<bool> paused_shown;
    run_headless(140, [&](uint64_t presented) {
        busy_start(presented);
        // P is down for a single frame each time, and each press flips the pause.
        headless().keys[KEY_P] = presented == PAUSED_AT || presented == RESUMED_AT;
        digests.push_back(game_digest());
        paused_shown.push_back(frame_shows("PAUSE"));
    });
    ASSERT_EQ(digests.size(), 140u);
    EXPECT_EQ(headless().frames_presented, 140u);  // the pause's frames are drawn too
    // If the game were idle anyway, the equal digests below would prove nothing.
    EXPECT_NE(digests[PAUSED_AT - 1], digests[PAUSED_AT]) << "nothing moved before the pause";
    // The press set at call 60 is seen by frame 61, which is already held, so digests 61 to 120
    // all equal digest 60. The press at call 120 lets frame 121 move again.
    for (uint64_t frame = PAUSED_AT + 1; frame <= RESUMED_AT; ++frame) {
        EXPECT_EQ(digests[frame], digests[PAUSED_AT]) << "frame " << frame;
        EXPECT_TRUE(paused_shown[frame]) << "frame " << frame;
    }
    EXPECT_NE(digests[RESUMED_AT + 1], digests[PAUSED_AT]);
    EXPECT_FALSE(paused_shown[RESUMED_AT + 1]);
    EXPECT_FALSE(paused_shown[PAUSED_AT]);
}

// The pause's own frames see other input: a moving cursor, buttons, Enter,
// A and D. None of it may reach the game, nor may the input around the
// pause be seen differently: the button held into the pause is let go
// during it, which reads as a release on the first frame after.
TEST(Pause, APausedRunEndsAsTheSameRunWithoutThePauseFrames) {
    constexpr uint64_t PAUSED_AT = 70, RESUMED_AT = 110, FRAMES = 260;
    // The input depends only on g, the number of the frame as the game counts it without the
    // pause. It sets each key and mouse value that the pause's noise touches, so nothing from the
    // pause lingers in the first frame after it.
    auto input_of = [](uint64_t g) {
        HeadlessState& input = headless();
        input.keys[KEY_A] = g == 0;
        input.mouse_x = 300 + static_cast<int>(g * 7 % 420);
        input.mouse_y = 300;
        input.mouse_buttons = g >= 40 && g < 70 ? 1 : 0;
        input.keys[KEY_ENTER] = g >= 120 && g < 140;
        input.keys[KEY_D] = g == 200;
        input.keys[KEY_P] = 0;
    };
    std::vector<uint8_t> saves[2];
    std::vector<double> ends[2];
    for (int paused = 0; paused < 2; ++paused) {
        GameFolder folder;
        // The plain run is shorter by the 40 paused frames, 220 against 260, so both runs play the
        // same 220 frames.
        const uint64_t frames = paused ? FRAMES : FRAMES - (RESUMED_AT - PAUSED_AT);
        run_headless(frames, [&](uint64_t f) {
            if (f == 0) game.saved.spin_left = 30;
            if (!paused || f < PAUSED_AT) input_of(f);
            else if (f >= RESUMED_AT) input_of(f - (RESUMED_AT - PAUSED_AT));
            else {
                HeadlessState& input = headless();
                input.mouse_x = 900 - static_cast<int>(f);
                input.mouse_buttons = f % 3;
                input.keys[KEY_ENTER] = f % 2;
                input.keys[KEY_A] = f % 5 == 0;
                input.keys[KEY_D] = f == PAUSED_AT + 20;
            }
            // This has to follow input_of, which clears P on every call.
            if (paused) headless().keys[KEY_P] = f == PAUSED_AT || f == RESUMED_AT;
            // The digest is taken before the last frame because shutdown removes the physics
            // world. Both runs are then at g = 219, and the save files compared below cover the
            // last frame too.
            if (f + 1 == frames) ends[paused] = game_digest();
        });
        for (const char* name :
             {"own_coin.dat", "coin_position.dat", "shower.dat", "wall.dat", "pusher.dat", "slot.dat", "count.dat"}) {
            std::ifstream file(std::string("savedata/") + name, std::ios::binary);
            saves[paused].insert(saves[paused].end(), std::istreambuf_iterator<char>(file),
                                 std::istreambuf_iterator<char>());
        }
    }
    // These two checks keep the comparison from passing on a game in which nothing was dropped or
    // a digest that was never taken.
    EXPECT_GT(game.saved.counts.inserted_count, 40);  // the launcher was at work
    EXPECT_FALSE(ends[0].empty());
    EXPECT_EQ(ends[0], ends[1]);
    EXPECT_EQ(saves[0], saves[1]);
}

TEST(Pause, EscapeStillEndsTheGameAndSaves) {
    GameFolder folder;
    run_headless(100, [](uint64_t presented) {
        headless().keys[KEY_P] = presented == 5;
        headless().keys[KEY_ESCAPE] = presented == 10;
    });
    // The pause from the sixth frame is still on at the end, so Escape is read while paused, and
    // leaving this way writes the saves as usual.
    EXPECT_TRUE(game.session.paused);
    EXPECT_EQ(headless().frames_presented, 10u);
    EXPECT_TRUE(std::filesystem::exists("savedata/count.dat"));
}

TEST(FrameLoop, OutOfSightNothingIsDrawnAndTheGameGoesOnAtItsPace) {
    GameFolder folder;
    std::vector<uint64_t> presented_by_frame;
    std::vector<int32_t> starts;
    run_headless(40, [&](uint64_t) {
        presented_by_frame.push_back(headless().frames_presented);
        starts.push_back(game.session.frame_start_ms);
        // The size is taken after the push, so it is the number of this call and of the frame
        // about to run.
        headless().window.shown = presented_by_frame.size() <= 10 || presented_by_frame.size() > 25;
    });
    // Calls 11 to 25 set it hidden: frames 11 to 25 draw nothing.
    EXPECT_EQ(presented_by_frame[10], 10u);
    EXPECT_EQ(presented_by_frame[25], 10u);
    EXPECT_EQ(presented_by_frame[26], 11u);
    // The limit of 40 counts presented frames only. The 15 hidden ones are played on top of it,
    // which makes 55.
    EXPECT_EQ(game.session.frame_count, 40u + 15u);
    // It sleeps through its waits then, and still starts every frame on time.
    for (size_t frame = 12; frame <= 25; ++frame) {
        EXPECT_GE(starts[frame] - starts[frame - 1], 33) << frame;
        EXPECT_LE(starts[frame] - starts[frame - 1], 36) << frame;
    }
}
