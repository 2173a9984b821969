// SPDX-License-Identifier: GPL-3.0-or-later
// The player's settings in settings.ini: one "key = value" a line, lines
// starting with # are comments, keys and words in any letter case, a
// leading byte-order mark skipped. Read once at start into game.session.settings;
// written back whole (a temporary, flushed, renamed over the file) when a
// setting changes and at exit, with every comment, every key the game
// does not know and every key whose value did not change kept as it was.
// Without a language line the locale chooses (language_of_locale), and
// the file gets one only when the player chooses another.
#pragma once

#include <string>

// Reads the file at path into game.session.settings and keeps the path for
// save_settings. A missing file means the defaults. A value that is not
// one the key takes leaves the key as an earlier line of it set it, else
// at its default (the volume at 0: silence rather than the loudest), and
// its line is kept as it is until the player changes that setting; each
// line that cannot be read is told once on stderr, as a short quoted
// excerpt, naming the line. A file that cannot be read is told on stderr
// and never written over.
void load_settings(const std::string& path);
// The defaults, the locale's language, and no file: nothing is read, and
// save_settings writes nothing (a replay watched leaves the player's alone).
void use_default_settings();

// Writes game.session.settings into the file load_settings read, when there is
// one. False, told in one line on stderr, when it cannot be written.
bool save_settings();
