// SPDX-License-Identifier: GPL-3.0-or-later
// The game's named keys, and the page's table from the browser's
// KeyboardEvent codes to them: every key the game reads can be pressed in
// the page, and no two keys of the browser's read as one.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/game_keys.h"
#include "platform/web/keys.h"

namespace {

TEST(GameKeys, EachNameAndEachCodeOnce) {
    std::set<std::string> names;
    std::set<int> codes;
    // insert() reports false in `second` when the value is already in the set, so a duplicate
    // shows up at its second entry.
    for (const GameKey& key : GAME_KEY_LIST) {
        EXPECT_TRUE(names.insert(key.name).second) << key.name;
        EXPECT_TRUE(codes.insert(key.code).second) << key.name << " shares code " << key.code;
        // 0 has to stay free, because direct_input_code_of returns it for a code it does not know.
        EXPECT_GT(key.code, 0) << key.name;
        EXPECT_LT(key.code, 256) << key.name;
    }
}

TEST(PageKeys, EveryKeyTheGameReadsHasABrowserCode) {
    // Turns the page's table round, from game code to browser code. emplace keeps the first of
    // several entries; NoTwoBrowserKeysShareACode rules those out.
    std::map<int, std::string> browser_code;
    for (const PageKey& key : PAGE_KEYS) browser_code.emplace(key.direct_input, key.code);
    for (const GameKey& key : GAME_KEY_LIST) {
        auto found = browser_code.find(key.code);
        ASSERT_NE(found, browser_code.end()) << "no browser key reads as KEY_" << key.name;
        // The way back through the lookup function must end at the same code, which ties that
        // function to the table.
        EXPECT_EQ(direct_input_code_of(found->second.c_str()), key.code) << found->second;
    }
}

TEST(PageKeys, NoTwoBrowserKeysShareACode) {
    std::map<int, std::string> owner;
    std::set<std::string> names;
    for (const PageKey& key : PAGE_KEYS) {
        EXPECT_TRUE(names.insert(key.code).second) << key.code << " twice";
        EXPECT_GT(key.direct_input, 0) << key.code;
        EXPECT_LT(key.direct_input, 256) << key.code;
        // On a clash nothing is inserted and `at` points to the earlier entry, so the message can
        // name both keys.
        auto [at, fresh] = owner.emplace(key.direct_input, key.code);
        EXPECT_TRUE(fresh) << key.code << " and " << at->second << " both give " << key.direct_input;
    }
}

TEST(PageKeys, CodesAreLookedUpExactly) {
    // Wrong case, a trailing space and the empty string must give 0, not the nearest key.
    const std::pair<const char*, int> cases[] = {
        {"KeyP", KEY_P},
        {"Pause", KEY_PAUSE},
        {"NumpadAdd", KEY_PAD_PLUS},
        {"AltRight", KEY_RIGHT_ALT},
        {"KeyS", 0x1F},
        {"keyp", 0},
        {"KeyP ", 0},
        {"", 0},
        {"Unidentified", 0},
    };
    for (const auto& [code, expected] : cases) EXPECT_EQ(direct_input_code_of(code), expected) << '"' << code << '"';
}

}  // namespace
