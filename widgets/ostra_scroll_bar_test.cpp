// The scroll bar under the toolkit: what it paints at rest and hovered, the mouse driving a bar without a
// target, and a scrolled target followed and scrolled, whichever of bar and target goes first.
#include "widgets/ostra_scroll_bar.h"

#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/uiaction.h>

#include "app/application/gui_testing.h"

namespace OstrandWidgets {
namespace {

using dorevezuvi::testing::grab_window;
using dorevezuvi::testing::move_mouse_to;
using dorevezuvi::testing::paint_to_image;
using dorevezuvi::testing::pump_until;
using dorevezuvi::testing::sample_t;
using dorevezuvi::testing::samples_match;
using dorevezuvi::testing::test_frame_t;

const wxColour background(20, 20, 20);

// The default thumb (40, 40, 40) and track (60, 60, 60) over the background, at opacity 100 and opaque.
std::vector<sample_t> horizontal_bar_samples(bool opaque)
{
    const wxColour thumb = opaque ? wxColour(40, 40, 40) : wxColour(27, 27, 27);
    const wxColour track = opaque ? wxColour(60, 60, 60) : wxColour(35, 35, 35);
    return {
        {"thumb above the track", {100, 1}, thumb, 1},
        {"thumb's last row", {100, 8}, thumb, 1},
        {"track beyond the thumb", {250, 4}, track, 1},
        {"beside the track", {250, 8}, background},
        {"below the thumb", {100, 9}, background},
        {"thumb drawn one pixel narrower", {198, 1}, background},
    };
}

struct bar_fixture_t {
    bar_fixture_t(bool vertical, wxSize size) : frame(wxSize(320, 320), background)
    {
        bar = new OstraScrollBar(frame.panel, vertical, nullptr, false, wxID_ANY, wxPoint(10, 10), size);
        bar->SetBackgroundColour(background);
        bar->scroll_callback = [this](int offset) { offsets.push_back(offset); };
    }
    test_frame_t frame;
    OstraScrollBar* bar;
    std::vector<int> offsets;
};

TEST(OstraScrollBar, PaintsTranslucentAtRestAndOpaqueWhenHovered)
{
    bar_fixture_t f(false, wxSize(300, 10));
    f.bar->set_scroll(0, 100); // thumb 0 .. 198 along x
    const auto paint = [&] { return paint_to_image(wxSize(300, 10), background, [&](wxDC& dc) { f.bar->draw(dc); }); };
    EXPECT_TRUE(samples_match(paint(), horizontal_bar_samples(false)));

    ASSERT_TRUE(f.frame.show());
    EXPECT_TRUE(samples_match(grab_window(f.bar), horizontal_bar_samples(false)));
    ASSERT_TRUE(move_mouse_to(f.bar, {250, 5}));
    ASSERT_TRUE(pump_until([&] { return f.bar->hovered(); }));
    EXPECT_TRUE(samples_match(grab_window(f.bar), horizontal_bar_samples(true)));
    EXPECT_TRUE(samples_match(paint(), horizontal_bar_samples(true)));

    // without content beyond the view there is no thumb, and hovering leaves the track translucent
    f.bar->set_scroll(0, 0);
    EXPECT_TRUE(samples_match(grab_window(f.bar), {{"no thumb", {100, 1}, background},
                                                   {"translucent track", {250, 4}, wxColour(35, 35, 35), 1}}));
    EXPECT_TRUE(f.offsets.empty());
}

TEST(OstraScrollBar, ThumbCornerRadiusIsClassWide)
{
    bar_fixture_t f(true, wxSize(10, 300));
    f.bar->set_scroll(0, 100); // thumb rectangle (0, 0, 9, 199)
    const auto corner = [&] {
        const wxImage picture = paint_to_image(wxSize(10, 300), background, [&](wxDC& dc) { f.bar->draw(dc); });
        return dorevezuvi::testing::pixel_at(picture, {0, 0});
    };
    const double saved = OstraScrollBar::thumb_corner_radius;
    OstraScrollBar::thumb_corner_radius = 0;
    EXPECT_EQ(corner(), wxColour(27, 27, 27)); // a square corner is covered
    OstraScrollBar::thumb_corner_radius = 4;
    EXPECT_EQ(corner(), background); // a round one leaves the corner pixel out
    OstraScrollBar::thumb_corner_radius = saved;
}

TEST(OstraScrollBar, MouseDragsAndPagesWithoutATarget)
{
    bar_fixture_t f(true, wxSize(10, 300));
    f.bar->set_scroll(0, 100); // thumb 0 .. 198, one content pixel per track pixel
    ASSERT_TRUE(f.frame.show());
    wxUIActionSimulator simulator;

    ASSERT_TRUE(move_mouse_to(f.bar, {5, 50}));
    simulator.MouseDown();
    ASSERT_TRUE(pump_until([&] { return f.bar->dragging(); }));
    ASSERT_TRUE(move_mouse_to(f.bar, {5, 80}));
    ASSERT_TRUE(pump_until([&] { return !f.offsets.empty() && f.offsets.back() == 30; }));
    simulator.MouseUp();
    ASSERT_TRUE(pump_until([&] { return !f.bar->dragging(); }));
    EXPECT_EQ(f.bar->geometry().thumb_start, 30);
    EXPECT_FALSE(f.bar->HasCapture());

    // a click after the thumb pages forward, stopping at the end; one before it pages back
    const struct {
        int y, offset;
    } pages[] = {{280, 100}, {20, 0}};
    for (const auto& page : pages) {
        f.offsets.clear();
        ASSERT_TRUE(move_mouse_to(f.bar, {5, page.y}));
        simulator.MouseClick();
        ASSERT_TRUE(pump_until([&] { return !f.offsets.empty(); }));
        EXPECT_EQ(f.offsets, std::vector<int>{page.offset}) << page.y;
    }

    // the wheel and other buttons change nothing
    f.offsets.clear();
    ASSERT_TRUE(move_mouse_to(f.bar, {5, 250}));
    simulator.MouseClick(wxMOUSE_BTN_RIGHT);
    simulator.MouseClick(wxMOUSE_BTN_MIDDLE);
    dorevezuvi::testing::pump_events();
    EXPECT_TRUE(f.offsets.empty());
    EXPECT_EQ(f.bar->geometry().thumb_start, 0);
}

TEST(OstraScrollBar, ContentThatFitsKeepsTheOffsetAtZero)
{
    bar_fixture_t f(true, wxSize(10, 300));
    f.bar->set_scroll(0, 0);
    ASSERT_TRUE(f.frame.show());
    ASSERT_TRUE(move_mouse_to(f.bar, {5, 150}));
    wxUIActionSimulator().MouseClick();
    ASSERT_TRUE(pump_until([&] { return !f.offsets.empty(); }));
    EXPECT_EQ(f.offsets, std::vector<int>{0});
    EXPECT_FALSE(f.bar->geometry().has_thumb());
}

// A scrolled panel of 400 pixels' content in 100 visible, ten pixels per scroll unit, and a bar beside it.
struct scrolled_fixture_t {
    scrolled_fixture_t() : frame(wxSize(320, 320), background)
    {
        target = new wxScrolled<wxPanel>(frame.panel, wxID_ANY, wxPoint(0, 0), wxSize(200, 100), wxBORDER_NONE);
        target->SetVirtualSize(200, 400);
        target->SetScrollRate(0, 10);
        bar = new OstraScrollBar(frame.panel, true, target, true, wxID_ANY, wxPoint(210, 0), wxSize(10, 100));
    }
    test_frame_t frame;
    wxScrolled<wxPanel>* target;
    OstraScrollBar* bar;
};

TEST(OstraScrollBar, FollowsAndScrollsItsTarget)
{
    scrolled_fixture_t f;
    EXPECT_FALSE(f.target->IsScrollbarShown(wxVERTICAL));
    EXPECT_FALSE(f.target->IsScrollbarShown(wxHORIZONTAL));
    ASSERT_TRUE(f.frame.show());
    // range 300 over a track of 100: the least thumb, 5 content pixels per track pixel
    ASSERT_TRUE(pump_until([&] { return f.bar->geometry().range == 300; }));
    EXPECT_DOUBLE_EQ(f.bar->geometry().scale, 5.0);

    f.target->Scroll(0, 12);
    f.bar->Refresh();
    ASSERT_TRUE(pump_until([&] { return f.bar->geometry().thumb_start == 24; }));

    wxUIActionSimulator simulator;
    ASSERT_TRUE(move_mouse_to(f.bar, {5, 30}));
    simulator.MouseDown();
    ASSERT_TRUE(pump_until([&] { return f.bar->dragging(); }));
    ASSERT_TRUE(move_mouse_to(f.bar, {5, 60}));
    // 54 track pixels are 270 content pixels: view start 27
    ASSERT_TRUE(pump_until([&] { return f.target->GetViewStart().y == 27; }));
    simulator.MouseUp();
    ASSERT_TRUE(pump_until([&] { return !f.bar->dragging(); }));
}

TEST(OstraScrollBar, BarOrTargetMayGoFirst)
{
    {
        scrolled_fixture_t f;
        ASSERT_TRUE(f.frame.show());
        delete f.bar;
        f.target->SetSize(200, 150); // no handler of the bar is left on the target
        f.target->Scroll(0, 3);
        f.target->Refresh();
        dorevezuvi::testing::pump_events();
    }
    {
        scrolled_fixture_t f;
        ASSERT_TRUE(f.frame.show());
        delete f.target;
        f.bar->Refresh();
        dorevezuvi::testing::pump_events();
        delete f.bar; // unbinds nothing from the target that has gone
    }
}

} // namespace
} // namespace OstrandWidgets
