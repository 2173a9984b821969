// SPDX-License-Identifier: GPL-3.0-or-later
// The keys the game reads, each named once with its DirectInput scan code:
// the index in the 256-key snapshot kit_read_keys fills. Replays and the
// simulator's input scripts record these codes, so they never change.
//
// Every backend maps its own key codes to these (the window's SDL
// scancodes in platform/window/scancodes.cpp, the page's KeyboardEvent
// codes in platform/web/keys.cpp), and a test holds each table to the
// whole list. Other keys still read by their codes, unnamed: any key
// plays from the controls screen.
#pragma once

// KEY(name, code) for each key: KEY_name in the game's code.
#define GAME_KEYS(KEY)   \
    KEY(ESCAPE, 0x01)    \
    KEY(1, 0x02)         \
    KEY(2, 0x03)         \
    KEY(4, 0x05)         \
    KEY(MINUS, 0x0C)     \
    KEY(EQUALS, 0x0D)    \
    KEY(TAB, 0x0F)       \
    KEY(P, 0x19)         \
    KEY(ENTER, 0x1C)     \
    KEY(A, 0x1E)         \
    KEY(D, 0x20)         \
    KEY(L, 0x26)         \
    KEY(M, 0x32)         \
    KEY(LEFT_ALT, 0x38)  \
    KEY(F1, 0x3B)        \
    KEY(F9, 0x43)        \
    KEY(PAD_MINUS, 0x4A) \
    KEY(PAD_PLUS, 0x4E)  \
    KEY(F11, 0x57)       \
    KEY(F12, 0x58)       \
    KEY(RIGHT_ALT, 0xB8) \
    KEY(PAUSE, 0xC5)

#define GAME_KEY_CONSTANT(name, code) constexpr int KEY_##name = code;
GAME_KEYS(GAME_KEY_CONSTANT)
#undef GAME_KEY_CONSTANT

struct GameKey {
    const char* name;
    int code;
};

#define GAME_KEY_ENTRY(name, code) {#name, code},
inline constexpr GameKey GAME_KEY_LIST[] = {GAME_KEYS(GAME_KEY_ENTRY)};
#undef GAME_KEY_ENTRY
