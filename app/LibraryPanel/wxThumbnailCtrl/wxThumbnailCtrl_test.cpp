// The thumbnail grid on the X server: what a selected cell looks like, clicks through the toolkit, and
// the item container's rules.
#include "app/LibraryPanel/wxThumbnailCtrl/wxThumbnailCtrl.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "app/application/gui_testing.h"

namespace dorevezuvi {
namespace {

using testing::sample_t;
using testing::samples_match;

// An item whose picture is a plain colour, counting its loads.
class colour_item_t : public wxThumbnailItem {
public:
    colour_item_t(const wxString& name, wxColour colour) : wxThumbnailItem(name, "", name), colour_(colour) {}
    bool Draw(wxDC& dc, wxThumbnailCtrl*, const wxRect& rect, int) override
    {
        dc.SetBrush(wxBrush(colour_));
        dc.SetPen(*wxTRANSPARENT_PEN);
        // The block is inset by 10 pixels on each side: in a 64 by 64 picture it covers 44 by 44
        // from (10, 10), so a sample taken at (20, 20) lands on the colour.
        dc.DrawRectangle(rect.x + 10, rect.y + 10, rect.width - 20, rect.height - 20);
        return true;
    }
    bool Load(wxThumbnailCtrl*, bool) override
    {
        ++loads;
        return true;
    }
    int loads = 0;

private:
    wxColour colour_;
};

// Gives a test a shown frame with an empty grid and a log of its events. The grid is a child of
// frame.panel, which deletes it, so ctrl is a plain pointer.
struct thumbnail_ctrl_fixture : ::testing::Test {
    testing::test_frame_t frame{wxSize(400, 300)};
    wxThumbnailCtrl* ctrl = nullptr;
    std::vector<std::string> events;

    void SetUp() override
    {
        ctrl = new wxThumbnailCtrl(frame.panel, wxID_ANY, wxPoint(0, 0), wxSize(400, 300), wxTHC_SHOW_LABEL | 0x40);
        ctrl->SetThumbnailImageSize(wxSize(64, 64));
        ctrl->SetSpacing(0);
        ctrl->SetUnselectedThumbnailBackgroundColour(wxColour(20, 20, 20));
        // One colour for both kinds of selection keeps the expected fill the same whether or not
        // the grid has the keyboard focus.
        ctrl->SetFocussedSelectionColour(wxColour(120, 120, 120));
        ctrl->SetSelectionColour(wxColour(120, 120, 120));
        // Bound before an item is added, so the log is complete for these three kinds. The type is
        // captured by value because the loop variable is gone when an event comes.
        for (auto type : {wxEVT_THUMB_ITEM_SELECTED, wxEVT_THUMB_ITEM_DESELECTED, wxEVT_THUMB_LEFT_DOWN})
            ctrl->Bind(type, [this, type](wxThumbnailEvent& event) {
                const char* name = type == wxEVT_THUMB_ITEM_SELECTED ? "sel" : type == wxEVT_THUMB_ITEM_DESELECTED ? "desel" : "down";
                events.push_back(std::string(name) + ":" + std::to_string(event.GetIndex()));
            });
        ASSERT_TRUE(frame.show());
    }
};

TEST_F(thumbnail_ctrl_fixture, ASelectedCellIsFilledAndItsPictureDrawn)
{
    ctrl->Freeze();
    for (int i = 0; i < 6; ++i)
        ctrl->Append(std::make_shared<colour_item_t>(wxString::Format("item%d", i), wxColour(200, 0, 0)));
    ctrl->Thaw();
    ctrl->Select(1);
    ASSERT_TRUE(testing::wait_until_laid_out(ctrl));
    wxRect cell, picture;
    ASSERT_TRUE(ctrl->GetItemRect(1, cell));
    ASSERT_TRUE(ctrl->GetItemRectImage(1, picture));
    wxRect other;
    ctrl->GetItemRect(0, other);
    // a window manager exposes the frame some time after it is mapped: the screen is read until it shows
    // the grid's paint
    EXPECT_TRUE(testing::window_shows(ctrl, {
                                         {"selected cell fill", wxPoint(cell.x + 4, cell.y + 4), wxColour(120, 120, 120)},
                                         {"selected cell's inner corner", wxPoint(cell.x + 1, cell.y + 1), wxColour(120, 120, 120)},
                                         {"selected cell's outline", cell.GetPosition(), wxColour(20, 20, 20)},
                                         {"selected cell's far outline", cell.GetBottomRight(), wxColour(20, 20, 20)},
                                         {"selected cell's far inner corner", cell.GetBottomRight() - wxPoint(1, 1), wxColour(120, 120, 120)},
                                         {"selected picture", picture.GetPosition() + wxPoint(20, 20), wxColour(200, 0, 0)},
                                         {"unselected cell fill", wxPoint(other.x + 4, other.y + 4), wxColour(20, 20, 20)},
                                         {"background past the items", wxPoint(395, 295), wxColour(51, 51, 51)},
                                     }));
}

TEST_F(thumbnail_ctrl_fixture, ClicksThroughTheServerSelectAndReport)
{
    for (int i = 0; i < 4; ++i)
        ctrl->Append(std::make_shared<colour_item_t>(wxString::Format("item%d", i), *wxBLUE));
    wxRect cell;
    ASSERT_TRUE(ctrl->GetItemRect(2, cell));
    ASSERT_TRUE(testing::move_mouse_to(ctrl, cell.GetPosition() + wxPoint(10, 10)));
    wxUIActionSimulator mouse;
    mouse.MouseClick();
    // The press is reported after the selection, so a last entry that starts with "down" means
    // that both have arrived. With position 0, rfind matches at the start of the string only.
    ASSERT_TRUE(testing::pump_until([this] { return !events.empty() && events.back().rfind("down", 0) == 0; }));
    // Comparing the whole log also shows that no "desel" entry came, as nothing was selected
    // before the click.
    EXPECT_EQ(events, (std::vector<std::string>{"sel:2", "down:2"}));
    EXPECT_EQ(ctrl->GetSelections().size(), 1u);
    EXPECT_EQ(ctrl->GetFocusItem(), 2);
}

TEST_F(thumbnail_ctrl_fixture, TheContainerHoldsEachItemOnceAndKeepsRemovedItemsAlive)
{
    auto a = std::make_shared<colour_item_t>("b.qvn", *wxRED);
    auto b = std::make_shared<colour_item_t>("A.qvn", *wxRED);
    EXPECT_EQ(ctrl->Append(a), 0);
    EXPECT_EQ(ctrl->Append(b), 1);
    // The 2 equals the count and is not the index of a, which is still 0; GetItem(2) below gives
    // null.
    EXPECT_EQ(ctrl->Append(a), 2); // already held: the count stays, Load still runs
    EXPECT_EQ(ctrl->GetCount(), 2);
    EXPECT_EQ(a->loads, 2);
    EXPECT_EQ(ctrl->FindItem(b), 1);
    EXPECT_FALSE(ctrl->GetItem(2));
    ctrl->Select(0);
    // Sorting puts "A.qvn" before "b.qvn", so a moves from index 0 to 1 and the selected index has
    // to move with it.
    ctrl->Sort();
    EXPECT_EQ(ctrl->GetItem(0), b);
    EXPECT_EQ(ctrl->GetSelections().size(), 1u);
    EXPECT_EQ(ctrl->GetSelections()[0], 1); // the selection stayed with its item
    const wxThumbnailItemPtr held = ctrl->GetItem(1);
    ctrl->Delete(1);
    ctrl->Delete(5); // out of range: nothing
    EXPECT_EQ(ctrl->GetCount(), 1);
    EXPECT_EQ(held->m_filename, "b.qvn");
    ctrl->Clear();
    EXPECT_EQ(ctrl->GetCount(), 0);
    EXPECT_TRUE(ctrl->GetSelections().empty());
}

// Items put in one by one stand where appending each and sorting would put them, equal names in the order
// they came, names beyond ASCII by their UTF-8 bytes; the selection stays with its item.
TEST_F(thumbnail_ctrl_fixture, InsertedItemsStandWhereAppendingAndSortingPutsThem)
{
    std::vector<wxThumbnailItemPtr> items;
    // The order expected below follows the name without its directory and without regard to case:
    // "/x/A.qvn" counts as "a.qvn" and precedes "a.qvn" and "/y/a.qvn", which come later. The
    // accented name starts with byte 0xC3, above the ASCII letters, so it goes last.
    for (const char* name : {"b.qvn", "/x/A.qvn", "\xc3\xa9.qvn", "c.qvn", "a.qvn", "B.qvn", "/y/a.qvn", "0.qvn", "Z.qvn"}) {
        items.push_back(std::make_shared<colour_item_t>(wxString::FromUTF8(name), *wxRED));
        const int n = ctrl->InsertSorted(items.back());
        EXPECT_EQ(ctrl->GetItem(n), items.back()) << name;
        // The second name goes in at index 0, ahead of "b.qvn". Of the later names just "0.qvn"
        // lands before it, so the selection and the focus are expected at index 1.
        if (items.size() == 2)
            ctrl->Select(n); // A
    }
    // "0.qvn" and the three names that count as "a.qvn" stand ahead, so "b.qvn" is at 4. Unlike
    // Append, a repeated insertion returns the index where the item stands.
    EXPECT_EQ(ctrl->InsertSorted(items[0]), 4) << "one held already moved";
    EXPECT_EQ(ctrl->GetCount(), int(items.size()));
    std::vector<std::string> order;
    for (int n = 0; n < ctrl->GetCount(); ++n)
        order.push_back(ctrl->GetItem(n)->m_filename.utf8_string());
    EXPECT_EQ(order, (std::vector<std::string>{"0.qvn", "/x/A.qvn", "a.qvn", "/y/a.qvn", "b.qvn", "B.qvn", "c.qvn", "Z.qvn",
                                               "\xc3\xa9.qvn"}));
    EXPECT_EQ(ctrl->GetSelections(), wxArrayInt(1, 1)) << "the selection left its item";
    EXPECT_EQ(ctrl->GetFocusItem(), 1);
}

TEST_F(thumbnail_ctrl_fixture, ScrollingFollowsTheGridAndEnsureVisible)
{
    // If a cell is at least as wide as its picture, at most three fit into 400 pixels, so 40 items
    // need 14 rows or more and the grid has to scroll.
    ctrl->SetThumbnailImageSize(wxSize(128, 128));
    ctrl->Freeze();
    for (int i = 0; i < 40; ++i)
        ctrl->Append(std::make_shared<colour_item_t>(wxString::Format("item%02d", i), *wxGREEN));
    int x = 0, y = 0;
    ctrl->GetVirtualSize(&x, &y);
    EXPECT_LE(y, 300); // frozen: nothing set up yet
    ctrl->Thaw();
    ctrl->GetVirtualSize(&x, &y);
    // Rounds up to whole rows: with three per row, 39 / 3 + 1 = 14, and the last row holds one
    // item.
    const int rows = (40 - 1) / ctrl->grid().per_row(ctrl->GetClientSize().x) + 1;
    // The virtual height is expected in whole steps of 10 pixels, so the integer division drops
    // the remainder: 1918 would become 1910.
    EXPECT_EQ(y, 10 * ((rows * ctrl->GetCellHeight()) / 10));
    ctrl->EnsureVisible(39);
    wxRect last;
    // By default the rectangle is relative to the scrolled view, so the two checks below mean that
    // the last row is in sight from top to bottom.
    ctrl->GetItemRect(39, last);
    EXPECT_GE(last.y, 0);
    EXPECT_LE(last.GetBottom(), ctrl->GetClientSize().y);
}

} // namespace
} // namespace dorevezuvi
