// The spin control under the toolkit: its buttons in pixels and lit under the mouse, the popup above it,
// clicks, step changes, and a held drag with its cancel, as the owner's getter and setter see them.
#include "widgets/ostra_spin_ctrl.h"

#include <utility>
#include <vector>

#include <wx/uiaction.h>

#include "app/application/gui_testing.h"

namespace OstrandWidgets {
namespace {

using namespace dorevezuvi::testing;

// Runs a real spin control over a number held by the fixture and checks its pixels, its popup and
// the exact series of writes the owner receives. The getter reads the fixture's value and the
// setter stores it back, so each action builds on the one before. Mouse tests show the frame, move
// the pointer, and pump events until the expected state appears. Where nothing more should happen,
// they drain the queue first and then check.
const wxColour background(20, 20, 20), button(100, 100, 100), light(160, 160, 160);

// A 28 x 16 spin control over an owner's value, stepping by 0.1 (factor 10, limits 0.001 .. 1000).
struct spin_fixture_t {
    spin_fixture_t() : frame(wxSize(120, 80), background, wxPoint(60, 60))
    {
        // Both callbacks capture this, so the fixture must stay where it was built.
        spin = new OstraSpinCtrl(
            frame.panel, wxID_ANY, [this] { return value; },
            [this](float v, bool final) {
                value = v;
                // The final flag is kept with the value, since live steps and finished changes may
                // carry equal numbers.
                writes.emplace_back(v, final);
            },
            0.1f, 10, 0.001f, 1000, wxPoint(40, 40), wxSize(28, 16));
        spin->SetBackgroundColour(background);
    }
    test_frame_t frame;
    OstraSpinCtrl* spin;
    float value = 5;
    std::vector<std::pair<float, bool>> writes;
};

// One sample inside each button, listed in the order of the button numbers, so lit can be compared
// with the index; no_button lights none. The two background points check that the shapes leave the
// centre and the corner free.
std::vector<sample_t> button_samples(int lit)
{
    const wxPoint middles[] = {{4, 7}, {23, 7}, {13, 4}, {13, 11}};
    const char* names[] = {"decrease", "increase", "coarser", "finer"};
    std::vector<sample_t> samples{{"between the houses", {13, 7}, background}, {"corner", {0, 0}, background}};
    for (int i = 0; i < 4; ++i)
        samples.push_back({names[i], middles[i], i == lit ? light : button});
    return samples;
}

TEST(OstraSpinCtrl, ButtonsAndTheLitOne)
{
    spin_fixture_t f;
    // The frame is not shown yet, so no mouse event has set a hover.
    EXPECT_TRUE(samples_match(paint_to_image(wxSize(28, 16), background, [&](wxDC& dc) { f.spin->draw(dc); }),
                              button_samples(no_button)));
    ASSERT_TRUE(f.frame.show());
    ASSERT_TRUE(move_mouse_to(f.spin, {24, 7}));
    ASSERT_TRUE(pump_until([&] { return f.spin->state().hover == increase_button; }));
    EXPECT_TRUE(samples_match(grab_window(f.spin), button_samples(increase_button)));
    EXPECT_TRUE(f.writes.empty());
}

TEST(OstraSpinCtrl, PopupShowsTheStepAboveWhileTheMouseIsOver)
{
    spin_fixture_t f;
    f.spin->set_colours(wxColour(70, 70, 70), wxColour(200, 200, 200), wxColour(10, 20, 30));
    SpinPopupWindow* popup = f.spin->popup();
    // 200 + 100 is capped at 255.
    EXPECT_EQ(popup->GetBackgroundColour(), wxColour(255, 255, 255)); // the frame, 100 lighter
    EXPECT_EQ(popup->text()->GetBackgroundColour(), wxColour(200, 200, 200));
    EXPECT_EQ(popup->text()->GetForegroundColour(), wxColour(10, 20, 30));
    // The placeholder from the constructor stays until the mouse first enters.
    EXPECT_EQ(popup->label(), "-");
    ASSERT_TRUE(f.frame.show());
    EXPECT_FALSE(popup->IsShown());

    // This point lies between the buttons: the popup depends on the mouse being over the control,
    // not over a button.
    ASSERT_TRUE(move_mouse_to(f.spin, {13, 7}));
    ASSERT_TRUE(pump_until([&] { return popup->IsShown(); }));
    EXPECT_EQ(popup->label(), wxString::FromUTF8("±0.1"));
    const wxPoint spin_at = f.spin->GetScreenPosition();
    const wxRect popup_rect = popup->GetScreenRect();
    EXPECT_EQ(popup_rect.x, spin_at.x + (28 - popup_rect.width) / 2);
    // GetBottom is the last row inside the rectangle, y + height - 1, so a gap of two pixels puts
    // it at the control's top minus 3.
    EXPECT_EQ(popup_rect.GetBottom(), spin_at.y - 3); // 2 pixels above
    EXPECT_TRUE(samples_match(grab_screen(popup_rect), {{"frame", {0, 0}, *wxWHITE}}));

    ASSERT_TRUE(move_mouse_to(f.frame.panel, {5, 5}));
    ASSERT_TRUE(pump_until([&] { return !popup->IsShown(); }));
    // The leave handler hides the popup and clears the hover in one call, so no further wait is
    // needed.
    EXPECT_EQ(f.spin->state().hover, no_button);
}

TEST(OstraSpinCtrl, ClicksChangeTheValueOrTheStep)
{
    spin_fixture_t f;
    ASSERT_TRUE(f.frame.show());
    wxUIActionSimulator simulator;
    ASSERT_TRUE(move_mouse_to(f.spin, {3, 7}));
    simulator.MouseClick();
    ASSERT_TRUE(pump_until([&] { return !f.writes.empty(); }));
    // Lets a second write arrive, if there were one, before the count is checked.
    pump_events();
    ASSERT_EQ(f.writes.size(), 1u); // one final write, no drag update
    EXPECT_FLOAT_EQ(f.writes[0].first, 4.9f);
    EXPECT_TRUE(f.writes[0].second);
    EXPECT_FALSE(f.spin->HasCapture());

    ASSERT_TRUE(move_mouse_to(f.spin, {13, 2}));
    // Each click on the coarser button multiplies the step by the factor 10: 0.1, 1, 10. Waiting
    // for the label makes sure one click is handled before the next.
    for (const char* label : {"±1", "±10"}) {
        simulator.MouseClick();
        ASSERT_TRUE(pump_until([&] { return f.spin->popup()->label() == wxString::FromUTF8(label); })) << label;
    }
    EXPECT_FLOAT_EQ(f.spin->step(), 10);
    // Still the one write from the first click, as step changes do not reach the setter.
    EXPECT_EQ(f.writes.size(), 1u);
}

TEST(OstraSpinCtrl, HeldDragWritesLiveStepsAndRightClickCancels)
{
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "released");
        spin_fixture_t f;
        ASSERT_TRUE(f.frame.show());
        wxUIActionSimulator simulator;
        ASSERT_TRUE(move_mouse_to(f.spin, {24, 7}));
        simulator.MouseDown();
        ASSERT_TRUE(pump_until([&] { return f.spin->HasCapture(); }));
        const auto pressed = std::chrono::steady_clock::now();
        // The button has to be held for a while before motion counts as a drag. Events are still
        // handled meanwhile, and the result needs no check, as the wait ends by time.
        pump_until([&] { return std::chrono::steady_clock::now() - pressed > std::chrono::milliseconds(250); });
        // x 64 is far beyond the control's 28 pixels, so the motion reaches it only through the
        // capture. At 20 pixels a step, 5 becomes 5 + 2 * 0.1 = 5.2.
        ASSERT_TRUE(move_mouse_to(f.spin, {64, 7})); // 40 pixels to the right: two steps
        ASSERT_TRUE(pump_until([&] { return f.spin->state().dragging && !f.writes.empty(); }));
        EXPECT_FLOAT_EQ(f.writes.back().first, 5.2f);
        EXPECT_FALSE(f.writes.back().second);
        if (cancel) {
            simulator.MouseClick(wxMOUSE_BTN_RIGHT);
            ASSERT_TRUE(pump_until([&] { return !f.spin->state().dragging; }));
            // The cancel restores the value read at the press.
            EXPECT_FLOAT_EQ(f.writes.back().first, 5.0f);
            EXPECT_FALSE(f.writes.back().second);
            // The left button is still held in the simulator and must come up, or it would stay
            // down for whatever runs next.
            simulator.MouseUp();
        } else {
            simulator.MouseUp();
            ASSERT_TRUE(pump_until([&] { return !f.spin->state().dragging; }));
            // The release writes the same 5.2 again, this time as final.
            EXPECT_FLOAT_EQ(f.writes.back().first, 5.2f);
            EXPECT_TRUE(f.writes.back().second);
        }
        pump_events();
        EXPECT_FALSE(f.spin->HasCapture());
    }
}

} // namespace
} // namespace OstrandWidgets
