// A top-level window of a given name for the end-to-end scripts' own tests: mapped, or left unmapped as a
// dialog is for a moment before it is shown and after it is taken down; with --for, a dialog of the given
// window, as the program's dialogs are of its main window (the window manager keeps such a dialog above
// it, where a window of its own that maps just after a click elsewhere may be kept below the window
// clicked). Prints its id, then one line for each key pressed in it ("key Return") and each button pressed
// over it ("button 1"), until it is killed.
// Usage: named_window [--unmapped] [--for <window id>] <name>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    bool unmapped = false;
    unsigned long owner = 0;
    int next = 1;
    for (; next < argc - 1; ++next) {
        if (std::strcmp(argv[next], "--unmapped") == 0) {
            unmapped = true;
        } else if (std::strcmp(argv[next], "--for") == 0 && next + 1 < argc - 1) {
            char* end = nullptr;
            owner = std::strtoul(argv[++next], &end, 0);
            if (*end != '\0' || owner == 0)
                next = argc; // not a window id
        } else {
            break;
        }
    }
    if (next != argc - 1) {
        std::fprintf(stderr, "usage: named_window [--unmapped] [--for <window id>] <name>\n");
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
    if (owner != 0)
        XSetTransientForHint(display, window, static_cast<Window>(owner));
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
