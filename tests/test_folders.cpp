// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/folders.h"

namespace {

// A machine described by its folders: which hold the assets, which may be
// written; the rest of the facts as a player's session has them.
FolderFacts machine(const std::string& executable_folder, std::set<std::string> with_assets,
                    std::set<std::string> writable = {}) {
    FolderFacts facts;
    facts.executable_folder = executable_folder;
    facts.start_folder = "/home/player/work";
    facts.home = "/home/player";
    // Both answers compare whole strings, so "/h/" or a path with ".." in it matches nothing
    // unless it has been tidied first. The sets are captured by value, so every copy of the facts
    // keeps its own.
    facts.holds_assets = [with_assets](const std::string& f) { return with_assets.count(f) > 0; };
    facts.writable = [writable](const std::string& f) { return writable.count(f) > 0; };
    return facts;
}

}  // namespace

// Each row is one machine and the three places expected of it. The rows share a few base machines
// and change one fact at a time, so a failing row points at the rule that broke.
TEST(Folders, DataAndWritesFollowTheRules) {
    struct Case {
        const char* what;
        FolderFacts facts;
        const char* data;
        const char* saves;  // screenshots/, replays/ and clips/ sit beside savedata/
        const char* config;
    };
    // The one folder holds the assets and may be written, and both are needed for saves and config
    // to stay beside the program. The rows further down take away one or the other.
    FolderFacts build_tree = machine("/src/build/game", {"/src/build/game"}, {"/src/build/game"});
    FolderFacts installed = machine("/usr/bin", {"/usr/share/brasshold"});
    // The program's own folder is writable here but holds no assets, so writes still go to the
    // home folder. Being writable is not enough by itself.
    FolderFacts unpacked = machine("/opt/b/bin", {"/opt/b/share/brasshold"}, {"/opt/b/bin"});
    FolderFacts debian_game = machine("/usr/games", {"/usr/share/brasshold"});
    // The simulator sits three levels down, so lib/games/brasshold comes off as a whole:
    // /usr/lib/games/brasshold gives /usr, and then /usr/share/brasshold.
    FolderFacts debian_sim = machine("/usr/lib/games/brasshold", {"/usr/share/brasshold"});
    FolderFacts unpacked_sim = machine("/opt/b/lib/games/brasshold", {"/opt/b/share/brasshold"}, {"/opt/b/bin"});
    // Only lib/games/brasshold is the simulator's: another folder of that
    // name is a game folder's parent like any other.
    FolderFacts games_folder_named_brasshold = machine("/srv/games/brasshold", {"/srv/games/share/brasshold"});
    FolderFacts read_only_game_folder = machine("/opt/game", {"/opt/game"});
    // Only the two XDG values differ from the installed machine. The slash at the end of "/conf/"
    // must not be doubled in the result, which is /conf/brasshold.
    FolderFacts xdg = installed;
    xdg.xdg_data_home = "/data";
    xdg.xdg_config_home = "/conf/";
    // A relative XDG value is passed over and the default under the home folder is used, whereas a
    // relative game_home further down is resolved.
    FolderFacts relative_xdg = installed;
    relative_xdg.xdg_data_home = "data";
    relative_xdg.xdg_config_home = "conf";
    // game_home moves the saves and the config but not the data, which is still found beside the
    // program. It also wins over a game folder that could be written.
    FolderFacts home_in_place = build_tree;
    home_in_place.game_home = "/h/";
    // The relative "h" is taken from the start folder, not from the home or the program's folder:
    // /home/player/work plus h.
    FolderFacts relative_home = installed;
    relative_home.game_home = "h";
    FolderFacts data_elsewhere = build_tree;
    // The two ".." steps climb from /src/build/game to /src, which leaves /src/assets. The asset
    // check below knows only that tidied form, so the path has to be resolved before it is asked
    // about.
    data_elsewhere.data_dir = "/src/build/game/../../assets/";
    // The program's folder has assets as well and may be written, yet the named folder is taken
    // and the saves move to the home folder.
    data_elsewhere.holds_assets = [](const std::string& f) { return f == "/src/assets" || f == "/src/build/game"; };
    const Case cases[] = {
        {"build tree run in place", build_tree, "/src/build/game", "/src/build/game/savedata", "/src/build/game"},
        {"installed under /usr", installed, "/usr/share/brasshold", "/home/player/.local/share/brasshold/savedata",
         "/home/player/.config/brasshold"},
        {"installed tree unpacked elsewhere", unpacked, "/opt/b/share/brasshold",
         "/home/player/.local/share/brasshold/savedata", "/home/player/.config/brasshold"},
        {"the game in /usr/games", debian_game, "/usr/share/brasshold", "/home/player/.local/share/brasshold/savedata",
         "/home/player/.config/brasshold"},
        {"the simulator out of the PATH", debian_sim, "/usr/share/brasshold",
         "/home/player/.local/share/brasshold/savedata", "/home/player/.config/brasshold"},
        {"the simulator of a tree unpacked elsewhere", unpacked_sim, "/opt/b/share/brasshold",
         "/home/player/.local/share/brasshold/savedata", "/home/player/.config/brasshold"},
        {"a games/brasshold folder outside lib/", games_folder_named_brasshold, "/srv/games/share/brasshold",
         "/home/player/.local/share/brasshold/savedata", "/home/player/.config/brasshold"},
        {"game folder that may not be written", read_only_game_folder, "/opt/game",
         "/home/player/.local/share/brasshold/savedata", "/home/player/.config/brasshold"},
        {"XDG folders set", xdg, "/usr/share/brasshold", "/data/brasshold/savedata", "/conf/brasshold"},
        {"relative XDG folders are ignored", relative_xdg, "/usr/share/brasshold",
         "/home/player/.local/share/brasshold/savedata", "/home/player/.config/brasshold"},
        {"BRASSHOLD_HOME over a game folder", home_in_place, "/src/build/game", "/h/savedata", "/h"},
        {"relative BRASSHOLD_HOME", relative_home, "/usr/share/brasshold", "/home/player/work/h/savedata",
         "/home/player/work/h"},
        {"BRASSHOLD_DATA_DIR beside a game folder", data_elsewhere, "/src/assets",
         "/home/player/.local/share/brasshold/savedata", "/home/player/.config/brasshold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolders folders = choose_folders(c.facts);
        EXPECT_EQ(folders.data, c.data);
        EXPECT_EQ(folders.saves, c.saves);
        std::string saves = c.saves;
        // Cutting at the last slash turns /src/build/game/savedata into /src/build/game, the
        // common parent of the four folders that are written.
        const std::string writes = saves.substr(0, saves.rfind('/'));
        EXPECT_EQ(folders.screenshots, writes + "/screenshots");
        EXPECT_EQ(folders.replays, writes + "/replays");
        EXPECT_EQ(folders.clips, writes + "/clips");
        EXPECT_EQ(folders.config, c.config);
    }
}

TEST(Folders, NoAssetsNamesEveryPlaceLooked) {
    // The assets lie under /usr, but a program in /usr/local/bin looks only under /usr/local, so
    // they are not found.
    FolderFacts nowhere = machine("/usr/local/bin", {"/usr/share/brasshold"});
    GameFolders folders = choose_folders(nowhere);
    // An empty data path is how a failed search is reported; the places tried are kept in the same
    // result for the message.
    EXPECT_EQ(folders.data, "");
    std::string message = missing_data_message(folders);
    for (const char* place : {"/usr/local/bin (beside the program)", "/usr/local/share/brasshold (the installed data)"})
        EXPECT_NE(message.find(place), std::string::npos) << message;

    // A data folder named by the player is the only place tried: another
    // one found instead would hide the mistake.
    nowhere.data_dir = "/mnt/missing";
    // Every folder except the named one now claims to hold assets, so a search that went on to any
    // other place would succeed and fail this test.
    nowhere.holds_assets = [](const std::string& f) { return f != "/mnt/missing"; };
    folders = choose_folders(nowhere);
    EXPECT_EQ(folders.data, "");
    EXPECT_EQ(folders.looked, std::vector<std::string>{"/mnt/missing (BRASSHOLD_DATA_DIR)"});
}

// The setting named to a player whose save folder cannot be used is the one
// that put it there.
TEST(Folders, SavesNameTheSettingThatChoseThem) {
    FolderFacts build_tree = machine("/src/build/game", {"/src/build/game"}, {"/src/build/game"});
    FolderFacts installed = machine("/usr/games", {"/usr/share/brasshold"});
    // An absolute XDG value is the one that gets named. The relative one below is ignored for the
    // path, so it must not be blamed either, and HOME is named instead.
    FolderFacts xdg = installed;
    xdg.xdg_data_home = "/data";
    FolderFacts relative_xdg = installed;
    relative_xdg.xdg_data_home = "data";
    FolderFacts home = build_tree;
    home.game_home = "/h";
    const std::pair<FolderFacts, const char*> cases[] = {
        {build_tree, "the game folder beside the program"},
        {installed, "HOME"},
        {xdg, "XDG_DATA_HOME"},
        {relative_xdg, "HOME"},
        {home, "BRASSHOLD_HOME"},
    };
    for (const auto& [facts, chosen_by] : cases) EXPECT_EQ(choose_folders(facts).saves_chosen_by, chosen_by);
}
