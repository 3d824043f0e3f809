// The dark art painted into memory bitmaps and read at sample points: selected rows and their corners,
// sashes, expanders, pane buttons, tool bar grounds, buttons and separators, tabs and their close cross.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <wx/dc.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "app/application/gui_testing.h"
#include "app/main_window/aui_art.h"

namespace dorevezuvi {
namespace {

using testing::paint_to_image;
using testing::pixel_at;
using testing::sample_t;
using testing::samples_match;

// Each test has an art class draw through paint_to_image into a small image over a known ground,
// then checks single pixels with samples_match. Where anti-aliased strokes, cut corners or text
// leave no exact colour to expect, red_at gives a level to compare instead. The drawing calls get
// their window from windows_t, while each test builds its own art objects, so flags set on one
// never reach another test. The expander test reads icon files by relative path, so the tests have
// to start in the folder that holds icons.
wxColour grey(int v) { return wxColour(v, v, v); }
// One channel is enough because in a grey pixel all three are equal, and a plain number can be
// compared with less-than and greater-than.
int red_at(const wxImage& image, int x, int y) { return pixel_at(image, wxPoint(x, y)).Red(); }

// A frame holding a panel on a (20, 20, 20) ground: the window that most drawings are asked for.
struct windows_t {
    // The frame's ground has to be set to 20 because the renderer blends the corners of selected
    // rows with it; another value here changes the corner colour that the row test expects.
    windows_t()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "art");
        frame->SetBackgroundColour(grey(20));
        panel = new wxPanel(frame);
    }
    // Destroying the frame takes the panel with it, so neither pointer is deleted directly. A
    // top-level window is only queued for deletion by Destroy, and pumping events lets that
    // deletion happen before the next test starts.
    ~windows_t()
    {
        frame->Destroy();
        testing::pump_events();
    }
    wxFrame* frame;
    wxPanel* panel;
};

TEST(ArtRenderer, SelectedRowIsFlatWithSoftCornersWhateverTheFlags)
{
    windows_t windows;
    AuiArtRenderer renderer;
    // No flags, selected only, and selected with focus and current all have to give the same
    // pixels, so one list of samples serves the three passes.
    for (int flags : {0, int(wxCONTROL_SELECTED), int(wxCONTROL_SELECTED | wxCONTROL_FOCUSED | wxCONTROL_CURRENT)}) {
        // The row at (10, 10) sized 40 by 12 covers x 10 to 49 and y 10 to 21. The corner samples
        // sit on those limits and the outside ones a pixel beyond: 9, 50 and 22.
        const wxImage image = paint_to_image(wxSize(60, 30), grey(20), [&](wxDC& dc) {
            renderer.DrawItemSelectionRect(windows.panel, dc, wxRect(10, 10, 40, 12), flags);
        });
        // corners halfway between the row and the parent's ground: (20 + 120) / 2
        EXPECT_TRUE(samples_match(image, {{"row", {30, 15}, grey(120)},
                                          {"top edge", {11, 10}, grey(120)},
                                          {"top left", {10, 10}, grey(70)},
                                          {"bottom left", {10, 21}, grey(70)},
                                          {"bottom right", {49, 21}, grey(70)},
                                          {"top right", {49, 10}, grey(70)},
                                          {"left of the row", {9, 15}, grey(20)},
                                          {"right of the row", {50, 15}, grey(20)},
                                          {"below the row", {30, 22}, grey(20)}}))
            << "flags " << flags;
    }
}

TEST(ArtRenderer, SplitterSashIsAFourPixelBarInEitherOrientation)
{
    windows_t windows;
    AuiArtRenderer renderer;
    // For wxVERTICAL the position is an x coordinate: 20 with a width of four fills columns 20 to
    // 23 over the whole height, leaving 19 and 24 untouched.
    const wxImage upright = paint_to_image(wxSize(60, 40), grey(20), [&](wxDC& dc) {
        renderer.DrawSplitterSash(windows.panel, dc, wxSize(60, 40), 20, wxVERTICAL);
    });
    EXPECT_TRUE(samples_match(upright, {{"first column", {20, 0}, grey(70)},
                                        {"last column", {23, 0}, grey(70)},
                                        {"bottom", {22, 39}, grey(70)},
                                        {"left of it", {19, 10}, grey(20)},
                                        {"right of it", {24, 10}, grey(20)}}));
    const wxImage lying = paint_to_image(wxSize(60, 40), grey(20), [&](wxDC& dc) {
        // Here the position is a y coordinate, filling rows 10 to 13. The hover flag is passed as
        // well to show that it does not change the colour.
        renderer.DrawSplitterSash(windows.panel, dc, wxSize(60, 40), 10, wxHORIZONTAL, wxCONTROL_CURRENT);
    });
    EXPECT_TRUE(samples_match(lying, {{"first row", {0, 10}, grey(70)},
                                      {"last row", {0, 13}, grey(70)},
                                      {"right end", {59, 12}, grey(70)},
                                      {"above it", {30, 9}, grey(20)},
                                      {"below it", {30, 14}, grey(20)}}));
}

TEST(ArtRenderer, ExpanderIconsAreCentredAndMissingOnesDrawNothing)
{
    windows_t windows;
    wxImage right("icons/NodePanelArrowRight.png"), down("icons/NodePanelArrowDown.png");
    // The pixel loops below read these images directly, so the test stops here if either file
    // fails to load.
    ASSERT_TRUE(right.IsOk() && down.IsOk());
    // The size of the down icon is used for both, so the two files must have equal dimensions.
    const int w = down.GetWidth(), h = down.GetHeight();
    AuiArtRenderer renderer;
    for (bool expanded : {false, true}) {
        const wxImage& icon = expanded ? down : right;
        const wxImage image = paint_to_image(wxSize(40, 40), grey(0), [&](wxDC& dc) {
            renderer.DrawTreeItemButton(windows.panel, dc, wxRect(4, 6, 30, 20), expanded ? int(wxCONTROL_EXPANDED) : 0);
        });
        // This repeats the renderer's centring with the same integer division. A 16 by 16 icon in
        // the rectangle (4, 6, 30, 20) would start at x 4 + 14 / 2 = 11 and y 6 + 4 / 2 = 8.
        const int left = 4 + (30 - w) / 2, top = 6 + (20 - h) / 2;
        std::vector<sample_t> samples{{"outside the icon", {left - 1, top - 1}, grey(0)}};
        // Only fully opaque pixels are sampled, since a translucent one would be mixed with the
        // black ground and no longer match the file.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (icon.GetAlpha(x, y) == 255)
                    samples.push_back({"icon pixel", {left + x, top + y}, wxColour(icon.GetRed(x, y), icon.GetGreen(x, y), icon.GetBlue(x, y))});
        // One of the samples is the point outside, so at least seven opaque pixels are needed.
        // Without this an empty or wholly translucent icon would pass with nothing compared.
        EXPECT_GE(samples.size(), 8u);
        EXPECT_TRUE(samples_match(image, samples)) << (expanded ? "expanded" : "collapsed");
    }

    // started elsewhere than the application folder: no icons, nothing drawn
    const wxString folder = wxGetCwd();
    // The working directory belongs to the whole process, so it is changed only around the
    // constructor below, where the icons are looked up.
    ASSERT_TRUE(wxSetWorkingDirectory("/"));
    AuiArtRenderer without;
    // The folder is restored before painting. A renderer that loaded its icons only when drawing
    // would find them again and fail the blank check.
    wxSetWorkingDirectory(folder);
    const wxImage image = paint_to_image(wxSize(40, 40), grey(0), [&](wxDC& dc) {
        without.DrawTreeItemButton(windows.panel, dc, wxRect(4, 6, 30, 20), wxCONTROL_EXPANDED);
        without.DrawTreeItemButton(windows.panel, dc, wxRect(4, 6, 30, 20), 0);
    });
    // Every third pixel in both directions gives 14 by 14 samples, close enough together to catch
    // an icon drawn anywhere near the middle.
    std::vector<sample_t> blank;
    for (int y = 0; y < 40; y += 3)
        for (int x = 0; x < 40; x += 3)
            blank.push_back({"ground", {x, y}, grey(0)});
    EXPECT_TRUE(samples_match(image, blank));
}

TEST(DockArt, ColoursAndMetrics)
{
    AuiDockArt art;
    const struct {
        int id;
        wxColour colour;
    } colours[] = {
        {wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, grey(33)},       {wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, grey(33)},
        {wxAUI_DOCKART_SASH_COLOUR, grey(70)},                 {wxAUI_DOCKART_BORDER_COLOUR, grey(60)},
        {wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, grey(200)}, {wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, grey(200)},
    };
    // Comparing the packed RGB value leaves alpha out, and the printed id tells which setting
    // differs.
    for (const auto& c : colours)
        EXPECT_EQ(art.GetColour(c.id).GetRGB(), c.colour.GetRGB()) << c.id;
    EXPECT_EQ(art.GetMetric(wxAUI_DOCKART_SASH_SIZE), 4);
    EXPECT_EQ(art.GetMetric(wxAUI_DOCKART_GRADIENT_TYPE), wxAUI_GRADIENT_NONE);
    wxAuiDefaultDockArt defaults; // what is not set stays the toolkit's
    // The expected sizes come from a fresh default art and not from fixed numbers, so the test
    // holds whatever sizes the toolkit picks.
    EXPECT_EQ(art.GetMetric(wxAUI_DOCKART_CAPTION_SIZE), defaults.GetMetric(wxAUI_DOCKART_CAPTION_SIZE));
    EXPECT_EQ(art.GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE), defaults.GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE));
}

TEST(DockArt, SashAndPaneButtons)
{
    windows_t windows;
    AuiDockArt art;
    const wxImage sash = paint_to_image(wxSize(20, 20), grey(0), [&](wxDC& dc) {
        // The rectangle covers columns 5 to 8, so column 9 must keep the ground.
        art.DrawSash(dc, windows.frame, wxVERTICAL, wxRect(5, 0, 4, 20));
    });
    EXPECT_TRUE(samples_match(sash, {{"top", {5, 0}, grey(70)}, {"bottom", {8, 19}, grey(70)}, {"beside", {9, 10}, grey(0)}}));

    wxAuiPaneInfo pane;
    // The pane needs a window for its buttons to be drawn at all; the last case of this test
    // leaves it unset.
    pane.window = windows.panel;
    const wxRect rect(2, 2, 16, 16);
    // Paints one button on a ground of 33, the caption colour. The 16-pixel rectangle starts at
    // (2, 2), which leaves a margin where (1, 1) shows anything drawn outside it.
    const auto button = [&](int which, int state, wxAuiPaneInfo& of) {
        return paint_to_image(wxSize(20, 20), grey(33), [&](wxDC& dc) { art.DrawPaneButton(dc, windows.frame, which, state, rect, of); });
    };
    // hovered close: a (144, 144, 144) rounded square and a white cross, no bitmap; the strokes are
    // anti-aliased, so on them only "far lighter than the square" is asked
    const wxImage hovered = button(wxAUI_BUTTON_CLOSE, wxAUI_BUTTON_STATE_HOVER, pane);
    EXPECT_TRUE(samples_match(hovered, {{"square, top", {10, 3}, grey(144)},
                                        {"square, left", {3, 10}, grey(144)},
                                        {"outside", {1, 1}, grey(33)}}));
    EXPECT_GT(red_at(hovered, 9, 9), 200) << "where the strokes cross";
    // The limit of 170 lies above the square's 144 but well below white, so a softened stroke
    // pixel passes and a bare square does not.
    EXPECT_GT(red_at(hovered, 6, 7), 170) << "on the stroke from (5, 6) to (14, 15)";

    const wxImage plain = button(wxAUI_BUTTON_CLOSE, wxAUI_BUTTON_STATE_NORMAL, pane);
    EXPECT_TRUE(samples_match(plain, {{"no square", {10, 3}, grey(33)}}));
    EXPECT_GT(red_at(plain, 9, 9), 200) << "the cross without the square";

    // a pressed pin: the square and the toolkit's pin bitmap centred on it
    const wxImage pin = button(wxAUI_BUTTON_PIN, wxAUI_BUTTON_STATE_PRESSED, pane);
    EXPECT_TRUE(samples_match(pin, {{"square", {3, 10}, grey(144)}}));
    // The shape of the pin is the toolkit's own, so no particular pixel is expected. It is enough
    // that some pixels inside the square differ from its colour.
    int changed = 0;
    for (int y = 4; y < 16; ++y)
        for (int x = 4; x < 16; ++x)
            changed += pixel_at(pin, wxPoint(x, y)) == grey(144) ? 0 : 1;
    EXPECT_GT(changed, 4) << "the pin bitmap";

    wxAuiPaneInfo none;
    // This is the same hovered close button as above except for the pane's missing window, so the
    // blank result can come only from that.
    const wxImage without = button(wxAUI_BUTTON_CLOSE, wxAUI_BUTTON_STATE_HOVER, none);
    EXPECT_TRUE(samples_match(without, {{"no square", {10, 3}, grey(33)}, {"no cross", {9, 9}, grey(33)}}));
}

TEST(ToolBarArt, GroundOutlineAndSeparators)
{
    windows_t windows;
    AuiToolBarArt art;
    const wxImage ground = paint_to_image(wxSize(40, 30), grey(0), [&](wxDC& dc) {
        art.DrawBackground(dc, windows.panel, wxRect(0, 0, 40, 30));
    });
    // the outline along each side (its corner pixels are softened by the anti-aliased line ends)
    EXPECT_TRUE(samples_match(ground, {{"top", {20, 0}, grey(50)},
                                       {"left", {0, 15}, grey(50)},
                                       {"right", {39, 15}, grey(50)},
                                       {"bottom", {20, 29}, grey(50)},
                                       {"inside", {1, 1}, grey(70)},
                                       {"middle", {20, 15}, grey(70)}}));

    // horizontal bar: an upright 1-pixel line three quarters of the height, centred
    const wxImage across = paint_to_image(wxSize(10, 24), grey(0), [&](wxDC& dc) {
        // A width of 7 puts the line at x 7 / 2 = 3. Three quarters of 24 is 18, and (24 - 18) / 2
        // = 3 starts it at row 3, so it ends at row 20.
        art.DrawSeparator(dc, windows.panel, wxRect(0, 0, 7, 24));
    });
    EXPECT_TRUE(samples_match(across, {{"top end", {3, 3}, grey(70)},
                                       {"bottom end", {3, 20}, grey(70)},
                                       {"above", {3, 2}, grey(0)},
                                       {"below", {3, 21}, grey(0)},
                                       {"left", {2, 12}, grey(0)},
                                       {"right", {4, 12}, grey(0)}}));
    // The separator's direction follows the art's flags and not the shape of the rectangle, so
    // they must be set before drawing. They stay set, which is why the horizontal case comes
    // first.
    art.SetFlags(wxAUI_TB_VERTICAL);
    const wxImage down = paint_to_image(wxSize(24, 10), grey(0), [&](wxDC& dc) {
        art.DrawSeparator(dc, windows.panel, wxRect(0, 0, 24, 7));
    });
    EXPECT_TRUE(samples_match(down, {{"left end", {3, 3}, grey(70)},
                                     {"right end", {20, 3}, grey(70)},
                                     {"before", {2, 3}, grey(0)},
                                     {"above", {12, 2}, grey(0)}}));
}

TEST(ToolBarArt, ButtonGroundByState)
{
    windows_t windows;
    // The table fixes which state wins. Disabled suppresses the ground even when hovered, pressed
    // gives 120 whether checked or not, and hovered or sticky gives 120 that turns to 187 when
    // also checked.
    struct case_t {
        const char* name;
        int state;
        bool sticky;
        wxColour ground; // black: none drawn
    } cases[] = {
        {"normal", wxAUI_BUTTON_STATE_NORMAL, false, grey(0)},
        {"pressed", wxAUI_BUTTON_STATE_PRESSED, false, grey(120)},
        {"pressed and checked", wxAUI_BUTTON_STATE_PRESSED | wxAUI_BUTTON_STATE_CHECKED, false, grey(120)},
        {"hovered", wxAUI_BUTTON_STATE_HOVER, false, grey(120)},
        {"hovered and checked", wxAUI_BUTTON_STATE_HOVER | wxAUI_BUTTON_STATE_CHECKED, false, grey(187)},
        {"sticky looks hovered", wxAUI_BUTTON_STATE_NORMAL, true, grey(120)},
        {"sticky and checked", wxAUI_BUTTON_STATE_CHECKED, true, grey(187)},
        {"checked", wxAUI_BUTTON_STATE_CHECKED, false, grey(120)},
        {"disabled and hovered", wxAUI_BUTTON_STATE_DISABLED | wxAUI_BUTTON_STATE_HOVER, false, grey(0)},
    };
    AuiToolBarArt art;
    for (const auto& c : cases) {
        // A new item for each case keeps state and stickiness from carrying over. It has no bitmap
        // or label, so the middle pixel shows the ground alone.
        wxAuiToolBarItem item;
        item.SetState(c.state);
        item.SetSticky(c.sticky);
        const wxImage image = paint_to_image(wxSize(30, 30), grey(0), [&](wxDC& dc) {
            art.DrawButton(dc, windows.panel, item, wxRect(2, 2, 24, 24));
        });
        // The left sample is taken at half height, clear of the rounded corners.
        EXPECT_TRUE(samples_match(image, {{"middle", {13, 13}, c.ground}, {"left", {3, 13}, c.ground}, {"outside", {1, 1}, grey(0)}}))
            << c.name;
    }
}

TEST(ToolBarArt, DisabledButtonDrawsItsDisabledImageAndGreyText)
{
    windows_t windows;
    wxImage normal(8, 8), disabled(8, 8);
    // Pure red and pure blue make it plain from a single pixel which of the two bitmaps was drawn.
    normal.SetRGB(wxRect(0, 0, 8, 8), 240, 0, 0);
    disabled.SetRGB(wxRect(0, 0, 8, 8), 0, 0, 240);
    wxAuiToolBarItem item;
    item.SetBitmap(wxBitmapBundle(wxBitmap(normal)));
    item.SetDisabledBitmap(wxBitmapBundle(wxBitmap(disabled)));
    item.SetLabel("Tool");
    AuiToolBarArt art;
    // Labels are drawn only with the text flag set; without it the search for the darkest pixel
    // would find just the white ground.
    art.SetFlags(wxAUI_TB_TEXT);
    art.SetTextOrientation(wxAUI_TBTOOL_TEXT_RIGHT);
    for (bool off : {false, true}) {
        item.SetState(off ? wxAUI_BUTTON_STATE_DISABLED : wxAUI_BUTTON_STATE_NORMAL);
        // On a white ground anti-aliasing can only lighten the text, so the darkest pixel is the
        // text colour itself.
        const wxImage image = paint_to_image(wxSize(80, 30), grey(255), [&](wxDC& dc) {
            art.DrawButton(dc, windows.panel, item, wxRect(0, 0, 80, 30));
        });
        // the bitmap at (3, h / 2 - 4)
        EXPECT_TRUE(samples_match(image, {{"bitmap", {5, 13}, off ? wxColour(0, 0, 240) : wxColour(240, 0, 0)}})) << off;
        // the label right of it, black or (100, 100, 100): its darkest pixel tells
        int darkest = 255;
        // The scan starts at x 14, past the bitmap that covers x 3 to 10. The blue bitmap has a
        // red value of 0 and would otherwise be taken for black text.
        for (int y = 0; y < 30; ++y)
            for (int x = 14; x < 80; ++x)
                darkest = std::min(darkest, red_at(image, x, y));
        EXPECT_EQ(darkest, off ? 100 : 0) << off;
    }
}

TEST(TabArt, CloneKeepsTheLook)
{
    windows_t windows;
    AuiTabArt art;
    // With fixed-width tabs the width comes from the sizing info and not from the caption, so a
    // clone that lost this state would draw a tab of another size.
    art.SetFlags(wxAUI_NB_TOP | wxAUI_NB_TAB_FIXED_WIDTH);
    art.SetSizingInfo(wxSize(300, 30), 3, nullptr);
    // Clone hands over a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<wxAuiTabArt> clone(art.Clone());
    // The cast fails if Clone returns the toolkit's base art, which would lose the dark drawing.
    ASSERT_NE(dynamic_cast<AuiTabArt*>(clone.get()), nullptr);
    // the fixed tab width came along: both draw the same tab
    wxAuiNotebookPage page;
    page.caption = "View";
    page.active = true;
    wxRect tabs[2], button;
    int extent = 0;
    const wxImage image = paint_to_image(wxSize(200, 40), grey(70), [&](wxDC& dc) {
        art.DrawTab(dc, windows.panel, page, wxRect(0, 5, 200, 30), wxAUI_BUTTON_STATE_HIDDEN, &tabs[0], &button, &extent);
        // The clone paints second over the same place, so the pixel checked below is the clone's
        // work.
        clone->DrawTab(dc, windows.panel, page, wxRect(0, 5, 200, 30), wxAUI_BUTTON_STATE_HIDDEN, &tabs[1], &button, &extent);
    });
    EXPECT_EQ(tabs[0], tabs[1]);
    EXPECT_TRUE(samples_match(image, {{"selected tab", {tabs[1].x + 2, tabs[1].y + tabs[1].height - 3}, grey(100)}}));
}

TEST(TabArt, StripTabsAndTheCloseButton)
{
    windows_t windows;
    AuiTabArt art;
    const wxImage strip = paint_to_image(wxSize(20, 20), grey(0), [&](wxDC& dc) {
        art.DrawBackground(dc, windows.panel, wxRect(0, 0, 20, 20));
    });
    EXPECT_TRUE(samples_match(strip, {{"strip", {10, 10}, grey(70)}}));

    // The cases pair the selected tab with a hovered and a plain close button, and the unselected
    // one with none. The empty caption checks that a tab without text still gets its full shape.
    const struct {
        const char* name;
        wxString caption;
        bool active;
        int close_state;
    } cases[] = {
        {"active, close hovered", "View", true, wxAUI_BUTTON_STATE_HOVER},
        {"active, close shown", "View", true, wxAUI_BUTTON_STATE_NORMAL},
        {"inactive, no close", "View", false, wxAUI_BUTTON_STATE_HIDDEN},
        {"empty caption", "", false, wxAUI_BUTTON_STATE_HIDDEN},
    };
    for (const auto& c : cases) {
        wxAuiNotebookPage page;
        page.caption = c.caption;
        page.active = c.active;
        const wxRect in_rect(10, 5, 180, 30);
        wxRect tab, button;
        int extent = 0;
        const wxImage image = paint_to_image(wxSize(200, 40), grey(70), [&](wxDC& dc) {
            art.DrawTab(dc, windows.panel, page, in_rect, c.close_state, &tab, &button, &extent);
        });
        // The tab stands on the bottom of the rectangle it was given, at 5 + 30 - 1 = 34, whatever
        // height it chose for itself.
        EXPECT_EQ(tab.GetBottom(), in_rect.GetBottom()) << c.name;
        EXPECT_EQ(tab.x, 10) << c.name;
        const wxColour fill = grey(c.active ? 100 : 80);
        // The first sample lies near the lower left corner, away from the caption and the close
        // button.
        EXPECT_TRUE(samples_match(image, {{"tab", {tab.x + 2, tab.y + tab.height - 3}, fill},
                                          {"top edge", {tab.x + 2, tab.y}, fill, 1}}))
            << c.name;
        // the two top corners are cut by one pixel: nearer the strip than the tab, the anti-aliased edge aside
        EXPECT_LT(red_at(image, tab.x, tab.y), (70 + fill.Red()) / 2) << c.name;
        // The right corner is read at x + width, one column past the rectangle's last, because the
        // drawn outline reaches that far.
        EXPECT_LT(red_at(image, tab.x + tab.width, tab.y), (70 + fill.Red()) / 2) << c.name;
        if (c.close_state == wxAUI_BUTTON_STATE_HIDDEN)
            continue;
        // The button's rectangle ends one pixel short of the tab's right edge, so its width
        // follows from where it starts.
        EXPECT_EQ(button.width, tab.x + tab.width - button.x - 1) << c.name;
        EXPECT_EQ(button.y, tab.y + 3) << c.name;
        // hovered: a (187, 187, 187) square; the white cross in its middle either way
        EXPECT_TRUE(samples_match(image, {{"close button's left edge", {button.x + 1, button.y + button.height / 2},
                                           c.close_state == wxAUI_BUTTON_STATE_HOVER ? grey(187) : fill}}))
            << c.name;
        // The cross runs from four pixels inside the button's left edge to six before the tab's
        // right edge; the mean of the two is the column where its strokes meet.
        EXPECT_GT(red_at(image, (button.x + 4 + tab.x + tab.width - 6) / 2, tab.y + tab.height / 2), 200) << c.name;
    }
}

TEST(TabArt, ALongCaptionEndsInDots)
{
    windows_t windows;
    AuiTabArt art;
    art.SetFlags(wxAUI_NB_TOP | wxAUI_NB_TAB_FIXED_WIDTH);
    // One fixed-width tab in a strip 60 wide cannot grow to fit the caption, which forces the text
    // to be shortened.
    art.SetSizingInfo(wxSize(60, 30), 1, nullptr);
    wxAuiNotebookPage page;
    page.caption = "A caption far too long for a tab of this width";
    page.active = false;
    wxRect tab, button;
    int extent = 0;
    const wxImage image = paint_to_image(wxSize(100, 40), grey(70), [&](wxDC& dc) {
        // The rectangle passed is 100 wide, more than the tab, so an uncut caption would have room
        // to run on and be noticed.
        art.DrawTab(dc, windows.panel, page, wxRect(0, 5, 100, 30), wxAUI_BUTTON_STATE_HIDDEN, &tab, &button, &extent);
    });
    // the (20, 20, 20) caption ends inside the tab, where whole it would run to the edge of the strip
    int last_dark = -1;
    // The limit of 50 separates the caption's 20 from the tab's 80 and the strip's 70, and the
    // loop keeps the rightmost column with such a pixel.
    for (int x = 0; x < 100; ++x)
        for (int y = 5; y < 35; ++y)
            if (red_at(image, x, y) < 50)
                last_dark = std::max(last_dark, x);
    // If no caption were drawn the value would stay -1 and the next check would pass for nothing.
    EXPECT_GT(last_dark, 0);
    EXPECT_LT(last_dark, tab.x + tab.width);
}

} // namespace
} // namespace dorevezuvi
