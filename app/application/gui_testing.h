// The GUI test harness: a test program whose main starts the toolkit (under Xvfb) before the tests run,
// helpers that pump its events, and pixel checks: what the X server shows of a window (or what was painted
// into a memory bitmap) is read at a few named points and compared, and the picture is kept as a PNG
// when a point does not match; the texts a paint draws are read back as texts.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/modalhook.h>

class wxDC;
class wxDialog;
class wxFrame;
class wxPanel;
class wxWindow;

namespace dorevezuvi::testing {

// Runs every pending and queued event and one idle pass (deferred deletions happen there), and sends the toolkit's
// buffered X requests (a new window is mapped only once they reach the server).
void pump_events();

// Pumps events until the condition holds or the time is up; returns the condition's last answer.
bool pump_until(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// Waits until `window` is shown on the screen and laid out: its top-level window viewable on the X server,
// its own window of the size the toolkit gives it and not empty, and its place and size the same over a
// further round of events (no size or move still on its way). A failure says "not laid out" and what was
// seen last. Read a window's size or place, or aim the pointer into it, only after this.
::testing::AssertionResult wait_until_laid_out(wxWindow* window,
                                               std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

// Pumps events for a while: what a window does some time after an action has happened by then.
void pump_for(std::chrono::milliseconds time);

// A borderless frame at a place of the screen whose client area is one panel of a background colour: the
// parent of the windows under test. The frame is destroyed with the object.
struct test_frame_t {
    explicit test_frame_t(wxSize client_size, wxColour background = wxColour(20, 20, 20), wxPoint at = wxPoint(50, 50));
    ~test_frame_t();
    test_frame_t(const test_frame_t&) = delete;
    test_frame_t& operator=(const test_frame_t&) = delete;
    // Shows the frame and waits until it is on the screen; false when it did not get there.
    bool show();

    wxFrame* frame;
    wxPanel* panel;
};

// Moves the mouse pointer (through the X server, as a user would) to a point of a window's client area
// and waits until the toolkit sees it there.
bool move_mouse_to(wxWindow* window, wxPoint client_point);

// The left mouse button, pressed through the X server where the pointer is until `release`, or until the
// object goes: a check that fails while the button is held does not leave it pressed for the tests after.
class left_button_t {
public:
    left_button_t();
    ~left_button_t();
    left_button_t(const left_button_t&) = delete;
    left_button_t& operator=(const left_button_t&) = delete;
    void release();

private:
    bool down_ = true;
};

// Turns the mouse wheel over a point of a window's client area, through the X server as a user does: each
// notch down (positive) or up (negative) one button press and release, each handled before the next.
bool turn_wheel(wxWindow* window, wxPoint client_point, int notches);

// Shows the dialog modally and runs the actions once it is on the screen; the actions end it (a click, a
// key, a close). A dialog still open five seconds after the actions is ended with wxID_NONE and the test
// fails. Returns what ShowModal returned.
int show_modal_with(wxDialog& dialog, const std::function<void()>& actions);

// Runs `inside` on the first modal dialog shown while it lives (the program's own or the toolkit's, as the
// file dialog), once the dialog's modal loop runs; `inside` ends the dialog.
struct first_modal_t final : wxModalDialogHook {
    explicit first_modal_t(std::function<void(wxDialog&)> inside);
    ~first_modal_t() override;
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
    std::function<void(wxDialog&)> inside;
    wxDialog* seen = nullptr;
};

// What the X server shows in a rectangle of the screen (root-window coordinates), after every request
// of the toolkit reached the server. Parts outside the screen are black.
wxImage grab_screen(const wxRect& area);
// The same through a connection of its own to the X server: for a thread other than the toolkit's, which
// sees the screen while the toolkit's thread is busy.
wxImage grab_screen_apart(const wxRect& area);

// What the X server shows of a window's client area: its pending paints run first.
wxImage grab_window(wxWindow* window);

// Paints through a wxMemoryDC into a bitmap of the given size, first filled with the background, and
// returns the bitmap's pixels.
wxImage paint_to_image(const wxSize& size, const wxColour& background, const std::function<void(wxDC&)>& paint);

// Every text a paint draws, in UTF-8 and in drawing order: the paint runs into a vector-drawing context of the
// given size, whose text elements are read back.
std::vector<std::string> drawn_texts(const wxSize& size, const std::function<void(wxDC&)>& paint);

// A named point of a picture and the colour expected there. The tolerance is the largest difference
// allowed in each channel: 0 where nothing is scaled or blended, more where anti-aliasing or blending
// rounds differently.
struct sample_t {
    std::string name;
    wxPoint at;
    wxColour expected;
    int tolerance = 0;
};

// Compares the picture at every sample. On a mismatch the picture is written as a PNG under the build
// folder and the message names every sample that failed and the file's path.
::testing::AssertionResult samples_match(const wxImage& image, const std::vector<sample_t>& samples);

// Reads the screen through `grab` again, with a round of events between reads, until every sample matches
// or the time is up (a window manager maps and exposes a window some time after it was shown, and a paint
// reaches the screen after the events that ask for it): a failure is samples_match's for the last picture.
::testing::AssertionResult screen_shows(const std::function<wxImage()>& grab, const std::vector<sample_t>& samples,
                                        std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
// The same for what the X server shows of a window's client area (grab_window).
::testing::AssertionResult window_shows(wxWindow* window, const std::vector<sample_t>& samples,
                                        std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// The colour of one pixel (opaque), or an invalid colour outside the picture.
wxColour pixel_at(const wxImage& image, wxPoint at);

// Where samples_match keeps the pictures of failed checks: the folder that the environment variable
// QUORVEL_TEST_PICTURES names, else one in the build tree.
std::string failure_folder();

} // namespace dorevezuvi::testing

// A colour in a failed check's message, as "rgb(120, 120, 120)" ("rgba(...)" when not opaque), instead of
// its bytes.
void PrintTo(const wxColour& colour, std::ostream* out);
