// A rectangle of what the X server shows, as RGB bytes, for the end-to-end scripts' screen readers.
#pragma once

#include <vector>

namespace dorevezuvi {

struct x_screen_t {
    int left = 0, top = 0, width = 0, height = 0; // on the screen
    std::vector<unsigned char> rgb;               // rows from the top

    // Whether the pixel at (x, y) on the screen is the colour (red, green, blue); false outside.
    bool is(int x, int y, int red, int green, int blue) const
    {
        if (x < left || y < top || x >= left + width || y >= top + height)
            return false;
        const unsigned char* p = &rgb[(std::size_t(y - top) * std::size_t(width) + std::size_t(x - left)) * 3];
        return p[0] == red && p[1] == green && p[2] == blue;
    }
};

// The rectangle at (`x`, `y`) of `width` x `height` of the default display's screen, kept on it (the whole
// screen with a width of -1); false without a display or when it cannot be read.
bool grab_x_screen(x_screen_t& screen, int x = 0, int y = 0, int width = -1, int height = -1);

} // namespace dorevezuvi
