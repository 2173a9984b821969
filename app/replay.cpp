// SPDX-License-Identifier: GPL-3.0-or-later
// Index of this file:
// [SECTION] The role
// [SECTION] Recording
// [SECTION] Playing
// [SECTION] Files
#include "app/replay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>

#include "core/frame_modes.h"
#include "core/game_state.h"
#include "save/replay_recorder.h"
#include "save/save_files.h"
#include "save/save_store.h"
#include "save/stats_file.h"

namespace {

// Frames are flushed to the file every five seconds of play.
constexpr int FLUSH_SECONDS = 5;

// The one state behind both roles. Each function that chooses a role assigns a fresh ReplayPlace
// first, so the reader, the pause count, the speed and the outcome of an earlier replay never leak
// into the next.
struct ReplayPlace {
    ReplayRole role = ReplayRole::None;
    std::string path;  // Record: the file; "" for the game's folder
    Replay replay;     // Play
    ReplayReader reader;
    bool stop_at_end = true;
    uint64_t pause_left = 0;  // frames of the pause being shown
    bool over = false;
    int speed = 1;
    ReplayOutcome outcome;
};
ReplayPlace place;

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] The role

void record_replays_in_folder() {
    place = ReplayPlace{};
    place.role = ReplayRole::Record;
}

void record_replay_to(const std::string& path) {
    place = ReplayPlace{};
    place.role = ReplayRole::Record;
    place.path = path;
}

void play_replay(Replay replay, bool stop_at_end) {
    place = ReplayPlace{};
    place.role = ReplayRole::Play;
    place.replay = std::move(replay);
    place.stop_at_end = stop_at_end;
    // Read from place.replay, since the parameter was moved from two lines above.
    place.outcome.ended = place.replay.ended;
}

ReplayRole replay_role() { return place.role; }

// ---------------------------------------------------------------------------
// [SECTION] Recording

namespace {

// What load_game read: the seven files from the folder it restored the
// game from, and the statistics, which are always the save folder's.
std::vector<FileImage> save_set_as_loaded(bool loaded_from_backup) {
    const std::string folder = game.session.save_folder;
    const std::string set_folder = loaded_from_backup ? folder + "/" + BACKUP_FOLDER : folder;
    std::vector<FileImage> files;
    std::vector<uint8_t> bytes;
    std::string error;
    // A file that is missing or cannot be read is left out of the set without an error.
    // put_replay_save_set writes only what the set holds, so the replayed game finds the same file
    // absent.
    for (const char* name : SAVE_FILE_NAMES)
        if (read_whole_file(set_folder + "/" + name, bytes, error, SAVE_FILE_READ_MAX) == FileRead::Read)
            files.push_back({name, bytes});
    if (read_whole_file(folder + "/" + STATS_FILE_NAME, bytes, error, SAVE_FILE_READ_MAX) == FileRead::Read)
        files.push_back({STATS_FILE_NAME, bytes});
    return files;
}

}  // namespace

void begin_replay(bool loaded_from_backup) {
    if (place.role != ReplayRole::Record) return;
    ReplayHeader header;
    header.frame_mode = game.session.frame_mode;
    header.small_window = game.session.small_window;
    header.seed = game.session.seed;
    header.started = static_cast<int64_t>(std::time(nullptr));
    // The files are read from the disk again here, so this has to run before the game saves over
    // what it loaded.
    header.save_set = save_set_as_loaded(loaded_from_backup);
    std::string path = place.path;
    if (path.empty()) {
        std::error_code error;
        std::filesystem::create_directories(game.session.replay_folder, error);
        path = make_room_for_replay(game.session.replay_folder, header.started);
    }
    // Counted in frames, so it follows the frame mode: at 60 frames a second a flush comes every
    // 300 frames, at 15 every 75.
    const uint32_t flush_frames = static_cast<uint32_t>(FLUSH_SECONDS * frames_per_second(game.session.frame_mode));
    // When the recording cannot start, the role falls back to None: record_frame and end_replay
    // then return at once and the session goes on unrecorded.
    if (!start_replay_recording(path, header, flush_frames)) place.role = ReplayRole::None;
}

double last_record_ms = 0.0;

void record_frame(const ReplayInput& input, bool paused) {
    if (place.role != ReplayRole::Record) return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    ReplayStep step;
    step.paused = paused;
    step.input = input;
    record_replay_step(step);
    last_record_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void end_replay(bool saved) {
    if (place.role == ReplayRole::None) return;
    ReplayEnd end;
    end.saved = saved;
    // Taken from the game in memory, not from the files, so there is a digest even when the save
    // failed, and both roles compute it the same way.
    end.digest = save_set_digest(save_set_files(snapshot_game()));
    if (place.role == ReplayRole::Record) {
        finish_replay_recording(end);
        if (!saved) mark_replay_for_report("the save at exit failed");
        return;
    }
    ReplayOutcome& outcome = place.outcome;
    outcome.frames = place.reader.frames;
    outcome.finished = place.reader.frames == place.replay.frames;
    outcome.digest = end.digest;
    // A replay left early has read fewer frames than it holds, so it never counts as a match, even
    // if the digests happen to agree.
    outcome.matches = outcome.ended && outcome.finished && place.replay.end.digest == end.digest;
}

// ---------------------------------------------------------------------------
// [SECTION] Playing

ReplayFrame next_replay_frame(ReplayInput* input) {
    // Once over, each further call answers Over and leaves input untouched.
    if (place.over) return ReplayFrame::Over;
    if (place.pause_left > 0) {
        --place.pause_left;
        return ReplayFrame::Paused;
    }
    ReplayStep step;
    while (read_replay_step(place.replay, place.reader, step)) {
        if (!step.paused) {
            *input = step.input;
            return ReplayFrame::Stepped;
        }
        if (!place.stop_at_end) {
            // This call already shows the first frame of the pause. A pause of 90 frames leaves 89
            // here, which the next 89 calls count down before another step is read. It relies on
            // step.frames being at least 1, as the count is unsigned.
            place.pause_left = step.frames - 1;
            return ReplayFrame::Paused;
        }
    }
    // Told once: place.over is set next, and later calls return before reaching this.
    if (!place.stop_at_end) std::fprintf(stderr, "brasshold: the replay has played to its end; Escape leaves\n");
    place.over = true;
    return ReplayFrame::Over;
}

bool replay_over() { return place.over; }
bool replay_stops_at_end() { return place.stop_at_end; }
int replay_speed() { return place.speed; }
void set_replay_speed(int speed) { place.speed = std::clamp(speed, 1, 4); }
const ReplayOutcome& replay_outcome() { return place.outcome; }

// ---------------------------------------------------------------------------
// [SECTION] Files

ReplayFileRead read_replay_file(const std::string& path, Replay& replay, std::string& error) {
    std::error_code size_error;
    // Only a regular file has a size to go by. When file_size fails it returns the largest
    // possible value, which would pass for too large, so size_error is checked after the
    // comparison.
    if (std::filesystem::is_regular_file(path, size_error) &&
        std::filesystem::file_size(path, size_error) > REPLAY_FILE_BYTES_MAX && !size_error) {
        error = "the file is larger than the " + std::to_string(REPLAY_FILE_BYTES_MAX >> 20) + " MiB any replay takes";
        return ReplayFileRead::OverLimit;
    }
    std::vector<uint8_t> bytes;
    // One byte past the largest replay tells a file too large without
    // reading all of it, or following one that never ends.
    const FileRead read = read_whole_file(path, bytes, error, REPLAY_FILE_BYTES_MAX + 1);
    if (read == FileRead::Missing) {
        error = "no such file";
        return ReplayFileRead::Missing;
    }
    if (read != FileRead::Read) return ReplayFileRead::Damaged;
    ReplayRefusal refusal = ReplayRefusal::None;
    if (decode_replay(bytes, replay, error, &refusal)) return ReplayFileRead::Read;
    // Kept apart from Damaged because watch_replay turns OverLimit into exit code 2 and the other
    // failures into 1.
    return refusal == ReplayRefusal::OverLimit ? ReplayFileRead::OverLimit : ReplayFileRead::Damaged;
}

bool put_replay_save_set(const Replay& replay, const std::string& folder, std::string& error) {
    std::error_code removed;
    // A folder that does not exist yet is no error here: remove_all then removes nothing and
    // leaves removed clear.
    std::filesystem::remove_all(folder, removed);
    if (removed) {
        error = "cannot empty " + folder + ": " + removed.message();
        return false;
    }
    if (!make_folder(folder, error)) return false;
    // The first failed write ends it with the folder partly filled, so a caller must not load from
    // it after false.
    for (const FileImage& file : replay.header.save_set)
        if (!replace_file(folder + "/" + file.name, file.bytes, error)) return false;
    return true;
}
