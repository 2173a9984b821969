// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clip_mix.h"

#include <algorithm>

namespace {

// SDL_mixer's steps: a volume of 0..128, a chunk's and the master's
// multiplied.
constexpr int64_t MIXER_MAX = 128;

struct Sounding {
    int sound;
    int64_t start, end;  // in stereo sample pairs; end is where it stops or was cut
    int64_t gain;        // chunk volume times master volume, of MIXER_MAX squared
};

}  // namespace

std::vector<int16_t> clip_mix(const std::vector<ClipSound>& sounds, const std::vector<ClipPlay>& plays, int frames,
                              int frames_per_second, int rate) {
    const int64_t length = static_cast<int64_t>(frames) * rate / frames_per_second;
    std::vector<Sounding> sounding;
    for (const ClipPlay& play : plays) {
        if (play.sound < 0 || play.sound >= static_cast<int>(sounds.size()) || play.frame < 0) continue;
        const ClipSound& sound = sounds[play.sound];
        const int64_t start = play.frame * rate / frames_per_second;
        // Every channel of the sound busy: the one that began first is cut.
        std::vector<Sounding*> busy;
        for (Sounding& other : sounding)
            if (other.sound == play.sound && other.end > start) busy.push_back(&other);
        if (static_cast<int>(busy.size()) >= std::max(sound.buffers, 1)) {
            Sounding* first = *std::min_element(
                busy.begin(), busy.end(), [](const Sounding* a, const Sounding* b) { return a->start < b->start; });
            first->end = start;
        }
        const int64_t chunk = std::clamp(play.volume, 0, 255) * MIXER_MAX / 255;
        const int64_t master = std::clamp(play.master, 0, 100) * MIXER_MAX / 100;
        sounding.push_back({play.sound, start, start + static_cast<int64_t>(sound.samples.size() / 2), chunk * master});
    }
    std::vector<int32_t> sum(static_cast<size_t>(length) * 2, 0);
    for (const Sounding& play : sounding) {
        const std::vector<int16_t>& samples = sounds[play.sound].samples;
        const int64_t end = std::min(play.end, length);
        for (int64_t at = play.start; at < end; ++at)
            for (int side = 0; side < 2; ++side)
                sum[at * 2 + side] +=
                    static_cast<int32_t>(samples[(at - play.start) * 2 + side] * play.gain / (MIXER_MAX * MIXER_MAX));
    }
    std::vector<int16_t> mixed(sum.size());
    std::transform(sum.begin(), sum.end(), mixed.begin(),
                   [](int32_t value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); });
    return mixed;
}
