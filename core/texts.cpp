// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/texts.h"

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/game_state.h"

namespace {
// Holds the game's wording in both languages and finds the one to show. A TextId is the row number
// in TEXTS, and text_in picks the column; text does so for the session's language. announcement_in
// goes the other way, matching a finished string against the rows to say it again in another
// language. language_from_code and language_of_locale turn codes and locale settings into the
// language numbers used here.
struct Entry {
    const char* japanese;
    const char* english;
};

// English words are chosen to take no more room than the Japanese ones
// where they are drawn (tests/window measure both with the game's font).
const Entry TEXTS[] = {
    {"コイン", "COINS"},
    {"のこりスピン", "SPINS LEFT"},
    {"のこりシャワー", "SHOWER LEFT"},
    {"のこりウォール", "WALL LEFT"},
    {"かくとくコイン", "COINS WON"},
    {"いれたコイン", "COINS DROPPED"},
    {"よこおちコイン", "LOST AT SIDES"},
    {"スピンかいすう", "SPINS PLAYED"},
    {"ブラックセブン", "BLACK SEVEN"},
    {"レッドセブン", "RED SEVEN"},
    {"BAR", "BAR"},
    {"ベル", "BELL"},
    {"プラム", "PLUM"},
    {"スイカ", "WATERMELON"},
    {"オレンジ", "ORANGE"},
    {"レモン", "LEMON"},
    {"だいのうえのコイン", "COINS ON FIELD"},

    {"WELCOME!", "WELCOME!"},
    {"%dスピン!", "%d SPINS!"},
    {"シャワー%d!", "SHOWER %d!"},
    {"ウォール!", "HELP WALL!"},
    {"アタリ!", "WIN!"},
    {"%dコイン!", "%d COINS!"},
    {"まえのセーブをよんだ", "PREVIOUS SAVE RESTORED"},
    {"セーブしっぱい", "SAVE FAILED"},
    {"セーブできません", "CANNOT SAVE"},

    {"フォント読込失敗", "Could not load the font"},
    {"remove failure", "Could not remove the font"},
    {"このセーブフォルダ (%s) では べつのゲームが うごいています。",
     "Another game is running on this save folder (%s)."},
    {"セーブできませんでした: %s\nさいごのセーブから あとのプレイは のこりません。",
     "The game could not be saved: %s\nWhat was played since the last save is not kept."},

    {"そうさほうほう", "CONTROLS"},
    {"F1: とじる", "F1: CLOSE"},
    {"F1: そうさほうほう", "F1: CONTROLS"},
    {"マウス", "MOUSE"},
    {"キーボード", "KEYBOARD"},
    {"ゲームパッド", "GAMEPAD"},
    {"うごかす", "MOVE"},
    {"ひだりボタン", "LEFT BUTTON"},
    {"みぎボタン", "RIGHT BUTTON"},
    {"エンター", "ENTER"},
    {"A", "A"},
    {"D", "D"},
    {"F1", "F1"},
    {"F12", "F12"},
    {"F9", "F9"},
    {"ESC", "ESC"},
    {"P / PAUSE", "P / PAUSE"},
    {"F11 / ALT+ENTER", "F11 / ALT+ENTER"},
    {"M", "M"},
    {"- / +", "- / +"},
    {"TAB", "TAB"},
    {"L", "L"},
    {"スティック/じゅうじキー", "STICK, D-PAD"},
    {"A / ×", "A / CROSS"},
    {"X / □", "X / SQUARE"},
    {"BACKを1びょう", "BACK FOR 1 SEC"},
    {"BACK / GUIDE", "BACK / GUIDE"},
    {"START", "START"},
    {"Rボタン", "RB / R1"},
    {"ねらう", "AIM"},
    {"コインをいれつづける", "DROP COINS (HOLD)"},
    {"コインを1まいいれる", "DROP ONE COIN"},
    {"じどうでいれる オン/オフ", "AUTO DROP ON/OFF"},
    {"だいのうえのコインをけす", "CLEAR THE FIELD"},
    {"このがめんを ひらく/とじる", "SHOW/HIDE THIS SCREEN"},
    {"スクリーンショット", "SCREENSHOT"},
    {"さいごの30びょうを どうがに", "LAST 30 S AS A VIDEO"},
    {"セーブしておわる", "SAVE AND QUIT"},
    {"ポーズ / つづける", "PAUSE / GO ON"},
    {"フルスクリーン オン/オフ", "FULL SCREEN ON/OFF"},
    {"おと オフ/オン", "SOUND OFF/ON"},
    {"おんりょう さげる/あげる", "VOLUME DOWN/UP"},
    {"とうけいを ひらく/とじる", "SHOW/HIDE STATISTICS"},
    // Each language named in its own words, so either reader finds it.
    {"ENGLISH / にほんご", "ENGLISH / にほんご"},
    {"とうけい", "STATISTICS"},
    {"TAB: とじる", "TAB: CLOSE"},
    {"セッション", "SESSION"},
    {"ぜんぶ", "ALL TIME"},
    {"よそう", "REELS"},
    {"いれたコイン", "DROPPED"},
    {"かくとくまいすう", "COINS WON"},
    {"かくとくコイン", "VALUE WON"},
    {"よこおちまいすう", "LOST"},
    {"ペイバック", "PAYBACK"},
    {"しゅうし", "NET COINS"},
    {"スピンかいすう", "SPINS"},
    {"シャワーかいすう", "SHOWERS"},
    {"シャワーのコイン", "COINS POURED"},
    {"さいだいしょうきん", "BIGGEST AWARD"},
    {"プレイじかん", "TIME PLAYED"},
    {"コインのざんだか (1ぷんごと)", "COINS IN STOCK, EACH MINUTE"},
    {"%dふん", "%d MIN"},
    {"クリップを つくっています", "MAKING CLIP"},
    {"クリップを ほぞんしました", "CLIP SAVED"},
    {"クリップを ほぞんできません", "CLIP NOT SAVED"},
};
// This checks the number of rows, not their order. A row out of step with TextId still compiles
// and shows the wrong words, so add a text at the same place in both. A row with %d needs it in
// both languages.
static_assert(sizeof TEXTS / sizeof TEXTS[0] == TEXT_COUNT, "one entry for every text");
}  // namespace

// The result points to a string literal: it stays valid for the whole run and must not be freed.
// An id out of range gives "", and a language other than English gives Japanese.
const char* text_in(TextId id, int32_t language) {
    int index = static_cast<int>(id);
    if (index < 0 || index >= TEXT_COUNT) return "";
    return language == English ? TEXTS[index].english : TEXTS[index].japanese;
}

const char* text(TextId id) { return text_in(id, game.session.language); }

// The match is exact, case included: "JA" or "en_US" is refused. On refusal *language keeps its
// old value, so a caller can set a default first.
bool language_from_code(const char* code, int32_t* language) {
    if (!code) return false;
    if (std::strcmp(code, "ja") == 0) *language = Japanese;
    else if (std::strcmp(code, "en") == 0) *language = English;
    else return false;
    return true;
}

// Recovers the row and the number from the shown text alone. From English to Japanese, "5 SPINS!"
// fits "%d SPINS!" with 5 between the ends and becomes "5スピン!". The first row that fits wins; if
// none does, *retold is left as it was.
bool announcement_in(const char* shown, int32_t from, int32_t to, std::string* retold) {
    const std::string text = shown;
    // The announcements must stay together in TextId between these two, or one outside the range
    // is never retold.
    for (int i = static_cast<int>(TextId::Welcome); i <= static_cast<int>(TextId::SaveFailedNotice); ++i) {
        const std::string format = text_in(static_cast<TextId>(i), from);
        const std::string::size_type number_at = format.find("%d");
        char again[256];
        if (number_at == std::string::npos) {
            if (text != format) continue;
            std::snprintf(again, sizeof again, "%s", text_in(static_cast<TextId>(i), to));
        } else {
            // The number between the format's two ends.
            const std::string before = format.substr(0, number_at), after = format.substr(number_at + 2);
            // At least one byte must be left for the number. This also keeps the two ends from
            // overlapping and the unsigned subtractions below from wrapping: " SPINS!" alone is
            // passed over.
            if (text.size() <= before.size() + after.size() || text.compare(0, before.size(), before) != 0 ||
                text.compare(text.size() - after.size(), after.size(), after) != 0)
                continue;
            const std::string digits = text.substr(before.size(), text.size() - before.size() - after.size());
            char* end = nullptr;
            const long number = std::strtol(digits.c_str(), &end, 10);
            // Anything after the number, as in "5x", means another text. The range is checked
            // while the value is still a long, because the cast to int below could change it.
            if (*end || number < INT32_MIN || number > INT32_MAX) continue;
            // The table's text is itself the format here, so it may take one int and nothing else.
            // A row without a number goes through "%s" above instead.
            std::snprintf(again, sizeof again, text_in(static_cast<TextId>(i), to), static_cast<int>(number));
        }
        *retold = again;
        return true;
    }
    return false;
}

// The first value that names something decides alone, in the order of the parameters; later ones
// are not consulted, even if it is "C". Null counts as empty.
int32_t language_of_locale(const char* language, const char* lc_all, const char* lc_messages, const char* lang) {
    std::string locale;
    for (const char* value : {language, lc_all, lc_messages, lang}) {
        // A list with no entry (":") names nothing, like an empty value.
        std::string text = value ? value : "";
        std::string::size_type start = text.find_first_not_of(':');
        if (start == std::string::npos) continue;
        // Takes the first entry of a list: ":ja:en" starts at 1 and gives "ja". With no further
        // colon the length is huge and substr stops at the end.
        locale = text.substr(start, text.find(':', start) - start);
        break;
    }
    // Drops the encoding and the modifier, so "C.UTF-8" is recognised as "C" below; uncut, it
    // would count as a foreign locale and give English.
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return Japanese;
    // Two letters, in either case, are enough: "ja_JP" is Japanese, "fr_FR" falls to English.
    return strncasecmp(name.c_str(), "ja", 2) == 0 ? Japanese : English;
}
