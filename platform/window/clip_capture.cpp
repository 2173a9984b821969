// SPDX-License-Identifier: GPL-3.0-or-later
// The window's clips, on the game's side. Every frame presented goes into a
// ring of the last 30 seconds, with the sounds played and what was loaded;
// a clip asked for starts once the next frame is in: the ring is written
// to a source file and the game started again as the clip's maker
// (clip_maker.cpp), which draws, mixes and encodes it at the lowest
// priority. A thread of its own writes the file and waits for the maker,
// so the game's frames never wait on the disk or on the encoding.
//
// Index of this file:
// [SECTION] The record
// [SECTION] A clip's making
// [SECTION] What the window backend calls
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "core/leftovers.h"
#include "platform/window/window_internal.h"

namespace {

// ---------------------------------------------------------------------------
// [SECTION] The record
// ---------------------------------------------------------------------------

constexpr int CLIP_SECONDS = 30;

using Clock = std::chrono::steady_clock;

struct ClipJob {
    std::string source_path, clip_path;
    std::string bytes;  // the source file's, until written
    int seconds_of_play = 0;
    size_t kept_bytes = 0;  // what the ring holds, told with the clip
    Clock::time_point started;
    int64_t presented_at_start = 0;
    // Set by the job's thread, read by the game's.
    std::atomic<bool> spawned{false};
    std::atomic<bool> done{false};
    bool saved = false;
    std::string failure;
};

struct Capture {
    bool open = false;
    KitDisplaySettings settings;
    ClipRing ring;
    std::vector<ClipLoad> loads;
    KitView view;
    std::vector<int> volumes;  // by sound id, 0..255 as the kit gives them
    int master = 100;
    bool wanted = false;
    std::shared_ptr<ClipJob> job;
    std::thread worker;
};

Capture capture;

// ---------------------------------------------------------------------------
// [SECTION] A clip's making
// ---------------------------------------------------------------------------

// The source, held from its making (see core/leftovers.h): the descriptor
// holding it, or -1.
int write_source(const ClipJob& job, std::string* failure) {
    const int file = create_held_file(job.source_path, 0600);
    if (file < 0) {
        *failure = job.source_path + ": " + std::strerror(errno);
        return -1;
    }
    size_t written = 0;
    while (written < job.bytes.size()) {
        const ssize_t wrote = write(file, job.bytes.data() + written, job.bytes.size() - written);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        written += static_cast<size_t>(wrote);
    }
    if (written == job.bytes.size()) return file;
    *failure = job.source_path + ": " + std::strerror(errno);
    std::remove(job.source_path.c_str());
    close(file);
    return -1;
}

// The maker removes the source file once it has read it. It inherits the
// hold on it, under the same number without close-on-exec, and keeps it
// until it ends.
void make(const std::shared_ptr<ClipJob>& job) {
    const int source = write_source(*job, &job->failure);
    std::string().swap(job->bytes);
    pid_t maker = -1;
    if (source >= 0) {
        const std::string game_pid = std::to_string(getpid());
        const char* argv[] = {
            "brasshold", CLIP_MAKER_OPTION, job->source_path.c_str(), job->clip_path.c_str(), game_pid.c_str(),
            nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, source, source);
        const int error = posix_spawn(&maker, "/proc/self/exe", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            job->failure = std::string("its maker could not start: ") + std::strerror(error);
            std::remove(job->source_path.c_str());
            maker = -1;
        }
        close(source);
    }
    job->spawned = true;
    if (maker > 0) {
        int status = 0;
        while (waitpid(maker, &status, 0) < 0 && errno == EINTR) {
        }
        job->saved = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (WIFSIGNALED(status)) job->failure = "its maker was ended by signal " + std::to_string(WTERMSIG(status));
        else if (!job->saved) job->failure = "its maker failed";
    }
    job->done = true;
}

void start_job() {
    const std::string clip_path = dated_path(capture.settings.clip_folder, ".mp4");
    const std::string::size_type slash = clip_path.rfind('/');
    auto job = std::make_shared<ClipJob>();
    job->clip_path = clip_path;
    job->source_path = clip_path.substr(0, slash + 1) + "." + clip_path.substr(slash + 1) + ".source";
    job->bytes = clip_source_bytes(capture.ring, capture.loads, capture.settings.width, capture.settings.height,
                                   capture.settings.clip_frames_per_second);
    job->seconds_of_play = clip_ring_count(capture.ring) / capture.settings.clip_frames_per_second;
    job->kept_bytes = clip_ring_bytes(capture.ring);
    job->started = Clock::now();
    job->presented_at_start = capture.ring.presented;
    capture.job = job;
    capture.worker = std::thread([job] { make(job); });
}

KitClip finish_job() {
    capture.worker.join();
    const ClipJob& job = *capture.job;
    const double seconds = std::chrono::duration<double>(Clock::now() - job.started).count();
    if (job.saved) {
        const double rate = static_cast<double>(capture.ring.presented - job.presented_at_start) / seconds;
        std::fprintf(stderr,
                     "brasshold: clip saved: %s (%d s of play kept in %.1f MB, made in %.1f s while the game drew "
                     "%.1f frames a second)\n",
                     job.clip_path.c_str(), job.seconds_of_play, static_cast<double>(job.kept_bytes) / 1e6, seconds,
                     rate);
    } else {
        std::fprintf(stderr, "brasshold: the clip %s was not saved: %s\n", job.clip_path.c_str(), job.failure.c_str());
    }
    const KitClip result = job.saved ? KitClip::Saved : KitClip::Failed;
    capture.job.reset();
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] What the window backend calls
// ---------------------------------------------------------------------------

void clip_capture_open(const KitDisplaySettings& settings) {
    capture.settings = settings;
    capture.settings.clip_frames_per_second = std::max(settings.clip_frames_per_second, 1);
    capture.loads.clear();
    capture.volumes.clear();
    capture.master = 100;
    capture.wanted = false;
    clip_ring_start(&capture.ring, CLIP_SECONDS * capture.settings.clip_frames_per_second);
    capture.open = true;
}

// Once its source is written, the maker needs nothing of the game: the
// thread waiting for it is let go with the process.
void clip_capture_close() {
    if (capture.job) {
        while (!capture.job->spawned) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        capture.worker.detach();
        capture.job.reset();
    }
    capture.ring = ClipRing{};
    capture.open = false;
}

void clip_note_load(const ClipLoad& load) {
    capture.loads.push_back(load);
    // A chunk starts at the mixer's full volume.
    if (load.kind == ClipLoad::Sound && load.id >= 0)
        capture.volumes.resize(std::max<size_t>(capture.volumes.size(), load.id + 1), 255);
}

void clip_note_view(const KitView& view) { capture.view = view; }

void clip_note_volume(int sound, int volume) {
    if (sound >= 0 && sound < static_cast<int>(capture.volumes.size()))
        capture.volumes[sound] = std::clamp(volume, 0, 255);
}

void clip_note_master_volume(int percent) { capture.master = percent; }

void clip_note_play(int sound) {
    if (sound >= 0 && sound < static_cast<int>(capture.volumes.size()))
        clip_ring_add_play(&capture.ring, sound, capture.volumes[sound], capture.master);
}

void clip_note_frame(const KitFrame& frame) {
    if (!capture.open) return;
    clip_ring_add_frame(&capture.ring, frame, capture.view);
    if (!capture.wanted) return;
    capture.wanted = false;
    start_job();
}

KitClip clip_save() {
    if (!capture.open) return KitClip::NotAvailable;
    if (!capture.job) capture.wanted = true;
    return KitClip::Making;
}

KitClip clip_status() {
    if (capture.job && capture.job->done) return finish_job();
    return capture.job || capture.wanted ? KitClip::Making : KitClip::Idle;
}
