// Looks at what the X server shows for the end-to-end test: whether the screen holds a docked pane's
// caption (a run of at least 200 pixels of (33, 33, 33) in a row) and a sash (a bar exactly 4 pixels
// thick of (70, 70, 70), at least 100 pixels long, upright or lying). Prints what it found and exits 0
// when both are there; otherwise it keeps the screen as a PNG at the path given.
// Usage: screen_check <png kept on failure>
#include <cstdio>

#include "app/application/x_screen.h"
#include "image_files/writers.h"

namespace {

using dorevezuvi::x_screen_t;

bool is_grey(const x_screen_t& s, int x, int y, int grey) { return s.is(x, y, grey, grey, grey); }

bool has_caption(const x_screen_t& s)
{
    for (int y = 0; y < s.height; ++y) {
        int run = 0;
        for (int x = 0; x < s.width; ++x) {
            run = is_grey(s, x, y, 33) ? run + 1 : 0;
            if (run >= 200)
                return true;
        }
    }
    return false;
}

// A bar 4 pixels thick across, with other colours on both sides, at least 100 pixels along.
bool has_sash(const x_screen_t& s)
{
    const auto upright_at = [&s](int x, int y) {
        return !is_grey(s, x - 1, y, 70) && is_grey(s, x, y, 70) && is_grey(s, x + 1, y, 70) &&
               is_grey(s, x + 2, y, 70) && is_grey(s, x + 3, y, 70) && !is_grey(s, x + 4, y, 70);
    };
    const auto lying_at = [&s](int x, int y) {
        return !is_grey(s, x, y - 1, 70) && is_grey(s, x, y, 70) && is_grey(s, x, y + 1, 70) &&
               is_grey(s, x, y + 2, 70) && is_grey(s, x, y + 3, 70) && !is_grey(s, x, y + 4, 70);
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
    x_screen_t screen;
    if (!dorevezuvi::grab_x_screen(screen)) {
        std::fprintf(stderr, "screen_check: no X display, or its screen could not be read\n");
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
