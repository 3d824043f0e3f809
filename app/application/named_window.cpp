// A top-level window of a given name for the end-to-end scripts' own tests: mapped, or left unmapped as a
// dialog is for a moment before it is shown and after it is taken down. Prints its id, then one line for
// each key pressed in it ("key Return") and each button pressed over it ("button 1"), until it is killed.
// Usage: named_window [--unmapped] <name>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool unmapped = argc == 3 && std::strcmp(argv[1], "--unmapped") == 0;
    if (argc != 2 && !unmapped) {
        std::fprintf(stderr, "usage: named_window [--unmapped] <name>\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "named_window: no display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 100, 100, 300, 120, 1,
                                              BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window, argv[argc - 1]);
    XSelectInput(display, window, KeyPressMask | ButtonPressMask);
    if (!unmapped)
        XMapRaised(display, window);
    XFlush(display);
    std::printf("%lu\n", static_cast<unsigned long>(window));
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyPress) {
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            const char* name = XKeysymToString(key);
            std::printf("key %s\n", name ? name : "?");
            std::fflush(stdout);
        } else if (event.type == ButtonPress) {
            std::printf("button %u\n", event.xbutton.button);
            std::fflush(stdout);
        }
    }
}
