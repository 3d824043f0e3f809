// Looks at what the X server shows for the end-to-end test: whether the screen holds a docked pane's
// caption (a run of at least 200 pixels of (33, 33, 33) in a row) and a sash (a bar exactly 4 pixels
// thick of (70, 70, 70), at least 100 pixels long, upright or lying). Prints what it found and exits 0
// when both are there; otherwise it keeps the screen as a PNG at the path given.
// Usage: screen_check <png kept on failure>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <vector>

#include "image_files/writers.h"

namespace {

struct screen_t {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool is(int x, int y, int grey) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return false;
        const unsigned char* p = &rgb[(std::size_t(y) * width + x) * 3];
        return p[0] == grey && p[1] == grey && p[2] == grey;
    }
};

bool grab(screen_t& screen)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) {
        XCloseDisplay(display);
        return false;
    }
    screen.width = attributes.width;
    screen.height = attributes.height;
    screen.rgb.resize(std::size_t(screen.width) * screen.height * 3);
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return mask ? static_cast<unsigned char>(((pixel >> shift) & mask) * 255 / mask) : 0;
    };
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            unsigned char* p = &screen.rgb[(std::size_t(y) * screen.width + x) * 3];
            p[0] = channel(pixel, image->red_mask);
            p[1] = channel(pixel, image->green_mask);
            p[2] = channel(pixel, image->blue_mask);
        }
    XDestroyImage(image);
    XCloseDisplay(display);
    return true;
}

bool has_caption(const screen_t& s)
{
    for (int y = 0; y < s.height; ++y) {
        int run = 0;
        for (int x = 0; x < s.width; ++x) {
            run = s.is(x, y, 33) ? run + 1 : 0;
            if (run >= 200)
                return true;
        }
    }
    return false;
}

// A bar 4 pixels thick across, with other colours on both sides, at least 100 pixels along.
bool has_sash(const screen_t& s)
{
    const auto upright_at = [&s](int x, int y) {
        return !s.is(x - 1, y, 70) && s.is(x, y, 70) && s.is(x + 1, y, 70) && s.is(x + 2, y, 70) && s.is(x + 3, y, 70) &&
               !s.is(x + 4, y, 70);
    };
    const auto lying_at = [&s](int x, int y) {
        return !s.is(x, y - 1, 70) && s.is(x, y, 70) && s.is(x, y + 1, 70) && s.is(x, y + 2, 70) && s.is(x, y + 3, 70) &&
               !s.is(x, y + 4, 70);
    };
    for (int x = 0; x < s.width; ++x) {
        int run = 0;
        for (int y = 0; y < s.height; ++y) {
            run = upright_at(x, y) ? run + 1 : 0;
            if (run >= 100)
                return true;
        }
    }
    for (int y = 0; y < s.height; ++y) {
        int run = 0;
        for (int x = 0; x < s.width; ++x) {
            run = lying_at(x, y) ? run + 1 : 0;
            if (run >= 100)
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: screen_check <png kept on failure>\n");
        return 2;
    }
    screen_t screen;
    if (!grab(screen)) {
        std::fprintf(stderr, "screen_check: no X display\n");
        return 2;
    }
    const bool caption = has_caption(screen), sash = has_sash(screen);
    std::printf("caption (33, 33, 33): %s\nsash (70, 70, 70): %s\n", caption ? "found" : "missing", sash ? "found" : "missing");
    if (caption && sash)
        return 0;
    try {
        image_files::write_image_file(argv[1], image_files::packed_view(screen.width, screen.height, 3,
                                                                        image_files::channel_kind_t::u8, screen.rgb.data()));
        std::printf("screen kept at %s\n", argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "screen_check: %s\n", error.what());
    }
    return 1;
}
