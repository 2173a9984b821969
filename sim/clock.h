// SPDX-License-Identifier: GPL-3.0-or-later
// Every cost the simulator reports is wall-clock time on the steady clock,
// in milliseconds as doubles: a change of the system's time during a run
// must not show up as a slow frame, and figures below a millisecond matter.
#pragma once

#include <chrono>

using Clock = std::chrono::steady_clock;

inline double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}
