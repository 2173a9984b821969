// SPDX-License-Identifier: GPL-3.0-or-later
// Where the game reads its assets and where it may write.
//
// The data folder holds model/, sound/ and image/, and font/ unless the
// system's font stands in for it (see game_font_file); the game runs
// inside it, so every asset path it names stays relative. It is the first of:
//   1. $BRASSHOLD_DATA_DIR, when set (then no other place is tried);
//   2. the executable's own folder, when it holds the assets (the build
//      tree's game folder, an unpacked archive);
//   3. <prefix>/share/brasshold, the installed data, wherever the tree was
//      installed or unpacked to: the prefix is the parent of the game's
//      folder (bin/ or games/), or the one above lib/games/brasshold/, where
//      the simulator is installed out of the player's PATH.
//
// The writable folders (saves, screenshots, replays, clips, settings;
// replays/ and clips/ always sit beside screenshots/):
//   - $BRASSHOLD_HOME, when set: savedata/ and screenshots/ in it, and the
//     settings in it;
//   - a game folder run in place (the data was found beside the executable
//     and that folder is writable): savedata/ and screenshots/ beside the
//     executable, the settings there too;
//   - otherwise, installed: $XDG_DATA_HOME/brasshold/savedata/ and
//     $XDG_DATA_HOME/brasshold/screenshots/ (XDG_DATA_HOME unset, empty or
//     relative: ~/.local/share), the settings in $XDG_CONFIG_HOME/brasshold/
//     (else ~/.config/brasshold/).
// Folders the game makes outside a game folder are private (mode 0700). A
// relative BRASSHOLD_DATA_DIR or BRASSHOLD_HOME is taken from the folder the
// program was started in.
#pragma once

#include <functional>
#include <string>
#include <vector>

// What a folder must hold to be the data folder. The font may be missing:
// the game then takes the system's copy (see game_font_file).
constexpr const char* ASSET_FOLDERS[] = {"model", "sound", "image"};

// The game's text face in a data folder, and the font it is made from where
// Debian's fonts-misaki installs it (the packaged game ships no copy).
constexpr const char* BUNDLED_FONT_FILE = "font/FAMania/FAMania2.6.TTF";
constexpr const char* SYSTEM_FONT_FILE = "/usr/share/fonts/truetype/misaki/misaki_gothic_2nd.ttf";

// Everything the rules above look at.
struct FolderFacts {
    std::string executable_folder;  // absolute
    std::string start_folder;       // the current folder at start
    std::string data_dir;           // $BRASSHOLD_DATA_DIR; "" when unset
    std::string game_home;          // $BRASSHOLD_HOME
    std::string xdg_data_home;      // $XDG_DATA_HOME
    std::string xdg_config_home;    // $XDG_CONFIG_HOME
    std::string home;               // $HOME, else the account's home folder
    std::function<bool(const std::string&)> holds_assets;
    std::function<bool(const std::string&)> writable;
};

struct GameFolders {
    std::string data;                 // "" when no place holds the assets
    std::vector<std::string> looked;  // each place tried, and why, in order
    std::string saves, screenshots, replays, clips, config;
    std::string saves_chosen_by;  // the setting a player changes to move them
    bool in_place = false;        // writes beside the executable
};

// The rules above applied to the facts; no file is touched.
GameFolders choose_folders(const FolderFacts& facts);

// The facts of this process: its environment, /proc/self/exe, the disk.
FolderFacts facts_of_this_process();

bool holds_assets(const std::string& folder);

// The font file the game draws its text with, from the data folder (the
// current folder): its own copy when there is one, else the system's, else
// the own copy's path (whose loading then fails and is reported).
std::string game_font_file();

// The message for a player when no place holds the assets.
std::string missing_data_message(const GameFolders& folders);

// Makes folder and any missing parent with mode 0700; true when it is a
// folder afterwards. For the settings file's folder too.
bool make_private_folder(const std::string& folder, std::string* error);

// Chooses the folders of this process into game.session.data_folder, save_folder,
// screenshot_folder and config_folder, enters the data folder and makes
// the private writable folders. False, with nothing written, when no place
// holds the assets (the message in *problem) or the data folder cannot be
// entered. The settings' folder is not made: whoever first writes there
// makes it with make_private_folder(game.session.config_folder, ...).
bool settle_folders(std::string* problem);

// Reads and writes in folder alone, like a game folder run in place
// (brasshold-sim --dir, a scenario's scratch folder); enters it. False,
// with the reason in *problem, when it cannot be entered or lacks the
// assets.
bool use_game_folder(const std::string& folder, std::string* problem);

// A new private folder in the temporary folder ($TMPDIR, else /tmp),
// named prefix-XXXXXX: its absolute path, or "" (said on stderr) when none
// can be made. Held by this process until removed, with all it holds, by
// remove_scratch_folder; left behind, it goes at the game's next start
// (see core/leftovers.h).
std::string make_scratch_folder(const std::string& prefix);
void remove_scratch_folder(const std::string& folder);
