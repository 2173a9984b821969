// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "app/startup.h"
#include "core/game_state.h"
#include "tests/harness.h"

namespace fs = std::filesystem;

namespace {

void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Splits at '\n' alone. A final newline adds no empty last line and an empty text gives no lines,
// so the size of the result is the number of messages when the text is captured stderr.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The loaded settings are left in game.session.settings; only the messages are returned.
// GoogleTest allows one stderr capture at a time, so a caller must end its own before calling
// this.
std::string load_and_capture(const std::string& path) {
    testing::internal::CaptureStderr();
    load_settings(path);
    return testing::internal::GetCapturedStderr();
}

// Compares field by field. A field added to PlayerSettings has to be added here too, or a wrong
// value in it would go unnoticed by the tests that rely on this.
bool same(const PlayerSettings& a, const PlayerSettings& b) {
    return a.volume == b.volume && a.mute == b.mute && a.fullscreen == b.fullscreen &&
           a.window_width == b.window_width && a.window_height == b.window_height &&
           a.pause_on_focus_loss == b.pause_on_focus_loss && a.frame_mode == b.frame_mode &&
           a.small_window == b.small_window && a.language == b.language && a.autosave_seconds == b.autosave_seconds;
}

// Starts from the defaults, so a case names just the fields that differ from them. The parameter
// is a plain function pointer, which only a lambda without captures converts to.
PlayerSettings with(void (*change)(PlayerSettings&)) {
    PlayerSettings settings;
    change(settings);
    return settings;
}

const char* const LOCALE_VARIABLES[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// The locale is the test's: none unless a test sets one, so that the
// defaults are the game's own.
class Settings : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_game_state();
        for (const char* name : LOCALE_VARIABLES) {
            const char* value = std::getenv(name);
            // The value is copied into a string because the pointer from getenv need not stay
            // valid once the environment changes. An empty optional records "was not set", which
            // TearDown restores with unsetenv, as distinct from "set to an empty text".
            saved_locale.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    void TearDown() override {
        reset_game_state();
        for (const auto& [name, value] : saved_locale)
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
    }
    // GoogleTest builds a new fixture object for each test, so the folder exists before SetUp runs
    // and lasts until after TearDown.
    GameFolder folder{false};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_locale;
};

TEST_F(Settings, EachLineIsReadOrToldAboutByItsNumber) {
    struct Case {
        const char* name;
        const char* file;
        PlayerSettings expected;
        // Counted from 1, with comments and blank lines included. Empty means that the load must
        // print nothing.
        std::vector<int> told_lines;  // the lines stderr names, in order
    };
    // Volume differs from the other keys when its value is bad: "volume = 101" gives 0, while
    // "window_width = -1" leaves the default. That holds only while no good value came first:
    // "volume = 30" then "volume = x" stays at 30. A byte-order mark past the start of the file
    // becomes part of the key, which is then unknown and so skipped without a message.
    const Case cases[] = {
        {"every key good",
         "volume = 40\nmute = yes\nfullscreen = true\nwindow_width = 1280\nwindow_height=720\n"
         "pause_on_focus_loss = On\nframe_mode = HighSpec\nsmall_window = 1\nlanguage = en\nautosave_seconds = 0\n",
         with([](PlayerSettings& s) {
             s.volume = 40, s.mute = true, s.fullscreen = true, s.window_width = 1280, s.window_height = 720;
             s.pause_on_focus_loss = true, s.frame_mode = HighSpec, s.small_window = 1, s.language = English;
             // Zero is a valid autosave_seconds; the case further down has -1 and 3601 refused.
             s.autosave_seconds = 0;
         }),
         {}},
        {"comments, blank lines, spaces, unknown keys and Windows line ends",
         "# mine\n\n   volume   =   0  \r\nreel_speed = 60\n  # volume = 90\nframe_mode = lite\r\n",
         with([](PlayerSettings& s) { s.volume = 0, s.frame_mode = Lite; }),
         {}},
        {"the last of a key stands",
         "mute = true\nmute = false\nvolume = 30\nvolume = 70\n",
         with([](PlayerSettings& s) { s.volume = 70; }),
         {}},
        // An unreadable volume is silence, never the default's loudest.
        {"words for a number", "volume = loud\n", with([](PlayerSettings& s) { s.volume = 0; }), {1}},
        {"a number out of range",
         "mute = true\nvolume = 101\nwindow_width = -1\nwindow_height = 99999\n",
         with([](PlayerSettings& s) { s.mute = true, s.volume = 0; }),
         {2, 3, 4}},
        {"a number with something after it",
         "volume = 50%\nwindow_width = 800 px\n",
         with([](PlayerSettings& s) { s.volume = 0; }),
         {1, 2}},
        {"neither true nor false", "mute = maybe\nfullscreen = 2\n", PlayerSettings{}, {1, 2}},
        {"no value", "small_window =\n", PlayerSettings{}, {1}},
        {"an unknown frame mode", "frame_mode = turbo\n", PlayerSettings{}, {1}},
        {"an unknown language", "language = fr\nlanguage = english\n", PlayerSettings{}, {1, 2}},
        {"keys and words in any letter case",
         "Volume = 30\nLANGUAGE = EN\nframe_mode = LITE\nMute = On\nSMALL_WINDOW = TRUE\n",
         with([](PlayerSettings& s) {
             s.volume = 30, s.language = English, s.frame_mode = Lite, s.mute = true, s.small_window = 1;
         }),
         {}},
        {"an editor's byte-order mark before the first key",
         "\xEF\xBB\xBFvolume = 30\nmute = true\n",
         with([](PlayerSettings& s) { s.volume = 30, s.mute = true; }),
         {}},
        {"a byte-order mark anywhere else is no mark",
         "mute = true\n\xEF\xBB\xBFvolume = 30\n",
         with([](PlayerSettings& s) { s.mute = true; }),
         {}},
        {"autosave out of range", "autosave_seconds = -1\nautosave_seconds = 3601\n", PlayerSettings{}, {1, 2}},
        {"a bad value after a good one keeps the good one",
         "volume = 30\nvolume = x\nmute = true\nmute = 7\n",
         with([](PlayerSettings& s) { s.volume = 30, s.mute = true; }),
         {2, 4}},
        {"a good value after a bad one stands",
         "volume = x\nvolume = 30\n",
         with([](PlayerSettings& s) { s.volume = 30; }),
         {1}},
        {"a line that is no setting",
         "volume 50\n[brasshold]\nmute = true\n",
         with([](PlayerSettings& s) { s.mute = true; }),
         {1, 2}},
    };
    // The game is not reset between cases, so each load must itself begin from the defaults. The
    // first case leaves mute true, for example, and the second, whose file has no mute line,
    // expects false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_text("settings.ini", c.file);
        std::vector<std::string> told = lines_of(load_and_capture("settings.ini"));
        EXPECT_TRUE(same(game.session.settings, c.expected));
        ASSERT_EQ(told.size(), c.told_lines.size()) << testing::PrintToString(told);
        for (size_t i = 0; i < told.size(); ++i)
            EXPECT_NE(told[i].find("settings.ini line " + std::to_string(c.told_lines[i]) + ":"), std::string::npos)
                << told[i];
    }
}

TEST_F(Settings, AMissingFileIsTheDefaultsAndIsWrittenWhole) {
    EXPECT_EQ(load_and_capture("settings.ini"), "");
    EXPECT_TRUE(same(game.session.settings, PlayerSettings{}));
    // A load of a missing file must not create it; the save below does.
    EXPECT_FALSE(fs::exists("settings.ini"));
    ASSERT_TRUE(save_settings());
    const std::string written = read_text("settings.ini");
    // The newline before each key ties the match to the start of a line. It also means that none
    // of these can be the file's first line, which has to be a comment.
    for (const char* line : {"\nvolume = 100\n", "\nmute = false\n", "\nfullscreen = false\n", "\nwindow_width = 0\n",
                             "\nwindow_height = 0\n", "\npause_on_focus_loss = false\n", "\nframe_mode = normal\n",
                             "\nsmall_window = false\n", "\nautosave_seconds = 60\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line;
    // The locale chooses the language until the player does.
    EXPECT_EQ(written.find("language ="), std::string::npos) << written;
    EXPECT_EQ(written.front(), '#');
    // What it wrote reads back without a word, as the same settings.
    game.session.settings.volume = 5;
    EXPECT_EQ(load_and_capture("settings.ini"), "");
    // The volume of 5 set above was never saved, so equality here shows that the load replaced it
    // with the file's 100. Without that change the comparison would hold even if the load did
    // nothing.
    EXPECT_TRUE(same(game.session.settings, PlayerSettings{}));
    EXPECT_FALSE(fs::exists("settings.ini.tmp"));
}

TEST_F(Settings, RewritingKeepsCommentsUnknownKeysAndTheirPlaces) {
    write_text("settings.ini",
               "# my own note\nreel_speed = 60\nvolume = 50\n\nmute = nonsense\n# the end\ncabinet=red\n");
    // The messages are ignored here, though "mute = nonsense" is unreadable. Mute is not changed
    // afterwards, so that line has to survive the save.
    load_and_capture("settings.ini");
    game.session.settings.volume = 60;
    game.session.settings.fullscreen = true;
    ASSERT_TRUE(save_settings());
    const std::string written = read_text("settings.ini");
    // The lines it had, in their places, the keys changed given their
    // values; then the keys it lacked.
    EXPECT_EQ(written.rfind("# my own note\nreel_speed = 60\nvolume = 60\n\nmute = nonsense\n# the end\n"
                            "cabinet=red\n",
                            0),
              0u)
        << written;
    size_t fullscreen_lines = 0;
    // Each comparison adds 0 or 1. rfind with position 0 can match only at the start of the text,
    // which makes it a prefix test.
    for (const std::string& line : lines_of(written)) fullscreen_lines += line.rfind("fullscreen =", 0) == 0;
    EXPECT_EQ(fullscreen_lines, 1u) << written;
    EXPECT_NE(written.find("\nfullscreen = true\n"), std::string::npos) << written;
}

// The file keeps what the player wrote until the player changes that
// setting in the game: a line the game cannot read is there to be mended,
// not turned into a default.
TEST_F(Settings, AKeysLinesStayAsTheyAreUntilItsSettingChanges) {
    struct Case {
        const char* name;
        const char* file;
        void (*change)(PlayerSettings&);
        // Only the start is compared, since the save adds the keys that the file lacked after
        // these lines.
        const char* written;  // the file's start after the save
    };
    // A changed setting rewrites each line that holds its key, unreadable ones included: "volume =
    // 30" and "volume = x" both become "volume = 50". Rewriting also normalises the spelling, so
    // "Volume=30" becomes "volume = 20", while the untouched "mute = YES" keeps its capitals.
    const Case cases[] = {
        {"unreadable, unchanged", "volume = loud\nmute = true\n", nullptr, "volume = loud\nmute = true\n"},
        {"unreadable, changed", "volume = loud\nmute = true\n", [](PlayerSettings& s) { s.volume = 40; },
         "volume = 40\nmute = true\n"},
        {"unreadable after a good line, unchanged", "volume = 30\nvolume = x\n", nullptr, "volume = 30\nvolume = x\n"},
        {"unreadable after a good line, changed", "volume = 30\nvolume = x\n", [](PlayerSettings& s) { s.volume = 50; },
         "volume = 50\nvolume = 50\n"},
        {"no setting at all", "[brasshold]\nmute = true\n", [](PlayerSettings& s) { s.mute = false; },
         "[brasshold]\nmute = false\n"},
        {"the player's own spelling, unchanged", "Volume=30\nmute = YES\n", nullptr, "Volume=30\nmute = YES\n"},
        {"the player's own spelling, changed", "Volume=30\nmute = YES\n", [](PlayerSettings& s) { s.volume = 20; },
         "volume = 20\nmute = YES\n"},
        {"a byte-order mark is not written back", "\xEF\xBB\xBFvolume = 30\n", nullptr, "volume = 30\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_text("settings.ini", c.file);
        load_and_capture("settings.ini");
        if (c.change) c.change(game.session.settings);
        // Told once at the start, never again at a write.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(save_settings());
        // The second save has nothing new to write. The text is read after it, so a save that
        // added or altered lines when repeated would show up below.
        EXPECT_TRUE(save_settings());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        const std::string written = read_text("settings.ini");
        EXPECT_EQ(written.rfind(c.written, 0), 0u) << written;
        // What was written reads back as the settings the game had.
        const PlayerSettings had = game.session.settings;
        load_and_capture("settings.ini");
        EXPECT_TRUE(same(game.session.settings, had));
    }
}

// A line that cannot be read reaches stderr as one short line, quoted,
// with nothing that a terminal would take as a command.
TEST_F(Settings, ALineThatCannotBeReadIsToldAsAShortSafeExcerpt) {
    struct Case {
        const char* name;
        std::string line;
        std::string shown;  // as the message quotes it
    };
    // Nine bytes of "volume = " and 1048576 digits make the 1048585 bytes that the message
    // reports, of which it quotes the first 60.
    const std::string huge = "volume = " + std::string(1 << 20, '9');
    // The C1 case splits its literal because a \x escape takes in as many hex digits as follow, so
    // the "2" of "2J" would join \x9B. In the last case the line has 14 + 40 + 12 = 66 bytes, each
    // kana taking three, and the quote holds the first 60: 14 + 40 + 6.
    const Case cases[] = {
        {"plain", "volume = loud", "\"volume = loud\": volume takes"},
        {"a terminal's escape sequence", "mute = \x1b]0;owned\x07\x1b[2J", "\"mute = \\x1B]0;owned\\x07\\x1B[2J\""},
        {"C1 controls and broken UTF-8",
         "mute = \xC2\x9B"
         "2J\xFF\xE3\x81",
         "\"mute = \\xC2\\x9B2J\\xFF\\xE3\\x81\""},
        {"quotes and backslashes", "mute = \"\\\"", "\"mute = \\\"\\\\\\\"\""},
        {"readable text of any script", "mute = はい", "\"mute = はい\""},
        {"a huge line, cut", huge, "\"" + huge.substr(0, 60) + "\"... (1048585 bytes)"},
        {"not cut inside a character", "# x\nnot a setting " + std::string(40, 'x') + "ああああ",
         "\"not a setting " + std::string(40, 'x') + "ああ\"... (" + std::to_string(14 + 40 + 12) + " bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_text("settings.ini", c.line + "\n");
        const std::string told = load_and_capture("settings.ini");
        ASSERT_EQ(lines_of(told).size(), 1u) << told;
        EXPECT_LT(told.size(), 250u);
        EXPECT_NE(told.find(c.shown), std::string::npos) << told;
        // The last byte is the message's own newline and is left out. Read as unsigned char, the
        // bytes of UTF-8 text are above 0x7F; as a signed char they would be negative and fail the
        // comparison.
        for (unsigned char byte : told.substr(0, told.size() - 1)) EXPECT_GE(byte, 0x20) << told;
    }
}

TEST_F(Settings, TheLocaleChoosesTheLanguageUntilThePlayerDoes) {
    struct Case {
        const char* name;
        const char* lang;  // LANG; nullptr: unset
        const char* file;
        int32_t chosen;  // in the game; -1: none
        int32_t expected;
        const char* written;  // the language line after a save; "" for none
    };
    // A language line is written when the setting differs from what the load gave. Under an
    // English locale, choosing English changes nothing and adds no line; under a Japanese one it
    // adds "language = en". A line already in the file is updated on a change even if the new
    // choice equals the locale's.
    const Case cases[] = {
        {"no locale", nullptr, "", -1, Japanese, ""},
        {"an English locale", "en_US.UTF-8", "", -1, English, ""},
        {"a Japanese locale", "ja_JP.UTF-8", "", -1, Japanese, ""},
        {"the file wins over the locale", "en_US.UTF-8", "language = ja\n", -1, Japanese, "language = ja"},
        {"the player's choice is kept", "ja_JP.UTF-8", "", English, English, "language = en"},
        {"and changed", "ja_JP.UTF-8", "language = en\n", Japanese, Japanese, "language = ja"},
        {"choosing the locale's own writes nothing", "en_US.UTF-8", "", English, English, ""},
        {"an unreadable language is the locale's", "en_US.UTF-8", "language = fr\n", -1, English, "language = fr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the load, so that the load sees this case's locale. SetUp has unset the other
        // three variables, which by convention take precedence over LANG.
        if (c.lang) setenv("LANG", c.lang, 1);
        else unsetenv("LANG");
        // The save of the case before left a file behind. An empty file column means no file, not
        // an empty one.
        fs::remove("settings.ini");
        if (*c.file) write_text("settings.ini", c.file);
        load_and_capture("settings.ini");
        if (c.chosen >= 0) game.session.settings.language = c.chosen;
        EXPECT_EQ(game.session.settings.language, c.expected);
        ASSERT_TRUE(save_settings());
        // Stays empty when no line starts with "language", which is what an expected "" matches.
        std::string line;
        for (const std::string& kept : lines_of(read_text("settings.ini")))
            if (kept.rfind("language", 0) == 0) line = kept;
        EXPECT_EQ(line, c.written);
    }
    // -lang wins for the run and is not written.
    setenv("LANG", "en_US.UTF-8", 1);
    fs::remove("settings.ini");
    load_and_capture("settings.ini");
    const char* japanese[] = {"brasshold", "-lang", "ja"};
    read_options(3, japanese);
    // The option sets game.session.language, the value for the run, which is separate from the
    // game.session.settings.language that the other cases check.
    EXPECT_EQ(game.session.language, Japanese);
    ASSERT_TRUE(save_settings());
    EXPECT_EQ(read_text("settings.ini").find("language ="), std::string::npos);
}

TEST_F(Settings, OptionsWinForTheRunAndAreNotWrittenBack) {
    write_text("settings.ini", "frame_mode = lite\nsmall_window = true\n");
    load_and_capture("settings.ini");
    const char* plain[] = {"brasshold"};
    // With no options given, the session takes its values from the loaded settings, so the load
    // has to come first. The second call then replaces the frame mode for the run alone.
    read_options(1, plain);
    EXPECT_EQ(game.session.frame_mode, Lite);
    EXPECT_EQ(game.session.small_window, 1);
    const char* chosen[] = {"brasshold", "-highspec"};
    read_options(2, chosen);
    EXPECT_EQ(game.session.frame_mode, HighSpec);
    ASSERT_TRUE(save_settings());
    const std::string written = read_text("settings.ini");
    EXPECT_EQ(written.rfind("frame_mode = lite\nsmall_window = true\n", 0), 0u) << written;
}

TEST_F(Settings, AFolderThatCannotBeWrittenLosesNothingAndStopsNothing) {
    write_text("settings.ini", "volume = 50\n");
    load_and_capture("settings.ini");
    game.session.settings.volume = 20;
    chmod(".", 0555);
    // The superuser writes anywhere: the attempt is made as nobody.
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    // The child gets a copy of the game with volume 20 in it. Giving up root there leaves the test
    // process with its own rights, which setuid could not give back.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipe_ends[1], STDERR_FILENO);
        // _exit ends the child without running the test program's exit handlers. The status tells
        // the outcomes apart: 3 when the user could not be changed, 0 when the save succeeded, and
        // 1, the one expected, when it failed.
        if (geteuid() == 0 && setuid(65534) != 0) _exit(3);
        _exit(save_settings() ? 0 : 1);
    }
    // read returns 0 only once no process holds the write end, so the parent must close its copy
    // or the loop below would never finish.
    close(pipe_ends[1]);
    std::string told;
    char buffer[256];
    // Drained before waitpid, because a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) told.append(buffer, n);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Restored ahead of the ASSERT below, which leaves the test at once if it fails.
    chmod(".", 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(lines_of(told).size(), 1u) << told;
    EXPECT_NE(told.find("cannot save the settings"), std::string::npos) << told;
    EXPECT_EQ(read_text("settings.ini"), "volume = 50\n");
    EXPECT_FALSE(fs::exists("settings.ini.tmp"));
}

TEST_F(Settings, AFileThatCannotBeReadIsNeverWrittenOver) {
    // A directory under the file's name exists but cannot be read as a file, whichever user runs
    // the test.
    fs::create_directory("settings.ini");
    std::vector<std::string> told = lines_of(load_and_capture("settings.ini"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("settings.ini"), std::string::npos);
    EXPECT_TRUE(same(game.session.settings, PlayerSettings{}));
    game.session.settings.volume = 10;
    // Leaving the path alone counts as success here, unlike the failed write in the test above,
    // which returns false.
    EXPECT_TRUE(save_settings());
    EXPECT_TRUE(fs::is_directory("settings.ini"));
    EXPECT_TRUE(fs::is_empty("settings.ini"));
}

}  // namespace
