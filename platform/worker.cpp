// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kit.h"

#include <utility>

// Runs the given work on a thread, or inline under Emscripten, after joining any earlier work.
void KitWorker::start(std::function<void()> work) {
    join();
    started = true;
#ifdef __EMSCRIPTEN__
    work();
#else
    thread = std::thread(std::move(work));
#endif
}

void KitWorker::join() {
    if (thread.joinable()) thread.join();
    started = false;
}
