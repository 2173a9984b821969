// SPDX-License-Identifier: GPL-3.0-or-later
// A clip's sound, mixed as the window's mixer (SDL_mixer) played it: each
// sound has as many channels as it has playback buffers, a play takes a
// free one or else restarts the one that began first, and a play's
// samples are scaled by its own volume and the master volume of the
// moment it began.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/clip_record.h"

struct ClipSound {
    std::vector<int16_t> samples;  // stereo, left and right in turn, at the clip's sample rate
    int buffers = 1;
};

// frames frames at frames_per_second of sound at rate samples a second,
// stereo; plays in the order played, numbered by frame from the first
// (a play of a sound not in sounds is silent).
std::vector<int16_t> clip_mix(const std::vector<ClipSound>& sounds, const std::vector<ClipPlay>& plays, int frames,
                              int frames_per_second, int rate);
