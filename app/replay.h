// SPDX-License-Identifier: GPL-3.0-or-later
// The session recorded as a replay, or a replay played instead of the
// player's input. Chosen before the game starts; the frame loop asks each
// frame where its input comes from, and start-up and shutdown tell the
// replay the game's first and last state.
#pragma once

#include <cstdint>
#include <string>

#include "save/replay_file.h"

enum class ReplayRole {
    None,    // neither: the simulator unless asked, the tests
    Record,  // the session into a file
    Play,    // a replay's input instead of the player's
};

// Record into the game's replays folder (the last sessions kept there),
// or into exactly path.
void record_replays_in_folder();
void record_replay_to(const std::string& path);
// Play replay: the caller has put its save set where the game loads it
// and takes its frame mode, window size and seed. stop_at_end: the game
// ends after the last frame (the simulator); else it stands still on it
// until the player leaves (the window).
void play_replay(Replay replay, bool stop_at_end);
ReplayRole replay_role();

// The replay's header for the game just loaded, and recording started:
// once, after the save set was read (loaded_from_backup: the set came
// from the backup folder).
void begin_replay(bool loaded_from_backup);
// The session's end: the set just saved at exit (or that failed to be).
void end_replay(bool saved);

// Recording: one frame of the game, stepped with input or paused.
void record_frame(const ReplayInput& input, bool paused);
// What recording the last frame cost, flushes included, for the
// simulator's figures; the game never reads it.
extern double last_record_ms;

// Playing: the next frame. A replay that stops at its end (the simulator)
// passes over the recorded pauses, which change nothing; one watched plays
// each paused frame as a frame of its own, so that a long pause is shown
// as the player saw it and the window goes on reading its messages.
enum class ReplayFrame { Stepped, Paused, Over };
ReplayFrame next_replay_frame(ReplayInput* input);
bool replay_over();
bool replay_stops_at_end();
// How fast the window shows it: 1, 2 or 4 frames of the game a frame.
int replay_speed();
void set_replay_speed(int speed);

// What playing found, for the simulator's report and the window's line.
struct ReplayOutcome {
    bool ended = false;     // the file has its end, with a digest
    bool finished = false;  // every frame was played
    uint64_t frames = 0;    // played, stepped and paused
    uint64_t digest = 0;    // of the set saved at exit
    bool matches = false;   // ended, finished and the digests equal
};
const ReplayOutcome& replay_outcome();

enum class ReplayFileRead { Read, Missing, Damaged, OverLimit };
// The file read, no further than the largest replay, and decoded; else
// one line in error.
ReplayFileRead read_replay_file(const std::string& path, Replay& replay, std::string& error);
// The replay's save set as the only thing in folder, which is emptied
// first (a backup or an unfinished commit there would change what loads).
bool put_replay_save_set(const Replay& replay, const std::string& folder, std::string& error);
