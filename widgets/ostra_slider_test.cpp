// The slider under the toolkit: its knobs, arrows and track in pixels, the highlight under the mouse,
// and the notifications of clicks and of a one-second drag, as the owner receives them.
#include "widgets/ostra_slider.h"

#include <vector>

#include <wx/uiaction.h>

#include "app/application/gui_testing.h"

namespace OstrandWidgets {
namespace {

using namespace dorevezuvi::testing;

// Drives a real slider in a test frame with simulated mouse input and checks its pixels and the
// scroll events that reach its parent panel. Each test builds its own fixture, so value, page and
// recorded events start afresh. Painting alone works on a frame not yet shown, but the mouse tests
// must show it first and then pump the event loop, because input and notifications arrive through
// queues. The bar and track colours equal the slider's defaults, and light is the lit form of the
// bar colour, so no test sets colours.
const wxColour background(20, 20, 20), bar(100, 100, 100), light(160, 160, 160), track(30, 30, 30);

// A copy of the two event fields under test, since the event object does not outlive its handling.
struct notification_t {
    wxEventType type;
    int position;
};

// A 200 x 20 slider 0..255 whose owner records its notifications.
struct slider_fixture_t {
    explicit slider_fixture_t(int height = 20) : frame(wxSize(240, 60), background)
    {
        slider = new OstraSlider(frame.panel, wxID_ANY, 0, 0, 255, wxPoint(10, 10), wxSize(200, height));
        slider->SetBackgroundColour(background);
        // Binding on the parent panel, not on the slider, also checks that the events travel up to
        // the owner. The handler captures this, so the fixture must stay where it was built.
        for (const wxEventTypeTag<wxScrollEvent>& type : {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE})
            frame.panel->Bind(type, [this](wxScrollEvent& event) {
                EXPECT_EQ(event.GetEventObject(), slider);
                notifications.push_back({event.GetEventType(), event.GetPosition()});
            });
    }
    int count(wxEventType type) const
    {
        int n = 0;
        for (const notification_t& notification : notifications)
            n += notification.type == type;
        return n;
    }
    // Draws into an image through the public draw, so the frame need not be shown and the mouse
    // plays no part.
    wxImage paint() const
    {
        return paint_to_image(slider->GetClientSize(), background, [&](wxDC& dc) { slider->draw(dc); });
    }
    test_frame_t frame;
    // Owned by the panel, which destroys it with the frame.
    OstraSlider* slider;
    std::vector<notification_t> notifications;
};

TEST(OstraSlider, KnobStylesArrowsAndTrack)
{
    slider_fixture_t f;
    f.slider->set_page_size(5); // arrows 0 .. 9 and 190 .. 199, knob (10, 5, 10, 10) at value 0
    // These hold for every knob style. The track is thin: row 10 has its colour while row 8, two
    // pixels up, is already background.
    const sample_t shared[] = {
        {"track", {100, 10}, track},
        {"beside the track", {100, 8}, background},
        {"left arrow", {6, 10}, bar},
        {"right arrow", {193, 10}, bar},
        {"above the left arrow", {6, 3}, background},
    };
    // The knob samples lie in or at the edge of the box (10, 5, 10, 10): its middle is (15, 10)
    // and its top left corner (10, 5), which the pointer and the round knob leave uncovered. Style
    // 3 matches no case in draw, so the track shows through at the middle.
    struct case_t {
        int style;
        std::vector<sample_t> knob;
    } cases[] = {
        {slider_state_t::pointer_knob, {{"pointer's foot", {12, 13}, bar}, {"beside the pointer's tip", {10, 5}, background}}},
        {slider_state_t::round_knob, {{"round knob's middle", {15, 10}, bar}, {"round knob's corner", {10, 5}, background, 8}}},
        {slider_state_t::rounded_square_knob, {{"square's middle", {15, 10}, bar}, {"square's side", {10, 9}, bar}}},
        {3, {{"no knob: the track shows", {15, 10}, track}, {"no knob", {12, 7}, background}}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.style);
        f.slider->set_knob_style(c.style);
        std::vector<sample_t> samples(std::begin(shared), std::end(shared));
        samples.insert(samples.end(), c.knob.begin(), c.knob.end());
        EXPECT_TRUE(samples_match(f.paint(), samples));
    }
}

TEST(OstraSlider, HighlightFollowsTheMouse)
{
    slider_fixture_t f;
    f.slider->set_page_size(5);
    f.slider->set_knob_style(slider_state_t::round_knob);
    // The highlight depends on the real mouse position and on enter events, so the window has to
    // be on screen.
    ASSERT_TRUE(f.frame.show());
    // With the page set, x 4 lies in the left arrow's zone 0 .. 9, x 15 in the knob's 10 .. 19 and
    // x 100 in neither, so at most one part is lit.
    struct case_t {
        const char* name;
        wxPoint mouse;
        wxColour knob, left_arrow;
    } cases[] = {
        {"over the knob", {15, 10}, light, bar},
        {"over the left arrow", {4, 10}, bar, light},
        {"over the track", {100, 10}, bar, bar},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(move_mouse_to(f.slider, c.mouse));
        // Waits for the enter event. Hover stays set from one case to the next, as the mouse does
        // not leave the slider between them.
        ASSERT_TRUE(pump_until([&] { return f.slider->state().hover; }));
        EXPECT_TRUE(samples_match(grab_window(f.slider), {{"knob", {15, 10}, c.knob}, {"left arrow", {6, 10}, c.left_arrow}}));
    }
    // Motion without a press returns from on_motion before it can notify.
    EXPECT_TRUE(f.notifications.empty());
}

TEST(OstraSlider, ClicksNotifyTrackThenRelease)
{
    slider_fixture_t f(40); // the click band is rows 15 .. 25
    ASSERT_TRUE(f.frame.show());
    wxUIActionSimulator simulator;
    ASSERT_TRUE(move_mouse_to(f.slider, {100, 2}));
    simulator.MouseClick();
    // An absence cannot be waited for, so the pending events are handled and the list is then
    // expected to be empty.
    pump_events();
    EXPECT_TRUE(f.notifications.empty());
    EXPECT_EQ(f.slider->value(), 0);

    ASSERT_TRUE(move_mouse_to(f.slider, {100, 20}));
    simulator.MouseClick();
    // The press queues nothing; both events come from the button going up.
    ASSERT_TRUE(pump_until([&] { return f.notifications.size() == 2; }));
    EXPECT_EQ(f.notifications[0].type, wxEVT_SCROLL_THUMBTRACK);
    EXPECT_EQ(f.notifications[1].type, wxEVT_SCROLL_THUMBRELEASE);
    // 100 * 255 / 189 is 134.9, and the fraction is dropped.
    EXPECT_EQ(f.notifications[1].position, 134); // 100 / 189 of 255
    EXPECT_EQ(f.slider->value(), 134);

    f.notifications.clear();
    f.slider->set_value(300); // held to the range, no notification
    pump_events();
    EXPECT_EQ(f.slider->value(), 255);
    EXPECT_TRUE(f.notifications.empty());
}

TEST(OstraSlider, OneSecondDragGivesAboutTenTrackNotificationsAndOneRelease)
{
    slider_fixture_t f;
    ASSERT_TRUE(f.frame.show());
    wxUIActionSimulator simulator;
    ASSERT_TRUE(move_mouse_to(f.slider, {5, 10}));
    simulator.MouseDown();
    // The clock starts once the drag is under way, so a slow press does not eat into the second.
    ASSERT_TRUE(pump_until([&] { return f.slider->state().dragging; }));
    const auto start = std::chrono::steady_clock::now();
    int x = 5;
    for (auto now = start; now - start < std::chrono::seconds(1); now = std::chrono::steady_clock::now()) {
        // One pixel per 10 ms: after 437 ms x is 5 + 43 = 48, and the second ends near x 104.
        const int to = 5 + static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count() / 10);
        // The mouse moves when the pixel changes; in between, the loop keeps handling events so
        // that the queued notifications are delivered during the drag.
        if (to != x)
            ASSERT_TRUE(move_mouse_to(f.slider, {x = to, 10}));
        else
            pump_until([] { return false; }, std::chrono::milliseconds(2));
    }
    simulator.MouseUp();
    ASSERT_TRUE(pump_until([&] { return f.count(wxEVT_SCROLL_THUMBRELEASE) == 1; }));
    // Gives a wrongly repeated release the chance to arrive before the count is checked again.
    pump_events();

    // At least one live notification and the closing pair; this also guards the index of the last
    // but one below.
    ASSERT_GE(f.notifications.size(), 3u);
    EXPECT_EQ(f.count(wxEVT_SCROLL_THUMBRELEASE), 1);
    const notification_t& release = f.notifications.back();
    const notification_t& final_track = f.notifications[f.notifications.size() - 2];
    EXPECT_EQ(release.type, wxEVT_SCROLL_THUMBRELEASE);
    EXPECT_EQ(final_track.type, wxEVT_SCROLL_THUMBTRACK);
    EXPECT_EQ(release.position, f.slider->value());
    EXPECT_EQ(final_track.position, release.position);
    // the live ones: at most one per 100 ms, so at most 11 in a second; a loaded machine may deliver fewer
    const int live = f.count(wxEVT_SCROLL_THUMBTRACK) - 1;
    EXPECT_LE(live, 11);
    EXPECT_GE(live, 6);
    // A click at x 100 gives 134 on a slider of this width, so a drag ending near x 104 passes 100
    // with room to spare.
    EXPECT_GT(f.slider->value(), 100);
}

} // namespace
} // namespace OstrandWidgets
