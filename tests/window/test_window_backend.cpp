// SPDX-License-Identifier: GPL-3.0-or-later
// The window backend's parts that need no picture: the key table (every key
// the game reads among it), sound on the dummy driver, the clock, starting
// without a display, and the face a message box draws with.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "platform/kit.h"
#include "platform/window/scancodes.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_internal.h"

namespace {

// The expected numbers are the DirectInput key codes. Extended keys carry their plain twin's
// number plus 128: RETURN is 28, so KP_ENTER is 28 + 128 = 156.
TEST(ScanCodes, GameKeysAndNeighboursHaveTheirDirectInputNumbers) {
    const std::map<SDL_Scancode, int> expected = {
        {SDL_SCANCODE_ESCAPE, 1},     {SDL_SCANCODE_1, 2},       {SDL_SCANCODE_0, 11},
        {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_Q, 16},      {SDL_SCANCODE_P, 25},
        {SDL_SCANCODE_RETURN, 28},    {SDL_SCANCODE_A, 30},      {SDL_SCANCODE_S, 31},
        {SDL_SCANCODE_D, 32},         {SDL_SCANCODE_L, 38},      {SDL_SCANCODE_Z, 44},
        {SDL_SCANCODE_M, 50},         {SDL_SCANCODE_SPACE, 57},  {SDL_SCANCODE_F1, 59},
        {SDL_SCANCODE_F10, 68},       {SDL_SCANCODE_F11, 87},    {SDL_SCANCODE_F12, 88},
        {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157}, {SDL_SCANCODE_UP, 200},
        {SDL_SCANCODE_LEFT, 203},     {SDL_SCANCODE_RIGHT, 205}, {SDL_SCANCODE_DOWN, 208},
        {SDL_SCANCODE_DELETE, 211},   {SDL_SCANCODE_TAB, 15},    {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const auto& [sdl, code] : expected) EXPECT_EQ(direct_input_code(sdl), code) << SDL_GetScancodeName(sdl);
    // Both ends just outside the scancode range, -1 and one past the last, must read as 0, the
    // same answer as an unknown key.
    EXPECT_EQ(direct_input_code(-1), 0);
    EXPECT_EQ(direct_input_code(SDL_NUM_SCANCODES), 0);
}

// Two keys with one code would be indistinguishable to the game, so the whole scancode range is
// walked and the first owner of each code remembered.
TEST(ScanCodes, NoTwoKeysShareACode) {
    std::map<int, int> owner;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        int code = direct_input_code(scancode);
        // Many scancodes share 0, which means no code at all, so it doesn't count as a clash.
        if (!code) continue;
        // A code indexes the 256-byte key array that kit_read_keys fills, so 255 is the highest
        // usable.
        EXPECT_LT(code, 256);
        // emplace leaves an existing entry alone, so on a clash owner[code] still holds the
        // earlier scancode and the message can name both keys.
        EXPECT_TRUE(owner.emplace(code, scancode).second)
            << SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode)) << " and "
            << SDL_GetScancodeName(static_cast<SDL_Scancode>(owner[code])) << " both give " << code;
    }
}

// The opposite direction: gather every code some scancode yields, then look up each listed game
// key. A key added to the list without a scancode fails here by name.
TEST(ScanCodes, EveryKeyTheGameReadsHasAScancode) {
    std::set<int> mapped;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) mapped.insert(direct_input_code(scancode));
    for (const GameKey& key : GAME_KEY_LIST)
        EXPECT_TRUE(mapped.count(key.code)) << "no SDL scancode reads as KEY_" << key.name;
}

// The backend and picture size are chosen before kit_init. GoogleTest runs TearDown even when the
// assertion in SetUp fails, and shutting down after each test keeps one test's sounds out of the
// next one's channel count.
class OffscreenKit : public ::testing::Test {
  protected:
    void SetUp() override {
        kit_use_backend(offscreen_backend());
        kit_set_graphics_mode(64, 48);
        ASSERT_EQ(kit_init(), 0);
    }
    void TearDown() override { kit_shutdown(); }
};

int channels_playing() {
    int playing = 0;
    // Mix_AllocateChannels(-1) only reports how many channels there are; it changes nothing.
    for (int channel = 0; channel < Mix_AllocateChannels(-1); ++channel) playing += Mix_Playing(channel) != 0;
    return playing;
}

TEST_F(OffscreenKit, SoundsLoadAndOverlapUpToTheirBuffers) {
    const std::string fixtures = std::string(BRASSHOLD_SOURCE_DIR) + "/tests/window/fixtures/";
    // The last argument is how many plays of the sound may overlap: two for the mp3, one for the
    // ogg.
    int mp3 = kit_load_sound((fixtures + "beep.mp3").c_str(), 2);
    int ogg = kit_load_sound((fixtures + "beep.ogg").c_str(), 1);
    EXPECT_GE(mp3, 0);
    EXPECT_GE(ogg, 0);
    EXPECT_EQ(kit_load_sound((fixtures + "missing.mp3").c_str(), 1), KIT_INVALID);
    kit_set_sound_volume(mp3, 63);
    for (int i = 0; i < 3; ++i) kit_play_sound(mp3);
    // The beeps must still be sounding when they are counted, so nothing may wait between the
    // plays and the counts.
    EXPECT_EQ(channels_playing(), 2);  // the third play restarted the first
    kit_play_sound(ogg);
    kit_play_sound(ogg);
    // Two mp3 channels plus one ogg: the second ogg play reuses its only buffer.
    EXPECT_EQ(channels_playing(), 3);
    // KIT_INVALID is what a failed load returns, so passing it on must be harmless; returning at
    // all is the check.
    kit_play_sound(KIT_INVALID);
    kit_set_sound_volume(KIT_INVALID, 10);
}

TEST_F(OffscreenKit, ClockRunsAndWaitsAndInputIsQuiet) {
    int32_t before = kit_now_ms();
    kit_wait_ms(5);
    int32_t after = kit_now_ms();
    EXPECT_GE(after - before, 5);
    EXPECT_GE(before, 0);
    EXPECT_EQ(kit_process_messages(), 0);
    EXPECT_EQ(kit_mouse_buttons(), 0);
    // Left uninitialised on purpose of the check: kit_read_keys has to write all 256 bytes for the
    // loop to find zeros.
    uint8_t keys[256];
    kit_read_keys(keys);
    for (uint8_t key : keys) EXPECT_EQ(key, 0);
}

TEST(WindowWithoutDisplay, InitFailsSayingWhyAndMessagesGoToStderr) {
    const char* display = std::getenv("DISPLAY");
    // Copied because changing the environment may invalidate getenv's pointer; afterwards display
    // is only tested for null.
    std::string saved = display ? display : "";
    unsetenv("WAYLAND_DISPLAY");
    // No display named: exactly one line. A display that is not there: SDL
    // tries its other drivers (whose libraries may speak up too) and must
    // not settle for one that shows nothing.
    for (const char* named : {static_cast<const char*>(nullptr), ":4242"}) {
        SCOPED_TRACE(named ? named : "no DISPLAY");
        if (named) setenv("DISPLAY", named, 1);
        else unsetenv("DISPLAY");
        kit_use_backend(window_backend());
        kit_set_graphics_mode(1024, 768);
        // Capturing starts before kit_init, so the text holds both the reason for the failure and
        // the message box's words.
        testing::internal::CaptureStderr();
        int result = kit_init();
        kit_message_box("no window here", "");
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, -1);
        EXPECT_EQ(kit_process_messages(), -1);
        size_t ours = said.find("brasshold: ");
        ASSERT_NE(ours, std::string::npos) << said;
        size_t line_end = said.find('\n', ours);
        ASSERT_NE(line_end, std::string::npos);
        // Whatever follows the reason's line must be the message alone, which rules out a second
        // line of explanation.
        EXPECT_EQ(said.substr(line_end + 1), "no window here\n");
        // Only without a named display must our line also come first; otherwise a driver's library
        // may have written before it.
        if (!named) {
            EXPECT_EQ(ours, 0u) << said;
        }
    }
    if (display) setenv("DISPLAY", saved.c_str(), 1);
    else unsetenv("DISPLAY");
}

// A message box draws with the game's face when it can; without it, with
// the system's face with kana, and English with whatever face is left; a
// face that lacks a character of the text is passed over.
TEST(MessageFont, TheFirstFaceThatDrawsTheWholeText) {
    const std::string game_face = std::string(BRASSHOLD_GAME_DIR) + "/font/FAMania/FAMania2.6.TTF";
    const std::string kana_face = "/usr/share/fonts/truetype/misaki/misaki_gothic_2nd.ttf";
    const std::string latin_face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string japanese = "セーブできませんでした: savedata\nさいごのセーブから";
    const std::string english = "The game could not be saved: savedata";
    struct Case {
        std::string text, preferred, chosen;
    };
    // DejaVu Sans has no kana, so Japanese text moves on to the kana face, while English keeps
    // DejaVu although the kana face could draw it too.
    const Case cases[] = {
        {japanese, game_face, game_face},  {japanese, "font/missing.ttf", kana_face},
        {japanese, latin_face, kana_face}, {english, latin_face, latin_face},
        {english, "", kana_face},
    };
    // SDL_ttf must be running before a face can be opened and its characters looked up.
    ASSERT_EQ(TTF_Init(), 0);
    for (const Case& c : cases)
        EXPECT_EQ(fonts_face_for(c.text, c.preferred), c.chosen) << c.text << " with " << c.preferred;
    TTF_Quit();
}

}  // namespace
