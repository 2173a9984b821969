// SPDX-License-Identifier: GPL-3.0-or-later
// The table of texts: both columns whole, and every English announcement a
// format the game can post with the Japanese one's arguments.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/game_state.h"
#include "core/texts.h"

namespace {

// The printf conversions of a format, in order ("%d", "%s"; "%%" is none).
std::string conversions(const char* format) {
    std::string found;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        while (*++p && !std::isalpha(static_cast<unsigned char>(*p))) {}
        if (!*p) break;
        found += '%';
        found += *p;
    }
    return found;
}

TEST(Texts, EveryTextHasBothLanguagesTakingTheSameArguments) {
    for (int i = 0; i < TEXT_COUNT; ++i) {
        TextId id = static_cast<TextId>(i);
        std::string japanese = text_in(id, Japanese), english = text_in(id, English);
        SCOPED_TRACE(japanese);
        EXPECT_FALSE(japanese.empty());
        EXPECT_FALSE(english.empty());
        EXPECT_EQ(conversions(english.c_str()), conversions(japanese.c_str())) << english;
    }
    EXPECT_EQ(conversions(text_in(TextId::Payout, English)), "%d");
}

TEST(Texts, LanguageCodes) {
    int32_t language = 9;
    EXPECT_TRUE(language_from_code("en", &language));
    EXPECT_EQ(language, English);
    EXPECT_TRUE(language_from_code("ja", &language));
    EXPECT_EQ(language, Japanese);
    for (const char* other : {"EN", "english", "", "jp", "en "}) {
        language = 9;
        EXPECT_FALSE(language_from_code(other, &language)) << other;
        EXPECT_EQ(language, 9);
    }
    EXPECT_FALSE(language_from_code(nullptr, &language));
}

}  // namespace
