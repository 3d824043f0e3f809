// Reads the X server's screen for the end-to-end scripts' screen readers.
#include "app/application/x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace dorevezuvi {

namespace {

// Scales one colour field of a pixel to 0..255. With a mask of 0xF800 the loop shifts 11 places
// and leaves a mask of 31, so a field value of 16 gives 16 * 255 / 31 = 131 and a full field gives
// 255. A zero mask ends the loop at once and yields 0, which also avoids a division by zero.
unsigned char channel(unsigned long pixel, unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return mask ? static_cast<unsigned char>(((pixel >> shift) & mask) * 255 / mask) : 0;
}

} // namespace

bool grab_x_screen(x_screen_t& screen, int x, int y, int width, int height)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    // A negative width alone asks for the whole screen; the x, y and height passed with it are
    // then ignored.
    if (width < 0) {
        x = y = 0;
        width = attributes.width;
        height = attributes.height;
    }
    screen.left = std::max(0, x);
    screen.top = std::max(0, y);
    // Measured from the clamped left edge: x = -10 with a width of 50 leaves columns 0 to 39, a
    // width of 40. A rectangle wholly off the screen comes to 0, not a negative size.
    screen.width = std::max(0, std::min(attributes.width, x + width) - screen.left);
    screen.height = std::max(0, std::min(attributes.height, y + height) - screen.top);
    screen.rgb.assign(std::size_t(screen.width) * std::size_t(screen.height) * 3, 0);
    // An empty rectangle counts as success, and returns here because XGetImage rejects a zero
    // width or height.
    if (screen.width == 0 || screen.height == 0) {
        XCloseDisplay(display);
        return true;
    }
    XImage* image = XGetImage(display, root, screen.left, screen.top, unsigned(screen.width), unsigned(screen.height),
                              AllPlanes, ZPixmap);
    if (!image) {
        XCloseDisplay(display);
        return false;
    }
    for (int row = 0; row < screen.height; ++row)
        for (int column = 0; column < screen.width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            unsigned char* p = &screen.rgb[(std::size_t(row) * std::size_t(screen.width) + std::size_t(column)) * 3];
            p[0] = channel(pixel, image->red_mask);
            p[1] = channel(pixel, image->green_mask);
            p[2] = channel(pixel, image->blue_mask);
        }
    XDestroyImage(image);
    XCloseDisplay(display);
    return true;
}

} // namespace dorevezuvi
