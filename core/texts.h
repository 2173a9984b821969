// SPDX-License-Identifier: GPL-3.0-or-later
// Every text the game shows, in Japanese and in English: the HUD's labels,
// the announcements (printf formats for post_announcement), the message
// boxes, the controls screen and its hint, the statistics screen. game.session.language picks the column.
#pragma once

#include <cstdint>
#include <string>

enum class TextId : int32_t {
    // The HUD's labels, in the HUD's order.
    HudCoins,
    HudSpinsLeft,
    HudShowerLeft,
    HudWallLeft,
    HudCoinsWon,
    HudCoinsDropped,
    HudSideLosses,
    HudSpinsPlayed,
    HudBlackSeven,
    HudRedSeven,
    HudBar,
    HudBell,
    HudPlum,
    HudWatermelon,
    HudOrange,
    HudLemon,
    HudCoinsOnField,
    // Announcements: formats taking the arguments named.
    Welcome,
    SpinsWon,   // %d spins
    ShowerWon,  // %d coins
    WallWon,
    SlotHit,
    Payout,  // %d coins
    PreviousSaveRestored,
    SaveFailedNotice,
    SaveFolderUnusable,
    // Message boxes, FontLoadFailed to SaveFailed, kept together.
    FontLoadFailed,
    FontRemoveFailed,
    SaveFolderInUse,  // %s the folder
    SaveFailed,       // %s the reason
    // The controls screen: headings, the controls, what they do.
    ControlsTitle,
    ControlsClose,
    ControlsHint,
    HeadingMouse,
    HeadingKeyboard,
    HeadingGamepad,
    ControlMouseMove,
    ControlLeftButton,
    ControlRightButton,
    ControlEnter,
    ControlKeyA,
    ControlKeyD,
    ControlKeyF1,
    ControlKeyF12,
    ControlKeyF9,
    ControlEscape,
    ControlKeyPause,
    ControlKeyFullscreen,
    ControlKeyMute,
    ControlKeyVolume,
    ControlKeyTab,
    ControlKeyLanguage,
    ControlStick,
    ControlPadSouth,
    ControlPadWest,
    ControlPadBackHeld,
    ControlPadBackGuide,
    ControlPadStart,
    ControlPadRightShoulder,
    ActionAim,
    ActionDropWhileHeld,
    ActionDropOne,
    ActionAutoDrop,
    ActionClearField,
    ActionShowControls,
    ActionScreenshot,
    ActionClip,
    ActionSaveAndQuit,
    ActionPause,
    ActionFullscreen,
    ActionMute,
    ActionVolume,
    ActionShowStats,
    ActionLanguage,
    // The statistics screen: its title, hint and headings, the labels of
    // its rows (the symbols' are the HUD's), the chart's title and its
    // time axis (%d minutes).
    StatsTitle,
    StatsClose,
    StatsSession,
    StatsAllTime,
    StatsPredicted,
    StatsDropped,
    StatsWonCoins,
    StatsWonValue,
    StatsLost,
    StatsPayback,
    StatsNet,
    StatsSpins,
    StatsShowers,
    StatsShowerCoins,
    StatsBiggestAward,
    StatsTimePlayed,
    StatsChartTitle,
    StatsMinutes,
    // The clip's notices (F9), over the picture.
    ClipMaking,
    ClipSaved,
    ClipFailed,
    Count
};

constexpr int TEXT_COUNT = static_cast<int>(TextId::Count);

// The text in the game's language.
const char* text(TextId id);
// The text in a language given (Japanese or English; any other reads as
// Japanese).
const char* text_in(TextId id, int32_t language);
// "ja" or "en" (as -lang and the settings file give it); false, and the
// language untouched, for anything else.
bool language_from_code(const char* code, int32_t* language);
// The announcement shown, as posted in language from, told again in
// language to (its number kept) into *retold; false when shown is no
// announcement of that language.
bool announcement_in(const char* shown, int32_t from, int32_t to, std::string* retold);
// The language a player's locale asks for, from the values of LANGUAGE,
// LC_ALL, LC_MESSAGES and LANG (nullptr when unset): the first set and
// non-empty one decides (of LANGUAGE's colon list, its first entry).
// Japanese for ja..., English for any other locale; Japanese, the game's
// own, when none is set or it is C or POSIX, which name no language.
int32_t language_of_locale(const char* language, const char* lc_all, const char* lc_messages, const char* lang);
