// SPDX-License-Identifier: GPL-3.0-or-later
// The controls over the game, in the game's language: shown by F1, the
// controller's guide button or a short press of its back button, hidden by
// the same or by any play input. And the one-line hint that tells of it,
// for a few seconds of a new game's first start.
#pragma once

#include <cstdint>
#include <string>

void show_controls_hint();
void update_controls_screen();
// Over everything else of the frame.
void draw_controls_screen();

// The screen's rows as plain text in a language given, a line each:
// headings, then each control beside what it does (for --help).
std::string controls_text(int32_t language);
