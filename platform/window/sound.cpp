// SPDX-License-Identifier: GPL-3.0-or-later
// Sound through SDL_mixer: every sound is decoded once into a chunk and
// owns as many mixer channels as it has playback buffers, so its plays can
// overlap that often; a further play restarts the one that began first.
// The master volume scales them all in the mixer.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#if defined(__linux__)
#include <alsa/asoundlib.h>
#endif

#include <cstdio>

#include "platform/window/window_internal.h"

namespace {

struct Sound {
    Mix_Chunk* chunk;  // null when there is no mixer: the sound stays silent
    int first_channel;
    int channel_count;
};

struct Mixer {
    bool audio = false;  // the audio subsystem is ours to quit
    bool open = false;
    std::vector<Sound> sounds;
    std::vector<uint64_t> channel_started;  // play number per channel
    uint64_t plays = 0;
};

Mixer mixer;

// SDL asks ALSA for its devices; on a machine without a sound card ALSA's
// library writes a page of its own complaints to stderr. The game says it
// in one line instead.
#if defined(__linux__)
void ignore_alsa_error(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                       const char* /*format*/, ...) {}
void quiet_alsa() { snd_lib_error_set_handler(ignore_alsa_error); }
#else
void quiet_alsa() {}
#endif

bool open_device() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) == 0) return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

Sound* sound_of(int sound) {
    if (sound < 0 || sound >= static_cast<int>(mixer.sounds.size())) return nullptr;
    return &mixer.sounds[sound];
}

}  // namespace

void sound_open(bool real_device) {
    mixer = Mixer{};
    quiet_alsa();
    bool opened = real_device && open_device();
    if (real_device && !opened)
        std::fprintf(stderr, "brasshold: no audio device (%s); playing without sound\n", SDL_GetError());
    if (!opened) {
        // No sound card, or none wanted: the dummy driver plays silently in
        // real time, so everything else behaves as with sound.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        opened = open_device();
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    if (!opened) return;
    mixer.audio = true;
    mixer.open = true;
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    Mix_AllocateChannels(0);
}

void sound_close() {
    if (mixer.open) {
        Mix_HaltChannel(-1);
        for (Sound& sound : mixer.sounds)
            if (sound.chunk) Mix_FreeChunk(sound.chunk);
        Mix_CloseAudio();
        Mix_Quit();
    }
    if (mixer.audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mixer = Mixer{};
}

int sound_load(const char* path, int buffers) {
    if (!path) return -1;
    Mix_Chunk* chunk = nullptr;
    if (mixer.open) {
        chunk = Mix_LoadWAV(path);
        if (!chunk) return -1;
    } else {
        std::FILE* file = std::fopen(path, "rb");
        if (!file) return -1;
        std::fclose(file);
    }
    Sound sound = {chunk, static_cast<int>(mixer.channel_started.size()), buffers > 0 ? buffers : 1};
    mixer.channel_started.resize(mixer.channel_started.size() + sound.channel_count, 0);
    if (mixer.open) Mix_AllocateChannels(static_cast<int>(mixer.channel_started.size()));
    mixer.sounds.push_back(sound);
    return static_cast<int>(mixer.sounds.size()) - 1;
}

void sound_set_volume(int sound, int volume) {
    Sound* chosen = sound_of(sound);
    if (!chosen || !chosen->chunk) return;
    if (volume < 0) volume = 0;
    if (volume > 255) volume = 255;
    Mix_VolumeChunk(chosen->chunk, volume * MIX_MAX_VOLUME / 255);
}

void sound_set_master_volume(int percent) {
    if (mixer.open) Mix_MasterVolume(percent * MIX_MAX_VOLUME / 100);
}

void sound_play(int sound) {
    Sound* chosen = sound_of(sound);
    if (!chosen || !chosen->chunk) return;
    int channel = chosen->first_channel;
    for (int c = chosen->first_channel; c < chosen->first_channel + chosen->channel_count; ++c) {
        if (!Mix_Playing(c)) {
            channel = c;
            break;
        }
        if (mixer.channel_started[c] < mixer.channel_started[channel]) channel = c;
    }
    if (Mix_PlayChannel(channel, chosen->chunk, 0) >= 0) mixer.channel_started[channel] = ++mixer.plays;
}

bool sound_samples(int sound, std::vector<int16_t>* stereo, int* rate) {
    const Sound* chosen = sound_of(sound);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!chosen || !chosen->chunk || !Mix_QuerySpec(&frequency, &format, &channels)) return false;
    if (format != AUDIO_S16SYS || channels != 2) return false;
    const auto* samples = reinterpret_cast<const int16_t*>(chosen->chunk->abuf);
    stereo->assign(samples, samples + chosen->chunk->alen / sizeof(int16_t));
    *rate = frequency;
    return true;
}
