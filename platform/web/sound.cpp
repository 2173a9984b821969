// SPDX-License-Identifier: GPL-3.0-or-later
// Sound in the browser through Web Audio: each file read from the page's
// files and decoded by the browser (decodeAudioData), each play a source
// of its own through the sound's gain and the master gain. A browser lets
// a page sound only after the player's first click or key: the context is
// made at once and resumed then, and sounds played before it are silent.
// A sound plays at most as many times at once as it has buffers; a further
// play stops its oldest, as the desktop's channels do. A hidden tab is
// silent: the context is suspended while no one sees the game (which stands
// still then) and goes on when the tab is shown, if it was sounding before.
#include <emscripten.h>

#include "platform/window/window_internal.h"

// clang-format off
EM_JS(void, web_audio_open, (), {
    const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!Context) return;
    const audio = { context: new Context(), sounds: [] };
    audio.master = audio.context.createGain();
    audio.master.connect(audio.context.destination);
    const resume = () => { if (audio.context.state !== "running") audio.context.resume(); };
    for (const kind of ["pointerdown", "keydown", "touchend"]) window.addEventListener(kind, resume, true);
    let sounding = false;
    audio.onVisibility = () => {
        if (document.hidden) {
            sounding = audio.context.state === "running";
            if (sounding) audio.context.suspend();
        } else if (sounding) {
            audio.context.resume();
        }
    };
    document.addEventListener("visibilitychange", audio.onVisibility);
    Module.brassholdAudio = audio;
});

EM_JS(void, web_audio_close, (), {
    const audio = Module.brassholdAudio;
    if (audio) {
        document.removeEventListener("visibilitychange", audio.onVisibility);
        audio.context.close();
    }
    Module.brassholdAudio = null;
});

EM_JS(int, web_audio_load, (const char* path, int buffers), {
    const audio = Module.brassholdAudio;
    let bytes;
    try { bytes = FS.readFile(UTF8ToString(path)); } catch (error) { return -1; }
    const sound = { buffer: null, gain: null, playing: [], buffers: Math.max(buffers, 1) };
    if (audio) {
        sound.gain = audio.context.createGain();
        sound.gain.connect(audio.master);
        audio.context.decodeAudioData(bytes.slice().buffer).then(
            decoded => { sound.buffer = decoded; },
            () => console.warn("brasshold: the browser cannot decode " + UTF8ToString(path)));
        audio.sounds.push(sound);
        return audio.sounds.length - 1;
    }
    return 0;
});

EM_JS(void, web_audio_volume, (int id, float gain), {
    const audio = Module.brassholdAudio;
    const sound = audio && audio.sounds[id];
    if (sound) sound.gain.gain.value = gain;
});

EM_JS(void, web_audio_master, (float gain), {
    const audio = Module.brassholdAudio;
    if (audio) audio.master.gain.value = gain;
});

EM_JS(void, web_audio_play, (int id), {
    const audio = Module.brassholdAudio;
    const sound = audio && audio.sounds[id];
    if (!sound || !sound.buffer || audio.context.state !== "running") return;
    if (sound.playing.length >= sound.buffers) sound.playing.shift().stop();
    const source = audio.context.createBufferSource();
    source.buffer = sound.buffer;
    source.connect(sound.gain);
    source.onended = () => {
        const at = sound.playing.indexOf(source);
        if (at >= 0) sound.playing.splice(at, 1);
    };
    sound.playing.push(source);
    source.start();
});
// clang-format on

void sound_open(bool /*real_device*/) { web_audio_open(); }

void sound_close() { web_audio_close(); }

int sound_load(const char* path, int buffers) { return path ? web_audio_load(path, buffers) : -1; }

void sound_set_volume(int sound, int volume) {
    web_audio_volume(sound, static_cast<float>(volume < 0 ? 0 : volume > 255 ? 255 : volume) / 255.0f);
}

void sound_set_master_volume(int percent) { web_audio_master(static_cast<float>(percent) / 100.0f); }

void sound_play(int sound) { web_audio_play(sound); }
