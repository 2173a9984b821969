// SPDX-License-Identifier: GPL-3.0-or-later
// Game controllers through SDL's virtual joysticks: the window backend's
// controller layer, which needs no display, under the real game on the
// headless backend's virtual clock, so every run plays the same frames.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "coins/registry.h"
#include "core/game_state.h"
#include "core/texts.h"
#include "platform/headless.h"
#include "platform/window/window_backend.h"
#include "tests/harness.h"

namespace {

// The headless backend with the window's controllers. The test's input
// for a frame is set by before_frame inside the headless pump, so the
// controllers' events are taken after it.
KitBackend headless_with_gamepads() {
    KitBackend table = *headless_backend();
    table.name = "headless with game controllers";
    table.init = [](const KitDisplaySettings& settings) {
        gamepads_open();
        return headless_backend()->init(settings);
    };
    table.shutdown = [] {
        headless_backend()->shutdown();
        gamepads_close();
    };
    table.process_messages = [] {
        int result = headless_backend()->process_messages();
        gamepads_pump();
        return result;
    };
    table.read_pad = gamepads_read;
    return table;
}
const KitBackend WITH_GAMEPADS = headless_with_gamepads();

// A controller plugged in by the test. A mapped one is a virtual game
// controller, which SDL maps itself, buttons and axes numbered as SDL's
// controller buttons and axes; an unmapped one is a plain joystick.
class VirtualPad {
  public:
    explicit VirtualPad(bool mapped = true, const char* name = "Virtual Pad") {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = mapped ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(index);
        EXPECT_NE(joystick_, nullptr) << SDL_GetError();
        id_ = SDL_JoystickInstanceID(joystick_);
        // As a mapping names it: without the checksum of its name SDL keeps
        // in bytes 2 and 3, as the mapping databases write it.
        SDL_JoystickGUID id = SDL_JoystickGetGUID(joystick_);
        id.data[2] = id.data[3] = 0;
        char guid[33];
        SDL_JoystickGetGUIDString(id, guid, sizeof guid);
        guid_ = guid;
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void button(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED);
    }
    // Down and up again before the game pumps its messages.
    void tap(SDL_GameControllerButton button) {
        this->button(button, true);
        SDL_JoystickUpdate();
        this->button(button, false);
    }
    void stick(int16_t x) { SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, x); }
    void unplug() {
        if (!joystick_) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int index = 0; index < SDL_NumJoysticks(); ++index)
            if (SDL_JoystickGetDeviceInstanceID(index) == id_) SDL_JoystickDetachVirtual(index);
    }
    const std::string& guid() const { return guid_; }

  private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
    std::string guid_;
};

class Gamepad : public ::testing::Test {
  protected:
    // The virtual joysticks need the joystick layer before the game opens
    // its controllers and after it has closed them.
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError(); }
    void TearDown() override {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // A new game for `frames` frames in a folder of its own, with these
    // controller mappings in its gamecontrollerdb.txt; before_frame(n) sets
    // the input the frame after the n-th reads. The cursor rests in the
    // window.
    static void play(uint64_t frames, const std::function<void(uint64_t)>& before_frame, int mode = Normal,
                     int small_window = 0, int mouse_x = 512, const std::string& mappings = "") {
        GameFolder folder;
        if (!mappings.empty()) std::ofstream("gamecontrollerdb.txt") << mappings;
        run_headless(
            frames,
            [&](uint64_t presented) {
                if (presented == 0) {
                    headless().mouse_x = mouse_x;
                    headless().mouse_y = 300;
                }
                before_frame(presented);
            },
            mode, small_window, 1, &WITH_GAMEPADS);
    }
};

// The frames, counted from 1, in which a coin was dropped.
struct DropLog {
    std::vector<int> frames;
    int32_t last = 0;
    void look(uint64_t presented) {
        if (presented > 0 && game.saved.counts.inserted_count != last) frames.push_back(static_cast<int>(presented));
        last = game.saved.counts.inserted_count;
    }
};

// Where the red cross stands: the middle of its first stroke.
int cross_x() {
    const KitFrame& frame = headless().last_frame;
    for (const KitDrawItem& item : frame.items)
        if (item.kind == KitDrawKind::Line && item.colour == 0xFF0000) return (item.x1 + item.x2) / 2;
    return -1;
}

TEST_F(Gamepad, StickRightMovesTheAimAlongItsTrackFasterOnceHeldASecond) {
    struct Case {
        int mode, small_window;
        float track_min, track_max;
    };
    for (Case c : {Case{Normal, 0, 297, 727}, Case{Lite, 1, 232, 568}, Case{HighSpec, 0, 297, 727}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.small_window ? ", 800x600" : ", 1024x768"));
        const int ticks = frame_timing(c.mode).ticks_per_frame;
        const float track = c.track_max - c.track_min;
        VirtualPad* pad = nullptr;
        std::vector<float> aims;
        std::vector<int> crosses;
        // The cursor rests at the track's left end; the stick is pushed
        // all the way right from the first frame.
        play(
            200 / ticks,
            [&](uint64_t presented) {
                if (presented == 0) {
                    pad = new VirtualPad;
                    pad->stick(32767);
                } else {
                    aims.push_back(game.play.pad_aim_x);
                    crosses.push_back(cross_x());
                }
            },
            c.mode, c.small_window, static_cast<int>(c.track_min));
        delete pad;
        ASSERT_GE(aims.size(), 3u);
        // A third of the track a second at first, in this frame's share of a second.
        EXPECT_NEAR(aims[0] - c.track_min, track / 3 * ticks / 60, 1e-3);
        // The whole track a second once pushed for a second.
        const size_t fast = 60 / ticks;
        ASSERT_LT(fast + 1, aims.size());
        EXPECT_NEAR(aims[fast] - aims[fast - 1], track * ticks / 60, 1e-3);
        // Never slower than the frame before, until it stops at the track's end.
        size_t end = 0;
        while (end < aims.size() && aims[end] < c.track_max) ++end;
        ASSERT_LT(end, aims.size()) << "it never reached the end";
        for (size_t i = 1; i < end; ++i)
            EXPECT_GE(aims[i] - aims[i - 1], aims[i - 1] - (i > 1 ? aims[i - 2] : c.track_min) - 1e-3f)
                << "frame " << i + 1;
        for (size_t i = end; i < aims.size(); ++i) EXPECT_EQ(aims[i], c.track_max) << "frame " << i + 1;
        for (size_t i = 0; i < aims.size(); ++i)
            EXPECT_NEAR(crosses[i], std::lround(aims[i]), 1) << "the cross at frame " << i + 1;
    }
}

TEST_F(Gamepad, TheStickRestsInsideItsDeadZoneAndTheDpadPushesFully) {
    struct Case {
        const char* name;
        int16_t stick;
        SDL_GameControllerButton dpad;  // SDL_CONTROLLER_BUTTON_INVALID: none
        int aims;                       // the controller took the aim
        float moved;                    // in the first frame, in pixels
    };
    const float share = 430.0f / 3 * 2 / 60;  // of the first frame, pushed fully
    const Case cases[] = {
        {"stick at rest", 0, SDL_CONTROLLER_BUTTON_INVALID, 0, 0},
        {"stick a little right", 7000, SDL_CONTROLLER_BUTTON_INVALID, 0, 0},
        {"stick a little left", -7000, SDL_CONTROLLER_BUTTON_INVALID, 0, 0},
        {"stick all the way left", -32768, SDL_CONTROLLER_BUTTON_INVALID, 1, -share},
        {"d-pad right", 0, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1, share},
        {"d-pad left", 0, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1, -share},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualPad* pad = nullptr;
        play(1, [&](uint64_t) {
            pad = new VirtualPad;
            pad->stick(c.stick);
            if (c.dpad != SDL_CONTROLLER_BUTTON_INVALID) pad->button(c.dpad, true);
        });
        delete pad;
        EXPECT_EQ(game.play.pad_aims, c.aims);
        if (c.aims) {
            EXPECT_NEAR(game.play.pad_aim_x - 512, c.moved, 1e-3);
        }
    }
}

// Whichever moved last aims: the controller takes over from where the
// mouse's cross stood, and the mouse takes back by moving.
TEST_F(Gamepad, WhicheverMovedLastAims) {
    VirtualPad* pad = nullptr;
    std::vector<int> crosses;
    play(12, [&](uint64_t presented) {
        if (presented > 0) crosses.push_back(cross_x());
        switch (presented) {
        case 0: pad = new VirtualPad; break;
        case 2: pad->button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true); break;  // frames 3-4
        case 4: pad->button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false); break;
        case 6: headless().mouse_x = 650; break;                            // frame 7
        case 8: pad->button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true); break;  // frames 9-
        default: break;
        }
    });
    delete pad;
    // The cross stands within a pixel of its aim as it turns.
    ASSERT_EQ(crosses.size(), 11u);
    EXPECT_NEAR(crosses[0], 512, 1);
    EXPECT_NEAR(crosses[1], 512, 1);
    EXPECT_GT(crosses[2], 514);
    EXPECT_GT(crosses[3], crosses[2] + 2);
    EXPECT_NEAR(crosses[5], crosses[3], 1) << "the controller's aim stays where it was left";
    EXPECT_NEAR(crosses[6], 650, 1);
    EXPECT_NEAR(crosses[7], 650, 1);
    EXPECT_LT(crosses[8], 648);
    EXPECT_GT(crosses[8], 640);
}

// South drops coins as the left mouse button does, in every frame mode:
// held, at the launcher's cadence; a press of one frame, or a tap between
// two frames (which the window keeps for the mouse as one frame down),
// drops one.
TEST_F(Gamepad, SouthDropsExactlyAsTheLeftButtonDoes) {
    enum Press { Held, OneFrame, Tap };
    for (int mode : {Normal, Lite, HighSpec})
        for (Press press : {Held, OneFrame, Tap}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", press " << press);
            const uint64_t down = 3, up = press == Held ? down + 4 * frame_timing(mode).drop_interval + 1 : down + 1;
            DropLog mouse, controller;
            play(
                up + 12,
                [&](uint64_t presented) {
                    mouse.look(presented);
                    headless().mouse_buttons = (presented >= down && presented < up) ? 1 : 0;
                },
                mode);
            VirtualPad* pad = nullptr;
            play(
                up + 12,
                [&](uint64_t presented) {
                    controller.look(presented);
                    if (presented == 0) pad = new VirtualPad;
                    if (press == Tap) {
                        if (presented == down) pad->tap(SDL_CONTROLLER_BUTTON_A);
                    } else {
                        pad->button(SDL_CONTROLLER_BUTTON_A, presented >= down && presented < up);
                    }
                },
                mode);
            delete pad;
            EXPECT_EQ(controller.frames, mouse.frames);
            EXPECT_EQ(controller.frames.size(), press == Held ? 5u : 1u);
        }
}

// With a controller plugged in before the game starts.
TEST_F(Gamepad, WestTogglesAutomaticDroppingOncePerPress) {
    VirtualPad pad;
    std::vector<int> seen;
    // West held for frames 3-6, up for 7-8, down again from frame 9.
    play(12, [&](uint64_t presented) {
        if (presented > 0) seen.push_back(game.play.auto_drop);
        pad.button(SDL_CONTROLLER_BUTTON_X, (presented >= 2 && presented < 6) || presented >= 8);
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0}));
}

// Start pauses and Start again goes on, once per press however long it
// is held; the pusher stands still in between.
TEST_F(Gamepad, StartPausesOncePerPress) {
    VirtualPad pad;
    std::vector<int> paused;
    std::vector<float> pusher;
    // Start held for frames 3-6, up for 7-8, down again from frame 9.
    play(12, [&](uint64_t presented) {
        if (presented > 0) paused.push_back(game.session.paused);
        if (presented > 0) pusher.push_back(game.saved.pusher_phase);
        pad.button(SDL_CONTROLLER_BUTTON_START, (presented >= 2 && presented < 6) || presented >= 8);
    });
    EXPECT_EQ(paused, (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0}));
    for (size_t i = 3; i < 8; ++i) EXPECT_EQ(pusher[i], pusher[2]) << i;
    EXPECT_NE(pusher[10], pusher[2]);
}

// Back held for a second clears the field, once; let go sooner, it shows
// the controls instead and the coins stay.
TEST_F(Gamepad, BackHeldASecondClearsTheFieldAndAShortPressShowsTheControls) {
    for (int mode : {Normal, Lite, HighSpec}) {
        const int ticks = frame_timing(mode).ticks_per_frame;
        const int second = 60 / ticks;  // frames in a second
        for (int held : {second + 5, second - 1, 1}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", back held " << held << " frames");
            VirtualPad* pad = nullptr;
            std::vector<int> coins;
            bool controls = false;
            play(
                4 + std::max(held, second) + 3,
                [&](uint64_t presented) {
                    if (presented == 0) pad = new VirtualPad;
                    else coins.push_back(coin_count());
                    if (presented > 3u + held) controls = controls || game.presentation.controls_shown;
                    pad->button(SDL_CONTROLLER_BUTTON_BACK, presented >= 3 && presented < 3u + held);
                },
                mode);
            delete pad;
            // Back reads as down from frame 4; it has been down a second in
            // the frame `second` frames later, counting that one.
            const size_t cleared = 4 + second - 1;
            ASSERT_GT(coins.size(), cleared);
            EXPECT_GT(coins[cleared - 2], 0) << "the frame before";
            if (held >= second) {
                EXPECT_EQ(coins[cleared - 1], 0) << "frame " << cleared;
                EXPECT_EQ(coins.back(), 0);
                EXPECT_FALSE(controls);
            } else {
                EXPECT_GT(coins.back(), 0);
                EXPECT_TRUE(controls);
            }
        }
    }
}

TEST_F(Gamepad, GuideOrAShortBackShowsTheControlsAndAnyPlayButtonHidesThem) {
    struct Step {
        uint64_t frame;
        SDL_GameControllerButton button;
    };
    struct Case {
        const char* name;
        std::vector<Step> taps;
        std::vector<int> shown;  // frames
    };
    const Case cases[] = {
        {"guide, guide", {{2, SDL_CONTROLLER_BUTTON_GUIDE}, {5, SDL_CONTROLLER_BUTTON_GUIDE}}, {3, 4, 5}},
        {"back, back", {{2, SDL_CONTROLLER_BUTTON_BACK}, {5, SDL_CONTROLLER_BUTTON_BACK}}, {4, 5, 6}},
        {"guide, south", {{2, SDL_CONTROLLER_BUTTON_GUIDE}, {5, SDL_CONTROLLER_BUTTON_A}}, {3, 4, 5}},
        {"guide, west", {{2, SDL_CONTROLLER_BUTTON_GUIDE}, {5, SDL_CONTROLLER_BUTTON_X}}, {3, 4, 5}},
        // Start pauses: the screen stays up through the pause.
        {"guide, start", {{2, SDL_CONTROLLER_BUTTON_GUIDE}, {5, SDL_CONTROLLER_BUTTON_START}}, {3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualPad* pad = nullptr;
        std::vector<int> shown;
        play(9, [&](uint64_t presented) {
            if (presented == 0) pad = new VirtualPad;
            if (game.presentation.controls_shown) shown.push_back(static_cast<int>(presented));
            // SDL keeps a guide button down for at least 250 ms of real
            // time, however short the press.
            if (presented == 3) SDL_Delay(300);
            for (const Step& step : c.taps)
                if (step.frame == presented) pad->tap(step.button);
        });
        delete pad;
        EXPECT_EQ(shown, c.shown);
    }
}

// Controllers come and go while the game runs: several at once, any of
// them plays, one pulled out while its button is down stops playing.
TEST_F(Gamepad, PluggedAndPulledMidGameAnyOfSeveralPlays) {
    VirtualPad* first = nullptr;
    VirtualPad* second = nullptr;
    DropLog drops;
    std::vector<int> auto_drop;
    play(60, [&](uint64_t presented) {
        drops.look(presented);
        auto_drop.push_back(game.play.auto_drop);
        switch (presented) {
        case 2:
            first = new VirtualPad(true, "First Pad");
            first->button(SDL_CONTROLLER_BUTTON_A, true);
            break;
        case 10: second = new VirtualPad(true, "Second Pad"); break;
        case 14: first->unplug(); break;  // with south still down
        case 20: second->tap(SDL_CONTROLLER_BUTTON_X); break;
        case 24: second->tap(SDL_CONTROLLER_BUTTON_X); break;
        case 30:
            delete first;
            first = new VirtualPad(true, "First Pad");
            break;
        case 34: first->tap(SDL_CONTROLLER_BUTTON_A); break;
        case 40:
            delete second;
            second = nullptr;
            break;
        case 41:
            delete first;
            first = nullptr;
            break;
        default: break;
        }
    });
    delete first;
    delete second;
    // Every 4th frame while the first pad's south is down, from frame 3 on.
    EXPECT_EQ(drops.frames.front(), 3);
    std::vector<int> before_unplug, after_replug;
    for (int frame : drops.frames) {
        if (frame <= 16) before_unplug.push_back(frame);
        else if (frame < 21 || (frame > 26 && frame < 35)) ADD_FAILURE() << "a coin dropped at frame " << frame;
        else if (frame >= 35 && frame < 40) after_replug.push_back(frame);
    }
    EXPECT_EQ(before_unplug, (std::vector<int>{3, 7, 11, 15}));
    EXPECT_EQ(auto_drop[22], 1) << "the second pad's west";
    EXPECT_EQ(auto_drop[26], 0);
    EXPECT_EQ(after_replug, (std::vector<int>{35}));
}

// A device SDL has no mapping for is named once on stderr and otherwise
// ignored; a line for it in the game folder's gamecontrollerdb.txt makes
// it a controller.
TEST_F(Gamepad, AnUnmappedDeviceIsReportedOnceAndAMappingFileMakesItPlay) {
    std::string guid;
    {
        VirtualPad probe(false, "Odd Stick");
        guid = probe.guid();
    }
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (bool mapped_by_file : {false, true}) {
        SCOPED_TRACE(mapped_by_file ? "with gamecontrollerdb.txt" : "without");
        const std::string mappings =
            mapped_by_file ? "# the odd stick\n" + guid + ",Odd Stick,a:b0,x:b2,back:b4,leftx:a0,platform:Linux,\n"
                           : "";
        VirtualPad* pad = nullptr;
        DropLog drops;
        testing::internal::CaptureStderr();
        play(
            16,
            [&](uint64_t presented) {
                drops.look(presented);
                if (presented == 1 || presented == 6) pad = new VirtualPad(false, "Odd Stick");
                if (presented == 3) pad->button(SDL_CONTROLLER_BUTTON_A, true);
                if (presented == 5 || presented == 15) {
                    delete pad;
                    pad = nullptr;
                }
            },
            Normal, 0, 512, mappings);
        delete pad;
        std::string errors = testing::internal::GetCapturedStderr();
        if (mapped_by_file) {
            EXPECT_EQ(errors, "");
            EXPECT_EQ(drops.frames, (std::vector<int>{4}));
        } else {
            EXPECT_EQ(errors,
                      "brasshold: the controller \"Odd Stick\" (" + guid +
                          ") has no mapping and is ignored; give it one in SDL_GAMECONTROLLERCONFIG or as a line "
                          "of gamecontrollerdb.txt\n");
            EXPECT_TRUE(drops.frames.empty());
        }
    }
}

// A gamecontrollerdb.txt that is a folder, in either place the mappings
// are looked for, is named for what it is rather than left to SDL, which
// says only that it could not allocate the space.
TEST_F(Gamepad, AMappingFileThatIsAFolderIsSaidToBeOne) {
    GameFolder folder;
    std::filesystem::create_directories("config/gamecontrollerdb.txt");
    std::filesystem::create_directory("gamecontrollerdb.txt");
    testing::internal::CaptureStderr();
    gamepads_open("config");
    gamepads_close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "brasshold: config/gamecontrollerdb.txt is a folder, not a file of controller mappings\n"
              "brasshold: gamecontrollerdb.txt is a folder, not a file of controller mappings\n");
}

}  // namespace
