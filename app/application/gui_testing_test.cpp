// The harness's pixel checks: memory-bitmap paints, screen grabs of windows and of the screen's edge, and
// the comparison that names its failed samples and keeps the picture; and the texts a paint draws.
#include "app/application/gui_testing.h"
#include "app/application/test_folder.h"
#include "object_model/environment_testing.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest-spi.h>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/dc.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/timer.h>

namespace dorevezuvi::testing {
namespace {

const wxColour background(20, 20, 20);
const wxColour fill(200, 100, 50);

wxImage painted_rectangle()
{
    return paint_to_image(wxSize(20, 10), background, [](wxDC& dc) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(fill));
        dc.DrawRectangle(5, 2, 4, 3);
    });
}

TEST(PixelChecks, MemoryPaintIsReadAtSamplePoints)
{
    const wxImage picture = painted_rectangle();
    ASSERT_EQ(picture.GetSize(), wxSize(20, 10));
    EXPECT_TRUE(samples_match(picture, {{"rectangle's first pixel", {5, 2}, fill},
                                        {"rectangle's last pixel", {8, 4}, fill},
                                        {"right of the rectangle", {9, 4}, background},
                                        {"below the rectangle", {8, 5}, background},
                                        {"corner", {19, 9}, background},
                                        {"near the fill", {6, 3}, wxColour(203, 97, 52), 3}}));
}

TEST(TextChecks, DrawnTextsComeBackInOrderAndUnescaped)
{
    const std::vector<std::string> texts = drawn_texts(wxSize(200, 100), [](wxDC& dc) {
        dc.DrawText(wxString::FromUTF8("5.0 g/m\xC2\xB2 <a & b>"), 2, 2);
        dc.DrawRotatedText("turned", 50, 90, 90);
        dc.DrawText("\"quoted\" 'too'", 2, 40);
    });
    EXPECT_EQ(texts, (std::vector<std::string>{"5.0 g/m\xC2\xB2 <a & b>", "turned", "\"quoted\" 'too'"}));
    EXPECT_TRUE(drawn_texts(wxSize(10, 10), [](wxDC&) {}).empty());
}

TEST(PixelChecks, FailureNamesSamplesAndKeepsThePicture)
{
    const wxImage picture = painted_rectangle();
    struct case_t {
        sample_t sample;
        const char* found;
    } cases[] = {
        {{"one off", {6, 3}, wxColour(203, 100, 50), 2}, "rgb(200, 100, 50)"},
        {{"background taken for fill", {0, 0}, fill}, "rgb(20, 20, 20)"},
        {{"beyond the edge", {20, 0}, background, 255}, "outside the picture"},
        {{"negative", {-1, 5}, background, 255}, "outside the picture"},
    };
    for (const case_t& c : cases) {
        const ::testing::AssertionResult result = samples_match(picture, {c.sample});
        ASSERT_FALSE(result) << c.sample.name;
        const std::string message = result.message();
        EXPECT_NE(message.find(c.sample.name), std::string::npos) << message;
        EXPECT_NE(message.find(c.found), std::string::npos) << message;
        const std::string::size_type kept = message.find("picture kept at ");
        ASSERT_NE(kept, std::string::npos) << message;
        const std::filesystem::path path = message.substr(kept + 16);
        EXPECT_EQ(path.parent_path(), std::filesystem::path(failure_folder()));
        wxImage saved(path.string(), wxBITMAP_TYPE_PNG);
        ASSERT_TRUE(saved.IsOk()) << path;
        EXPECT_TRUE(samples_match(saved, {{"saved fill", {5, 2}, fill}, {"saved background", {0, 0}, background}}));
        std::filesystem::remove(path);
    }
}

TEST(PixelChecks, PicturesGoWhereTheEnvironmentSays)
{
    // a tree that is not the tests' to write: the pictures go to a folder of the caller's, made when missing
    temp_folder_t elsewhere;
    const std::filesystem::path pictures = elsewhere.path / "pictures";
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    std::string folder;
    {
        const iface::scoped_environment_variable_t variable("QUORVEL_TEST_PICTURES", pictures.c_str());
        result = samples_match(painted_rectangle(), {{"off", {0, 0}, fill}});
        folder = failure_folder();
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(folder, pictures.string());
    const std::string message = result.message();
    const std::string::size_type kept = message.find("picture kept at ");
    ASSERT_NE(kept, std::string::npos) << message;
    const std::filesystem::path path = message.substr(kept + 16);
    EXPECT_EQ(path.parent_path(), pictures) << message;
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
}

TEST(ColourPrinting, AFailedComparisonOfColoursShowsTheirChannels)
{
    const struct {
        wxColour colour;
        const char* printed;
    } cases[] = {
        {wxColour(120, 7, 255), "rgb(120, 7, 255)"},
        {wxColour(1, 2, 3, 128), "rgba(1, 2, 3, 128)"},
        {wxColour(), "no colour"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(::testing::PrintToString(c.colour), c.printed);
        EXPECT_NONFATAL_FAILURE(EXPECT_EQ(c.colour, wxColour(9, 9, 9)), c.printed);
    }
}

// A frame holding a coloured panel at a known place of its client area.
struct shown_frame_t : test_frame_t {
    shown_frame_t() : test_frame_t(wxSize(120, 80), background, wxPoint(40, 30))
    {
        panel = new wxPanel(test_frame_t::panel, wxID_ANY, wxPoint(10, 20), wxSize(30, 15));
        panel->SetBackgroundColour(fill);
        EXPECT_TRUE(show());
    }
    wxPanel* panel;
};

TEST(PixelChecks, WindowGrabShowsWhatTheServerShows)
{
    shown_frame_t shown;
    // the first grab may come before the first expose was painted
    wxImage panel_picture;
    EXPECT_TRUE(pump_until([&] {
        panel_picture = grab_window(shown.panel);
        return pixel_at(panel_picture, {0, 0}) == fill;
    }));
    EXPECT_EQ(panel_picture.GetSize(), wxSize(30, 15));
    EXPECT_TRUE(samples_match(panel_picture, {{"first", {0, 0}, fill}, {"last", {29, 14}, fill}}));

    const wxImage frame_picture = grab_window(shown.frame);
    EXPECT_EQ(frame_picture.GetSize(), wxSize(120, 80));
    EXPECT_TRUE(samples_match(frame_picture, {{"frame background", {5, 5}, background},
                                              {"panel's corner", {10, 20}, fill},
                                              {"left of the panel", {9, 20}, background},
                                              {"below the panel", {10, 35}, background}}));
}

TEST(PixelChecks, TheScreenIsReadAgainUntilItShowsTheSamples)
{
    shown_frame_t shown;
    ASSERT_TRUE(wait_until_laid_out(shown.panel));
    // the panel turns white a while after the wait begins, as a late paint does
    const wxColour late(250, 250, 250);
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        shown.panel->SetBackgroundColour(late);
        shown.panel->Refresh();
    });
    timer.StartOnce(300);
    EXPECT_TRUE(window_shows(shown.panel, {{"turned", {3, 3}, late}}));
    // a picture that never comes: the last one read is kept and the failure says how long it was waited for
    const ::testing::AssertionResult never =
        window_shows(shown.panel, {{"never", {3, 3}, *wxBLUE}}, std::chrono::milliseconds(200));
    ASSERT_FALSE(never);
    const std::string message = never.message();
    EXPECT_NE(message.find("found rgb(250, 250, 250)"), std::string::npos) << message;
    EXPECT_NE(message.find("read again for 200 ms"), std::string::npos) << message;
    const std::string::size_type kept = message.find("picture kept at ");
    ASSERT_NE(kept, std::string::npos) << message;
    std::filesystem::remove(message.substr(kept + 16, message.find('\n', kept) - kept - 16));
}

TEST(PixelChecks, ScreenGrabBeyondTheScreenIsBlack)
{
    shown_frame_t shown;
    ASSERT_TRUE(wait_until_laid_out(shown.panel));
    // from 10 pixels above and left of the screen's corner to 5 pixels into the panel, wherever a window
    // manager put the frame: the panel's place is read again with each grab, until the panel is drawn
    wxPoint panel;
    wxImage picture;
    pump_until([&] {
        panel = shown.panel->ClientToScreen(wxPoint(0, 0));
        picture = grab_screen(wxRect(-10, -10, panel.x + 16, panel.y + 16));
        return pixel_at(picture, panel + wxPoint(15, 15)) == fill;
    });
    ASSERT_EQ(picture.GetSize(), wxSize(panel.x + 16, panel.y + 16));
    EXPECT_TRUE(samples_match(picture, {{"off screen", {0, 0}, *wxBLACK},
                                        {"last off screen", {9, 9}, *wxBLACK},
                                        {"panel", panel + wxPoint(15, 15), fill}}));
}

TEST(LayoutWait, AWindowIsLaidOutOnceShownAtItsSizeAndNotBefore)
{
    // a panel sized by its frame's sizer only once the frame is shown and the windowing layer has laid it out
    test_frame_t frame(wxSize(160, 90), background, wxPoint(60, 40));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* inner = new wxPanel(frame.panel);
    sizer->Add(inner, 1, wxEXPAND | wxALL, 5);
    frame.panel->SetSizer(sizer);
    const ::testing::AssertionResult hidden = wait_until_laid_out(inner, std::chrono::milliseconds(200));
    ASSERT_FALSE(hidden);
    EXPECT_NE(std::string(hidden.message()).find("not laid out"), std::string::npos) << hidden.message();
    EXPECT_NE(std::string(hidden.message()).find("not shown"), std::string::npos) << hidden.message();

    frame.frame->Show();
    ASSERT_TRUE(wait_until_laid_out(inner));
    EXPECT_EQ(inner->GetClientSize(), wxSize(150, 80));
    // read at once, with no event handled since the wait: the windowing layer has given the panel's own
    // window that size and the X server shows the frame
    GdkWindow* drawing = inner->GTKGetDrawingWindow();
    ASSERT_TRUE(drawing);
    EXPECT_EQ(wxSize(gdk_window_get_width(drawing), gdk_window_get_height(drawing)), wxSize(150, 80))
        << "the wait ended before the windowing layer laid the panel out";
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(wxGetX11Display(),
                                     gdk_x11_window_get_xid(gtk_widget_get_window(static_cast<GtkWidget*>(frame.frame->GetHandle()))),
                                     &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable) << "the wait ended before the X server showed the frame";
    // what the wait let through is on the screen: the panel's corner pixels are its own, not the frame's
    inner->SetBackgroundColour(fill);
    EXPECT_TRUE(pump_until([&] { return pixel_at(grab_window(inner), {149, 79}) == fill; }));
    EXPECT_EQ(grab_window(inner).GetSize(), wxSize(150, 80));
    EXPECT_FALSE(wait_until_laid_out(nullptr));
}

} // namespace
} // namespace dorevezuvi::testing
