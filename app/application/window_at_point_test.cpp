// The window under a screen point on a small window: a scrolled panel whose child lies, scrolled out of its
// view, under a window beside the panel, and a framed window whose child reaches into the frame, the
// child's own child lying there: inside its parent's rectangle, outside the framed window's client area.
#include <gtest/gtest.h>

#include <string>

#include <wx/frame.h>
#include <wx/scrolwin.h>

#include "app/application/gui_testing.h"
#include "app/application/window_at_point.h"

namespace dorevezuvi {
namespace {

using testing::pump_events;

struct window_at_point_test : ::testing::Test {
    // a frame whose top 100 rows are a window above a panel in the next 100 rows, which scrolls over 400 rows
    // and holds a section in its first 50; the window above is made first, so that the panel is tried first
    testing::test_frame_t window{wxSize(200, 200)};
    wxWindow* parent = window.panel;
    wxWindow* above = new wxWindow(parent, wxID_ANY, wxPoint(0, 0), wxSize(200, 100));
    wxScrolledWindow* scrolled = new wxScrolledWindow(parent, wxID_ANY, wxPoint(0, 100), wxSize(200, 100), wxVSCROLL);
    wxWindow* section = new wxWindow(scrolled, wxID_ANY, wxPoint(0, 0), wxSize(150, 50));
    // in the window above, a window with a border around its client area
    wxWindow* framed = new wxWindow(above, wxID_ANY, wxPoint(120, 10), wxSize(70, 40), wxBORDER_SIMPLE);
    // placed by `reach_into_the_border`: a strip in it whose end covers the border beside the client area
    wxWindow* strip = new wxWindow(framed, wxID_ANY, wxPoint(0, 10), wxSize(40, 20));
    wxWindow* strip_end = new wxWindow(strip, wxID_ANY, wxPoint(30, 0), wxSize(1, 20));

    window_at_point_test()
    {
        above->SetName("the window above");
        scrolled->SetName("the panel");
        section->SetName("the section");
        framed->SetName("the framed window");
        strip->SetName("the strip");
        strip_end->SetName("the strip's end");
        scrolled->SetVirtualSize(200, 400);
        scrolled->SetScrollRate(0, 1);
    }
    // The strip placed from 30 columns inside the framed window's client area out to the window's right
    // edge, its end covering the columns between the two; their count, 0 when the window has none or the
    // strip's end is not laid out.
    int reach_into_the_border()
    {
        const wxRect outer = framed->GetScreenRect();
        const wxRect client(framed->ClientToScreen(wxPoint(0, 0)), framed->GetClientSize());
        const int band = outer.GetRight() - client.GetRight();
        if (band > 0) {
            const wxPoint from(client.GetRight() - 29, client.y + 10);
            strip->SetSize(wxRect(framed->ScreenToClient(from), wxSize(30 + band, 20)));
            strip_end->SetSize(wxRect(wxPoint(30, 0), wxSize(band, 20)));
            if (!testing::wait_until_laid_out(strip_end))
                return 0;
        }
        return band;
    }
    static wxPoint middle(wxWindow* window)
    {
        const wxRect r = window->GetScreenRect();
        return r.GetPosition() + wxSize(r.width / 2, r.height / 2);
    }
};

TEST_F(window_at_point_test, TakesOnlyWhatAWindowShowsInsideEveryParent)
{
    ASSERT_TRUE(window.show());
    ASSERT_TRUE(testing::wait_until_laid_out(section));
    const wxPoint shown = middle(section);
    EXPECT_EQ(window_at_point(shown), section) << "the section in the panel's view";

    // scrolled up out of the view, the section still covers the window above in its own rectangle
    scrolled->Scroll(0, 75);
    pump_events();
    const wxPoint scrolled_out = middle(section);
    ASSERT_TRUE(above->GetScreenRect().Contains(scrolled_out))
        << "the section's middle at " << scrolled_out.y << ", the window above down to " << above->GetScreenRect().GetBottom();
    struct case_t {
        const char* where;
        wxPoint at;
        wxWindow* expected;
    };
    for (const case_t& row : {case_t{"the section scrolled out above the panel's view", scrolled_out, above},
                              case_t{"the panel's view where the section was", shown, scrolled},
                              case_t{"outside the frame", window.frame->GetScreenRect().GetBottomRight() + wxPoint(30, 30), nullptr}}) {
        SCOPED_TRACE(row.where);
        wxWindow* found = window_at_point(row.at);
        EXPECT_EQ(found, row.expected) << "found " << (found ? found->GetName() : wxString("nothing"));
    }

    // scrolled back, the section shows again
    scrolled->Scroll(0, 0);
    pump_events();
    EXPECT_EQ(window_at_point(shown), section) << "the section scrolled back into the view";

    // the strip's end beside the framed window's client area, in its border: the framed window shows that
    ASSERT_GT(reach_into_the_border(), 0) << "the framed window has no border";
    const wxRect client(framed->ClientToScreen(wxPoint(0, 0)), framed->GetClientSize());
    const wxPoint in_border = middle(strip_end);
    ASSERT_TRUE(strip->GetScreenRect().Contains(in_border) && framed->GetScreenRect().Contains(in_border) &&
                !client.Contains(in_border))
        << "the strip's end at " << in_border.x << ", the framed window's client area up to " << client.GetRight();
    for (const case_t& row : {case_t{"the strip's end in the border", in_border, framed},
                              case_t{"the strip inside the client area", wxPoint(strip->GetScreenRect().x + 5, in_border.y), strip}}) {
        SCOPED_TRACE(row.where);
        wxWindow* found = window_at_point(row.at);
        EXPECT_EQ(found, row.expected) << "found " << (found ? found->GetName() : wxString("nothing"));
    }

    // hidden, the section is passed over
    section->Hide();
    EXPECT_EQ(window_at_point(shown), scrolled) << "the hidden section";
}

} // namespace
} // namespace dorevezuvi
