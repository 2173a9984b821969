// SPDX-License-Identifier: GPL-3.0-or-later
// The session's replay written as it is played (the format is
// save/replay_file.h). Its frames are flushed to the file every few
// seconds of play, so a crash keeps all but the last of them, and its end
// is written at exit after the save. A crash (a fatal signal) or a failed
// save renames the file to end in -bug, the one to attach to a report,
// and says where it is on stderr.
#pragma once

#include <cstdint>
#include <string>

#include "save/replay_file.h"

// The game's replays folder keeps this many sessions, in at most this
// many bytes; a new session makes room by removing the oldest.
constexpr int REPLAYS_KEPT = 10;
constexpr uint64_t REPLAYS_BYTES_KEPT = 64ull << 20;

// A new file's path in folder, named by the session's start, after the
// oldest files were removed to make room for it.
std::string make_room_for_replay(const std::string& folder, int64_t started);

// Starts writing the session to path (the header at once); frames are
// flushed every flush_frames. False with the reason on stderr: the game
// then plays unrecorded.
bool start_replay_recording(const std::string& path, const ReplayHeader& header, uint32_t flush_frames);
bool replay_recording();
void record_replay_step(const ReplayStep& step);
// The frames not yet flushed written at once, as a block of their own, so
// that the file plays to this frame: before it is copied while recording.
void flush_replay_recording();
// The last frames and the end, and the file closed.
void finish_replay_recording(const ReplayEnd& end);
// The session's file renamed for a report, said on stderr with why.
void mark_replay_for_report(const char* why);
// The file being written ("" when none).
const std::string& replay_recording_path();
