// The bitmap toggle and the custom-caret text field under the toolkit: the bitmap placed in the
// toggle's client area, clicks, double clicks and SetValue, and a text field that is a text field.
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/panel.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>

#include "app/application/gui_testing.h"
#include "app/main_window/bitmap_toggle.h"
#include "app/main_window/custom_caret_text_ctrl.h"

namespace dorevezuvi {
namespace {

using namespace testing;

// Drives the two controls in a real window. The fixture places a toggle on a dark panel, tests
// click it with a simulated mouse, and the outcome is read back both from its getters and from
// pixels grabbed off its window. Toggle events that reach the panel are kept in a vector, so a
// click, which adds an entry, can be told from SetValue, which adds none. The frame has to be
// shown before the mouse is moved or pixels are sampled. The text field is checked through its
// getters alone and is never shown.
const wxColour background(20, 20, 20);

// A bitmap of one colour, its first column of another.
wxBitmap bitmap(wxSize size, const wxColour& colour, const wxColour& first_column)
{
    wxBitmap result(size, 24);
    wxMemoryDC dc(result);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    // Without a transparent pen the outline would cover this one-pixel-wide rectangle and hide the
    // brush colour.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(first_column));
    dc.DrawRectangle(0, 0, 1, size.y);
    return result;
}

// The event handler captures `this`, so a fixture must stay where it was built. The panel owns the
// toggle, which is why nothing here deletes it.
struct toggle_fixture_t {
    explicit toggle_fixture_t(wxSize bitmap_size = wxSize(10, 10))
        : frame(wxSize(60, 40), background), checked_(bitmap(bitmap_size, *wxBLUE, *wxGREEN))
    {
        toggle = new BitmapToggle(frame.panel, bitmap(bitmap_size, *wxRED, *wxGREEN), checked_);
        toggle->Move(10, 10);
        // A toggle event is a command event and travels up to the parent, so the panel hears it as
        // an owner would. IsSameAs compares shared bitmap data, not pixels, which is why the
        // fixture keeps the very bitmap it handed over.
        frame.panel->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& event) {
            EXPECT_EQ(event.GetEventObject(), toggle);
            // the bitmap has switched before the owner hears of it
            EXPECT_EQ(toggle->GetBitmap().IsSameAs(checked()), event.IsChecked());
            toggles.push_back(event.IsChecked());
        });
    }
    const wxBitmap& checked() const { return checked_; }
    test_frame_t frame;
    wxBitmap checked_;
    BitmapToggle* toggle;
    std::vector<bool> toggles;
};

// Across, (14 - 10) / 2 = 2; down, (15 - 10) / 2 = 2.5 is rounded to 2. The bitmap thus covers 2
// to 11 both ways, and row 12 is the first below it.
TEST(BitmapToggle, PaintsOnlyItsBitmapCentred)
{
    toggle_fixture_t f;
    EXPECT_EQ(f.toggle->GetSize(), wxSize(14, 15));
    EXPECT_EQ(f.toggle->GetName(), "check");
    EXPECT_FALSE(f.toggle->GetValue());
    ASSERT_TRUE(f.frame.show());
    // a 10 x 10 bitmap lands at (2, 2)
    EXPECT_TRUE(samples_match(grab_window(f.toggle), {{"bitmap's first column", {2, 2}, *wxGREEN},
                                                      {"bitmap", {3, 2}, *wxRED},
                                                      {"bitmap's last pixel", {11, 11}, *wxRED},
                                                      {"left of the bitmap", {1, 5}, background},
                                                      {"below the bitmap", {5, 12}, background}}));
}

TEST(BitmapToggle, WiderBitmapIsClipped)
{
    toggle_fixture_t f(wxSize(16, 10)); // x = (14 - 16) / 2 = -1
    ASSERT_TRUE(f.frame.show());
    // The green first column falls at x = -1, outside the client area, so x = 0 shows the second,
    // red one. The sixteenth column would land at 14, just past the right edge.
    EXPECT_TRUE(samples_match(grab_window(f.toggle), {{"second column at the edge", {0, 5}, *wxRED},
                                                      {"last column visible", {13, 5}, *wxRED},
                                                      {"above", {5, 1}, background}}));
}

TEST(BitmapToggle, ClicksToggleDoubleClicksOnceSetValueSilently)
{
    toggle_fixture_t f;
    ASSERT_TRUE(f.frame.show());
    wxUIActionSimulator simulator;
    ASSERT_TRUE(move_mouse_to(f.toggle, {7, 7}));
    simulator.MouseClick();
    ASSERT_TRUE(pump_until([&] { return f.toggles.size() == 1; }));
    EXPECT_TRUE(f.toggle->GetValue());
    EXPECT_EQ(f.toggles, std::vector<bool>{true});
    EXPECT_TRUE(samples_match(grab_window(f.toggle), {{"checked bitmap", {3, 2}, *wxBLUE}}));

    // The toolkit reports the second press of a double click as an event of its own, so the value
    // goes from true to false once and does not come back.
    simulator.MouseDblClick();
    ASSERT_TRUE(pump_until([&] { return f.toggles.size() == 2; }));
    pump_until([] { return false; }, std::chrono::milliseconds(100)); // a second toggle would come by now
    EXPECT_EQ(f.toggles, (std::vector<bool>{true, false}));
    EXPECT_FALSE(f.toggle->GetValue());

    f.toggle->SetValue(true);
    // Pumping gives a wrongly queued event time to arrive before the count is compared.
    pump_events();
    EXPECT_TRUE(f.toggle->GetValue());
    EXPECT_EQ(f.toggles.size(), 2u);
    EXPECT_TRUE(samples_match(grab_window(f.toggle), {{"checked bitmap", {3, 2}, *wxBLUE}}));

    // a press that leaves the toggle before the release is no click
    simulator.MouseDown();
    // The toggle covers x 10 to 23 and y 10 to 24 of the panel, so (50, 30) is clear of it.
    ASSERT_TRUE(move_mouse_to(f.frame.panel, {50, 30}));
    simulator.MouseUp();
    pump_events();
    EXPECT_EQ(f.toggles.size(), 2u);
}

TEST(CustomCaretTextCtrl, IsATextControl)
{
    test_frame_t frame(wxSize(200, 60), background);
    CustomCaretTextCtrl* field = new CustomCaretTextCtrl(frame.panel, 7, "filter", wxPoint(5, 5), wxSize(150, -1),
                                                         wxTE_PROCESS_ENTER, wxDefaultValidator, "filterText");
    EXPECT_EQ(field->GetId(), 7);
    EXPECT_EQ(field->GetValue(), "filter");
    EXPECT_EQ(field->GetName(), "filterText");
    EXPECT_TRUE(field->HasFlag(wxTE_PROCESS_ENTER));
    EXPECT_TRUE(field->SetBackgroundColour(wxColour(50, 50, 50)));
    EXPECT_EQ(field->GetBackgroundColour(), wxColour(50, 50, 50));
    EXPECT_FALSE(field->SetBackgroundColour(wxColour(50, 50, 50))); // unchanged, as for any window
}

} // namespace
} // namespace dorevezuvi
