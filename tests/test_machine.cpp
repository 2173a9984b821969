// The machine: cabinet, pusher, coin registry and drawing, the launcher, and
// coins moving through the real cabinet in the physics world.
#include <cmath>
#include <cstring>
#include <set>

#include "app/frame_loop.h"
#include "core/random.h"
#include "cabinet/fixtures.h"
#include "cabinet/pusher.h"
#include "coins/drawing.h"
#include "coins/launcher.h"
#include "physics/shapes.h"
#include "physics/world.h"
#include "tests/machine_fixture.h"

namespace {

// This is the world's own array, not a copy: its size follows bodies as they come and go, and its
// order is relied on below.
btCollisionObjectArray& world_objects() { return game.physics.dynamics_world->getCollisionObjectArray(); }

// Positions are compared exactly, which suits fixtures placed at whole numbers and left unmoved.
// The result is null when nothing stands there.
const btCollisionObject* body_at(float x, float y, float z) {
    btCollisionObjectArray& objects = world_objects();
    for (int i = 0; i < objects.size(); ++i)
        if (objects[i]->getWorldTransform().getOrigin() == btVector3(x, y, z)) return objects[i];
    return nullptr;
}

// The matrices keep the translation in their last row, not the last column.
KitVector translation_of(const KitDrawItem& item) {
    return {item.matrix.m[3][0], item.matrix.m[3][1], item.matrix.m[3][2]};
}

// The drawing order is kept, so tests can find a model by its place in the list.
std::vector<KitDrawItem> models_of(const KitFrame& frame) {
    std::vector<KitDrawItem> models;
    for (const KitDrawItem& item : frame.items)
        if (item.kind == KitDrawKind::Model) models.push_back(item);
    return models;
}

// ---------------------------------------------------------------------------
// Cabinet

using CabinetTest = MachineTest;

// The order of creation is part of the check: five blocks, then the nails, at places 0 to 22 of
// the world's array, with the pusher right behind them.
TEST_F(CabinetTest, TwentyThreeImmovableBodiesAreTheFirstInTheWorld) {
    start();
    struct Expected {
        int slot;
        btVector3 origin;
        float friction, restitution;
    };
    std::vector<Expected> expected = {
        {FieldBlock, {0, -10, 0}, 0.6f, 0.4f},     {SideWallBlock, {-11, 12, -10}, 0.0f, 1.0f},
        {SideWallBlock, {11, 12, -10}, 0.0f, 1.0f}, {BackWallBlock, {0, 14, -12}, 0.0f, 1.0f},
        {StartBoard, {0, 16, -7}, 0.0f, 1.0f},
    };
    // Nails share one depth and one bounce; their table supplies just x and y.
    for (const NailPosition& nail : NAIL_POSITIONS)
        expected.push_back({NailPin, {nail.x, nail.y, -9}, 0.0f, 0.8f});
    ASSERT_EQ(expected.size(), 23u);
    // One more than the cabinet, because the pusher at index 23 is read after the loop.
    ASSERT_GE(world_objects().size(), 24);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const btRigidBody* body = btRigidBody::upcast(world_objects()[static_cast<int>(i)]);
        ASSERT_NE(body, nullptr);
        // Comparing pointers shows that the body uses the catalogue's shape itself and not an
        // equal copy.
        EXPECT_EQ(body->getCollisionShape(), catalogue_shape(expected[i].slot));
        EXPECT_EQ(body_pose(body).getOrigin(), expected[i].origin);
        EXPECT_FLOAT_EQ(body->getFriction(), expected[i].friction);
        EXPECT_FLOAT_EQ(body->getRestitution(), expected[i].restitution);
        // Bullet treats a body of zero mass as immovable, and stores that as an inverse mass of 0.
        EXPECT_EQ(body->getInvMass(), 0.0f);
        EXPECT_TRUE(body->isStaticObject());
    }
    // Right after the cabinet comes the pusher, the only kinematic one so far.
    EXPECT_EQ(world_objects()[23], game.pusher_body);
    EXPECT_TRUE(game.pusher_body->isKinematicObject());
}

// Each slot state is set directly and the cabinet drawn once, so the lamps are checked without
// playing a spin.
TEST_F(CabinetTest, LampsLightOnlyWhileTheSlotShowsAWin) {
    start();
    const CabinetModels& models = game.cabinet_models;
    for (int state : {Idle, Spinning, Won}) {
        SCOPED_TRACE(state);
        game.slot_state = state;
        std::vector<KitDrawItem> drawn = models_of(frame_of(draw_cabinet));
        // Fatal, since fixed places up to 26 are read below: the first four are floor and walls, 4
        // to 21 the nails, 22 the board and 23 to 26 the lamps.
        ASSERT_EQ(drawn.size(), 27u);  // floor, 2 walls, back wall, 18 nails, board, 4 lamps
        EXPECT_EQ(drawn[0].handle, models.floor);
        EXPECT_EQ(drawn[21].handle, models.nails[17]);
        EXPECT_EQ(drawn[22].handle, models.start_board);
        KitVector board = translation_of(drawn[22]);
        // The board's body is centred at y = 16, z = -7, but its model is placed by the lower edge
        // of its rear face, at y = 8, z = -7.5.
        EXPECT_EQ(board.y, 8.0f);
        EXPECT_EQ(board.z, -7.5f);
        // The lamps are switched as a set; Spinning counts as unlit just like Idle.
        const int* lit = state == Won ? models.lamps_on : models.lamps_off;
        for (int i = 0; i < LAMP_COUNT; ++i) {
            EXPECT_EQ(drawn[23 + i].handle, lit[i]);
            KitVector at = translation_of(drawn[23 + i]);
            EXPECT_EQ(at.x, LAMP_POSITIONS[i].x);
            EXPECT_EQ(at.y, LAMP_POSITIONS[i].y);
            EXPECT_EQ(at.z, LAMP_POSITIONS[i].z);
        }
    }
}

// ---------------------------------------------------------------------------
// Pusher

using PusherTest = MachineTest;

// One stroke is a full circle of the phase, from the rear at z = -14 to the front at -10 and back.
// The frame counts differ by mode so that the time stays the same.
TEST_F(PusherTest, OneStrokeTakesFourSecondsInEveryMode) {
    struct Case {
        int mode;
        int frames;
        float z;
    };
    // Half a circle needs 60 frames in Normal, 30 in Lite and 120 in HighSpec, so a frame advances
    // the phase by 3, 6 or 1.5 degrees.
    const Case cases[] = {
        {Normal, 60, -10.0f}, {Normal, 120, -14.0f}, {Lite, 30, -10.0f},
        {Lite, 60, -14.0f},   {HighSpec, 120, -10.0f}, {HighSpec, 240, -14.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.frames << " frames");
        start(c.mode);
        // A known starting phase is needed for the frame counts to end exactly at the front or the
        // rear.
        game.pusher_phase = 0.0f;
        for (int i = 0; i < c.frames; ++i) update_pusher();
        // A single step after the updates is enough: it brings the kinematic body's world
        // transform to the pose it was last given.
        step_physics(game.physics, c.mode);
        EXPECT_EQ(pusher_z(game.pusher_phase), c.z);
        // The body's place is kept twice, in the world transform the collisions use and in the
        // pose the game reads. Both must agree with the phase, and so must the model drawn below.
        EXPECT_EQ(game.pusher_body->getWorldTransform().getOrigin(), btVector3(0, 2, c.z));
        EXPECT_EQ(body_pose(game.pusher_body).getOrigin(), btVector3(0, 2, c.z));
        std::vector<KitDrawItem> drawn = models_of(frame_of(draw_pusher));
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].handle, game.pusher_model);
        EXPECT_EQ(translation_of(drawn[0]).z, c.z);
    }
    EXPECT_EQ(pusher_z(0.0f), -14.0f);
    // Compared with a tolerance, unlike the rear position, because the middle of the stroke comes
    // out of a rounded trigonometric result.
    EXPECT_FLOAT_EQ(pusher_z(90.0f), -12.0f);
}

TEST_F(PusherTest, PhaseWrapsInTheFrameItReaches360) {
    start(HighSpec);
    // One HighSpec frame adds 1.5, so 358.5 lands on exactly 360 and must be stored as 0. These
    // numbers have exact binary forms, so plain equality is fair.
    game.pusher_phase = 358.5f;
    update_pusher();
    EXPECT_EQ(game.pusher_phase, 0.0f);
    // The new pose can be read before any physics step has run.
    EXPECT_EQ(body_pose(game.pusher_body).getOrigin().z(), -14.0f);
    update_pusher();
    EXPECT_EQ(game.pusher_phase, 1.5f);
}

// ---------------------------------------------------------------------------
// Coin kinds and registry

using RegistryTest = MachineTest;

TEST_F(RegistryTest, EveryKindMakesItsOwnBodyAndModel) {
    start();
    struct Expected {
        const char* name;
        int32_t value;
        int slot;
        float mass;
    };
    // The rows follow the numbering of the kinds, as the loop uses its index for both. In the four
    // sizes that silver and gold share, gold is worth five times as much: 1 and 5, 3 and 15, 7 and
    // 35, 15 and 75.
    const Expected kinds[KIND_COUNT] = {
        {"silver_normal", 1, CoinNormal, 1}, {"silver_atsu", 3, CoinThick, 2},
        {"silver_naga", 7, CoinTall, 3},     {"silver_long", 15, CoinLong, 4},
        {"gold_normal", 5, CoinNormal, 1},   {"gold_atsu", 15, CoinThick, 2},
        {"gold_naga", 35, CoinTall, 3},      {"gold_long", 75, CoinLong, 4},
        {"gold_verylong", 150, CoinVeryLong, 6}, {"gold_deka", 150, CoinBig, 4},
        {"gold_dodeka", 600, CoinHuge, 8},   {"bronze", 100, CoinBig, 4},
        {"pink", 100, CoinBig, 4},           {"green", 100, CoinBig, 4},
    };
    // The coins pile up at one point above the cabinet. That does no harm, because no physics step
    // runs while their properties are read.
    for (int kind = 0; kind < KIND_COUNT; ++kind) {
        SCOPED_TRACE(kinds[kind].name);
        EXPECT_STREQ(COIN_KINDS[kind].name, kinds[kind].name);
        EXPECT_EQ(std::string(COIN_KINDS[kind].model_path),
                  std::string("model/coin/") + kinds[kind].name + ".mqo");
        EXPECT_EQ(coin_value(kind), kinds[kind].value);
        // The slot is available both from the table and from a function, and the two must not
        // drift apart.
        EXPECT_EQ(COIN_KINDS[kind].slot, coin_shape_slot(kind));
        Coin* coin = place_coin(kind, 0, 30, 0);
        EXPECT_EQ(coin->kind, kind);
        EXPECT_TRUE(coin->spin_check_pending);
        EXPECT_EQ(coin->body->getCollisionShape(), catalogue_shape(kinds[kind].slot));
        // Bullet stores the inverse, so a mass of 4 is found as 0.25.
        EXPECT_FLOAT_EQ(coin->body->getInvMass(), 1.0f / kinds[kind].mass);
        EXPECT_FLOAT_EQ(coin->body->getFriction(), 0.6f);
        EXPECT_FLOAT_EQ(coin->body->getRestitution(), 0.4f);
        EXPECT_NE(coin->model, KIT_INVALID);
        // A coin gets a model handle of its own, different from the one kept for its kind.
        // Removing one coin can then delete its model without touching the others.
        EXPECT_NE(coin->model, game.coin_models[kind]);
        EXPECT_EQ(game.coin_last, coin);
    }
    // A kind just outside the table, below or above, counts as 1 instead of reading past its ends.
    EXPECT_EQ(coin_value(-1), 1);
    EXPECT_EQ(coin_value(KIND_COUNT), 1);

    // The six coin sounds come first, quietened to 63.
    const std::vector<std::string>& loaded = headless().sound_paths;
    // Fatal, because places 0 to 5 are read below.
    ASSERT_GE(loaded.size(), 6u);
    EXPECT_EQ(loaded[0], "sound/se/coin/coin-drop-1.mp3");
    EXPECT_EQ(loaded[5], "sound/se/special_coin3.mp3");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(headless().sound_volumes[i], 63);
}

TEST_F(RegistryTest, StartVelocityAndPoseReachTheBody) {
    start();
    // The arguments after the kind are position, orientation, velocity and spin. All the numbers
    // differ, so a swapped pair would show.
    Coin* coin = add_coin(gold_deka, {1, 2, 3}, FLAT, {4, 5, 6}, {0.5f, 0, 0});
    EXPECT_EQ(coin->body->getLinearVelocity(), btVector3(4, 5, 6));
    EXPECT_EQ(coin->body->getAngularVelocity(), btVector3(0.5f, 0, 0));
    btTransform pose = body_pose(coin->body);
    EXPECT_EQ(pose.getOrigin(), btVector3(1, 2, 3));
    // The pose holds its rotation as a matrix, so reading a quaternion back goes through a
    // conversion and needs a tolerance. The position is stored as given and compared exactly.
    EXPECT_NEAR(pose.getRotation().x(), FLAT.x, 1e-6);
    EXPECT_NEAR(pose.getRotation().w(), FLAT.w, 1e-6);
}

// The registry is a doubly linked list with an end pointer on each side. Removing the only,
// oldest, middle or newest coin takes a different path through the pointers.
TEST_F(RegistryTest, RemovalUnlinksFromAnyPlace) {
    start();
    // The number of bodies before any coin; what lies above it later belongs to coins.
    const int fixtures = world_objects().size();
    struct Case {
        const char* name;
        int coins;
        int removed;
    };
    const Case cases[] = {{"only", 1, 0}, {"oldest", 3, 0}, {"middle", 3, 1}, {"newest", 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Coin*> coins;
        for (int i = 0; i < c.coins; ++i) coins.push_back(place_coin(silver_normal, 3.0f * i, 30, 0));
        // The handle is noted first because the coin's record must not be read once the coin is
        // removed.
        int gone_model = coins[c.removed]->model;
        remove_coin(coins[c.removed]);
        // The test's own list mirrors the removal and becomes the expected order.
        coins.erase(coins.begin() + c.removed);

        std::vector<const Coin*> forward = registry_walk();
        ASSERT_EQ(forward, std::vector<const Coin*>(coins.begin(), coins.end()));
        std::vector<const Coin*> backward;
        // Walking back from the newest and inserting at the front gives oldest first again, so a
        // broken prev link shows as a difference from the forward walk.
        for (const Coin* coin = game.coin_last; coin; coin = coin->prev) backward.insert(backward.begin(), coin);
        EXPECT_EQ(backward, forward);
        // The ends are either both set or both null; an empty list with one end left over would
        // point at a freed coin.
        EXPECT_EQ(game.coin_first == nullptr, game.coin_last == nullptr);
        // Both ends must be closed off, or a walk would run on into the coin that was removed.
        if (game.coin_first) {
            EXPECT_EQ(game.coin_first->prev, nullptr);
            EXPECT_EQ(game.coin_last->next, nullptr);
        }
        // The body has to leave the physics world together with the record.
        EXPECT_EQ(world_objects().size(), fixtures + c.coins - 1);
        // The removed coin's model is gone: drawing it draws nothing.
        EXPECT_TRUE(frame_of([&] { kit_draw_model(gone_model); }).items.empty());

        // This empties the field for the next case, since start is called just once in this test.
        remove_all_coins();
        EXPECT_EQ(game.coin_first, nullptr);
        EXPECT_EQ(game.coin_last, nullptr);
        EXPECT_EQ(world_objects().size(), fixtures);
    }
    remove_all_coins();  // on an empty field: nothing happens
    EXPECT_EQ(world_objects().size(), fixtures);
}

// Unlike remove_all_coins, this path frees the records and clears both ends while the bodies stay
// in the world. It fits shutdown, where the world is still there to deal with them; during play
// the coins would go on colliding unseen.
TEST_F(RegistryTest, ShutdownFreesRecordsButLeavesBodiesToTheWorld) {
    start();
    const int fixtures = world_objects().size();
    place_coin(silver_normal, 0, 30, 0);
    place_coin(green, 3, 30, 0);
    release_coin_records();
    EXPECT_EQ(game.coin_first, nullptr);
    EXPECT_EQ(game.coin_last, nullptr);
    EXPECT_EQ(world_objects().size(), fixtures + 2);
}

// ---------------------------------------------------------------------------
// Coin drawing

void expect_rows(const KitMatrix& m, const float (&rows)[4][4]) {
    // The tolerance takes up the rounding of the conversion from a rotation to matrix entries.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], rows[r][c], 1e-6) << "row " << r << " column " << c;
}

TEST(CoinDrawingTest, WorldMatrixOfAPose) {
    btTransform identity(btQuaternion(0, 0, 0, 1), btVector3(1, 2, 3));
    // Without a turn the upper part is the identity, and the position fills the last row.
    expect_rows(coin_world_matrix(identity), {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}});

    btTransform flat(btQuaternion(FLAT.x, FLAT.y, FLAT.z, FLAT.w), btVector3(1, 2, 3));
    // Lying flat is a quarter turn about x: the coin's y axis, in row 1, points along the world's
    // z.
    expect_rows(coin_world_matrix(flat), {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {1, 2, 3, 1}});

    // Trace -1: the branch that starts from the largest diagonal entry.
    btTransform half_turn_y(btMatrix3x3(-1, 0, 0, 0, 1, 0, 0, 0, -1), btVector3(-4, 5, 6));
    // The diagonal -1, 1, -1 adds up to -1, and y holds its largest entry.
    expect_rows(coin_world_matrix(half_turn_y),
                {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {-4, 5, 6, 1}});
}

TEST(CoinDrawingTest, EveryBranchReproducesTheBasis) {
    // Each largest diagonal entry of the second branch, and an arbitrary turn.
    const btQuaternion turns[] = {
        btQuaternion(btVector3(1, 0, 0), 3.0f), btQuaternion(btVector3(0, 1, 0), 3.0f),
        btQuaternion(btVector3(0, 0, 1), 3.0f), btQuaternion(btVector3(1, 2, -3).normalized(), 2.5f),
        btQuaternion(btVector3(-2, 1, 1).normalized(), 0.4f),
    };
    // The trace of a turn is 1 + 2 cos(angle). For 3.0 radians that is about -0.98 and for 2.5
    // about -0.60, both on the second branch; 0.4 gives about 2.84 and takes the first.
    for (const btQuaternion& turn : turns) {
        btTransform pose(turn, btVector3(0, 0, 0));
        KitMatrix m = coin_world_matrix(pose);
        const btMatrix3x3& basis = pose.getBasis();
        // The indices are swapped on purpose: Bullet keeps the axes in columns, the drawing matrix
        // in rows.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], basis[c][r], 2e-6);
    }
}

using CoinDrawTest = MachineTest;

TEST_F(CoinDrawTest, EachCoinIsDrawnAtItsOwnPose) {
    start();
    // An empty registry is a valid state and draws nothing.
    EXPECT_TRUE(frame_of(draw_coins).items.empty());
    // Two coins of one kind, so the handles can differ only if each coin has its own model.
    Coin* first = place_coin(gold_long, 1, 2, 3, FLAT);
    Coin* second = place_coin(gold_long, -5, 1, 4);
    std::vector<KitDrawItem> drawn = models_of(frame_of(draw_coins));
    ASSERT_EQ(drawn.size(), 2u);
    // Coins are drawn from the oldest to the newest.
    EXPECT_EQ(drawn[0].handle, first->model);
    EXPECT_EQ(drawn[1].handle, second->model);
    expect_rows(drawn[0].matrix, {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {1, 2, 3, 1}});
    expect_rows(drawn[1].matrix, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-5, 1, 4, 1}});
}

// ---------------------------------------------------------------------------
// Launcher

using LauncherTest = MachineTest;

// One frame of input as the frame loop reads it, then the launcher.
void launcher_frame(int buttons, bool enter) {
    // Shifting the current buttons into the previous ones comes first; in the other order both
    // would be equal and no press would ever look new.
    game.mouse_buttons_prev = game.mouse_buttons;
    game.mouse_buttons = buttons;
    // The whole key table is copied, so keys other than enter carry over unchanged and do not look
    // newly pressed.
    std::memcpy(game.keys_prev, game.keys_now, sizeof game.keys_now);
    game.keys_now[KEY_ENTER] = enter ? 1 : 0;
    update_launcher();
}

TEST_F(LauncherTest, AimFollowsTheMouseAndIsClampedToTheBoard) {
    struct Case {
        int small_window;
        int mouse_x;
        float aim;
    };
    // Either window maps its own pixel range onto the board: 400 - x over 168 pixels, or 512 - x
    // over 215, times 9. In the large window x = 400 gives 112 * 9 / 215, about 4.69. The
    // outermost columns go far past the board, such as 512 * 9 / 215, about 21.4.
    const Case cases[] = {
        {1, 400, 0.0f},  {1, 232, 9.0f},  {1, 568, -9.0f}, {1, 100, 300.0f * 9.0f / 168.0f},
        {1, 300, 100.0f * 9.0f / 168.0f}, {1, 799, -399.0f * 9.0f / 168.0f},
        {0, 512, 0.0f},  {0, 297, 9.0f},  {0, 727, -9.0f}, {0, 0, 512.0f * 9.0f / 215.0f},
        {0, 400, 112.0f * 9.0f / 215.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "small " << c.small_window << ", mouse x " << c.mouse_x);
        // A fresh start for each case also ends the cooldown that the previous drop began.
        start(Normal, c.small_window);
        game.mouse_x = c.mouse_x;
        game.mouse_y = 100;
        // Peek at the one draw the drop will make.
        RandomPosition before;
        // Drawing ahead is harmless because the generator is put back before the launcher runs.
        float jitter = random_between(-2.0, 2.0);
        RandomPosition after_one_draw;
        before.restore();

        launcher_frame(1, false);
        ASSERT_NE(game.coin_last, nullptr);
        // Clamping after the addition keeps the jitter from carrying a coin past the side walls,
        // which begin at x = -10 and 10.
        float expected = std::min(std::max(jitter + c.aim, -9.0f), 9.0f);
        btVector3 at = coin_origin(game.coin_last);
        EXPECT_EQ(at.x(), expected);
        EXPECT_LE(std::fabs(at.x()), 9.0f);
        EXPECT_EQ(at.y(), 22.0f);
        EXPECT_EQ(at.z(), -9.0f);
        EXPECT_EQ(game.coin_last->kind, silver_normal);
        // A new coin is dropped unturned and at rest, so its fall depends on its place alone.
        EXPECT_EQ(body_pose(game.coin_last->body).getRotation(), btQuaternion(0, 0, 0, 1));
        EXPECT_EQ(game.coin_last->body->getLinearVelocity(), btVector3(0, 0, 0));
        EXPECT_TRUE(RandomPosition() == after_one_draw);
    }
}

TEST_F(LauncherTest, DropsLandOnTheBoardAcrossTheSpread) {
    start(Normal, 1);
    game.mouse_y = 100;
    // The bounds start crossed over, so whichever value comes first replaces both.
    float lowest = 9, highest = -9;
    for (int drop = 0; drop < 200; ++drop) {
        game.mouse_x = 232;  // aim +9: the upper part of the spread is clamped
        // Clearing the cooldown makes each of the 200 frames drop a coin.
        game.launch_cooldown = 0;
        launcher_frame(1, false);
        ASSERT_NE(game.coin_last, nullptr);
        float x = coin_origin(game.coin_last).x();
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
    }
    // The lowest possible place is 9 - 2 = 7, and a jitter below -1.8 is needed to pass the second
    // check. The highest is exactly 9 because of the clamp.
    EXPECT_GE(lowest, 7.0f);
    EXPECT_LT(lowest, 7.2f);
    EXPECT_EQ(highest, 9.0f);
}

// Each case plays 20 frames and notes the frames in which a coin fell, so a cadence is checked as
// a whole and not just by its number of coins.
TEST_F(LauncherTest, CadenceOfEachTrigger) {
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
    // Held for 20 frames, the left button gives 5 coins in Normal, 10 in Lite and 3 in HighSpec,
    // which is the same time between coins in each mode. The right button gives one coin a press,
    // and a press that falls into the cooldown is forgotten. Automatic dropping keeps the same
    // rhythm without any input.
    const Case cases[] = {
        {"left held", Normal, left_held, no_enter, 0, {0, 4, 8, 12, 16}},
        {"left held", Lite, left_held, no_enter, 0, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}},
        {"left held", HighSpec, left_held, no_enter, 0, {0, 8, 16}},
        {"left click", Normal, left_click, no_enter, 0, {0}},
        {"left click", Lite, left_click, no_enter, 0, {0}},
        {"left click", HighSpec, left_click, no_enter, 0, {0}},
        {"left click held two frames in Lite", Lite, [](int f) { return f < 2 ? 1 : 0; }, no_enter, 0, {0, 2}},
        {"right held", Normal, [](int) { return 2; }, no_enter, 0, {0}},
        {"right pressed again and again", Normal, [](int f) { return f % 2 == 0 ? 2 : 0; }, no_enter, 0,
         {0, 4, 8, 12, 16}},
        {"right pressed in the cooldown", Normal, [](int f) { return f == 0 ? 1 : f == 2 ? 2 : 0; },
         no_enter, 0, {0}},
        {"middle button", Normal, [](int) { return 4; }, no_enter, 0, {}},
        {"enter held", Normal, none, [](int) { return true; }, 0, {0, 4, 8, 12, 16}},
        {"enter tapped", HighSpec, none, [](int f) { return f == 0; }, 0, {0}},
        {"automatic", Normal, none, no_enter, 1, {0, 4, 8, 12, 16}},
        {"automatic", HighSpec, none, no_enter, 1, {0, 8, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", mode " << c.mode);
        start(c.mode);
        game.mouse_x = 512;
        game.mouse_y = 300;
        game.auto_drop = c.auto_drop;
        std::vector<int> drops;
        for (int frame = 0; frame < 20; ++frame) {
            // Reading the counter around the call ties each drop to its frame.
            int32_t before = game.counts.inserted_count;
            launcher_frame(c.buttons(frame), c.enter(frame));
            if (game.counts.inserted_count != before) drops.push_back(frame);
        }
        EXPECT_EQ(drops, c.drop_frames);
        // The registry must agree with the counter: one coin made for each one counted.
        EXPECT_EQ(registry_walk().size(), c.drop_frames.size());
    }
}

TEST_F(LauncherTest, NothingHappensWhileTheCursorIsOutside) {
    struct Case {
        int small_window;
        int x, y;
    };
    // Valid coordinates run from 0 to one less than the size, so 800 and 600, or 1024 and 768, are
    // the first ones outside.
    const Case cases[] = {{1, -1, 100}, {1, 800, 100}, {1, 100, 600}, {1, 100, -1},
                          {0, 1024, 100}, {0, 100, 768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "small " << c.small_window << " at " << c.x << ", " << c.y);
        start(Normal, c.small_window);
        // A stock above zero is needed to notice a coin that was wrongly paid.
        game.own_coin = 10;
        game.auto_drop = 1;
        game.mouse_x = c.x;
        game.mouse_y = c.y;
        RandomPosition before;
        // Left button, enter and automatic dropping are active together, so the cursor's place has
        // to overrule all three.
        launcher_frame(1, true);
        EXPECT_EQ(game.coin_first, nullptr);
        EXPECT_EQ(game.own_coin, 10);
        EXPECT_EQ(game.counts.inserted_count, 0);
        // The frame must leave the cooldown untouched too, or the drop after returning would come
        // late.
        EXPECT_EQ(game.launch_cooldown, 0);
        EXPECT_TRUE(RandomPosition() == before);
        EXPECT_TRUE(frame_of(draw_launcher_cursor).items.empty());
        // Back inside, the held trigger fires at once.
        game.mouse_x = 300;
        game.mouse_y = 300;
        launcher_frame(1, true);
        EXPECT_EQ(game.counts.inserted_count, 1);
    }
}

TEST_F(LauncherTest, StockNeverGoesBelowZero) {
    start();
    game.mouse_x = 512;
    game.mouse_y = 300;
    game.own_coin = 1;
    // Two rounds expect the same stock: the first goes from 1 to 0, the second starts at 0 and
    // must not go to -1, though its coin is still dropped and counted.
    for (int expected_stock : {0, 0}) {
        game.launch_cooldown = 0;
        launcher_frame(2, false);
        // Releasing the button makes the next round's press a new one.
        launcher_frame(0, false);
        EXPECT_EQ(game.own_coin, expected_stock);
    }
    EXPECT_EQ(game.counts.inserted_count, 2);
    EXPECT_EQ(registry_walk().size(), 2u);
}

TEST_F(LauncherTest, CrossStandsAtTheClampedCursorAndTurns) {
    struct Case {
        int small_window;
        int mouse_x;
        int cx, cy;
    };
    // Columns beyond the aim's limits are pulled in to 232 and 568, or 297 and 727, so the cross
    // marks where the coin is aimed and not where the mouse is. 567 and 568 check the limit from
    // both sides.
    const Case cases[] = {{1, 100, 232, 40}, {1, 232, 232, 40}, {1, 400, 400, 40}, {1, 567, 567, 40},
                          {1, 568, 568, 40}, {1, 799, 568, 40}, {0, 0, 297, 50}, {0, 1023, 727, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "small " << c.small_window << ", mouse x " << c.mouse_x);
        start(Normal, c.small_window);
        game.mouse_x = c.mouse_x;
        game.mouse_y = 10;
        game.frame_count = 0;  // unturned: the first line lies flat
        KitFrame flat = frame_of(draw_launcher_cursor);
        ASSERT_EQ(flat.items.size(), 2u);
        const KitDrawItem& a = flat.items[0];
        const KitDrawItem& b = flat.items[1];
        // The arms reach 10 pixels from the centre each way, and the order of the ends matters as
        // well.
        EXPECT_EQ(std::vector<int>({a.x1, a.y1, a.x2, a.y2}), std::vector<int>({c.cx - 10, c.cy, c.cx + 10, c.cy}));
        EXPECT_EQ(std::vector<int>({b.x1, b.y1, b.x2, b.y2}), std::vector<int>({c.cx, c.cy - 10, c.cx, c.cy + 10}));
        for (const KitDrawItem& line : flat.items) {
            EXPECT_EQ(line.kind, KitDrawKind::Line);
            EXPECT_EQ(line.colour, 0xFF0000u);
            EXPECT_EQ(line.thickness, 3);
        }
        game.frame_count = 30;  // a quarter turn: the first line stands upright
        KitFrame upright = frame_of(draw_launcher_cursor);
        ASSERT_EQ(upright.items.size(), 2u);
        const KitDrawItem& p = upright.items[0];
        const KitDrawItem& q = upright.items[1];
        EXPECT_EQ(std::vector<int>({p.x1, p.y1, p.x2, p.y2}), std::vector<int>({c.cx, c.cy - 10, c.cx, c.cy + 10}));
        // After a quarter turn the former upper end lies on the right, so the cross turns
        // clockwise on the screen.
        EXPECT_EQ(std::vector<int>({q.x1, q.y1, q.x2, q.y2}), std::vector<int>({c.cx + 10, c.cy, c.cx - 10, c.cy}));
    }
}

TEST_F(LauncherTest, CrossTurnsAtHighFrameCounts) {
    start();
    game.mouse_x = 512;
    game.mouse_y = 10;
    // Read as unsigned, the count keeps turning forward near the wrap.
    game.frame_count = 4294967295u;
    KitFrame frame = frame_of(draw_launcher_cursor);
    ASSERT_EQ(frame.items.size(), 2u);
    // The same single precision steps as for the cross itself are needed here, as at this size a
    // small difference in rounding would give another angle.
    float angle = 4294967295.0f * 3.0f * 6.2831855f / 360.0f;
    float u = static_cast<float>(std::cos(static_cast<double>(angle))) * 10.0f;
    float v = static_cast<float>(std::sin(static_cast<double>(angle))) * 10.0f;
    // Screen coordinates are cut to whole pixels after the subtraction, not before.
    EXPECT_EQ(frame.items[0].x1, static_cast<int>(512 - u));
    EXPECT_EQ(frame.items[0].y1, static_cast<int>(50 - v));
}

// ---------------------------------------------------------------------------
// Coins in the real cabinet

using CabinetPhysicsTest = MachineTest;

// The first body a coin touches, from the contact manifolds of each step.
const btCollisionObject* first_contact(const btRigidBody* coin, int max_steps) {
    btDispatcher* dispatcher = game.physics.dynamics_world->getDispatcher();
    for (int step = 0; step < max_steps; ++step) {
        // HighSpec takes the finest steps, 240 to a four second stroke, so two contacts are less
        // likely to fall into the same step.
        step_physics(game.physics, HighSpec);
        for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
            btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
            // Bullet keeps a manifold for bodies that merely come near each other; without contact
            // points they have not touched.
            if (manifold->getNumContacts() == 0) continue;
            // The coin may be stored as either body of the pair, so both places are looked at.
            if (manifold->getBody0() == coin) return manifold->getBody1();
            if (manifold->getBody1() == coin) return manifold->getBody0();
        }
    }
    return nullptr;
}

TEST_F(CabinetPhysicsTest, ACoinDroppedInTheMiddleMeetsTheTopMiddleNailFirst) {
    start();
    Coin* coin = place_coin(silver_normal, 0, 22, -9);
    const btCollisionObject* nail = body_at(0, 20, -9);
    // Without this check a missing nail and a coin that touched nothing would both be null and
    // pass as equal.
    ASSERT_NE(nail, nullptr);
    // 120 HighSpec steps are two seconds of falling.
    EXPECT_EQ(first_contact(coin->body, 120), nail);
}

// The inset shrinks the box on every side, so a point on the surface or less than that far inside
// does not count as held.
struct Box {
    btVector3 min, max;
    bool holds(const btVector3& p, float inset) const {
        return p.x() > min.x() + inset && p.x() < max.x() - inset && p.y() > min.y() + inset &&
               p.y() < max.y() - inset && p.z() > min.z() + inset && p.z() < max.z() - inset;
    }
};

// Where a coin's centre can never be unless it went through a fixture.
std::string inside_a_fixture(const btVector3& p) {
    // The boxes repeat the cabinet's bodies as corners: the floor, centred at y = -10, reaches
    // from -20 up to 0. They must be changed together with the fixtures.
    const Box boxes[] = {
        {{-12, -20, -12}, {12, 0, 12}},                   // floor
        {{-12, 0, -20}, {-10, 24, 0}},                    // side walls
        {{10, 0, -20}, {12, 24, 0}},
        {{-10, 4, -14}, {10, 24, -10}},                   // back wall
        {{-10, 8, -7.5f}, {10, 24, -6.5f}},               // start board
    };
    // In the same order as the boxes, since one index serves both.
    const char* names[] = {"floor", "side wall", "side wall", "back wall", "start board"};
    for (int i = 0; i < 5; ++i)
        if (boxes[i].holds(p, 0.1f)) return names[i];
    // The pusher moves, so its box is built anew from the current phase: 10 to the front and rear
    // of its centre and 4 high.
    float z = pusher_z(game.pusher_phase);
    if (Box{{-10, 0, z - 10}, {10, 4, z + 10}}.holds(p, 0.1f)) return "pusher";
    // A nail is tested as a round pin across the gap in front of the back wall: near enough in
    // depth, and within 0.3 of its axis.
    for (const NailPosition& nail : NAIL_POSITIONS)
        if (p.z() > -10.5f && p.z() < -7.5f && std::hypot(p.x() - nail.x, p.y() - nail.y) < 0.3f)
            return "nail";
    return "";
}

// A long run of the real machine: coins are dropped for 60 frames, then the rest of the 450 lets
// them settle. After each frame no coin's centre may lie inside a fixture.
TEST_F(CabinetPhysicsTest, DroppedCoinsComeToRestOnThePusherOrTheField) {
    start();
    game.auto_drop = 1;
    game.mouse_y = 300;
    // The pointers serve as identities. They stay valid because nothing in this loop removes a
    // coin.
    std::set<const Coin*> left_the_field;
    for (int frame = 0; frame < 450; ++frame) {
        // The cursor jumps by 47 columns a frame and wraps within 297 to 727, which spreads the
        // drops over the board in the same way on each run.
        game.mouse_x = 297 + (frame * 47) % 431;
        // The pusher gets its new pose before the step, so the coins meet it where this frame puts
        // it.
        update_pusher();
        step_physics(game.physics, Normal);
        // With a cooldown of 4 frames, 60 frames give the 15 coins expected at the end. The
        // remaining 390 frames are 13 seconds.
        if (frame < 60) update_launcher();
        for (const Coin* coin : registry_walk()) {
            btVector3 at = coin_origin(coin);
            std::string fixture = inside_a_fixture(at);
            // Fatal, so the first bad frame is reported with its coin and not followed by hundreds
            // more.
            ASSERT_EQ(fixture, "") << "frame " << frame << ": coin at " << at.x() << ", " << at.y()
                                   << ", " << at.z();
            // A coin rolling on its rim may leave the field, but only where
            // no wall guards it: over the front half's open sides or the front.
            if (at.y() < 0.0f && left_the_field.insert(coin).second) {
                // Checked once for each coin, in the frame it is first seen below the floor's
                // surface. The side walls end at z = 0, so a coin leaving behind that line would
                // have passed through one.
                EXPECT_GT(at.z(), 0.0f) << "frame " << frame << ": coin left at " << at.x();
            }
        }
    }
    std::vector<const Coin*> coins = registry_walk();
    ASSERT_EQ(coins.size(), 15u);
    // At least one coin must have stayed, or the loop below would check nothing.
    EXPECT_LT(left_the_field.size(), coins.size());
    for (const Coin* coin : coins) {
        if (left_the_field.count(coin)) continue;
        btVector3 at = coin_origin(coin);
        SCOPED_TRACE(testing::Message() << "coin at " << at.x() << ", " << at.y() << ", " << at.z());
        // The board's lower edge is at y = 8, so a coin stuck among the nails would lie higher.
        EXPECT_LT(at.y(), 8.0f);  // out of the nail board
        EXPECT_GT(at.y(), 0.0f);  // on the pusher, the field or other coins
        // Just the vertical speed is limited, because a coin on the pusher keeps moving back and
        // forth with it.
        EXPECT_LT(std::fabs(coin->body->getLinearVelocity().y()), 1.0f);
    }
}

// The pusher at its rearmost position, without the jump from where it was made.
void pusher_to_rearmost() {
    // At 357 one Normal frame adds 3 and wraps the phase to 0.
    game.pusher_phase = 360.0f - 3.0f;
    update_pusher();
    // Stepping before any coin is placed uses up the sudden move, which would otherwise give the
    // pusher a high speed and throw the coin.
    step_physics(game.physics, Normal);
    // A fatal check in a helper ends the helper alone; the calling test carries on.
    ASSERT_EQ(game.pusher_phase, 0.0f);
}

void run_machine(int frames) {
    for (int i = 0; i < frames; ++i) {
        // The order matters: updated after the step, the pusher would reach the coins one frame
        // late.
        update_pusher();
        step_physics(game.physics, Normal);
    }
}

TEST_F(CabinetPhysicsTest, ACoinOnThePusherIsCarriedForward) {
    start();
    pusher_to_rearmost();
    // The pusher's top is at y = 4 and its front edge, at the rear position, at z = -14 + 10 = -4.
    // The coin starts just above the top, 3 units behind that edge.
    Coin* coin = place_coin(silver_normal, 0, 4.2f, -7, FLAT);
    run_machine(60);  // half a stroke: rearmost to foremost
    btVector3 at = coin_origin(coin);
    // The pusher travels 4 units forward. The coin may slip a little but must follow for more than
    // 3 of them.
    EXPECT_GT(at.z(), -7.0f + 3.0f);
    // Still above the top, so it was carried and did not fall off the front.
    EXPECT_GT(at.y(), 4.0f);
    EXPECT_NEAR(at.x(), 0.0f, 0.1f);
}

TEST_F(CabinetPhysicsTest, ACoinInFrontOfThePusherIsPushedTowardsTheFrontEdge) {
    start();
    pusher_to_rearmost();
    // The coin lies on the field 1.5 units in front of the pusher's face at z = -4, so the face
    // reaches it partway through the stroke.
    Coin* coin = place_coin(silver_normal, 0, 0.2f, -2.5f, FLAT);
    run_machine(60);
    btVector3 at = coin_origin(coin);
    // The pusher's front face ends at z = 0; the coin's rim is at least there.
    EXPECT_GE(at.z(), 0.95f);
    // It must stay low on the field: a coin that had climbed onto the pusher would be above 4.
    EXPECT_LT(at.y(), 0.5f);
    EXPECT_NEAR(at.x(), 0.0f, 0.1f);
}

}  // namespace
