// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/startup.h"
#include "core/game_state.h"
#include "tests/harness.h"

namespace fs = std::filesystem;

namespace {

void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string load_and_capture(const std::string& path) {
    testing::internal::CaptureStderr();
    load_settings(path);
    return testing::internal::GetCapturedStderr();
}

bool same(const PlayerSettings& a, const PlayerSettings& b) {
    return a.volume == b.volume && a.mute == b.mute && a.fullscreen == b.fullscreen &&
           a.window_width == b.window_width && a.window_height == b.window_height &&
           a.pause_on_focus_loss == b.pause_on_focus_loss && a.frame_mode == b.frame_mode &&
           a.small_window == b.small_window && a.language == b.language &&
           a.autosave_seconds == b.autosave_seconds;
}

PlayerSettings with(void (*change)(PlayerSettings&)) {
    PlayerSettings settings;
    change(settings);
    return settings;
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override { reset_game_state(); }
    void TearDown() override { reset_game_state(); }
    GameFolder folder{false};
};

TEST_F(Settings, EachLineIsReadOrToldAboutByItsNumber) {
    struct Case {
        const char* name;
        const char* file;
        PlayerSettings expected;
        std::vector<int> told_lines;  // the lines stderr names, in order
    };
    const Case cases[] = {
        {"every key good",
         "volume = 40\nmute = yes\nfullscreen = true\nwindow_width = 1280\nwindow_height=720\n"
         "pause_on_focus_loss = On\nframe_mode = HighSpec\nsmall_window = 1\nlanguage = en\nautosave_seconds = 0\n",
         with([](PlayerSettings& s) {
             s.volume = 40, s.mute = true, s.fullscreen = true, s.window_width = 1280, s.window_height = 720;
             s.pause_on_focus_loss = true, s.frame_mode = HighSpec, s.small_window = 1, s.language = English;
             s.autosave_seconds = 0;
         }),
         {}},
        {"comments, blank lines, spaces, unknown keys and Windows line ends",
         "# mine\n\n   volume   =   0  \r\nreel_speed = 60\n  # volume = 90\nframe_mode = lite\r\n",
         with([](PlayerSettings& s) { s.volume = 0, s.frame_mode = Lite; }), {}},
        {"the last of a key stands", "mute = true\nmute = false\nvolume = 30\nvolume = 70\n",
         with([](PlayerSettings& s) { s.volume = 70; }), {}},
        {"words for a number", "volume = loud\n", PlayerSettings{}, {1}},
        {"a number out of range", "mute = true\nvolume = 101\nwindow_width = -1\nwindow_height = 99999\n",
         with([](PlayerSettings& s) { s.mute = true; }), {2, 3, 4}},
        {"a number with something after it", "volume = 50%\nwindow_width = 800 px\n", PlayerSettings{}, {1, 2}},
        {"neither true nor false", "mute = maybe\nfullscreen = 2\n", PlayerSettings{}, {1, 2}},
        {"no value", "small_window =\n", PlayerSettings{}, {1}},
        {"an unknown frame mode", "frame_mode = turbo\n", PlayerSettings{}, {1}},
        {"an unknown language", "language = fr\nlanguage = EN\n", PlayerSettings{}, {1, 2}},
        {"autosave out of range", "autosave_seconds = -1\nautosave_seconds = 3601\n", PlayerSettings{}, {1, 2}},
        {"a bad value after a good one gives the default", "volume = 30\nvolume = x\n", PlayerSettings{}, {2}},
        {"a line that is no setting", "volume 50\n[brasshold]\nmute = true\n",
         with([](PlayerSettings& s) { s.mute = true; }), {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_text("settings.ini", c.file);
        std::vector<std::string> told = lines_of(load_and_capture("settings.ini"));
        EXPECT_TRUE(same(game.settings, c.expected));
        ASSERT_EQ(told.size(), c.told_lines.size()) << testing::PrintToString(told);
        for (size_t i = 0; i < told.size(); ++i)
            EXPECT_NE(told[i].find("settings.ini line " + std::to_string(c.told_lines[i]) + ":"), std::string::npos)
                << told[i];
    }
}

TEST_F(Settings, AMissingFileIsTheDefaultsAndIsWrittenWhole) {
    EXPECT_EQ(load_and_capture("settings.ini"), "");
    EXPECT_TRUE(same(game.settings, PlayerSettings{}));
    EXPECT_FALSE(fs::exists("settings.ini"));
    ASSERT_TRUE(save_settings());
    const std::string written = read_text("settings.ini");
    for (const char* line : {"\nvolume = 100\n", "\nmute = false\n", "\nfullscreen = false\n", "\nwindow_width = 0\n",
                             "\nwindow_height = 0\n", "\npause_on_focus_loss = false\n", "\nframe_mode = normal\n",
                             "\nsmall_window = false\n", "\nlanguage = ja\n",
                             "\nautosave_seconds = 60\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line;
    EXPECT_EQ(written.front(), '#');
    // What it wrote reads back without a word, as the same settings.
    game.settings.volume = 5;
    EXPECT_EQ(load_and_capture("settings.ini"), "");
    EXPECT_TRUE(same(game.settings, PlayerSettings{}));
    EXPECT_FALSE(fs::exists("settings.ini.tmp"));
}

TEST_F(Settings, RewritingKeepsCommentsUnknownKeysAndTheirPlaces) {
    write_text("settings.ini",
               "# my own note\nreel_speed = 60\nvolume = 50\n\nmute = nonsense\n# the end\ncabinet=red\n");
    load_and_capture("settings.ini");
    game.settings.volume = 60;
    game.settings.fullscreen = true;
    ASSERT_TRUE(save_settings());
    const std::string written = read_text("settings.ini");
    // The lines it had, in their places, the known keys given their values;
    // then the keys it lacked.
    EXPECT_EQ(written.rfind("# my own note\nreel_speed = 60\nvolume = 60\n\nmute = false\n# the end\n"
                            "cabinet=red\n",
                            0),
              0u)
        << written;
    size_t fullscreen_lines = 0;
    for (const std::string& line : lines_of(written)) fullscreen_lines += line.rfind("fullscreen =", 0) == 0;
    EXPECT_EQ(fullscreen_lines, 1u) << written;
    EXPECT_NE(written.find("\nfullscreen = true\n"), std::string::npos) << written;
}

TEST_F(Settings, OptionsWinForTheRunAndAreNotWrittenBack) {
    write_text("settings.ini", "frame_mode = lite\nsmall_window = true\n");
    load_and_capture("settings.ini");
    const char* plain[] = {"brasshold"};
    read_options(1, plain);
    EXPECT_EQ(game.frame_mode, Lite);
    EXPECT_EQ(game.small_window, 1);
    const char* chosen[] = {"brasshold", "-highspec"};
    read_options(2, chosen);
    EXPECT_EQ(game.frame_mode, HighSpec);
    ASSERT_TRUE(save_settings());
    const std::string written = read_text("settings.ini");
    EXPECT_EQ(written.rfind("frame_mode = lite\nsmall_window = true\n", 0), 0u) << written;
}

TEST_F(Settings, AFolderThatCannotBeWrittenLosesNothingAndStopsNothing) {
    write_text("settings.ini", "volume = 50\n");
    load_and_capture("settings.ini");
    game.settings.volume = 20;
    chmod(".", 0555);
    // The superuser writes anywhere: the attempt is made as nobody.
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipe_ends[1], STDERR_FILENO);
        if (geteuid() == 0 && setuid(65534) != 0) _exit(3);
        _exit(save_settings() ? 0 : 1);
    }
    close(pipe_ends[1]);
    std::string told;
    char buffer[256];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) told.append(buffer, n);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    chmod(".", 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(lines_of(told).size(), 1u) << told;
    EXPECT_NE(told.find("cannot save the settings"), std::string::npos) << told;
    EXPECT_EQ(read_text("settings.ini"), "volume = 50\n");
    EXPECT_FALSE(fs::exists("settings.ini.tmp"));
}

TEST_F(Settings, AFileThatCannotBeReadIsNeverWrittenOver) {
    fs::create_directory("settings.ini");
    std::vector<std::string> told = lines_of(load_and_capture("settings.ini"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("settings.ini"), std::string::npos);
    EXPECT_TRUE(same(game.settings, PlayerSettings{}));
    game.settings.volume = 10;
    EXPECT_TRUE(save_settings());
    EXPECT_TRUE(fs::is_directory("settings.ini"));
    EXPECT_TRUE(fs::is_empty("settings.ini"));
}

}  // namespace
