// SPDX-License-Identifier: GPL-3.0-or-later
// Coins won over the front edge credited, the announcements, and the
// bonuses special coins set off, in the game's own frame order.
#include <cstdio>
#include <set>
#include <string>

#include "app/frame_loop.h"
#include "bonus/awards.h"
#include "core/random.h"
#include "core/texts.h"
#include "tests/machine_fixture.h"

namespace {

// Each test puts the machine in a known state with start(), calls one entry point and compares the
// saved counters, the announcement fields and the recorded sounds or drawn text with worked-out
// values. The award tests call award_won_coin directly, so no frame runs between the credit and
// the checks. The announcement tests post a text and then update and draw it without the rest of
// the frame. The bonus tests drop a real coin and run whole frames, because what they check is
// which part of a frame sees the win first.
const std::string DROP_SOUNDS[3] = {"sound/se/coin/coin-drop-1.mp3", "sound/se/coin/coin-drop-2.mp3",
                                    "sound/se/coin/coin-drop-3.mp3"};
const std::string SPECIAL_COIN_1 = "sound/se/special_coin1.mp3";
const std::string SPECIAL_COIN_3 = "sound/se/special_coin3.mp3";

// ---------------------------------------------------------------------------
// Awards

using AwardTest = MachineTest;

TEST_F(AwardTest, EachKindPaysItsOwnWay) {
    struct Case {
        int kind;
        // These five are gains over the starting balances, not totals. The three special kinds add
        // nothing to own_coin but still count 100 in won_total.
        int32_t own_coin, won_total, spin_left, shower_pool, wall_left;
        const char* announcement;  // nullptr: the one before stays
        int ticks, style;
        std::vector<std::string> sounds;  // "drop": the coin-drop sound of the one draw
    };
    const std::vector<std::string> drop = {"drop"};
    const Case cases[] = {
        {silver_normal, 1, 1, 0, 0, 0, nullptr, 0, 0, {}},
        {silver_atsu, 3, 3, 0, 0, 0, nullptr, 0, 0, drop},
        {silver_naga, 7, 7, 0, 0, 0, nullptr, 0, 0, drop},
        {silver_long, 15, 15, 0, 0, 0, nullptr, 0, 0, drop},
        {gold_normal, 5, 5, 0, 0, 0, nullptr, 0, 0, drop},
        {gold_atsu, 15, 15, 0, 0, 0, nullptr, 0, 0, drop},
        {gold_naga, 35, 35, 0, 0, 0, nullptr, 0, 0, drop},
        {gold_long, 75, 75, 0, 0, 0, nullptr, 0, 0, drop},
        {gold_verylong, 150, 150, 0, 0, 0, nullptr, 0, 0, drop},
        {gold_deka, 150, 150, 0, 0, 0, nullptr, 0, 0, drop},
        {gold_dodeka, 600, 600, 0, 0, 0, nullptr, 0, 0, drop},
        {bronze, 0, 100, 30, 0, 0, "30スピン!", 60, Flash, {SPECIAL_COIN_3, "drop"}},
        {pink, 0, 100, 0, 10000, 0, "シャワー10000!", 300, Rainbow, {SPECIAL_COIN_1, "drop"}},
        {green, 0, 100, 0, 0, 3600, "ウォール!", 300, Rainbow, {SPECIAL_COIN_1, "drop"}},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(COIN_KINDS[c.kind].name);
        // The balances start away from zero so that an award that assigned its amount instead of
        // adding it would show. With spin_left at 3, a bronze coin must leave 33, not 30.
        game.saved.own_coin = 1000;
        game.saved.counts.won_total = 2000;
        game.saved.spin_left = 3;
        game.saved.shower_pool = 4000;
        game.saved.wall_left = 50;
        // A marker text with 7 ticks: kinds that announce nothing must leave both as they are.
        post_announcement(7, 0, "before");
        headless().sounds_played.clear();
        // Several draws in, so each kind meets another value of the source.
        for (int i = 0; i < c.kind; ++i) random_u32();

        // Looks one draw ahead, then rewinds. The award draws the same number again, which tells
        // the test which drop sound to expect, and the two saved positions show afterwards whether
        // it drew once or not at all.
        RandomPosition before;
        uint32_t next_draw = random_u32();
        RandomPosition after_one_draw;
        before.restore();

        award_won_coin(c.kind);
        EXPECT_EQ(game.saved.own_coin - 1000, c.own_coin);
        EXPECT_EQ(game.saved.counts.won_total - 2000, c.won_total);
        EXPECT_EQ(game.saved.spin_left - 3, c.spin_left);
        EXPECT_EQ(game.saved.shower_pool - 4000, c.shower_pool);
        EXPECT_EQ(game.saved.wall_left - 50, c.wall_left);
        EXPECT_EQ(game.saved.shower_special_pool, 0);
        if (c.announcement) {
            EXPECT_STREQ(game.play.announce_text, c.announcement);
            EXPECT_EQ(game.play.announce_frames, c.ticks);
            EXPECT_EQ(game.play.announce_style, c.style);
        } else {
            EXPECT_STREQ(game.play.announce_text, "before");
            EXPECT_EQ(game.play.announce_frames, 7);
        }
        std::vector<std::string> sounds = c.sounds;
        // An empty list means a silent award, which must not draw either. The check for empty
        // comes first because back() needs an element.
        bool draws = !sounds.empty() && sounds.back() == "drop";
        if (draws) sounds.back() = DROP_SOUNDS[next_draw % 3];
        EXPECT_EQ(headless().sounds_played, sounds);
        // An extra or missing draw would shift every later random result in the game, so the
        // position of the source is compared as well as the sound.
        EXPECT_TRUE(RandomPosition() == (draws ? after_one_draw : before));
    }
}

// The set drops repeats, so equality means that all three sounds came up within 30 awards and that
// nothing else was played.
TEST_F(AwardTest, EveryCoinDropSoundIsPlayedInTurn) {
    start();
    std::set<std::string> heard;
    for (int i = 0; i < 30; ++i) award_won_coin(gold_normal);
    for (const std::string& sound : headless().sounds_played) heard.insert(sound);
    EXPECT_EQ(heard, std::set<std::string>(DROP_SOUNDS, DROP_SOUNDS + 3));
}

// ---------------------------------------------------------------------------
// Announcements

// The announcements the game posts, in English: the same numbers, the
// same times and styles.
TEST_F(AwardTest, AnnouncementsInEnglish) {
    start();
    // The language is set before the awards because each one posts its text at once, and that text
    // is what is compared.
    game.session.language = English;
    award_won_coin(bronze);
    EXPECT_STREQ(game.play.announce_text, "30 SPINS!");
    award_won_coin(pink);
    EXPECT_STREQ(game.play.announce_text, "SHOWER 10000!");
    EXPECT_EQ(game.play.announce_frames, 300);
    award_won_coin(green);
    EXPECT_STREQ(game.play.announce_text, "HELP WALL!");
}

using AnnouncementTest = MachineTest;

// One frame of the announcement: its update, then its drawing.
DrawnText announcement_drawn() {
    // The update runs first, so a new post has already spent one frame's ticks when it is first
    // drawn.
    update_announcement();
    std::vector<DrawnText> texts = texts_of(frame_of(draw_announcement));
    // A function that returns a value cannot use ASSERT, so a wrong count is reported here and the
    // empty case gets a blank DrawnText instead of an index past the end.
    EXPECT_EQ(texts.size(), 1u);
    return texts.empty() ? DrawnText{} : texts[0];
}

TEST_F(AnnouncementTest, ColourFollowsTheFrameCount) {
    struct Case {
        int style;
        uint32_t frame_count;
        uint32_t colour;
    };
    // The expected colours follow whole-number steps: Flash takes frame / 3 % 3 and Rainbow frame
    // / 15 % 7, with entry 0 white. Frame 75 gives 75 / 15 = 5, magenta. The largest count,
    // 4294967295, gives entry 1 for Flash and entry 3 for Rainbow, which holds only if it is
    // treated as unsigned. Styles 0 and 3 have no colours and stay white.
    const Case cases[] = {
        {Flash, 0, 0xFFFFFF},     {Flash, 2, 0xFFFFFF},
        {Flash, 3, 0xFF8080},     {Flash, 6, 0x80FF80},
        {Flash, 9, 0xFFFFFF},     {Flash, 4294967295u, 0xFF8080},
        {Rainbow, 0, 0xFFFFFF},   {Rainbow, 14, 0xFFFFFF},
        {Rainbow, 15, 0xFF0000},  {Rainbow, 30, 0x00FF00},
        {Rainbow, 45, 0x0000FF},  {Rainbow, 60, 0xFFFF00},
        {Rainbow, 75, 0xFF00FF},  {Rainbow, 90, 0x00FFFF},
        {Rainbow, 105, 0xFFFFFF}, {Rainbow, 4294967295u, 0x0000FF},
        {0, 15, 0xFFFFFF},        {3, 15, 0xFFFFFF},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << ", frame " << c.frame_count);
        game.session.frame_count = c.frame_count;
        // A new post takes the colour the frame count gives, not the first one.
        post_announcement(600, c.style, "NEW");
        EXPECT_EQ(announcement_drawn().colour, c.colour);
    }
}

TEST_F(AnnouncementTest, EffectLastsOneTickCountInEveryModeThenStaysWhite) {
    struct Case {
        int mode;
        int ticks;
        int frames_of_effect;
    };
    // Ticks are spent at 2 a frame in Normal, 4 in Lite and 1 in HighSpec, so 60 ticks colour 30,
    // 15 and 60 frames.
    const Case cases[] = {{Normal, 60, 30},   {Lite, 60, 15},   {HighSpec, 60, 60},
                          {Normal, 600, 300}, {Lite, 600, 150}, {HighSpec, 600, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.ticks << " ticks");
        start(c.mode);
        post_announcement(c.ticks, Flash, "アタリ!");
        // The count stays at 3 for the whole loop. If it advanced, Flash would reach its own white
        // entry at 9 and the loop would take that for the end of the effect.
        game.session.frame_count = 3;  // a coloured Flash entry
        int coloured = 0;
        // The limit is above the longest case, 600 frames, so an effect that never ended would
        // fail the count below rather than hang the test.
        for (int frame = 0; frame < 700; ++frame) {
            DrawnText drawn = announcement_drawn();
            ASSERT_EQ(drawn.text, "アタリ!");
            if (drawn.colour == 0xFFFFFFu) break;
            ++coloured;
        }
        EXPECT_EQ(coloured, c.frames_of_effect);
        EXPECT_EQ(game.play.announce_frames, 0);
        // One more frame at zero must not take the count below it.
        announcement_drawn();
        EXPECT_EQ(game.play.announce_frames, 0);
    }
}

TEST_F(AnnouncementTest, CentredAtTheTopOfEitherWindow) {
    struct Case {
        int small_window;
        const char* text;
        int x, y;
    };
    // Headless text is 15 or 18 pixels per ASCII byte and 30 or 36 per kana.
    const Case cases[] = {
        {1, "WELCOME!", 400 - 60, 2}, {1, "ABC", 400 - 22, 2},       {1, "30スピン!", 400 - 67, 2},
        {0, "WELCOME!", 512 - 72, 3}, {0, "30スピン!", 512 - 81, 3}, {1, "", 400, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        start(Normal, c.small_window);
        // Posted with 0 ticks, so even a Rainbow text is white from its first frame.
        post_announcement(0, Rainbow, "%s", c.text);
        DrawnText drawn = announcement_drawn();
        EXPECT_EQ(drawn.text, c.text);
        EXPECT_EQ(drawn.x, c.x);
        EXPECT_EQ(drawn.y, c.y);
        EXPECT_EQ(drawn.font, c.small_window ? game.assets.announce_font_small : game.assets.announce_font_large);
        EXPECT_EQ(drawn.colour, 0xFFFFFFu);
    }
}

TEST_F(AnnouncementTest, PercentSignsAreShownAsTheyAre) {
    start(Normal, 1);
    // The text goes in as an argument, so posting leaves its percent signs alone; drawing must not
    // treat the stored text as a format either.
    post_announcement(0, Flash, "%s", "100%d%s");
    DrawnText drawn = announcement_drawn();
    EXPECT_EQ(drawn.text, "100%d%s");
    EXPECT_EQ(drawn.x, 400 - 52);  // 7 characters of 15 pixels
}

TEST_F(AnnouncementTest, TextNeverOutgrowsItsBuffer) {
    start();
    struct Case {
        std::string posted;
        std::string kept;
    };
    const std::string kana(u8"ア");
    std::string ten_kana;
    for (int i = 0; i < 10; ++i) ten_kana += kana;
    // The buffer keeps 31 bytes of text, and a character that would be split at the limit is
    // dropped whole. "AB" and ten kana make 32 bytes: 29 are left for kana, nine of them take 27,
    // and the 2 bytes of the tenth go.
    const Case cases[] = {
        {std::string(40, 'A'), std::string(31, 'A')},
        {std::string(31, 'B'), std::string(31, 'B')},
        {"AB" + ten_kana, "AB" + ten_kana.substr(0, 27)},    // a kana cut after 2 of 3 bytes
        {"ABC" + ten_kana, "ABC" + ten_kana.substr(0, 27)},  // cut after 1 of 3 bytes
        {"A" + ten_kana, "A" + ten_kana},                    // exactly 31 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posted);
        post_announcement(60, Rainbow, "%s", c.posted.c_str());
        EXPECT_EQ(std::string(game.play.announce_text), c.kept);
        EXPECT_EQ(game.play.announce_frames, 60);
        EXPECT_EQ(game.play.announce_style, Rainbow);
    }
    // An oversized format with arguments.
    post_announcement(5, Flash, "%d%d%d%d%d%d%d%d%d%d", 1234567, 1234567, 1234567, 1234567, 1234567, 1234567, 1234567,
                      1234567, 1234567, 1234567);
    // Ten numbers of 7 digits make 70 characters; the 31 kept are four whole numbers and "123".
    // Cutting the text leaves the ticks and style as posted.
    EXPECT_EQ(std::string(game.play.announce_text), "1234567123456712345671234567123");
    EXPECT_EQ(game.play.announce_frames, 5);
    EXPECT_EQ(game.play.announce_style, Flash);
}

// ---------------------------------------------------------------------------
// Bonuses in the frame

using BonusGameTest = MachineTest;

// A special coin just past the front edge, low enough to be settled within a
// few frames; returns the frame in which it was won.
int win_coin(int kind) {
    const CoinRotation flat = {0.70710677f, 0.0f, 0.0f, 0.70710677f};
    add_coin(kind, {0.0f, -4.0f, 14.0f}, flat, {0, 0, 0}, {0, 0, 0});
    // won_total is the sign of a win because special coins leave own_coin unchanged.
    int32_t won_before = game.saved.counts.won_total;
    for (int frame = 1; frame <= 30; ++frame) {
        run_frame();
        ++game.session.frame_count;
        if (game.saved.counts.won_total != won_before) return frame;
    }
    return -1;
}

TEST_F(BonusGameTest, ABronzeCoinsSpinsStartInTheFrameItIsWon) {
    start();
    for (int frame = 0; frame < 20; ++frame) run_frame();
    // The slot must be waiting at 99 before the coin drops, so that the spin seen later comes from
    // the bronze coin.
    ASSERT_EQ(game.saved.slot_timer, 99);

    ASSERT_GT(win_coin(bronze), 0);
    EXPECT_EQ(game.saved.slot_state, Spinning);
    EXPECT_EQ(game.saved.slot_timer, 0);
    // 30 spins were credited and one was already taken in the same frame, so coins are settled
    // before the slot is updated.
    EXPECT_EQ(game.saved.spin_left, 29);
    EXPECT_EQ(game.saved.counts.spin_count, 1);
    EXPECT_STREQ(game.play.announce_text, "30スピン!");

    // With 29 owed the reels take 3 frames a stop: the spin ends 10 frames on.
    for (int frame = 0; frame < 9; ++frame) run_frame();
    EXPECT_EQ(game.saved.slot_state, Spinning);
    run_frame();
    EXPECT_NE(game.saved.slot_state, Spinning);
}

TEST_F(BonusGameTest, APinkCoinsShowerPoursItsFirstCoinInTheFrameItIsWon) {
    start();
    ASSERT_GT(win_coin(pink), 0);
    // A poured coin joins the end of the list, so coin_last is the shower's. The pointer is
    // checked first because it is read below.
    ASSERT_NE(game.coins.coin_last, nullptr);
    Coin* poured = game.coins.coin_last;
    // The pool pays for each coin by its value, so exactly one coin's worth is gone after the
    // winning frame.
    EXPECT_EQ(game.saved.shower_pool, 10000 - coin_value(poured->kind));
    btVector3 at = body_pose(poured->body).getOrigin();
    EXPECT_GE(at.y(), 26.0f);
    EXPECT_LE(at.y(), 28.0f);
    EXPECT_EQ(game.saved.shower_cooldown, 4);
}

TEST_F(BonusGameTest, AGreenCoinsWallIsFullyUpTwoSecondsLater) {
    start();
    ASSERT_GT(win_coin(green), 0);
    // Still the full 3600: the wall's time starts to run only in the next frame.
    EXPECT_EQ(game.saved.wall_left, 3600);
    EXPECT_EQ(game.saved.wall_height, -10.0);  // the wall moved before the coin settled
    // The rise from -10 to 0 takes exactly 60 frames, so the wall must still be short of the top
    // after 59. At 2 ticks a frame those 60 frames use 120 of the 3600, leaving 3480.
    for (int frame = 0; frame < 59; ++frame) run_frame();
    EXPECT_LT(game.saved.wall_height, 0.0);
    run_frame();
    EXPECT_EQ(game.saved.wall_height, 0.0);
    EXPECT_EQ(game.saved.wall_left, 3600 - 60 * 2);
}

}  // namespace
