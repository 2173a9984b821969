// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "core/game_state.h"
#include "core/leftovers.h"

namespace fs = std::filesystem;

namespace {
// Decides where the game finds its data and where it writes, then moves the process into the data
// folder. facts_of_this_process collects paths and environment variables, choose_folders turns
// them into a GameFolders, and settle_folders enters the data folder, copies the choice into
// game.session and makes the folders to write in. use_game_folder skips the choice and puts
// everything in one named folder. Scratch folders are separate: each is held by an open lock file
// until it is removed.
const char* const GAME_NAME = "brasshold";

// Unset and empty variables both come back as "", so the choices below treat them alike.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// An absolute path replaces the start folder; a relative one is joined to it. From /home/u,
// "../data" becomes /home/data. The dots are resolved in the text alone, without following
// symbolic links.
std::string from_start(const FolderFacts& facts, const std::string& path) {
    return (fs::path(facts.start_folder) / path).lexically_normal().string();
}

// The XDG base folders take only an absolute path; anything else is
// to be ignored.
std::string xdg_folder(const std::string& value, const std::string& home, const char* fallback) {
    if (!value.empty() && value[0] == '/') return value;
    return (fs::path(home) / fallback).string();
}

// Stops at one character so that "/" survives.
std::string trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Where an installation puts the data, seen from a program's folder: the
// game's bin/ or games/ sits beside share/, the simulator's
// lib/games/brasshold/ three levels under the prefix.
std::string installed_data(const std::string& program_folder) {
    // /usr/games gives the prefix /usr, and so /usr/share/brasshold. /usr/lib/games/brasshold
    // first gives /usr/lib/games, which the test below recognises and takes up two more levels to
    // the same /usr.
    fs::path folder = fs::path(program_folder).lexically_normal();
    fs::path prefix = folder.parent_path();
    if (folder.filename() == GAME_NAME && prefix.filename() == "games" && prefix.parent_path().filename() == "lib")
        prefix = prefix.parent_path().parent_path();
    return (prefix / "share" / GAME_NAME).string();
}

// The data folder, or "" when none holds the assets; *beside when it is
// the executable's own folder.
std::string find_data(const FolderFacts& facts, std::vector<std::string>* looked, bool* beside) {
    // A folder named by the user is the only candidate. If it lacks the assets the search ends
    // with "", rather than quietly running on other data. *beside is not written on this path, so
    // the caller must set it to false first.
    if (!facts.data_dir.empty()) {
        std::string folder = trimmed(from_start(facts, facts.data_dir));
        looked->push_back(folder + " (BRASSHOLD_DATA_DIR)");
        return facts.holds_assets(folder) ? folder : "";
    }
    looked->push_back(facts.executable_folder + " (beside the program)");
    *beside = facts.holds_assets(facts.executable_folder);
    if (*beside) return facts.executable_folder;
    std::string installed = installed_data(facts.executable_folder);
    looked->push_back(installed + " (the installed data)");
    return facts.holds_assets(installed) ? installed : "";
}

// savedata/, screenshots/, replays/ and clips/ in writes, the settings in config.
void write_in(GameFolders* folders, const std::string& writes, const std::string& config) {
    folders->saves = writes + "/savedata";
    folders->screenshots = writes + "/screenshots";
    folders->replays = writes + "/replays";
    folders->clips = writes + "/clips";
    folders->config = config;
}

void adopt(const GameFolders& folders) {
    game.session.data_folder = folders.data;
    game.session.save_folder = folders.saves;
    game.session.screenshot_folder = folders.screenshots;
    game.session.replay_folder = folders.replays;
    game.session.clip_folder = folders.clips;
    game.session.config_folder = folders.config;
    game.session.save_folder_chosen_by = folders.saves_chosen_by;
}

// Each scratch folder this process made, and its hold.
std::map<std::string, int> scratch_holds;

// Falls back to "/" when the current folder cannot be read, for instance because it was deleted.
std::string current_folder() {
    std::error_code error;
    fs::path here = fs::current_path(error);
    return error ? "/" : here.string();
}
}  // namespace

// Works from the facts alone, asking the disk only through the functions in them. An empty data
// field means failure, and then only looked is filled in. Writing goes to BRASSHOLD_HOME if set,
// else to the program's folder if the data was found there and it is writable, else to the XDG
// folders. With HOME=/home/u and nothing else set, saves go to
// /home/u/.local/share/brasshold/savedata and settings to /home/u/.config/brasshold.
GameFolders choose_folders(const FolderFacts& facts) {
    GameFolders folders;
    bool beside = false;
    folders.data = find_data(facts, &folders.looked, &beside);
    if (folders.data.empty()) return folders;
    if (!facts.game_home.empty()) {
        std::string home = trimmed(from_start(facts, facts.game_home));
        write_in(&folders, home, home);
        folders.saves_chosen_by = "BRASSHOLD_HOME";
    } else if (beside && facts.writable(facts.executable_folder)) {
        folders.in_place = true;
        write_in(&folders, facts.executable_folder, facts.executable_folder);
        folders.saves_chosen_by = "the game folder beside the program";
    } else {
        // The same test as in xdg_folder, so the name given matches the folder used: a relative
        // XDG_DATA_HOME is ignored there and HOME is named here.
        folders.saves_chosen_by =
            !facts.xdg_data_home.empty() && facts.xdg_data_home[0] == '/' ? "XDG_DATA_HOME" : "HOME";
        write_in(&folders, (fs::path(xdg_folder(facts.xdg_data_home, facts.home, ".local/share")) / GAME_NAME).string(),
                 (fs::path(xdg_folder(facts.xdg_config_home, facts.home, ".config")) / GAME_NAME).string());
    }
    return folders;
}

bool holds_assets(const std::string& folder) {
    for (const char* part : ASSET_FOLDERS) {
        struct stat info;
        // stat follows symbolic links, so a link to a folder counts as one.
        if (stat((folder + "/" + part).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    }
    return true;
}

std::string game_font_file() {
    if (access(BUNDLED_FONT_FILE, R_OK) == 0) return BUNDLED_FONT_FILE;
    if (access(SYSTEM_FONT_FILE, R_OK) == 0) return SYSTEM_FONT_FILE;
    // Neither file is readable here; the caller still gets a path, so a result is no proof that
    // the font exists.
    return BUNDLED_FONT_FILE;
}

// Must run before the process changes folder, because start_folder is taken from the current one
// and relative settings are resolved against it.
FolderFacts facts_of_this_process() {
    FolderFacts facts;
    std::error_code error;
    // This link names the real executable, so a program started through a symbolic link elsewhere
    // still finds the data beside it.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    facts.executable_folder = error ? current_folder() : self.parent_path().string();
    facts.start_folder = current_folder();
    facts.data_dir = variable("BRASSHOLD_DATA_DIR");
    facts.game_home = variable("BRASSHOLD_HOME");
    facts.xdg_data_home = variable("XDG_DATA_HOME");
    facts.xdg_config_home = variable("XDG_CONFIG_HOME");
    facts.home = variable("HOME");
    if (facts.home.empty()) {
        const passwd* account = getpwuid(getuid());
        facts.home = account && account->pw_dir ? account->pw_dir : "/";
    }
    facts.holds_assets = holds_assets;
    facts.writable = [](const std::string& folder) { return access(folder.c_str(), W_OK) == 0; };
    return facts;
}

std::string missing_data_message(const GameFolders& folders) {
    std::string text = "The game data (the folders model, sound and image) is in none of these places:\n";
    for (const std::string& place : folders.looked) text += "  " + place + "\n";
    text += "Install the game again, or set BRASSHOLD_DATA_DIR to the folder that holds them.";
    return text;
}

// Makes missing parents first, by calling itself, each with access for the owner alone. Folders
// that already exist keep their permissions. On failure *error holds the path that failed and the
// reason, which may be a parent's.
bool make_private_folder(const std::string& folder, std::string* error) {
    struct stat info;
    if (stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        *error = folder + ": " + std::strerror(ENOTDIR);
        return false;
    }
    std::string parent = fs::path(folder).parent_path().string();
    // The root is its own parent and a bare relative name has an empty one; both tests are needed
    // to end the recursion.
    if (!parent.empty() && parent != folder && !make_private_folder(parent, error)) return false;
    // EEXIST counts as success because another process may make the folder between the stat above
    // and this call.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool settle_folders(std::string* problem) {
    GameFolders folders = choose_folders(facts_of_this_process());
    if (folders.data.empty()) {
        *problem = missing_data_message(folders);
        return false;
    }
    // Entered before adopt, so a failure leaves game.session unchanged. From here on relative
    // paths start at the data folder.
    if (chdir(folders.data.c_str()) != 0) {
        *problem = "cannot enter the game data folder " + folders.data + ": " + std::strerror(errno);
        return false;
    }
    adopt(folders);
    // A game folder keeps its folders as it always has: made when first
    // written, with the usual permissions.
    // A save folder that cannot be made is told once, with what chose it,
    // when start-up tries it.
    if (!folders.in_place) {
        std::string error;
        make_private_folder(folders.saves, &error);
        for (const std::string& folder : {folders.screenshots, folders.replays, folders.clips})
            if (!make_private_folder(folder, &error))
                std::fprintf(stderr, "brasshold: cannot make the folder %s\n", error.c_str());
    }
    return true;
}

bool use_game_folder(const std::string& folder, std::string* problem) {
    std::error_code error;
    // Made absolute before chdir, since a relative name would mean another place afterwards.
    std::string absolute = trimmed(fs::absolute(folder, error).lexically_normal().string());
    // Puts a chdir failure into the same error object, so both kinds of failure share the message
    // below.
    if (!error && chdir(absolute.c_str()) != 0) error.assign(errno, std::generic_category());
    if (error) {
        *problem = "cannot enter " + folder + ": " + error.message();
        return false;
    }
    // Without its assets a run would go on silently with no sound and no
    // models, and its figures would not be the game's.
    if (!holds_assets(absolute)) {
        *problem = folder + " does not hold the game's data (model/, sound/ and image/)";
        return false;
    }
    GameFolders folders;
    folders.data = absolute;
    write_in(&folders, absolute, absolute);
    adopt(folders);
    return true;
}

std::string make_scratch_folder(const std::string& prefix) {
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / (prefix + "-XXXXXX")).string();
    // mkdtemp overwrites the six X characters in place, so from here pattern is the real folder
    // name. It is not called when the temporary folder could not be found.
    if (error || !mkdtemp(pattern.data())) {
        std::fprintf(stderr, "brasshold: cannot make a folder in %s: %s\n", pattern.c_str(),
                     error ? error.message().c_str() : std::strerror(errno));
        return "";
    }
    // Held until removed: a game started meanwhile knows it is in use.
    const int hold = create_held_file(pattern + "/" + SCRATCH_LOCK_FILE, 0600);
    if (hold < 0) {
        // Reported before the clean-up, which may change errno. The folder is then removed so that
        // none is left behind without a hold.
        std::fprintf(stderr, "brasshold: cannot hold the folder %s: %s\n", pattern.c_str(), std::strerror(errno));
        fs::remove_all(pattern, error);
        return "";
    }
    scratch_holds[pattern] = hold;
    return pattern;
}

// Pass the exact string make_scratch_folder returned, since the hold is looked up by it; the "" of
// a failed make does nothing. The hold is closed last, so the folder counts as in use until its
// files are gone.
void remove_scratch_folder(const std::string& folder) {
    if (folder.empty()) return;
    std::error_code error;
    fs::remove_all(folder, error);
    auto held = scratch_holds.find(folder);
    if (held == scratch_holds.end()) return;
    close(held->second);
    scratch_holds.erase(held);
}
