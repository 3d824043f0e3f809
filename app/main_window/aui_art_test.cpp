// The dark art drawn into memory bitmaps and read at sample points: selected rows and their corners,
// sashes, expanders, pane buttons, tool bar grounds, buttons and separators, tabs and their close cross.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "app/application/gui_testing.h"
#include "app/main_window/aui_art.h"

namespace dorevezuvi {
namespace {

struct rgb_t {
    int r, g, b;
    bool operator==(const rgb_t& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& out, const rgb_t& c) { return out << '(' << c.r << ", " << c.g << ", " << c.b << ')'; }
rgb_t grey(int v) { return {v, v, v}; }

// A bitmap of one colour with a memory device context drawing into it.
struct drawing_t {
    drawing_t(int width, int height, rgb_t ground) : bitmap(width, height, 24)
    {
        dc.SelectObject(bitmap);
        dc.SetBackground(wxBrush(wxColour(ground.r, ground.g, ground.b)));
        dc.Clear();
    }
    rgb_t at(int x, int y)
    {
        if (!image.IsOk()) {
            dc.SelectObject(wxNullBitmap);
            image = bitmap.ConvertToImage();
        }
        return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
    }
    wxBitmap bitmap;
    wxMemoryDC dc;
    wxImage image;
};

// A frame holding a panel of a known ground colour, the window most drawings are asked for.
struct windows_t {
    windows_t()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "art");
        frame->SetBackgroundColour(wxColour(20, 20, 20));
        panel = new wxPanel(frame);
    }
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
    for (int flags : {0, int(wxCONTROL_SELECTED), int(wxCONTROL_SELECTED | wxCONTROL_FOCUSED | wxCONTROL_CURRENT)}) {
        drawing_t d(60, 30, grey(20));
        renderer.DrawItemSelectionRect(windows.panel, d.dc, wxRect(10, 10, 40, 12), flags);
        EXPECT_EQ(d.at(11, 10), grey(120)) << flags;
        EXPECT_EQ(d.at(30, 15), grey(120)) << flags;
        // corners halfway between the row and the parent's ground (20 + 120) / 2
        for (auto [x, y] : {std::pair{10, 10}, {10, 21}, {49, 21}, {49, 10}})
            EXPECT_EQ(d.at(x, y), grey(70)) << flags << " corner " << x << "," << y;
        EXPECT_EQ(d.at(9, 15), grey(20)) << flags;
        EXPECT_EQ(d.at(50, 15), grey(20)) << flags;
        EXPECT_EQ(d.at(30, 22), grey(20)) << flags;
    }
}

TEST(ArtRenderer, SplitterSashIsAFourPixelBarInEitherOrientation)
{
    windows_t windows;
    AuiArtRenderer renderer;
    {
        drawing_t d(60, 40, grey(20));
        renderer.DrawSplitterSash(windows.panel, d.dc, wxSize(60, 40), 20, wxVERTICAL);
        for (int x = 20; x < 24; ++x)
            EXPECT_EQ(d.at(x, 0), grey(70)) << x;
        EXPECT_EQ(d.at(22, 39), grey(70));
        EXPECT_EQ(d.at(19, 10), grey(20));
        EXPECT_EQ(d.at(24, 10), grey(20));
    }
    {
        drawing_t d(60, 40, grey(20));
        renderer.DrawSplitterSash(windows.panel, d.dc, wxSize(60, 40), 10, wxHORIZONTAL, wxCONTROL_CURRENT);
        for (int y = 10; y < 14; ++y)
            EXPECT_EQ(d.at(0, y), grey(70)) << y;
        EXPECT_EQ(d.at(59, 12), grey(70));
        EXPECT_EQ(d.at(30, 9), grey(20));
        EXPECT_EQ(d.at(30, 14), grey(20));
    }
}

TEST(ArtRenderer, ExpanderIconsAreCentredAndMissingOnesDrawNothing)
{
    windows_t windows;
    wxImage right("icons/NodePanelArrowRight.png"), down("icons/NodePanelArrowDown.png");
    ASSERT_TRUE(right.IsOk() && down.IsOk());
    const int w = down.GetWidth(), h = down.GetHeight();
    AuiArtRenderer renderer;
    for (bool expanded : {false, true}) {
        const wxImage& icon = expanded ? down : right;
        drawing_t d(40, 40, grey(0));
        renderer.DrawTreeItemButton(windows.panel, d.dc, wxRect(4, 6, 30, 20), expanded ? int(wxCONTROL_EXPANDED) : 0);
        const int left = 4 + (30 - w) / 2, top = 6 + (20 - h) / 2;
        int opaque = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (icon.GetAlpha(x, y) == 255) {
                    ++opaque;
                    EXPECT_EQ(d.at(left + x, top + y), (rgb_t{icon.GetRed(x, y), icon.GetGreen(x, y), icon.GetBlue(x, y)}))
                        << expanded << " at " << x << "," << y;
                }
        EXPECT_GE(opaque, 8) << expanded;
        EXPECT_EQ(d.at(left - 1, top - 1), grey(0));
    }

    // started elsewhere than the application folder: no icons, nothing drawn
    const wxString folder = wxGetCwd();
    ASSERT_TRUE(wxSetWorkingDirectory("/"));
    AuiArtRenderer without;
    wxSetWorkingDirectory(folder);
    drawing_t d(40, 40, grey(0));
    without.DrawTreeItemButton(windows.panel, d.dc, wxRect(4, 6, 30, 20), wxCONTROL_EXPANDED);
    without.DrawTreeItemButton(windows.panel, d.dc, wxRect(4, 6, 30, 20), 0);
    for (int y = 0; y < 40; y += 3)
        for (int x = 0; x < 40; x += 3)
            ASSERT_EQ(d.at(x, y), grey(0)) << x << "," << y;
}

TEST(DockArt, ColoursAndMetrics)
{
    AuiDockArt art;
    const struct {
        int id;
        rgb_t colour;
    } colours[] = {
        {wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, grey(33)},       {wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, grey(33)},
        {wxAUI_DOCKART_SASH_COLOUR, grey(70)},                 {wxAUI_DOCKART_BORDER_COLOUR, grey(60)},
        {wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, grey(200)}, {wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, grey(200)},
    };
    for (const auto& c : colours) {
        const wxColour colour = art.GetColour(c.id);
        EXPECT_EQ((rgb_t{colour.Red(), colour.Green(), colour.Blue()}), c.colour) << c.id;
    }
    EXPECT_EQ(art.GetMetric(wxAUI_DOCKART_SASH_SIZE), 4);
    EXPECT_EQ(art.GetMetric(wxAUI_DOCKART_GRADIENT_TYPE), wxAUI_GRADIENT_NONE);
    wxAuiDefaultDockArt defaults; // what is not set stays the toolkit's
    EXPECT_EQ(art.GetMetric(wxAUI_DOCKART_CAPTION_SIZE), defaults.GetMetric(wxAUI_DOCKART_CAPTION_SIZE));
    EXPECT_EQ(art.GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE), defaults.GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE));
}

TEST(DockArt, SashAndPaneButtons)
{
    windows_t windows;
    AuiDockArt art;
    {
        drawing_t d(20, 20, grey(0));
        art.DrawSash(d.dc, windows.frame, wxVERTICAL, wxRect(5, 0, 4, 20));
        EXPECT_EQ(d.at(5, 0), grey(70));
        EXPECT_EQ(d.at(8, 19), grey(70));
        EXPECT_EQ(d.at(9, 10), grey(0));
    }
    wxAuiPaneInfo pane;
    pane.window = windows.panel;
    const wxRect rect(2, 2, 16, 16);
    {
        // hovered close: a (144, 144, 144) rounded square and a white cross, no bitmap
        drawing_t d(20, 20, grey(33));
        art.DrawPaneButton(d.dc, windows.frame, wxAUI_BUTTON_CLOSE, wxAUI_BUTTON_STATE_HOVER, rect, pane);
        EXPECT_EQ(d.at(10, 3), grey(144));
        EXPECT_EQ(d.at(3, 10), grey(144));
        EXPECT_EQ(d.at(1, 1), grey(33));
        // the two strokes cross in the middle; anti-aliased, they are far lighter than the square
        EXPECT_GT(d.at(9, 9).r, 200);
        EXPECT_GT(d.at(6, 7).r, 170); // on the stroke from (5, 6) to (14, 15)
    }
    {
        // not hovered: only the cross
        drawing_t d(20, 20, grey(33));
        art.DrawPaneButton(d.dc, windows.frame, wxAUI_BUTTON_CLOSE, wxAUI_BUTTON_STATE_NORMAL, rect, pane);
        EXPECT_EQ(d.at(10, 3), grey(33));
        EXPECT_GT(d.at(9, 9).r, 200);
    }
    {
        // a pressed pin shows the square and the toolkit's pin bitmap, centred
        drawing_t d(20, 20, grey(33));
        art.DrawPaneButton(d.dc, windows.frame, wxAUI_BUTTON_PIN, wxAUI_BUTTON_STATE_PRESSED, rect, pane);
        EXPECT_EQ(d.at(3, 10), grey(144));
        int changed = 0;
        for (int y = 4; y < 16; ++y)
            for (int x = 4; x < 16; ++x)
                changed += d.at(x, y) == grey(144) ? 0 : 1;
        EXPECT_GT(changed, 4);
    }
    {
        // without a pane nothing is drawn
        drawing_t d(20, 20, grey(33));
        wxAuiPaneInfo none;
        art.DrawPaneButton(d.dc, windows.frame, wxAUI_BUTTON_CLOSE, wxAUI_BUTTON_STATE_HOVER, rect, none);
        EXPECT_EQ(d.at(10, 3), grey(33));
        EXPECT_EQ(d.at(9, 9), grey(33));
    }
}

TEST(ToolBarArt, GroundOutlineAndSeparators)
{
    windows_t windows;
    AuiToolBarArt art;
    {
        drawing_t d(40, 30, grey(0));
        art.DrawBackground(d.dc, windows.panel, wxRect(0, 0, 40, 30));
        // the outline along every side (its corner pixels are softened by the anti-aliased ends)
        EXPECT_EQ(d.at(20, 0), grey(50));
        EXPECT_EQ(d.at(0, 15), grey(50));
        EXPECT_EQ(d.at(39, 15), grey(50));
        EXPECT_EQ(d.at(20, 29), grey(50));
        EXPECT_EQ(d.at(1, 1), grey(70));
        EXPECT_EQ(d.at(20, 15), grey(70));
    }
    {
        // horizontal: a 1-pixel upright bar three quarters of the height, centred
        drawing_t d(10, 24, grey(0));
        art.DrawSeparator(d.dc, windows.panel, wxRect(0, 0, 7, 24));
        EXPECT_EQ(d.at(3, 3), grey(70));
        EXPECT_EQ(d.at(3, 20), grey(70));
        EXPECT_EQ(d.at(3, 2), grey(0));
        EXPECT_EQ(d.at(3, 21), grey(0));
        EXPECT_EQ(d.at(2, 12), grey(0));
        EXPECT_EQ(d.at(4, 12), grey(0));
    }
    {
        art.SetFlags(wxAUI_TB_VERTICAL);
        drawing_t d(24, 10, grey(0));
        art.DrawSeparator(d.dc, windows.panel, wxRect(0, 0, 24, 7));
        EXPECT_EQ(d.at(3, 3), grey(70));
        EXPECT_EQ(d.at(20, 3), grey(70));
        EXPECT_EQ(d.at(2, 3), grey(0));
        EXPECT_EQ(d.at(12, 2), grey(0));
    }
}

TEST(ToolBarArt, ButtonGroundByState)
{
    windows_t windows;
    struct case_t {
        const char* name;
        int state;
        bool sticky;
        rgb_t ground; // (0, 0, 0): none drawn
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
        wxAuiToolBarItem item;
        item.SetState(c.state);
        item.SetSticky(c.sticky);
        drawing_t d(30, 30, grey(0));
        art.DrawButton(d.dc, windows.panel, item, wxRect(2, 2, 24, 24));
        EXPECT_EQ(d.at(13, 13), c.ground) << c.name;
        EXPECT_EQ(d.at(3, 13), c.ground) << c.name;
        EXPECT_EQ(d.at(1, 1), grey(0)) << c.name;
    }
}

TEST(ToolBarArt, DisabledButtonDrawsItsDisabledImageAndGreyText)
{
    windows_t windows;
    wxImage normal(8, 8), disabled(8, 8);
    normal.SetRGB(wxRect(0, 0, 8, 8), 240, 0, 0);
    disabled.SetRGB(wxRect(0, 0, 8, 8), 0, 0, 240);
    wxAuiToolBarItem item;
    item.SetBitmap(wxBitmapBundle(wxBitmap(normal)));
    item.SetDisabledBitmap(wxBitmapBundle(wxBitmap(disabled)));
    item.SetLabel("Tool");
    AuiToolBarArt art;
    art.SetFlags(wxAUI_TB_TEXT);
    art.SetTextOrientation(wxAUI_TBTOOL_TEXT_RIGHT);
    for (bool off : {false, true}) {
        item.SetState(off ? wxAUI_BUTTON_STATE_DISABLED : wxAUI_BUTTON_STATE_NORMAL);
        drawing_t d(80, 30, grey(255));
        art.DrawButton(d.dc, windows.panel, item, wxRect(0, 0, 80, 30));
        // bitmap at (3, h / 2 - 4)
        EXPECT_EQ(d.at(5, 13), off ? (rgb_t{0, 0, 240}) : (rgb_t{240, 0, 0})) << off;
        // the label right of it, black or (100, 100, 100): its darkest pixel tells
        int darkest = 255;
        for (int y = 0; y < 30; ++y)
            for (int x = 14; x < 80; ++x)
                darkest = std::min(darkest, d.at(x, y).r);
        EXPECT_EQ(darkest, off ? 100 : 0) << off;
    }
}

TEST(TabArt, CloneKeepsTheLook)
{
    windows_t windows;
    AuiTabArt art;
    art.SetFlags(wxAUI_NB_TOP | wxAUI_NB_TAB_FIXED_WIDTH);
    art.SetSizingInfo(wxSize(300, 30), 3, nullptr);
    std::unique_ptr<wxAuiTabArt> clone(art.Clone());
    ASSERT_NE(dynamic_cast<AuiTabArt*>(clone.get()), nullptr);
    // the fixed tab width came along: both draw the same tab
    wxAuiNotebookPage page;
    page.caption = "View";
    page.active = true;
    wxRect tabs[2], button;
    int extent = 0;
    drawing_t d(200, 40, grey(70));
    art.DrawTab(d.dc, windows.panel, page, wxRect(0, 5, 200, 30), wxAUI_BUTTON_STATE_HIDDEN, &tabs[0], &button, &extent);
    clone->DrawTab(d.dc, windows.panel, page, wxRect(0, 5, 200, 30), wxAUI_BUTTON_STATE_HIDDEN, &tabs[1], &button, &extent);
    EXPECT_EQ(tabs[0], tabs[1]);
    EXPECT_EQ(d.at(tabs[1].x + 2, tabs[1].y + tabs[1].height - 3), grey(100));
}

struct tab_case_t {
    const char* name;
    wxString caption;
    bool active;
    int close_state;
};

TEST(TabArt, StripTabsAndTheCloseButton)
{
    windows_t windows;
    AuiTabArt art;
    {
        drawing_t d(20, 20, grey(0));
        art.DrawBackground(d.dc, windows.panel, wxRect(0, 0, 20, 20));
        EXPECT_EQ(d.at(10, 10), grey(70));
    }
    const tab_case_t cases[] = {
        {"active, close hovered", "View", true, wxAUI_BUTTON_STATE_HOVER},
        {"active, close shown", "View", true, wxAUI_BUTTON_STATE_NORMAL},
        {"inactive, no close", "View", false, wxAUI_BUTTON_STATE_HIDDEN},
        {"empty caption", "", false, wxAUI_BUTTON_STATE_HIDDEN},
    };
    for (const auto& c : cases) {
        drawing_t d(200, 40, grey(70));
        wxAuiNotebookPage page;
        page.caption = c.caption;
        page.active = c.active;
        const wxRect in_rect(10, 5, 180, 30);
        wxRect tab, button;
        int extent = 0;
        art.DrawTab(d.dc, windows.panel, page, in_rect, c.close_state, &tab, &button, &extent);
        EXPECT_EQ(tab.GetBottom(), in_rect.GetBottom()) << c.name;
        EXPECT_EQ(tab.x, 10) << c.name;
        const rgb_t fill = grey(c.active ? 100 : 80);
        EXPECT_EQ(d.at(tab.x + 2, tab.y + tab.height - 3), fill) << c.name;
        // the two top corners are cut by one pixel: nearer the strip than the tab, the anti-aliased edge aside
        EXPECT_LT(d.at(tab.x, tab.y).r, (70 + fill.r) / 2) << c.name;
        EXPECT_LT(d.at(tab.x + tab.width, tab.y).r, (70 + fill.r) / 2) << c.name;
        EXPECT_NEAR(d.at(tab.x + 2, tab.y).r, fill.r, 1) << c.name;
        if (c.close_state == wxAUI_BUTTON_STATE_HIDDEN)
            continue;
        EXPECT_EQ(button.width, tab.x + tab.width - button.x - 1) << c.name;
        EXPECT_EQ(button.y, tab.y + 3) << c.name;
        // hovered: a (187, 187, 187) square; the white cross in its middle either way
        EXPECT_EQ(d.at(button.x + 1, button.y + button.height / 2), c.close_state == wxAUI_BUTTON_STATE_HOVER ? grey(187) : fill)
            << c.name;
        const int middle_x = (button.x + 4 + tab.x + tab.width - 6) / 2, middle_y = tab.y + tab.height / 2;
        EXPECT_GT(d.at(middle_x, middle_y).r, 200) << c.name;
    }
}

TEST(TabArt, ALongCaptionEndsInDots)
{
    windows_t windows;
    AuiTabArt art;
    art.SetSizingInfo(wxSize(300, 30), 1, nullptr);
    wxAuiNotebookPage page;
    page.caption = "A caption far too long for a tab of this width";
    page.active = false;
    drawing_t d(100, 40, grey(70));
    wxRect tab, button;
    int extent = 0;
    // tabs sized to a narrow fixed width show what fits and "..."
    art.SetFlags(wxAUI_NB_TOP | wxAUI_NB_TAB_FIXED_WIDTH);
    art.SetSizingInfo(wxSize(60, 30), 1, nullptr);
    art.DrawTab(d.dc, windows.panel, page, wxRect(0, 5, 100, 30), wxAUI_BUTTON_STATE_HIDDEN, &tab, &button, &extent);
    // the caption is drawn in (20, 20, 20): it ends inside the tab, and something dark sits near its end
    int last_dark = -1;
    for (int x = 0; x < 100; ++x)
        for (int y = 5; y < 35; ++y)
            if (d.at(x, y).r < 50)
                last_dark = std::max(last_dark, x);
    EXPECT_GT(last_dark, 0);
    EXPECT_LT(last_dark, tab.x + tab.width);
}

} // namespace
} // namespace dorevezuvi
