// SPDX-License-Identifier: GPL-3.0-or-later
// The pusher's stroke in every frame mode.
#include "cabinet/pusher.h"
#include "physics/world.h"
#include "tests/machine_fixture.h"

namespace {

using PusherTest = MachineTest;

// Half a stroke is two seconds: 60 frames in Normal, 30 in Lite, 120 in HighSpec. It takes the
// pusher from -14 to -10, and the second half brings it back.
TEST_F(PusherTest, OneStrokeTakesFourSecondsInEveryMode) {
    struct Case {
        int mode;
        int frames;
        float z;
    };
    const Case cases[] = {
        {Normal, 60, -10.0f}, {Normal, 120, -14.0f},   {Lite, 30, -10.0f},
        {Lite, 60, -14.0f},   {HighSpec, 120, -10.0f}, {HighSpec, 240, -14.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.frames << " frames");
        start(c.mode);
        game.saved.pusher_phase = 0.0f;
        for (int i = 0; i < c.frames; ++i) update_pusher();
        // The body's world transform follows the pose set by update_pusher only in a physics step,
        // so one step has to come before the comparison. The drawn model must then stand at the
        // same z.
        step_physics(game.physics, c.mode);
        EXPECT_EQ(pusher_z(game.saved.pusher_phase), c.z);
        EXPECT_EQ(game.bodies.pusher_body->getWorldTransform().getOrigin(), btVector3(0, 2, c.z));
        EXPECT_EQ(body_pose(game.bodies.pusher_body).getOrigin(), btVector3(0, 2, c.z));
        std::vector<KitDrawItem> drawn = models_of(frame_of(draw_pusher));
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].handle, game.assets.pusher_model);
        EXPECT_EQ(translation_of(drawn[0]).z, c.z);
    }
    EXPECT_EQ(pusher_z(0.0f), -14.0f);
    EXPECT_FLOAT_EQ(pusher_z(90.0f), -12.0f);
}

TEST_F(PusherTest, PhaseWrapsInTheFrameItReaches360) {
    start(HighSpec);
    // In HighSpec a frame adds 360 / 240 = 1.5 degrees, so 358.5 lands exactly on 360. The phase
    // must read 0 at once, not 360 for one frame.
    game.saved.pusher_phase = 358.5f;
    update_pusher();
    EXPECT_EQ(game.saved.pusher_phase, 0.0f);
    EXPECT_EQ(body_pose(game.bodies.pusher_body).getOrigin().z(), -14.0f);
    update_pusher();
    EXPECT_EQ(game.saved.pusher_phase, 1.5f);
}

}  // namespace
