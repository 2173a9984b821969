// SPDX-License-Identifier: GPL-3.0-or-later
// Where the game's picture lies in a window of any size, and where the
// cursor lies in the picture.
//
// The picture keeps its own proportions (the graphics mode's width and
// height): it fills the largest rectangle of those proportions that fits
// the window's drawable, centred, and the rest of the drawable is black.
// The window system reports the cursor in the window's points; on a
// high-density screen the drawable has more pixels than the window has
// points, so a point is first scaled to the drawable's pixels.
#pragma once

struct PictureRect {
    int x, y;           // the top-left corner, in drawable pixels from the top-left
    int width, height;  // in drawable pixels, at least 1 each
};

struct WindowLayout {
    int picture_width, picture_height;    // the game's own pixels
    int window_width, window_height;      // points, as the cursor is reported
    int drawable_width, drawable_height;  // pixels drawn
};

PictureRect picture_rect(int picture_width, int picture_height, int drawable_width, int drawable_height);

// A window point in the picture's pixels. Over a bar, or outside the
// window, the result lies outside the picture (below 0 or at its width or
// height and beyond), as a cursor off the picture should.
void window_to_picture(const WindowLayout& layout, int window_x, int window_y, int* x, int* y);

// The window point over the centre of a picture pixel.
void picture_to_window(const WindowLayout& layout, int x, int y, int* window_x, int* window_y);
