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
            // Steps onto the second sign, which the loop then passes; otherwise "%%d" would be
            // taken for a conversion.
            ++p;
            continue;
        }
        // Skips flags, width and precision up to the first letter, so "%05d" and "%d" both give
        // "%d" and the languages may pad differently. The cast is needed because isalpha takes no
        // negative values, which the bytes of Japanese text can be as plain char.
        while (*++p && !std::isalpha(static_cast<unsigned char>(*p))) {
        }
        // The format ended inside a conversion. Going on would let the loop step past the
        // terminating zero.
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
        // Order counts as well as kind, since both formats are filled from the same arguments by
        // position.
        EXPECT_EQ(conversions(english.c_str()), conversions(japanese.c_str())) << english;
    }
    // A known answer: if conversions found nothing at all, the comparisons above would still pass.
    EXPECT_EQ(conversions(text_in(TextId::Payout, English)), "%d");
}

TEST(Texts, LanguageCodes) {
    // 9 stands for neither language, so a code that is accepted without writing the result shows
    // up.
    int32_t language = 9;
    EXPECT_TRUE(language_from_code("en", &language));
    EXPECT_EQ(language, English);
    EXPECT_TRUE(language_from_code("ja", &language));
    EXPECT_EQ(language, Japanese);
    // Codes match whole and in lower case; a longer word or a trailing blank is refused, and the
    // caller's value stays as it was.
    for (const char* other : {"EN", "english", "", "jp", "en "}) {
        language = 9;
        EXPECT_FALSE(language_from_code(other, &language)) << other;
        EXPECT_EQ(language, 9);
    }
    EXPECT_FALSE(language_from_code(nullptr, &language));
}

TEST(Texts, TheLocaleChoosesTheLanguage) {
    struct Case {
        const char* language;  // the values of LANGUAGE, LC_ALL, LC_MESSAGES, LANG; nullptr: unset
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        int32_t expected;
    };
    // With nothing set, or with C or POSIX, the answer is Japanese; a locale of any third language
    // gives English. LANGUAGE goes before the other three, and its empty entries are skipped:
    // ":ja:en" gives Japanese, while ":" has no entry left and lets LANG decide.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, Japanese},
        {"", "", "", "", Japanese},
        {nullptr, nullptr, nullptr, "ja_JP.UTF-8", Japanese},
        {nullptr, nullptr, nullptr, "en_GB.UTF-8", English},
        {nullptr, nullptr, nullptr, "de_DE", English},
        {nullptr, nullptr, nullptr, "ja", Japanese},
        {nullptr, nullptr, nullptr, "ja_JP.eucJP@euro", Japanese},
        {nullptr, nullptr, nullptr, "C", Japanese},
        {nullptr, nullptr, nullptr, "C.UTF-8", Japanese},
        {nullptr, nullptr, nullptr, "POSIX", Japanese},
        // The first set and non-empty one decides, even when it names no language.
        {nullptr, "C", nullptr, "en_US.UTF-8", Japanese},
        {nullptr, "en_US.UTF-8", nullptr, "ja_JP.UTF-8", English},
        {"", "", "ja_JP.UTF-8", "en_US.UTF-8", Japanese},
        {nullptr, nullptr, "fr_FR.UTF-8", "ja_JP.UTF-8", English},
        {"ja", "en_US.UTF-8", nullptr, nullptr, Japanese},
        // LANGUAGE is a list: its first entry.
        {"en_GB:ja", "ja_JP.UTF-8", nullptr, nullptr, English},
        {"ja:en", nullptr, nullptr, "en_US.UTF-8", Japanese},
        {":ja:en", nullptr, nullptr, "en_US.UTF-8", Japanese},
        {":", nullptr, nullptr, "en_US.UTF-8", English},
    };
    for (const Case& c : cases) {
        // Tells an unset variable from an empty one in the message, and keeps a null pointer out
        // of the stream.
        auto shown = [](const char* value) { return value ? '"' + std::string(value) + '"' : std::string("unset"); };
        EXPECT_EQ(language_of_locale(c.language, c.lc_all, c.lc_messages, c.lang), c.expected)
            << "LANGUAGE " << shown(c.language) << ", LC_ALL " << shown(c.lc_all) << ", LC_MESSAGES "
            << shown(c.lc_messages) << ", LANG " << shown(c.lang);
    }
}

}  // namespace
