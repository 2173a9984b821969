// SPDX-License-Identifier: GPL-3.0-or-later
// Index of this file:
// [SECTION] The folder
// [SECTION] Writing
// [SECTION] Marked for a report
#include "save/replay_recorder.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Holds one recording per process in a single file-wide object that the game's frame steps, the
// exit path and the signal handler share. Starting writes the header and arms the handler; each
// step goes through the encoder, and a block is written once enough frames have gathered;
// finishing writes the last block and the end, then disarms. An open descriptor is the sign that
// recording is on: a write that fails or a full replay closes it, and later steps do nothing. The
// path outlives the descriptor, so a replay can still be marked after it is finished.
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t PATH_ROOM = 4096;

struct Recording {
    int fd = -1;
    std::string path;
    ReplayEncoder encoder;
    uint64_t records_bytes = 0;  // unpacked, of the blocks written
    uint32_t flush_frames = 150;
    bool marked = false;
    // What the crash handler needs, made before any crash: it may only
    // rename and write.
    char crash_path[PATH_ROOM] = {};
    char crash_bug_path[PATH_ROOM] = {};
    char crash_message[PATH_ROOM + 128] = {};
    // Measured ahead, so the handler needs no string call.
    size_t crash_message_size = 0;
    // In the order of FATAL_SIGNALS: entry i belongs to signal i.
    struct sigaction previous[std::size(FATAL_SIGNALS)] = {};
    bool handlers = false;
};
Recording recording;

// ---------------------------------------------------------------------------
// [SECTION] The folder

bool is_replay(const fs::directory_entry& entry) {
    std::error_code error;
    // A -bug file has the same extension, so it counts towards the limits and may be removed too.
    return entry.is_regular_file(error) && entry.path().extension() == REPLAY_EXTENSION;
}

// name.bhreplay becomes name-bug.bhreplay; a name given without the
// extension (brasshold-sim --record) gains both.
std::string bug_path_of(const std::string& path) {
    const size_t extension = std::strlen(REPLAY_EXTENSION);
    // The strict size check keeps the subtraction from wrapping, and a path that is nothing but
    // the extension counts as having none.
    const bool has_extension =
        path.size() > extension && path.compare(path.size() - extension, extension, REPLAY_EXTENSION) == 0;
    return (has_extension ? path.substr(0, path.size() - extension) : path) + "-bug" + REPLAY_EXTENSION;
}

}  // namespace

std::string make_room_for_replay(const std::string& folder, int64_t started) {
    std::error_code error;
    std::vector<fs::path> kept;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (is_replay(entry)) kept.push_back(entry.path());
    // The names start with the session's time: by name is oldest first.
    std::sort(kept.begin(), kept.end());
    uint64_t bytes = 0;
    for (const fs::path& file : kept) bytes += fs::file_size(file, error);
    size_t oldest = 0;
    // Stops at one below the count limit, to leave a place for the new session: with 12 files and
    // a limit of 10, three go and nine stay.
    while (oldest < kept.size() && (kept.size() - oldest >= REPLAYS_KEPT || bytes > REPLAYS_BYTES_KEPT)) {
        const uint64_t size = fs::file_size(kept[oldest], error);
        if (fs::remove(kept[oldest], error)) bytes -= std::min(bytes, size);
        // Moves on even when a removal failed, so a file that cannot be removed does not hold the
        // loop.
        ++oldest;
    }
    const std::string stem = folder + "/" + utc_stamp(started);
    std::string path = stem + REPLAY_EXTENSION;
    // The -bug name must be free as well: a later rename to it would replace an earlier session's
    // marked replay. A second session with the same stamp gets -2, the next -3.
    for (int n = 2; fs::exists(path, error) || fs::exists(bug_path_of(path), error); ++n)
        path = stem + "-" + std::to_string(n) + REPLAY_EXTENSION;
    return path;
}

// ---------------------------------------------------------------------------
// [SECTION] Writing

namespace {

// A write may take only part of the bytes, so it goes on from where the last one stopped; one
// interrupted by a signal is tried again.
bool write_all(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(recording.fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// A file the disk will not take is given up: the game plays on.
void write_or_stop(const std::vector<uint8_t>& bytes) {
    if (bytes.empty() || write_all(bytes)) return;
    std::fprintf(stderr, "brasshold: the replay %s could not be written (%s); the session goes on unrecorded\n",
                 recording.path.c_str(), std::strerror(errno));
    close(recording.fd);
    recording.fd = -1;
}

// Runs inside the crash, so it keeps to calls POSIX allows in a signal handler. The message is
// written only if the rename worked, since it names the renamed file.
void on_fatal_signal(int signal) {
    if (rename(recording.crash_path, recording.crash_bug_path) == 0) {
        ssize_t ignored = write(STDERR_FILENO, recording.crash_message, recording.crash_message_size);
        (void)ignored;
    }
    for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i)
        if (FATAL_SIGNALS[i] == signal) sigaction(signal, &recording.previous[i], nullptr);
    // The signal is blocked while its handler runs, so this one waits until the return and then
    // meets the restored action, such as the default core dump.
    raise(signal);
}

void prepare_for_crash() {
    const std::string bug = bug_path_of(recording.path);
    if (recording.path.size() >= PATH_ROOM || bug.size() >= PATH_ROOM) return;
    std::memcpy(recording.crash_path, recording.path.c_str(), recording.path.size() + 1);
    std::memcpy(recording.crash_bug_path, bug.c_str(), bug.size() + 1);
    const int size =
        std::snprintf(recording.crash_message, sizeof recording.crash_message,
                      "brasshold: the game crashed; its replay, to attach to a report, is %s\n", bug.c_str());
    // snprintf returns the length the whole text would have had, so it is held to what the buffer
    // can contain.
    recording.crash_message_size =
        size > 0 ? std::min(static_cast<size_t>(size), sizeof recording.crash_message - 1) : 0;
    // Installing twice would save this handler as the previous one, and the raise would then come
    // back to it without end.
    if (recording.handlers) return;
    struct sigaction action = {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i) sigaction(FATAL_SIGNALS[i], &action, &recording.previous[i]);
    recording.handlers = true;
}

void stop_crash_handling() {
    if (!recording.handlers) return;
    for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i) sigaction(FATAL_SIGNALS[i], &recording.previous[i], nullptr);
    recording.handlers = false;
}

}  // namespace

bool start_replay_recording(const std::string& path, const ReplayHeader& header, uint32_t flush_frames) {
    recording.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    recording.path = path;
    if (recording.fd < 0) {
        std::fprintf(stderr, "brasshold: cannot record the replay %s: %s; the session goes on unrecorded\n",
                     path.c_str(), std::strerror(errno));
        return false;
    }
    recording.encoder = ReplayEncoder{};
    recording.records_bytes = 0;
    // A block of more frames than the maximum would be refused when the replay is read.
    recording.flush_frames = std::clamp(flush_frames, 1u, REPLAY_BLOCK_FRAMES_MAX);
    recording.marked = false;
    write_or_stop(encode_replay_header(header));
    if (recording.fd >= 0) prepare_for_crash();
    return recording.fd >= 0;
}

bool replay_recording() { return recording.fd >= 0; }

void record_replay_step(const ReplayStep& step) {
    if (recording.fd < 0) return;
    encode_replay_step(recording.encoder, step);
    if (recording.encoder.frames >= recording.flush_frames) flush_replay_recording();
}

void flush_replay_recording() {
    if (recording.fd < 0) return;
    ReplayEncoder& encoder = recording.encoder;
    // A session longer than any replay may be keeps what fits, which
    // plays, and goes on unrecorded.
    if (encoder.total_frames > REPLAY_FRAMES_MAX ||
        recording.records_bytes + encoder.records.size() + REPLAY_RECORD_BYTES_MAX > REPLAY_RECORDS_BYTES_MAX) {
        std::fprintf(stderr, "brasshold: the replay %s holds all a replay may; the session goes on unrecorded\n",
                     recording.path.c_str());
        close(recording.fd);
        recording.fd = -1;
        return;
    }
    // Counted before the block is taken, which empties the records.
    recording.records_bytes += encoder.records.size();
    write_or_stop(take_replay_block(encoder));
}

void finish_replay_recording(const ReplayEnd& end) {
    if (recording.fd < 0) return;
    ReplayEnd whole = end;
    // The encoder's own count replaces the caller's, so the end agrees with the frames recorded.
    whole.frames = recording.encoder.total_frames;
    flush_replay_recording();
    // The flush may have given the file up; an end is written only after all its blocks.
    if (recording.fd >= 0) write_or_stop(encode_replay_end(whole));
    if (recording.fd >= 0) {
        fsync(recording.fd);
        close(recording.fd);
    }
    recording.fd = -1;
    stop_crash_handling();
}

const std::string& replay_recording_path() { return recording.path; }

// ---------------------------------------------------------------------------
// [SECTION] Marked for a report

void mark_replay_for_report(const char* why) {
    if (recording.path.empty() || recording.marked) return;
    const std::string bug = bug_path_of(recording.path);
    // An open descriptor follows the file through a rename, so recording goes on into the renamed
    // one. On failure nothing is changed, and a later call may try again.
    if (rename(recording.path.c_str(), bug.c_str()) != 0) return;
    recording.marked = true;
    // A crash from now on finds the file already renamed.
    recording.crash_path[0] = '\0';
    std::fprintf(stderr, "brasshold: %s; the session's replay, to attach to a report, is %s\n", why, bug.c_str());
    recording.path = bug;
}
