// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/random.h"
#include "bonus/shower.h"
#include "coins/registry.h"
#include "physics/bodies.h"
#include "physics/shapes.h"
#include "physics/world.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "tests/bonus_fixtures.h"
#include "tests/harness.h"

namespace {
const std::string SHOWER_SOUND = "sound/se/slot/shower.mp3";
// Two pi rounded to single precision and widened again. The expected pose is compared exactly for
// its place and closely for its turn, so the test draws with this same bound.
constexpr double FULL_TURN = 6.2831854820251465;

using Draws = const uint32_t*;

class ShowerTest : public ::testing::Test {
  protected:
    GameFolder folder{false};

    void SetUp() override {
        write_asset(SHOWER_SOUND);
        boot_headless(Normal);
        create_physics_world(game.physics);
        game.assets.shower_sound = kit_load_sound(SHOWER_SOUND.c_str(), 3);
        seed_random(7);
    }
    // Coins hold pointers to their bodies, bodies use the shapes, and the world refers to the
    // bodies, so each is released before what it depends on.
    void TearDown() override {
        remove_all_coins();
        remove_all_bodies(game.physics);
        release_shapes(game.physics);
        destroy_physics_world(game.physics);
        kit_shutdown();
    }

    // Seeds the source and moves it on to the first place where the coming
    // draws pass `wanted`; returns those draws.
    template <typename Wanted>
    static std::vector<uint32_t> advance_to(Wanted wanted) {
        // The conditions read up to d[3] and the chooser test up to draws[4], so the extra eight
        // keep even a match at the last place, or a failed search, inside the vector.
        constexpr int LIMIT = 200000, LOOKAHEAD = 8;
        seed_random(7);
        std::vector<uint32_t> draws(LIMIT + LOOKAHEAD);
        for (uint32_t& d : draws) d = random_u32();
        int at = 0;
        while (at < LIMIT && !wanted(&draws[at])) ++at;
        EXPECT_LT(at, LIMIT) << "no such place in the sequence";
        // Filling the vector moved the source far ahead. Seeding again and discarding `at` draws
        // makes the next random_u32 return draws[at], the first element handed back.
        seed_random(7);
        for (int i = 0; i < at; ++i) random_u32();
        return std::vector<uint32_t>(draws.begin() + at, draws.begin() + at + LOOKAHEAD);
    }

    static std::vector<int> poured_kinds() {
        std::vector<int> kinds;
        for (Coin* coin = game.coins.coin_first; coin; coin = coin->next) kinds.push_back(coin->kind);
        return kinds;
    }
};

bool anywhere(Draws) { return true; }
// With 100 or more in the main pool, three draws go to the special coins before an ordinary one is
// picked: pink, green, then bronze. When all three miss, d[3] decides the kind.
bool no_special(Draws d) { return d[0] % 1000 != 0 && d[1] % 1000 != 0 && d[2] % 100 != 0; }

// Each row finds a place in the sequence where the coming draws force one branch, then checks both
// the kind chosen and how many draws that took. The count matters because one draw more or less
// would shift everything drawn afterwards.
TEST_F(ShowerTest, ChoosersTakeExactlyTheirDrawsInOrder) {
    struct Case {
        const char* what;
        bool special_pool;
        int32_t pool;
        bool (*wanted)(Draws);
        int (*kind)(Draws);
        int draws_taken;
    };
    // The remainders are picked so that neighbouring ranges give different kinds. A draw of 11
    // modulo 12 leaves 1, 2 or 3 when divided by 2, 3 or 4, which separates pools of 6, 14 and 15.
    // Likewise 7 modulo 8 gives kind 3 at 100 but 7 at 101, and 9 modulo 40 gives kind 1 at 10000
    // but 9 above it.
    const Case cases[] = {
        {"one coin left", false, 1, anywhere, [](Draws) { return 0; }, 0},
        {"two coins left", false, 2, anywhere, [](Draws) { return 0; }, 0},
        {"pink first", false, 100, [](Draws d) { return d[0] % 1000 == 0; }, [](Draws) { return 12; }, 1},
        {"green second", false, 100, [](Draws d) { return d[0] % 1000 != 0 && d[1] % 1000 == 0; },
         [](Draws) { return 13; }, 2},
        {"bronze third", false, 100, [](Draws d) { return d[0] % 1000 != 0 && d[1] % 1000 != 0 && d[2] % 100 == 0; },
         [](Draws) { return 11; }, 3},
        {"100 is not above 100", false, 100, [](Draws d) { return no_special(d) && d[3] % 8 == 7; },
         [](Draws) { return 3; }, 4},
        {"below 100 no special", false, 99, [](Draws d) { return d[0] % 1000 == 0; },
         [](Draws d) { return static_cast<int>(d[0] % 4); }, 1},
        {"above 100", false, 101, [](Draws d) { return no_special(d) && d[3] % 8 == 7; }, [](Draws) { return 7; }, 4},
        {"10000 is not above 10000", false, 10000, [](Draws d) { return no_special(d) && d[3] % 40 == 9; },
         [](Draws) { return 1; }, 4},
        {"above 10000", false, 10001, [](Draws d) { return no_special(d) && d[3] % 40 == 9; }, [](Draws) { return 9; },
         4},
        {"15", false, 15, [](Draws d) { return d[0] % 12 == 11; }, [](Draws) { return 3; }, 1},
        {"14", false, 14, [](Draws d) { return d[0] % 12 == 11; }, [](Draws) { return 2; }, 1},
        {"7", false, 7, [](Draws d) { return d[0] % 12 == 11; }, [](Draws) { return 2; }, 1},
        {"6", false, 6, [](Draws d) { return d[0] % 12 == 11; }, [](Draws) { return 1; }, 1},
        {"3", false, 3, [](Draws d) { return d[0] % 12 == 11; }, [](Draws) { return 1; }, 1},
        {"special pink", true, 2000, [](Draws d) { return d[0] % 100 == 0; }, [](Draws) { return 12; }, 1},
        {"special green", true, 2000, [](Draws d) { return d[0] % 100 != 0 && d[1] % 100 == 0; },
         [](Draws) { return 13; }, 2},
        {"special bronze", true, 100, [](Draws d) { return d[0] % 100 != 0 && d[1] % 100 != 0; },
         [](Draws) { return 11; }, 2},
        {"special below 100", true, 99, [](Draws d) { return d[0] % 100 == 0 && d[0] % 12 == 0; },
         [](Draws) { return 0; }, 1},
        {"special 14", true, 14, [](Draws d) { return d[0] % 12 == 11; }, [](Draws) { return 2; }, 1},
        {"special 2", true, 2, anywhere, [](Draws) { return 0; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> draws = advance_to(c.wanted);
        // Only the pool under test is filled, so a chooser reading the other one would see zero.
        game.saved.shower_pool = c.special_pool ? 0 : c.pool;
        game.saved.shower_special_pool = c.special_pool ? c.pool : 0;
        int kind = c.special_pool ? choose_special_kind() : choose_main_kind();
        EXPECT_EQ(kind, c.kind(draws.data()));
        // If the chooser took two draws, the source must now give draws[2]; this catches draws
        // taken in excess as well as draws left out.
        EXPECT_EQ(random_u32(), draws[c.draws_taken]) << "draws taken";
    }
}

TEST_F(ShowerTest, PourDropsACoinAtRestWithTheDrawnTurnAndPlace) {
    // A pool of 1 picks its kind without a draw while 5 spends one on it, so the pose is checked
    // from both starting places in the sequence.
    for (int32_t pool : {1, 5}) {
        SCOPED_TRACE(pool);
        remove_all_coins();
        headless().sounds_played.clear();
        game.saved.shower_pool = pool;
        game.saved.shower_cooldown = 0;
        struct Pose {
            int kind;
            float roll, pitch, yaw, z, y, x;
        };
        // The draws are separate statements because their order is what is tested: kind, roll,
        // pitch, yaw, then z, y and x. As arguments of one call they could be evaluated in any
        // order.
        Pose pose = peek_random([pool] {
            Pose p{};
            p.kind = pool >= 3 ? static_cast<int>(random_u32() % 2) : 0;
            p.roll = random_between(0, FULL_TURN);
            p.pitch = random_between(0, FULL_TURN);
            p.yaw = random_between(0, FULL_TURN);
            p.z = random_between(-4, 4);
            p.y = random_between(26, 28);
            p.x = random_between(-10, 10);
            return p;
        });
        update_shower();
        // Stops here if nothing was poured, since the lines below follow this pointer.
        ASSERT_NE(game.coins.coin_last, nullptr);
        EXPECT_EQ(poured_kinds(), std::vector<int>{pose.kind});
        btRigidBody* body = game.coins.coin_last->body;
        btTransform placed = body_pose(body);
        EXPECT_EQ(placed.getOrigin(), btVector3(pose.x, pose.y, pose.z));
        EXPECT_TRUE(body->getLinearVelocity().isZero());
        EXPECT_TRUE(body->getAngularVelocity().isZero());

        // Yaw about y, pitch about x, roll about z, from the half angles.
        double cr = std::cos(pose.roll / 2.0), sr = std::sin(pose.roll / 2.0);
        double cp = std::cos(pose.pitch / 2.0), sp = std::sin(pose.pitch / 2.0);
        double cy = std::cos(pose.yaw / 2.0), sy = std::sin(pose.yaw / 2.0);
        // Bullet takes the components as x, y, z, w.
        btQuaternion written(
            static_cast<float>(cr * sp * cy + sr * cp * sy), static_cast<float>(cr * cp * sy - sr * sp * cy),
            static_cast<float>(sr * cp * cy - cr * sp * sy), static_cast<float>(cr * cp * cy + sr * sp * sy));
        btQuaternion library(pose.yaw, pose.pitch, pose.roll);
        // A quaternion and its negative are the same rotation, so a dot product of 1 or -1 both
        // mean agreement.
        EXPECT_NEAR(std::fabs(written.dot(library)), 1.0, 1e-6);
        btMatrix3x3 expected(written);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR(placed.getBasis()[row][column], expected[row][column], 1e-5);

        EXPECT_EQ(headless().sounds_played, std::vector<std::string>{SHOWER_SOUND});
        // The pool pays the coin's own value: a pool of 1 pours a silver coin and ends at 0.
        EXPECT_EQ(game.saved.shower_pool, pool - coin_value(pose.kind));
    }
}

TEST_F(ShowerTest, OneCoinEveryFewFramesBySpeedClass) {
    struct Pace {
        int frame_mode, period;
    };
    for (Pace pace : {Pace{Normal, 4}, Pace{Lite, 2}, Pace{HighSpec, 8}}) {
        SCOPED_TRACE(pace.frame_mode);
        game.session.frame_mode = pace.frame_mode;
        game.saved.shower_pool = 1000;
        game.saved.shower_cooldown = 0;
        std::vector<int> poured_at, cooldowns;
        // Running up to and including three periods gives four pours, in Normal at frames 0, 4, 8
        // and 12.
        for (int frame = 0; frame <= 3 * pace.period; ++frame) {
            int32_t before = game.saved.shower_pool;
            update_shower();
            if (game.saved.shower_pool != before) poured_at.push_back(frame);
            cooldowns.push_back(game.saved.shower_cooldown);
        }
        EXPECT_EQ(poured_at, (std::vector<int>{0, pace.period, 2 * pace.period, 3 * pace.period}));
        // A pour sets the cooldown to the period and each later call takes one off. In Normal it
        // reads 3, 2, 1 after frames 1 to 3; the call that brings it to 0 pours at once and sets
        // it again.
        for (int n = 1; n < pace.period; ++n) EXPECT_EQ(cooldowns[n], pace.period - n);
    }
}

TEST_F(ShowerTest, MainPoolEmptiesFirstAndABellPoursTwentySpecialCoins) {
    game.saved.shower_pool = 30;
    // Special coins take 100 each, so 2000 is exactly twenty and the pool does not drop below 100
    // before it is empty.
    game.saved.shower_special_pool = 2000;
    int frames = 0;
    // The frame limit keeps a pool that stops draining from hanging the test.
    while ((game.saved.shower_pool > 0 || game.saved.shower_special_pool > 0) && frames < 10000) {
        int32_t special_before = game.saved.shower_special_pool;
        update_shower();
        if (game.saved.shower_special_pool != special_before) {
            EXPECT_EQ(game.saved.shower_pool, 0) << frames;
        }
        ++frames;
    }
    EXPECT_EQ(game.saved.shower_pool, 0);
    EXPECT_EQ(game.saved.shower_special_pool, 0);
    std::vector<int> kinds = poured_kinds();
    // The split below steps back twenty from the end, which a shorter list would not allow.
    ASSERT_GE(kinds.size(), 20u);
    std::vector<int> special(kinds.end() - 20, kinds.end());
    for (int kind : special) EXPECT_TRUE(kind >= bronze && kind <= green) << kind;
    int32_t main_value = 0;
    for (auto kind = kinds.begin(); kind != kinds.end() - 20; ++kind) main_value += coin_value(*kind);
    // The ordinary coins add up to exactly the 30 owed: the kinds are chosen so that the pool is
    // not overdrawn.
    EXPECT_EQ(main_value, 30);
}

TEST_F(ShowerTest, SpecialCoinFromTheMainPoolTakesAHundred) {
    // Puts a draw that is a multiple of 1000 next, which picks pink before any other kind is
    // tried.
    advance_to([](Draws d) { return d[0] % 1000 == 0; });
    game.saved.shower_pool = 250;
    update_shower();
    EXPECT_EQ(poured_kinds(), std::vector<int>{pink});
    EXPECT_EQ(game.saved.shower_pool, 150);
}

TEST_F(ShowerTest, EmptyOrNegativePoolsPourNothingAndARefillPoursAtOnce) {
    game.saved.shower_pool = -5;
    game.saved.shower_special_pool = -100;
    game.saved.shower_cooldown = 4;
    // Compared again after the six frames, to show that an empty shower takes nothing from the
    // random source.
    uint32_t next_draw = peek_random([] { return random_u32(); });
    std::vector<int> cooldowns;
    for (int frame = 0; frame < 6; ++frame) {
        update_shower();
        cooldowns.push_back(game.saved.shower_cooldown);
    }
    // The cooldown runs down even with nothing to pour and rests at 0, which is why the refill
    // below needs no wait.
    EXPECT_EQ(cooldowns, (std::vector<int>{3, 2, 1, 0, 0, 0}));
    EXPECT_EQ(game.saved.shower_pool, -5);
    EXPECT_EQ(game.saved.shower_special_pool, -100);
    EXPECT_EQ(game.coins.coin_first, nullptr);
    EXPECT_TRUE(headless().sounds_played.empty());
    EXPECT_EQ(peek_random([] { return random_u32(); }), next_draw);

    game.saved.shower_pool = 1;  // a payout earlier in this frame
    update_shower();
    EXPECT_EQ(game.saved.shower_pool, 0);
    EXPECT_EQ(poured_kinds(), std::vector<int>{silver_normal});
    EXPECT_EQ(game.saved.shower_cooldown, 4);
}

}  // namespace
