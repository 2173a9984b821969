// SPDX-License-Identifier: GPL-3.0-or-later
// A clip's sound mixed as the window's mixer plays it: at the frame it was
// played, scaled by its volume and the master volume, as many at once as
// the sound has buffers (the first begun cut for a further one), added and
// held within 16 bits.
#include <gtest/gtest.h>

#include "platform/clip_mix.h"

namespace {

// 10 samples a frame at 10 frames a second and 100 samples a second.
constexpr int FRAMES_PER_SECOND = 10, RATE = 100;

ClipSound constant_sound(int16_t value, int pairs, int buffers) {
    ClipSound sound;
    sound.samples.assign(static_cast<size_t>(pairs) * 2, value);
    sound.buffers = buffers;
    return sound;
}

// The left side's samples (the right is the same in every case).
std::vector<int> left_side(const std::vector<int16_t>& stereo) {
    std::vector<int> left;
    for (size_t i = 0; i < stereo.size(); i += 2) {
        EXPECT_EQ(stereo[i], stereo[i + 1]);
        left.push_back(stereo[i]);
    }
    return left;
}

TEST(ClipMix, PlaysAreMixedWhereAndAsLoudAsTheyWerePlayed) {
    struct Case {
        const char* what;
        std::vector<ClipSound> sounds;
        std::vector<ClipPlay> plays;
        int frames;
        std::vector<std::pair<int, int>> expected;  // from sample, the value up to the next entry
    };
    const Case cases[] = {
        {"nothing played", {constant_sound(1000, 5, 1)}, {}, 2, {{0, 0}}},
        {"at its frame, full volume",
         {constant_sound(1000, 5, 1)},
         {{1, 0, 255, 100}},
         3,
         {{0, 0}, {10, 1000}, {15, 0}}},
        {"half its volume, half the master", {constant_sound(1024, 5, 1)}, {{0, 0, 128, 50}}, 1, {{0, 256}, {5, 0}}},
        {"silenced by the master", {constant_sound(1000, 5, 1)}, {{0, 0, 255, 0}}, 1, {{0, 0}}},
        {"cut at the clip's end", {constant_sound(1000, 50, 1)}, {{1, 0, 255, 100}}, 2, {{0, 0}, {10, 1000}}},
        {"one buffer: the second play cuts the first",
         {constant_sound(1000, 15, 1)},
         {{0, 0, 255, 100}, {1, 0, 128, 100}},
         3,
         {{0, 1000}, {10, 500}, {25, 0}}},
        {"two buffers: both sound",
         {constant_sound(1000, 15, 2)},
         {{0, 0, 255, 100}, {1, 0, 255, 100}},
         3,
         {{0, 1000}, {10, 2000}, {15, 1000}, {25, 0}}},
        {"two buffers, a third play cuts the first begun",
         {constant_sound(1000, 30, 2)},
         {{0, 0, 255, 100}, {1, 0, 255, 100}, {2, 0, 255, 100}},
         3,
         {{0, 1000}, {10, 2000}}},
        {"two sounds add and hold at 16 bits",
         {constant_sound(30000, 10, 1), constant_sound(-30000, 10, 2), constant_sound(20000, 10, 1)},
         {{0, 0, 255, 100}, {0, 2, 255, 100}, {1, 1, 255, 100}, {1, 1, 255, 100}},
         2,
         {{0, 32767}, {10, -32768}}},
        {"a sound not loaded is silent", {constant_sound(1000, 5, 1)}, {{0, 3, 255, 100}}, 1, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> left = left_side(clip_mix(c.sounds, c.plays, c.frames, FRAMES_PER_SECOND, RATE));
        ASSERT_EQ(static_cast<int>(left.size()), c.frames * RATE / FRAMES_PER_SECOND);
        for (size_t entry = 0; entry < c.expected.size(); ++entry) {
            const int end = entry + 1 < c.expected.size() ? c.expected[entry + 1].first : static_cast<int>(left.size());
            for (int at = c.expected[entry].first; at < end; ++at)
                ASSERT_EQ(left[at], c.expected[entry].second) << "at sample " << at;
        }
    }
}

}  // namespace
