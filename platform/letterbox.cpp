// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/letterbox.h"

#include <algorithm>
#include <cmath>

namespace {

// Drawable pixels per window point, along each axis.
double pixels_per_point(int pixels, int points) { return points > 0 ? static_cast<double>(pixels) / points : 1.0; }

}  // namespace

// Scales by the side that limits the picture and halves the rest into bars. For a 640x480 picture
// in a 1920x1080 drawable, wide is 921600 and tall 691200, so the width becomes 1440 and x 240.
PictureRect picture_rect(int picture_width, int picture_height, int drawable_width, int drawable_height) {
    PictureRect rect = {0, 0, std::max(drawable_width, 1), std::max(drawable_height, 1)};
    // Without proportions to keep, the whole drawable is returned; this also keeps zero out of the
    // divisions below.
    if (picture_width <= 0 || picture_height <= 0) return rect;
    // Cross-multiplied in 64 bits: which side of the drawable is too long.
    const long long wide = static_cast<long long>(rect.width) * picture_height;
    const long long tall = static_cast<long long>(rect.height) * picture_width;
    if (wide > tall) {
        int width = static_cast<int>((tall + picture_height / 2) / picture_height);
        // An extreme shape can round to 0, and window_to_picture divides by this size.
        width = std::max(width, 1);
        // Uses the full drawable width, so it must come before rect.width is overwritten.
        rect.x = (rect.width - width) / 2;
        rect.width = width;
    } else if (wide < tall) {
        int height = static_cast<int>((wide + picture_width / 2) / picture_width);
        height = std::max(height, 1);
        rect.y = (rect.height - height) / 2;
        rect.height = height;
    }
    return rect;
}

// Floors rather than truncates: with that 240-pixel bar and one pixel per point, window x 239
// gives -0.22, which must become -1, not picture column 0.
void window_to_picture(const WindowLayout& layout, int window_x, int window_y, int* x, int* y) {
    const PictureRect rect =
        picture_rect(layout.picture_width, layout.picture_height, layout.drawable_width, layout.drawable_height);
    // The point's centre, in drawable pixels.
    const double px = (window_x + 0.5) * pixels_per_point(layout.drawable_width, layout.window_width);
    const double py = (window_y + 0.5) * pixels_per_point(layout.drawable_height, layout.window_height);
    *x = static_cast<int>(std::floor((px - rect.x) * layout.picture_width / rect.width));
    *y = static_cast<int>(std::floor((py - rect.y) * layout.picture_height / rect.height));
}

// Inverts window_to_picture through the same rectangle. In that layout picture x 0 has its centre
// at 241.125, so point 241, which maps back to 0.
void picture_to_window(const WindowLayout& layout, int x, int y, int* window_x, int* window_y) {
    const PictureRect rect =
        picture_rect(layout.picture_width, layout.picture_height, layout.drawable_width, layout.drawable_height);
    const double px = rect.x + (x + 0.5) * rect.width / layout.picture_width;
    const double py = rect.y + (y + 0.5) * rect.height / layout.picture_height;
    *window_x = static_cast<int>(std::floor(px / pixels_per_point(layout.drawable_width, layout.window_width)));
    *window_y = static_cast<int>(std::floor(py / pixels_per_point(layout.drawable_height, layout.window_height)));
}
