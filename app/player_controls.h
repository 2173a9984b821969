// SPDX-License-Identifier: GPL-3.0-or-later
// The keys a desktop player reaches for around the game itself, read
// before the game's own input: P, Pause or a controller's Start pauses, F11 or Alt+Enter covers
// the screen, M mutes, - and + (and the keypad's) set the volume in tens,
// L switches between Japanese and English.
// The window's own changes (its size, fullscreen, the focus) go into the
// settings, which are written a second after they last changed.
#pragma once

#include <cstdint>

// Before kit_init: the window's size, fullscreen and the volume as the
// settings have them.
void apply_player_settings();

// M's work, for a page's sound button too: sound off, or back at the
// volume it had, kept in the settings as the volume is.
void toggle_mute();

// Acts on this frame's keys and controller buttons (PAD_ bits) as the kit
// gave them. Takes Enter out of the keys while Alt is down: Alt+Enter is
// the fullscreen key's, not the launcher's.
void follow_player_controls(uint8_t keys[256], uint32_t pad_buttons);
