// Takes a mutex of ours and the X display's lock in one order on one thread, then in the other order on a
// second thread once the first has ended, so that nothing waits: ThreadSanitizer reports the inversion and
// the program ends with its status, 66, suppressions or not (the thread checker's suppressions test).
// XLockDisplay holds the display's mutex only while it marks the display as taken; the display's mutex is
// held around an event predicate, which is where the second thread takes ours.
#include <X11/Xlib.h>

#include <cstdio>
#include <mutex>
#include <thread>

namespace {

std::mutex ours;

__attribute__((noinline)) void ours_then_the_display(Display* display)
{
    const std::lock_guard<std::mutex> held(ours);
    XLockDisplay(display);
    XUnlockDisplay(display);
}

__attribute__((noinline)) Bool takes_ours(Display*, XEvent*, XPointer)
{
    const std::lock_guard<std::mutex> held(ours);
    return True;
}

__attribute__((noinline)) void the_display_then_ours(Display* display)
{
    XEvent event{};
    event.type = ClientMessage;
    XPutBackEvent(display, &event);
    XCheckIfEvent(display, &event, takes_ours, nullptr);
}

} // namespace

int main()
{
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    std::thread(ours_then_the_display, display).join();
    std::thread(the_display_then_ours, display).join();
    XCloseDisplay(display);
    return 0;
}
