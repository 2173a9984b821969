// SPDX-License-Identifier: GPL-3.0-or-later
// The player's settings in settings.ini: one "key = value" a line, lines
// starting with # are comments. Read once at start into game.settings;
// written back whole (a temporary, flushed, renamed over the file) when a
// setting changes and at exit, with every comment and every key the game
// does not know kept as it was.
#pragma once

#include <string>

// Reads the file at path into game.settings and keeps the path for
// save_settings. A missing file means the defaults; a value that is not
// one the key takes means that key's default, told in one line on stderr
// naming the line. A file that cannot be read is told on stderr and never
// written over.
void load_settings(const std::string& path);

// Writes game.settings into the file load_settings read, when there is
// one. False, told in one line on stderr, when it cannot be written.
bool save_settings();
