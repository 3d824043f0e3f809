// The window under a screen point on a small window: a scrolled panel whose child lies, scrolled out of its
// view, under a window beside the panel.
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

    window_at_point_test()
    {
        above->SetName("the window above");
        scrolled->SetName("the panel");
        section->SetName("the section");
        scrolled->SetVirtualSize(200, 400);
        scrolled->SetScrollRate(0, 1);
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

    // scrolled back, the section shows again; hidden, it is passed over
    scrolled->Scroll(0, 0);
    pump_events();
    EXPECT_EQ(window_at_point(shown), section) << "the section scrolled back into the view";
    section->Hide();
    EXPECT_EQ(window_at_point(shown), scrolled) << "the hidden section";
}

} // namespace
} // namespace dorevezuvi
