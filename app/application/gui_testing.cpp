// Pixel checks of the GUI harness: X screen grabs, memory-bitmap paints and the comparison at sample
// points that keeps its picture on failure.
#include "app/application/gui_testing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcsvg.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#ifndef QUORVEL_GUI_FAILURE_DIR
// A relative path, so without another definition the pictures land below the folder the test
// program was started in.
#define QUORVEL_GUI_FAILURE_DIR "gui_failures"
#endif

namespace dorevezuvi::testing {
namespace {

// The shift and width of one channel's mask in an X pixel.
struct channel_t {
    int shift = 0;
    unsigned long max = 0;
    // Splits a mask into its position and its largest value: 0xff00 gives shift 8 and max 0xff.
    explicit channel_t(unsigned long mask)
    {
        // A zero mask has no lowest set bit, so the loop below would never end; max stays 0 and
        // read answers 0.
        if (!mask)
            return;
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        max = mask;
    }
    unsigned char read(unsigned long pixel) const
    {
        if (!max)
            return 0;
        // Scales any channel width to 0..255, multiplying before dividing to keep precision: for a
        // 5-bit channel (max 31) the value 31 becomes 255 and 16 becomes 4080 / 31 = 131.
        return static_cast<unsigned char>(((pixel >> shift) & max) * 255 / max);
    }
};

// Builds "suite.test-1.png", then "-2" for the next call in the same test. The counts last as long
// as the process, so a later run uses the same names again.
std::string picture_name()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "outside-test";
    // Parameterised tests have slashes in their names, which would be taken for folders that
    // nobody creates.
    std::replace(name.begin(), name.end(), '/', '_');
    // several checks of one test keep one picture each
    static std::map<std::string, int> counts;
    return name + "-" + std::to_string(++counts[name]) + ".png";
}

} // namespace

// Runs three rounds because handling one event can send new X requests or queue further calls,
// whose results only arrive in a later round.
void pump_events()
{
    // outside a running loop the toolkit reports nothing pending and dispatches nothing
    wxEventLoopGuarantor loop;
    Display* display = wxGetX11Display();
    for (int round = 0; round < 3; ++round) {
        // Waits until the server has carried out the requests sent so far, so that the events they
        // cause are there to be dispatched; False keeps the queued events.
        if (display)
            XSync(display, False);
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        wxTheApp->ProcessPendingEvents(); // queued events and CallAfter calls
        wxTheApp->ProcessIdle();
    }
}

// Checks the condition before pumping, so one that already holds returns at once without any event
// being handled. The timeout is looked at between rounds only: a slow condition or handler can
// overrun it.
bool pump_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // Asked one last time, since the condition may have become true after the check at the
        // head of the loop.
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        pump_events();
        wxMilliSleep(1); // let the X server and other threads run between rounds
    }
    return true;
}

void pump_for(std::chrono::milliseconds time)
{
    const auto until = std::chrono::steady_clock::now() + time;
    // The extra 100 ms keep the timeout behind the condition: for 50 ms the condition turns true
    // at 50 and the timeout would only strike at 150.
    pump_until([&] { return std::chrono::steady_clock::now() >= until; }, time + std::chrono::milliseconds(100));
}

namespace {

// What the toolkit and the X server say of a window's place and size.
struct layout_seen_t {
    bool shown = false;            // the toolkit's IsShownOnScreen
    bool top_viewable = false;     // the top-level window mapped on the X server
    wxSize client;                 // the toolkit's client size
    wxPoint origin;                // the client area's place on the screen
    // Stays at -1, -1 when the client area has no window of its own; laid_out and text then leave
    // it out.
    wxSize drawn{-1, -1};          // the size of the window the client area is drawn in, as the windowing layer has it
    bool operator==(const layout_seen_t& other) const
    {
        return shown == other.shown && top_viewable == other.top_viewable && client == other.client &&
               origin == other.origin && drawn == other.drawn;
    }
    // True for one reading taken alone; wait_until_laid_out also asks that two readings in a row
    // agree.
    bool laid_out() const
    {
        return shown && top_viewable && client.x > 0 && client.y > 0 && (drawn.x < 0 || drawn == client);
    }
    std::string text() const
    {
        std::ostringstream out;
        out << (shown ? "shown" : "not shown") << ", top-level window " << (top_viewable ? "viewable" : "not viewable")
            << ", client area " << client.x << " x " << client.y << " at " << origin.x << ", " << origin.y;
        if (drawn.x >= 0)
            out << ", drawn in a window of " << drawn.x << " x " << drawn.y;
        return out.str();
    }
};

layout_seen_t read_layout(wxWindow* window)
{
    layout_seen_t seen;
    seen.shown = window->IsShownOnScreen();
    seen.client = window->GetClientSize();
    seen.origin = window->ClientToScreen(wxPoint(0, 0));
    // a window of its own for the client area (panels, canvases) has the size the toolkit gave it once the
    // windowing layer has carried out the layout; native controls draw in their parent's and are not compared
    if (GdkWindow* drawing = window->GTKGetDrawingWindow(); drawing && gdk_window_get_parent(drawing))
        seen.drawn = wxSize(gdk_window_get_width(drawing), gdk_window_get_height(drawing));
    Display* display = wxGetX11Display();
    wxWindow* top = wxGetTopLevelParent(window);
    GtkWidget* top_widget = top ? static_cast<GtkWidget*>(top->GetHandle()) : nullptr;
    GdkWindow* top_window = top_widget ? gtk_widget_get_window(top_widget) : nullptr;
    // The XID can be asked only of an X11 window. On any other backend top_viewable stays false,
    // so laid_out cannot become true.
    if (display && top_window && GDK_IS_X11_WINDOW(top_window)) {
        XWindowAttributes attributes;
        // IsViewable needs the window and all its ancestors to be mapped, which is more than the
        // toolkit's own shown flag tells.
        if (XGetWindowAttributes(display, gdk_x11_window_get_xid(top_window), &attributes))
            seen.top_viewable = attributes.map_state == IsViewable;
    }
    return seen;
}

} // namespace

::testing::AssertionResult wait_until_laid_out(wxWindow* window, std::chrono::milliseconds timeout)
{
    if (!window)
        return ::testing::AssertionFailure() << "not laid out: no window";
    layout_seen_t last;
    // Settled means that a full round of events between two readings changed nothing. A window
    // that is still being moved or resized differs from its earlier reading and is read again.
    const bool settled = pump_until(
        [&] {
            const layout_seen_t before = read_layout(window);
            pump_events();
            // Kept outside the lambda so that the failure text can tell the last state seen.
            last = read_layout(window);
            return last.laid_out() && last == before;
        },
        timeout);
    if (settled)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not laid out within " << timeout.count() << " ms: " << last.text();
}

test_frame_t::test_frame_t(wxSize client_size, wxColour background, wxPoint at)
{
    frame = new wxFrame(nullptr, wxID_ANY, "test frame", at, wxDefaultSize, wxBORDER_NONE);
    frame->SetClientSize(client_size);
    panel = new wxPanel(frame); // the frame's only child fills it
    panel->SetBackgroundColour(background);
}

test_frame_t::~test_frame_t()
{
    // Destroy only puts a top-level window on the list of those to delete; the idle processing in
    // pump_events then deletes it, together with the panel it owns.
    frame->Destroy();
    pump_events();
}

bool test_frame_t::show()
{
    frame->Show();
    frame->Raise();
    // Waits for the toolkit's view only; size, place and mapping on the X server are what
    // wait_until_laid_out checks.
    return pump_until([&] { return panel->IsShownOnScreen(); });
}

// Client point (10, 10) of a window at (100, 50) sends the pointer to (110, 60). If the window is
// then found at (120, 50), the target has become (130, 60) and a second move is sent.
bool move_mouse_to(wxWindow* window, wxPoint client_point)
{
    // the point is read again at every check: a window that a window manager moves while the pointer is on
    // its way is followed to where it is now
    wxUIActionSimulator simulator;
    wxPoint sent(-1, -1);
    return pump_until([&] {
        if (!window->IsShownOnScreen())
            return false;
        const wxPoint target = window->ClientToScreen(client_point);
        if (target != sent) {
            simulator.MouseMove(target);
            sent = target;
            // Ends this check without reading the pointer, so that events are pumped before the
            // arrival is tested.
            return false;
        }
        return wxGetMousePosition() == target;
    });
}

// Presses wherever the pointer is, so move_mouse_to has to come first.
left_button_t::left_button_t() { wxUIActionSimulator().MouseDown(); }

// The button is let go even when a failed assertion leaves the test early; otherwise the X server
// would hold it down for the tests that follow.
left_button_t::~left_button_t() { release(); }

void left_button_t::release()
{
    // A second call, such as the destructor's after an explicit release, sends nothing.
    if (!down_)
        return;
    down_ = false;
    wxUIActionSimulator().MouseUp();
}

// Positive notches scroll down, negative ones up: -2 clicks button 4 twice. Zero only moves the
// pointer and returns true.
bool turn_wheel(wxWindow* window, wxPoint client_point, int notches)
{
    Display* display = wxGetX11Display();
    if (!display || !move_mouse_to(window, client_point))
        return false;
    const unsigned button = notches > 0 ? 5 : 4;
    for (int notch = 0; notch < std::abs(notches); ++notch) {
        // X reports one wheel notch as a press and release of a button, 4 for up and 5 for down.
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        XFlush(display);
        // Each notch is handled before the next one is sent.
        pump_events();
    }
    return true;
}

// ShowModal blocks until the dialog is closed, so the actions are queued first and run inside its
// event loop. They have to bring about the closing themselves.
int show_modal_with(wxDialog& dialog, const std::function<void()>& actions)
{
    dialog.CallAfter([&dialog, &actions] {
        // The failure is recorded but does not stop the lambda: the actions still run, and the
        // check for closing follows.
        if (!pump_until([&] { return dialog.IsShownOnScreen(); }))
            ADD_FAILURE() << "the dialog did not appear";
        actions();
        if (!pump_until([&] { return !dialog.IsModal(); })) {
            ADD_FAILURE() << "the dialog stayed open";
            // Without this ShowModal would not return and the whole test program would hang; the
            // caller gets wxID_NONE in this case.
            dialog.EndModal(wxID_NONE);
        }
    });
    return dialog.ShowModal();
}

// Once registered, the hook is told of every modal dialog about to be shown, including those
// opened deep inside the tested code.
first_modal_t::first_modal_t(std::function<void(wxDialog&)> inside) : inside(std::move(inside)) { Register(); }

first_modal_t::~first_modal_t() { Unregister(); }

int first_modal_t::Enter(wxDialog* dialog)
{
    // Only the first dialog is acted upon; seen is not reset, so later ones open untouched.
    if (!seen) {
        seen = dialog;
        // The dialog is not on the screen yet, so the call is queued for its event loop. It uses
        // this object, which therefore has to outlive it.
        wxTheApp->CallAfter([this] { inside(*seen); });
    }
    // wxID_NONE lets the dialog open as usual; any other value would become the result of
    // ShowModal without showing it.
    return wxID_NONE;
}

namespace {

// The picture has the size of the area asked for, whatever part of it could be read; the rest
// stays black.
wxImage grab_screen_of(Display* display, const wxRect& area)
{
    wxImage picture(std::max(area.width, 0), std::max(area.height, 0), true);
    if (!display || area.IsEmpty())
        return picture;
    XSync(display, False); // every drawing request of the toolkit has been carried out
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    // XGetImage raises an X error for a rectangle reaching beyond the root window, so the area is
    // clipped first.
    const wxRect visible = area.Intersect(wxRect(0, 0, attributes.width, attributes.height));
    if (visible.IsEmpty())
        return picture;
    XImage* image = XGetImage(display, root, visible.x, visible.y, visible.width, visible.height, AllPlanes, ZPixmap);
    if (!image)
        return picture;
    const channel_t red(attributes.visual->red_mask), green(attributes.visual->green_mask),
        blue(attributes.visual->blue_mask);
    for (int y = 0; y < visible.height; ++y)
        for (int x = 0; x < visible.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Puts the clipped part back at its place: for an area starting at x = -10 the visible
            // part starts at 0 and its first column goes to column 10 of the picture.
            picture.SetRGB(visible.x - area.x + x, visible.y - area.y + y, red.read(pixel), green.read(pixel),
                           blue.read(pixel));
        }
    XDestroyImage(image);
    return picture;
}

} // namespace

wxImage grab_screen(const wxRect& area) { return grab_screen_of(wxGetX11Display(), area); }

// Uses a connection of its own and leaves the toolkit's alone. The XSync in the grab therefore
// does not cover drawing requests still waiting in the toolkit's buffer. If no connection opens,
// the picture is black.
wxImage grab_screen_apart(const wxRect& area)
{
    Display* display = XOpenDisplay(nullptr);
    wxImage picture = grab_screen_of(display, area);
    if (display)
        XCloseDisplay(display);
    return picture;
}

// Forces a repaint, then cuts the client area out of the screen, so another window lying over it
// appears in the picture too.
wxImage grab_window(wxWindow* window)
{
    window->Refresh();
    window->Update();
    pump_events();
    const wxSize size = window->GetClientSize();
    return grab_screen(wxRect(window->ClientToScreen(wxPoint(0, 0)), size));
}

wxImage paint_to_image(const wxSize& size, const wxColour& background, const std::function<void(wxDC&)>& paint)
{
    wxBitmap bitmap(size, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        paint(dc);
        // The bitmap is released from the DC before it is converted, so that the finished drawing
        // is what gets read.
        dc.SelectObject(wxNullBitmap);
    }
    return bitmap.ConvertToImage();
}

// Paints into a temporary SVG file and collects the contents of its text elements, in the order
// they were written. The process id and the counter keep the file names of parallel and repeated
// calls apart.
std::vector<std::string> drawn_texts(const wxSize& size, const std::function<void(wxDC&)>& paint)
{
    static int drawings = 0;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("quorvel-texts-" + std::to_string(::getpid()) + "-" + std::to_string(++drawings) + ".svg");
    {
        // The inner block matters: the file is complete only once the DC is destroyed, and it is
        // read right after.
        wxSVGFileDC dc(wxString::FromUTF8(file.string()), size.x, size.y);
        paint(dc);
    }
    std::ifstream in(file, std::ios::binary);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(file);
    std::vector<std::string> texts;
    // The ampersand comes last: a drawn "&lt;" is stored as "&amp;lt;" and must end as "&lt;",
    // whereas decoding "&amp;" first would turn it into "<".
    const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                                            {"&apos;", "'"}, {"&amp;", "&"}};
    for (std::size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at)) {
        const std::size_t begin = svg.find('>', at) + 1, end = svg.find("</text>", begin);
        // When no '>' is found, npos + 1 wraps round to 0, which is what begin == 0 catches.
        if (begin == 0 || end == std::string::npos)
            break;
        std::string text = svg.substr(begin, end - begin);
        for (const auto& [entity, character] : entities)
            for (std::size_t found = text.find(entity); found != std::string::npos; found = text.find(entity, found + 1))
                text.replace(found, std::strlen(entity), character);
        texts.push_back(text);
        at = end;
    }
    return texts;
}

// A point outside the picture gives an invalid colour, which mismatches reports as such instead of
// reading beyond the pixel data.
wxColour pixel_at(const wxImage& image, wxPoint at)
{
    if (!image.IsOk() || at.x < 0 || at.y < 0 || at.x >= image.GetWidth() || at.y >= image.GetHeight())
        return wxColour();
    return wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y), image.GetBlue(at.x, at.y));
}

// A variable set to an empty text counts as not set.
std::string failure_folder()
{
    const char* chosen = std::getenv("QUORVEL_TEST_PICTURES");
    return chosen && *chosen ? chosen : QUORVEL_GUI_FAILURE_DIR;
}

namespace {

// Each sample of the picture that differs from its colour, one line each; empty when all match.
std::string mismatches(const wxImage& image, const std::vector<sample_t>& samples)
{
    std::ostringstream failures;
    for (const sample_t& sample : samples) {
        const wxColour found = pixel_at(image, sample.at);
        // The tolerance holds for each channel and includes its ends: 200 with a tolerance of 3
        // accepts 197 to 203. Alpha is not compared.
        const auto near = [&](int a, int b) { return std::abs(a - b) <= sample.tolerance; };
        if (found.IsOk() && near(found.Red(), sample.expected.Red()) && near(found.Green(), sample.expected.Green()) &&
            near(found.Blue(), sample.expected.Blue()))
            continue;
        failures << "\n  " << sample.name << " at (" << sample.at.x << ", " << sample.at.y << "): expected "
                 << sample.expected.GetAsString(wxC2S_CSS_SYNTAX) << " +-" << sample.tolerance << ", found "
                 << (found.IsOk() ? found.GetAsString(wxC2S_CSS_SYNTAX).ToStdString() : std::string("outside the picture"));
    }
    return failures.str();
}

} // namespace

::testing::AssertionResult samples_match(const wxImage& image, const std::vector<sample_t>& samples)
{
    const std::string failures = mismatches(image, samples);
    if (failures.empty())
        return ::testing::AssertionSuccess();
    std::string kept = "(picture not kept)";
    if (image.IsOk()) {
        // An error here is not reported itself: saving then fails and the message keeps "(picture
        // not kept)".
        std::error_code ignored;
        std::filesystem::create_directories(failure_folder(), ignored);
        // Reached on failure only, so the number in the name counts the failed checks of a test,
        // not all its checks.
        const std::string path = (std::filesystem::path(failure_folder()) / picture_name()).string();
        // Tests may run without the image handlers set up; wxImage takes ownership of the one
        // added.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        if (image.SaveFile(path, wxBITMAP_TYPE_PNG))
            kept = "picture kept at " + path;
    }
    return ::testing::AssertionFailure() << "samples differ:" << failures << "\n  " << kept;
}

::testing::AssertionResult screen_shows(const std::function<wxImage()>& grab, const std::vector<sample_t>& samples,
                                        std::chrono::milliseconds timeout)
{
    wxImage last;
    // Polls with mismatches rather than samples_match, so the passing states on the way to the
    // expected picture leave no files behind.
    if (pump_until([&] { return mismatches(last = grab(), samples).empty(); }, timeout))
        return ::testing::AssertionSuccess();
    // Compares the last picture read, not a new one, so the message and the kept file show the
    // state that failed.
    return samples_match(last, samples) << "\n  (the screen read again for " << timeout.count() << " ms)";
}

::testing::AssertionResult window_shows(wxWindow* window, const std::vector<sample_t>& samples,
                                        std::chrono::milliseconds timeout)
{
    // Each reading repaints the window through grab_window, so the paint handler can run many
    // times before the samples match.
    return screen_shows([window] { return grab_window(window); }, samples, timeout);
}

} // namespace dorevezuvi::testing

// Stands in the global namespace, where wxColour is declared, because GoogleTest finds it by
// argument-dependent lookup. The int casts print the channels as numbers instead of characters.
void PrintTo(const wxColour& colour, std::ostream* out)
{
    if (!colour.IsOk()) {
        *out << "no colour";
        return;
    }
    *out << (colour.Alpha() == wxALPHA_OPAQUE ? "rgb(" : "rgba(") << int(colour.Red()) << ", " << int(colour.Green())
         << ", " << int(colour.Blue());
    // Alpha appears only when it is not opaque: "rgb(1, 2, 3)", but "rgba(1, 2, 3, 128)".
    if (colour.Alpha() != wxALPHA_OPAQUE)
        *out << ", " << int(colour.Alpha());
    *out << ")";
}
