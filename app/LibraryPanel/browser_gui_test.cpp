// The node browser over a controller bound to the AVX build, with nodes whose previews the test delivers
// itself, from another thread: every node in the grid at every size, reached by scrolling and by the keys
// whatever order the pictures come in, pictures asked for the cells shown and let go beyond the size's
// limit, the cancelled requests, the delivered pictures and a delivery that arrives after its page is
// gone; cells that fit a grid lower than their pictures; nodes joining at their places in name order;
// copies dropped or duplicated into the project; and the pictures the render core draws of real textures.
#include <wx/aui/auibook.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "app/GraphEditor/events.h"
#include "app/LibraryPanel/Browser.h"
#include "app/LibraryPanel/browser_testing.h"
#include "app/LibraryPanel/wxThumbnailCtrl/thumbnail_testing.h"
#include "app/application/controller_testing.h"
#include "app/application/gui_testing.h"
#include "app/commands/connections.h"
#include "app/commands/node_helpers.h"
#include "app/graph_editing/graph_operations.h"
#include "app/graph_editing/interaction_states.h"
#include "app/graph_editing/node_drop.h"
#include "app/main_window/window_ids.h"
#include "core/api/ids.h"
#include "core/api/image_preview.h"
#include "core/api/image_texture.h"
#include "core/api/values.h"
#include "object_model/basic_string.h"
#include "object_model/basic_unknown_map.h"

namespace dorevezuvi {
namespace {

using namespace testing;
using iface::iptr;

struct browser_test : ::testing::Test {
    browser_test()
    {
        c->find_app_folder(QUORVEL_CORE_DIR);
        bound = c->bind_render_core(11);
        c->new_project();
        frame = new wxFrame(nullptr, wxID_ANY, "browser", wxPoint(100, 100), wxSize(600, 400));
        browser = new Browser(frame, c.controller, c.controller, false);
        frame->Show();
        pump_until([&] { return browser->IsShownOnScreen(); });
    }
    ~browser_test() override
    {
        if (frame)
            frame->Destroy();
        pump_events();
    }
    BrowserPage* materials() const { return browser->page(0); }

    controller_holder_t c;
    bool bound = false;
    wxFrame* frame = nullptr;
    Browser* browser = nullptr;
};

TEST_F(browser_test, TheLargestSizeKeepsEveryNodeAndClearingCancelsTheirRequests)
{
    ASSERT_TRUE(bound);
    BrowserPage* page = materials();
    page->set_size_index(4);
    EXPECT_EQ(page->current_limit(), 1);
    fake_material_t *first_raw = nullptr, *second_raw = nullptr;
    const auto first = make_fake_material("first", first_raw), second = make_fake_material("second", second_raw);
    page->show_node(first);
    page->show_node(second);
    EXPECT_EQ(page->node_count(), 2u) << "the cells of the two nodes shown: the first's "
                                      << (page->item_of(first) ? "held" : "missing") << ", the second's "
                                      << (page->item_of(second) ? "held" : "missing");
    EXPECT_TRUE(page->item_of(first));
    EXPECT_TRUE(page->item_of(second));
    // both cells are shown: both pictures are asked for, at the size of the grid
    ASSERT_TRUE(pump_until([&] { return first_raw->callback && second_raw->callback; }));
    EXPECT_EQ(first_raw->requested_size, (std::array<int, 2>{256, 256}));
    EXPECT_TRUE(first_raw->cancelled.empty());
    page->clear_nodes();
    EXPECT_EQ(first_raw->cancelled, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(second_raw->cancelled, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(page->list()->GetCount(), 0);
    EXPECT_EQ(page->picture_count(), 0u);
}

TEST_F(browser_test, LimitsPerSizeAndTheSameSizeChangesNothing)
{
    ASSERT_TRUE(bound);
    const int expected[5][2] = {{64, 128}, {32, 64}, {16, 32}, {4, 16}, {1, 4}};
    for (int index = 0; index < 5; ++index)
        for (std::size_t p = 0; p < 2; ++p) {
            browser->page(p)->set_size_index(index);
            EXPECT_EQ(browser->page(p)->current_limit(), expected[index][p]) << index;
            EXPECT_EQ(browser->page(p)->list()->GetThumbnailImageSize().x, browser_thumbnail_sizes[std::size_t(index)]);
        }
    fake_material_t* raw = nullptr;
    const auto node = make_fake_material("kept", raw);
    materials()->set_size_index(2);
    materials()->show_node(node);
    ASSERT_TRUE(pump_until([&] { return raw->requests == 1; }));
    materials()->set_size_index(2); // the same: no new request
    pump_events();
    EXPECT_EQ(raw->requests, 1u);
    materials()->set_size_index(1); // another: cancelled and requested again at the new size
    EXPECT_EQ(raw->cancelled.size(), 1u);
    ASSERT_TRUE(pump_until([&] { return raw->requests == 2; }));
    EXPECT_EQ(raw->requested_size, (std::array<int, 2>{64, 64}));
}

// At the browser's own size the grid is lower than a cell of the largest pictures with its name under
// it: the pictures are shown smaller, so that a whole cell, name and all, can be in view. They are still
// asked for at their size, and shown at it again once the grid is tall enough.
TEST_F(browser_test, ACellAndItsNameFitAGridLowerThanItsPicture)
{
    ASSERT_TRUE(bound);
    BrowserPage* page = materials();
    BrowserListCtrl* list = page->list();
    fake_material_t* raw = nullptr;
    const auto node = make_fake_material("extra large", raw);
    page->show_node(node);
    const auto resize = [&](wxSize browser_size) {
        frame->SetClientSize(browser_size);
        if (!pump_until([&] { return browser->GetSize() == browser_size; }))
            return ::testing::AssertionFailure() << "the browser is " << browser->GetSize().x << " x " << browser->GetSize().y;
        return wait_until_laid_out(list);
    };
    const auto picture_of = [&](int side) {
        raw->callback = nullptr;
        page->set_size_index(2);
        page->set_size_index(side == 256 ? 4 : 3);
        if (!pump_until([&] { return bool(raw->callback); }))
            return ::testing::AssertionFailure() << "no picture asked for";
        if (raw->requested_size != std::array<int, 2>{side, side})
            return ::testing::AssertionFailure() << "asked for " << raw->requested_size[0] << " x " << raw->requested_size[1];
        raw->deliver(side, side, std::vector<float>(std::size_t(side) * side * 3, 0.5f));
        const auto item = page->item_of(node);
        if (!pump_until([&] { return item->m_bitmap.IsOk(); }))
            return ::testing::AssertionFailure() << "the picture was not applied";
        return ::testing::AssertionSuccess();
    };
    // the cell shown whole in the grid, and the picture within its place above the name
    const auto whole = [&]() -> ::testing::AssertionResult {
        const int n = list->FindItem(page->item_of(node));
        list->EnsureVisible(n);
        pump_events();
        wxRect cell, picture;
        list->GetItemRect(n, cell);
        list->GetItemRectImage(n, picture);
        const wxSize client = list->GetClientSize();
        if (!wxRect(wxPoint(0, 0), client).Contains(cell))
            return ::testing::AssertionFailure() << "a cell " << cell.height << " high in a grid " << client.y << " high";
        const wxBitmap& bitmap = page->item_of(node)->m_bitmap;
        if (bitmap.GetWidth() > picture.width || bitmap.GetHeight() > picture.height)
            return ::testing::AssertionFailure() << "a picture of " << bitmap.GetWidth() << " x " << bitmap.GetHeight()
                                                 << " in a place of " << picture.width << " x " << picture.height;
        return ::testing::AssertionSuccess();
    };
    ASSERT_TRUE(resize(wxSize(500, 300)));
    for (const int side : {196, 256}) {
        SCOPED_TRACE(side);
        ASSERT_TRUE(picture_of(side));
        EXPECT_TRUE(whole());
        EXPECT_LT(list->GetThumbnailImageSize().y, 256) << "the largest pictures fit a grid " << list->GetClientSize().y << " high";
    }
    ASSERT_TRUE(resize(wxSize(600, 600)));
    EXPECT_EQ(list->GetThumbnailImageSize(), wxSize(256, 256));
    EXPECT_EQ(page->item_of(node)->m_bitmap.GetSize(), wxSize(256, 256)) << "the picture was not shown at its size again";
    EXPECT_TRUE(whole());
    ASSERT_TRUE(resize(wxSize(500, 300)));
    EXPECT_TRUE(whole()) << "shrunk again";
}

// Nodes that join the project take their places in the grid's name order, letter case ignored and equal
// names in the order they came, whichever order they come in; the sort after a rename finds that order.
TEST_F(browser_test, NodesJoiningTheProjectTakeTheirPlacesInNameOrder)
{
    ASSERT_TRUE(bound);
    BrowserPage* page = materials();
    const BrowserListCtrl* list = page->list();
    const char* const joining[] = {"m", "B", "alpha", "\xc3\xa9t\xc3\xa9", "Zeta", "a", "beta", "A", "c"};
    const std::vector<std::string> name_order = {"a", "A", "alpha", "B", "beta", "c", "m", "Zeta", "\xc3\xa9t\xc3\xa9"};
    std::vector<iptr<GraphEditor::i_node_t>> joined;
    // the names the grid shows of the nodes that joined, in its order
    const auto grid_order = [&] {
        std::vector<std::string> names;
        for (int n = 0; n < list->GetCount(); ++n)
            if (std::find(joined.begin(), joined.end(), page->node_of(list->GetItem(n).get())) != joined.end())
                names.push_back(list->GetItem(n)->m_label.utf8_string());
        return names;
    };
    for (const char* name : joining) {
        fake_material_t* raw = nullptr;
        joined.push_back(make_fake_material(name, raw));
        c->root_graph()->add_node(joined.back());
        GraphEditor::post_event<GraphEditor::node_added_event_t>(browser->event_handler.get(), joined.back());
    }
    EXPECT_EQ(grid_order(), name_order);
    GraphEditor::post_event<GraphEditor::renamed_event_t>(browser->event_handler.get(),
                                                          iface::query<iface::i_unknown_map_t>(joined.front()));
    EXPECT_EQ(grid_order(), name_order) << "after the sort of a rename";
}

TEST_F(browser_test, APictureFromAnotherThreadIsFlippedClampedAndApplied)
{
    ASSERT_TRUE(bound);
    fake_material_t* raw = nullptr;
    const auto node = make_fake_material("brick", raw);
    materials()->show_node(node);
    ASSERT_TRUE(pump_until([&] { return bool(raw->callback); })); // asked for once the cell is drawn
    // two pixels in one column, the bottom row first
    raw->deliver(1, 2, {0.5f, 1.2f, -0.1f, 0.0f, 0.0f, 1.0f});
    const auto item = materials()->item_of(node);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->m_bitmap.IsOk()); // applied on the GUI thread only
    ASSERT_TRUE(pump_until([&] { return item->m_bitmap.IsOk(); }));
    const wxImage picture = item->m_bitmap.ConvertToImage();
    ASSERT_EQ(picture.GetHeight(), 2);
    EXPECT_EQ(picture.GetBlue(0, 0), 255); // the second delivered row is the top one
    EXPECT_EQ(picture.GetRed(0, 1), 127);
    EXPECT_EQ(picture.GetGreen(0, 1), 255);
    EXPECT_EQ(picture.GetBlue(0, 1), 0);
}

// A finished picture that the preview manager holds comes inside the request that the cell's first drawing
// makes, and that drawing shows it: the cell is not left blank until a later turn of the event loop.
TEST_F(browser_test, APictureHandedOverInsideTheRequestIsDrawnByTheDrawingThatAskedForIt)
{
    ASSERT_TRUE(bound);
    BrowserPage* page = materials();
    const wxSize side = page->list()->GetThumbnailImageSize();
    const wxColour colour(40, 150, 220);
    fake_material_t* raw = nullptr;
    const auto node = make_fake_material("held", raw);
    for (int i = 0; i < side.x * side.y; ++i)
        for (const unsigned char channel : {colour.Red(), colour.Green(), colour.Blue()})
            raw->cached.push_back((float(channel) + 0.5f) / 255.0f);
    page->show_node(node);
    const auto item = page->item_of(node);
    ASSERT_TRUE(item);
    ASSERT_EQ(raw->requests, 0u) << "asked for before its cell was drawn";
    const wxImage drawn = paint_to_image(side, *wxBLACK, [&](wxDC& dc) { item->Draw(dc, page->list(), wxRect(side), 0); });
    EXPECT_EQ(raw->requests, 1u) << "the drawing did not ask for its picture";
    EXPECT_TRUE(samples_match(drawn, {{"the held picture", wxPoint(side.x / 2, side.y / 2), colour}}));
}

TEST_F(browser_test, APictureArrivingAfterItsPageIsGoneIsDropped)
{
    ASSERT_TRUE(bound);
    fake_material_t* raw = nullptr;
    const auto node = make_fake_material("late", raw);
    materials()->show_node(node);
    ASSERT_TRUE(pump_until([&] { return bool(raw->callback); }));
    raw->deliver(1, 1, {1.0f, 1.0f, 1.0f}); // posted, not yet run
    frame->Destroy();
    frame = nullptr;
    pump_events(); // the posted call runs after the page is gone, and must do nothing
    EXPECT_FALSE(raw->cancelled.empty()); // the page withdrew its request when it went
}

TEST_F(browser_test, ADragLeavingTheListCarriesCopiesOfTheNode)
{
    ASSERT_TRUE(bound);
    const auto material = make_graph_node(iface::query<iface::i_unknown_t>(c->root_graph()), c->get_object_factory(),
                                          quorvel::api::clsids::GenericMaterial, "brick", GraphEditor::vector2f{{0, 0}});
    ASSERT_TRUE(material);
    attach_node_to_graph(material);
    materials()->show_node(material);
    BrowserListCtrl* list = materials()->list();
    ASSERT_EQ(list->GetCount(), 1);
    const auto leave = [&] {
        wxMouseEvent event(wxEVT_LEAVE_WINDOW);
        event.SetEventObject(list);
        list->ProcessWindowEvent(event);
    };
    leave(); // no press: no drag
    EXPECT_FALSE(std::dynamic_pointer_cast<app_dragging_nodes_t>(c->status()));
    send_thumbnail_event(*list, wxEVT_THUMB_LEFT_DOWN, 0);
    send_thumbnail_event(*list, wxEVT_THUMB_LEFT_UP, 0);
    leave(); // released inside: no drag
    EXPECT_FALSE(std::dynamic_pointer_cast<app_dragging_nodes_t>(c->status()));

    send_thumbnail_event(*list, wxEVT_THUMB_LEFT_DOWN, 0);
    leave();
    const auto drag = std::dynamic_pointer_cast<app_dragging_nodes_t>(c->status());
    ASSERT_TRUE(drag);
    EXPECT_TRUE(drag->library_file.empty());
    ASSERT_EQ(drag->nodes.size(), 1u);
    const auto copy = *drag->nodes.begin();
    EXPECT_NE(copy.get(), iface::query<GraphEditor::i_item_t>(material).get()); // a copy, not the project's node
    EXPECT_EQ(iface::get_string_value(iface::query<iface::i_unknown_map_t>(copy), "name"), "brick");
    EXPECT_TRUE(iface::query<GraphEditor::i_node_t>(copy));
    c->set_state(std::make_shared<app_idle_t>());
}

TEST_F(browser_test, TheNameFilterIsCaseSensitiveAndSharedByThePages)
{
    ASSERT_TRUE(bound);
    browser->set_filter_text("Bri");
    EXPECT_TRUE(browser->passes_filter("Brick"));
    EXPECT_FALSE(browser->passes_filter("brick"));
    EXPECT_FALSE(browser->passes_filter("Br"));
    fake_material_t* raw = nullptr;
    const auto stone = make_fake_material("stone", raw); // held here: a filtered-out node is kept by nobody else
    materials()->show_node(stone);
    pump_events();
    EXPECT_FALSE(materials()->item_of(stone));
    EXPECT_EQ(raw->requests, 0u); // filtered out: no request
    browser->set_filter_text("");
    EXPECT_TRUE(browser->passes_filter("anything"));
}

// Each kind of texture, made in the project as the user makes it, shows the picture the core draws of it
// on the Textures page: image textures their pixels, the patterns their pattern. Every texture is checked,
// and each one without a picture or with a wrong one is named.
TEST_F(browser_test, TexturesShowTheirPictures)
{
    ASSERT_TRUE(bound);
    using pixel_t = std::array<int, 3>;
    struct sample_t {
        int x, y; // in the 128-pixel picture, the top row first
        pixel_t rgb;
    };
    struct texture_case_t {
        const char* name;
        iface::guid_t clsid;
        std::function<void(const iptr<iface::i_unknown_t>&)> prepare;
        std::vector<sample_t> samples; // each channel within 2 of the sample
        bool varies;                   // a pattern without flat areas: at least a few grey levels
    };
    // four texels in a row: the left half of the picture is the first colour, the right half the second
    const auto rgb8 = [](const iptr<iface::i_unknown_t>& node) {
        const unsigned char texels[] = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};
        iface::query<quorvel::api::i_image_texture_rgb8_t>(node)->set_data(4, 1, texels, 2.2f);
    };
    const auto gray8 = [](const iptr<iface::i_unknown_t>& node) {
        const unsigned char texels[] = {0, 0, 255, 255};
        iface::query<quorvel::api::i_image_texture_gray8_t>(node)->set_data(4, 1, texels, 2.2f);
    };
    const auto rgb32f = [](const iptr<iface::i_unknown_t>& node) {
        // linear 0.25 is 0.25^(1/2.2) = 0.5325 on the screen
        const float texels[] = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 1, 1, 1, 1, 1, 1};
        iface::query<quorvel::api::i_image_texture_rgb32f_t>(node)->set_data(4, 1, texels, 1.0f);
    };
    const auto four_checks = [](const iptr<iface::i_unknown_t>& node) {
        iface::query<quorvel::api::i_node1_t>(node)->update(nullptr, false);
        const auto mapping = get_connected_node_as(node, "mapping", quorvel::api::i_node1_t::iid);
        iface::query<quorvel::api::i_float2_t>(get_connected_node_as(mapping, "scale", quorvel::api::i_float2_t::iid))
            ->set_value(sml::float2{{4.0f, 4.0f}});
    };
    const pixel_t black{0, 0, 0}, white{255, 255, 255};
    using namespace iface::literals;
    const iface::guid_t circle_texture = "{D256F80F-657C-4D4B-9E58-CADDB6044E15}"_guid; // not in the public table
    const texture_case_t cases[] = {
        {"Terracotta", quorvel::api::clsids::ImageTextureRGB8, rgb8, {{32, 64, {255, 0, 0}}, {96, 64, {0, 0, 255}}}, false},
        {"Gray", quorvel::api::clsids::ImageTextureGray8, gray8, {{32, 64, black}, {96, 64, white}}, false},
        {"Sky", quorvel::api::clsids::ImageTextureRGB32F, rgb32f, {{32, 64, {135, 135, 135}}, {96, 64, white}}, false},
        // a check is 32 pixels; the bottom-left one is black
        {"Checker", quorvel::api::clsids::Checker2DTexture, four_checks,
         {{16, 112, black}, {48, 112, white}, {48, 80, black}, {16, 16, white}}, false},
        // the default disc is half the picture wide
        {"Circle", circle_texture, nullptr, {{64, 64, white}, {4, 4, black}, {124, 64, black}}, false},
        {"FBm", quorvel::api::clsids::FBmTexture, nullptr, {}, true},
        {"Windy", quorvel::api::clsids::WindyTexture, nullptr, {}, true},
    };
    BrowserPage* page = browser->page(1);
    // pictures are asked for the cells a grid shows: the page is shown through its tab
    dynamic_cast<wxAuiNotebook*>(page->GetParent())->SetSelection(1);
    ASSERT_TRUE(pump_until([&] { return page->list()->IsShownOnScreen(); }));
    ASSERT_EQ(page->list()->GetThumbnailImageSize(), wxSize(128, 128));
    std::vector<iptr<GraphEditor::i_node_t>> nodes;
    for (const texture_case_t& t : cases) {
        auto node = make_graph_node(iface::query<iface::i_unknown_t>(c->root_graph()), c->get_object_factory(), t.clsid,
                                    t.name, GraphEditor::vector2f{{0, 0}});
        ASSERT_TRUE(node) << t.name;
        if (t.prepare)
            t.prepare(iface::query<iface::i_unknown_t>(node));
        attach_node_to_graph(node);
        page->show_node(node);
        nodes.push_back(node);
    }
    // What a picture shows against what its texture should: every sample within 2 of its colour, and a
    // pattern's grey levels.
    const auto shows = [](const texture_case_t& t, const wxImage& picture) {
        if (picture.GetSize() != wxSize(128, 128))
            return ::testing::AssertionFailure() << "a picture of " << picture.GetWidth() << " x " << picture.GetHeight();
        std::ostringstream faults;
        for (const sample_t& s : t.samples) {
            const pixel_t got{picture.GetRed(s.x, s.y), picture.GetGreen(s.x, s.y), picture.GetBlue(s.x, s.y)};
            for (std::size_t k = 0; k < 3; ++k)
                if (std::abs(got[k] - s.rgb[k]) > 2) {
                    faults << "; at " << s.x << ", " << s.y << ": " << got[0] << " " << got[1] << " " << got[2]
                           << " instead of " << s.rgb[0] << " " << s.rgb[1] << " " << s.rgb[2];
                    break;
                }
        }
        if (t.varies) {
            std::set<int> greys;
            for (int y = 0; y < 128; y += 8)
                for (int x = 0; x < 128; x += 8)
                    greys.insert(picture.GetRed(x, y));
            if (greys.size() < 8)
                faults << "; " << greys.size() << " grey levels, not 8 or more";
        }
        if (faults.tellp() == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << faults.str().substr(2);
    };
    // The picture a texture's tile holds now, read again at every call; none before it has come.
    const auto picture_of = [&](std::size_t n) -> std::optional<wxImage> {
        const auto item = page->item_of(nodes[n]);
        if (!item || !item->m_bitmap.IsOk())
            return std::nullopt;
        return item->m_bitmap.ConvertToImage();
    };
    // The pictures come together, each in a fraction of a second: one wait for all of them, however many
    // never come or come wrong.
    pump_until(
        [&] {
            for (std::size_t n = 0; n < nodes.size(); ++n) {
                const auto picture = picture_of(n);
                if (!picture || !shows(cases[n], *picture))
                    return false;
            }
            return true;
        },
        std::chrono::seconds(10));
    std::string without_picture;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        const auto picture = picture_of(n);
        if (picture)
            EXPECT_TRUE(shows(cases[n], *picture)) << cases[n].name;
        else
            without_picture += std::string(without_picture.empty() ? "" : ", ") + cases[n].name;
    }
    EXPECT_EQ(without_picture, "") << "textures without a picture";
}

// An imported model of thousands of nodes deleted with the Delete key's events, then undone and redone
// through the command manager: the page walks the project at most once for the whole command, not once for
// every node that leaves (over a million visits here), and shows every material left, then every material
// brought back.
TEST_F(browser_test, DeletingAndUndoingThousandsOfNodesWalksTheProjectOnce)
{
    ASSERT_TRUE(bound);
    struct delete_case_t {
        const char* name;
        int materials;
        int kept;           // materials left after the delete: the first `kept` made (top-level ones only)
        bool in_containers; // each material in a container of its own, as an imported model's parts
    };
    const delete_case_t cases[] = {
        {"room left", 10, 0, false},
        {"room left, some kept", 10, 4, false},
        {"more than a page kept before", 40, 20, false},
        {"materials in containers", 10, 0, true},
    };
    constexpr int values = 1500;
    BrowserPage* page = materials();
    for (const delete_case_t& t : cases) {
        SCOPED_TRACE(t.name);
        c->new_project();
        const auto root = c->root_graph();
        const auto inside = iface::query<iface::i_unknown_t>(root);
        std::vector<iptr<GraphEditor::i_node_t>> made, materials_made; // made: the project's top level
        for (int i = 0; i < t.materials; ++i) {
            const std::string name = "material " + std::to_string(i);
            iptr<GraphEditor::i_node_t> box;
            if (t.in_containers) {
                box = make_container_node(root, "part " + std::to_string(i), GraphEditor::vector2f{{0, 0}}, 0, 0);
                ASSERT_TRUE(box);
                attach_node_to_graph(box);
            }
            auto material = make_graph_node(box ? iface::query<iface::i_unknown_t>(box) : inside, c->get_object_factory(),
                                            quorvel::api::clsids::GenericMaterial, name, GraphEditor::vector2f{{0, 0}});
            ASSERT_TRUE(material);
            if (box)
                attach_node_to_graph(material);
            made.push_back(box ? box : material);
            materials_made.push_back(material);
        }
        for (int i = 0; i < values; ++i)
            made.push_back(make_graph_node(inside, c->get_object_factory(), quorvel::api::clsids::Float3,
                                           "value " + std::to_string(i), GraphEditor::vector2f{{0, 0}}));
        for (std::size_t i = std::size_t(t.materials); i < made.size(); ++i) {
            ASSERT_TRUE(made[i]);
            attach_node_to_graph(made[i]);
        }
        for (std::size_t i = 0; !t.in_containers && i < std::size_t(t.materials); ++i)
            attach_node_to_graph(made[i]);
        page->clear_nodes();
        page->rebuild();
        GraphEditor::item_set doomed;
        for (std::size_t i = std::size_t(t.kept); i < made.size(); ++i)
            doomed.insert(iface::query<GraphEditor::i_item_t>(made[i]));
        std::set<GraphEditor::i_node_t*> expected_left, all;
        for (int i = 0; i < t.materials; ++i)
            (i < t.kept ? expected_left : all).insert(materials_made[std::size_t(i)].get());
        all.insert(expected_left.begin(), expected_left.end());
        const auto shown = [&] {
            std::set<GraphEditor::i_node_t*> on_page;
            for (const auto& node : materials_made)
                if (page->item_of(node))
                    on_page.insert(node.get());
            return on_page;
        };
        const auto press_delete = [&] {
            const auto send = [&](iface::i_event_t* event) { c->handle(iptr<iface::i_event_t>(event)); };
            send(new GraphEditor::begin_action_event_t);
            send(new GraphEditor::delete_event_t(doomed));
            send(new GraphEditor::end_action_event_t);
        };

        std::size_t walked = page->walked_nodes();
        press_delete();
        ASSERT_EQ(root->nodes().size(), std::size_t(t.kept));
        pump_events();
        EXPECT_LE(page->walked_nodes() - walked, made.size()) << "one walk for the delete";
        EXPECT_EQ(shown(), expected_left);
        EXPECT_EQ(page->list()->GetCount(), int(expected_left.size()));

        walked = page->walked_nodes();
        c->undo();
        ASSERT_EQ(root->nodes().size(), made.size());
        pump_events();
        EXPECT_EQ(page->walked_nodes(), walked) << "nodes added back are shown without a walk";
        EXPECT_EQ(shown(), all);
        EXPECT_EQ(page->list()->GetCount(), t.materials);

        walked = page->walked_nodes();
        c->redo();
        pump_events();
        EXPECT_LE(page->walked_nodes() - walked, made.size()) << "one walk for the redo";
        EXPECT_EQ(shown(), expected_left);
    }
}

// --- every node of a page's kind is in its grid, at every size

// Both pages over more nodes than either kept at its smallest size before (64 materials, 128 textures) and
// than its grid shows at once at any size, with pictures that the test hands out: the sizes are chosen
// with the panel's tools and each page is shown through its tab.
struct browser_grid_test : browser_test {
    static constexpr std::size_t materials_count = 100, textures_count = 140;

    browser_grid_test()
    {
        add(0, materials_count, quorvel::api::iids::i_material_t, "material");
        add(1, textures_count, quorvel::api::iids::i_texture_t, "texture");
        for (std::size_t p = 0; p < browser->page_count(); ++p)
            browser->page(p)->rebuild();
        pump_events();
    }
    // Nodes named "<prefix> 000" and up, so that the grid's name order is the order they were made in.
    void add(std::size_t page, std::size_t count, const iface::guid_t& kind, const char* prefix)
    {
        for (std::size_t n = 0; n < count; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "%s %03zu", prefix, n);
            fake_material_t* raw = nullptr;
            const auto node = make_fake_material(name, raw, kind);
            c->root_graph()->add_node(node);
            names[page].push_back(name);
            fakes[page].push_back(raw);
            nodes[page].push_back(node);
        }
    }
    void show_page(std::size_t page)
    {
        auto* notebook = dynamic_cast<wxAuiNotebook*>(browser->page(page)->GetParent());
        notebook->SetSelection(page);
        pump_until([&] { return browser->page(page)->list()->IsShownOnScreen(); });
    }
    void choose_size(int index)
    {
        wxCommandEvent click(wxEVT_TOOL, window_ids::icon_size_0 + index);
        click.SetEventObject(browser->tool_bar());
        browser->tool_bar()->ProcessWindowEvent(click);
        pump_events();
    }
    // The names the page's nodes have and its grid lacks, read from the grid now.
    std::string missing(std::size_t page) const
    {
        const BrowserListCtrl* list = browser->page(page)->list();
        std::set<std::string> held;
        for (int n = 0; n < list->GetCount(); ++n)
            held.insert(list->GetItem(n)->m_label.utf8_string());
        std::string lacking;
        for (const std::string& name : names[page])
            if (!held.count(name))
                lacking += (lacking.empty() ? "" : ", ") + name;
        return lacking;
    }
    // The items whose cells the grid shows whole, where the grid stands now.
    static std::vector<int> wholly_shown(const BrowserListCtrl* list)
    {
        const wxRect client(wxPoint(0, 0), list->GetClientSize());
        std::vector<int> shown;
        wxRect cell;
        for (int n = 0; n < list->GetCount(); ++n)
            if (list->GetItemRect(n, cell) && client.Contains(cell))
                shown.push_back(n);
        return shown;
    }
    // The number of the node the grid shows at n (its place in name order), or -1.
    int node_at(std::size_t page, int n) const
    {
        const BrowserPage* shown = browser->page(page);
        const auto node = shown->node_of(shown->list()->GetItem(n).get());
        const auto found = std::find(nodes[page].begin(), nodes[page].end(), node);
        return node && found != nodes[page].end() ? int(found - nodes[page].begin()) : -1;
    }
    static wxColour colour_of(std::size_t page, int node) { return wxColour(60 + node, 200 - node, page ? 230 : 90); }
    // Each live request of the page's nodes that has had no picture yet gets its node's picture, a square
    // of 4 x 4 of its colour, in the order asked for.
    enum class arrival { first_to_last, last_to_first, shuffled, never };
    void deliver(std::size_t page, arrival order)
    {
        std::vector<std::size_t> live;
        for (std::size_t n = 0; n < fakes[page].size(); ++n)
            if (fakes[page][n]->callback && delivered[page].insert({n, fakes[page][n]->live}).second)
                live.push_back(n);
        if (order == arrival::never)
            return;
        if (order == arrival::last_to_first)
            std::reverse(live.begin(), live.end());
        if (order == arrival::shuffled)
            std::shuffle(live.begin(), live.end(), std::mt19937(7));
        for (const std::size_t n : live) {
            const wxColour colour = colour_of(page, int(n));
            std::vector<float> pixels;
            for (int i = 0; i < 16; ++i)
                for (const unsigned char channel : {colour.Red(), colour.Green(), colour.Blue()})
                    pixels.push_back((float(channel) + 0.5f) / 255.0f);
            fakes[page][n]->deliver(4, 4, pixels);
        }
    }

    std::array<std::vector<std::string>, 2> names;
    std::array<std::vector<fake_material_t*>, 2> fakes;
    std::array<std::vector<iptr<GraphEditor::i_node_t>>, 2> nodes;
    std::array<std::set<std::pair<std::size_t, std::uint32_t>>, 2> delivered; // (node, request) pairs
};

const char* const size_names[] = {"extra small", "small", "medium", "large", "extra large"};

// Scrolled from the top to the end a page at a time, the grid shows every item whole at one place or
// another, each with its own picture wherever it is shown; whichever order the pictures come in, or none,
// the grid holds every node and nothing else.
TEST_F(browser_grid_test, ScrollingShowsEveryNodeAtEverySizeWhateverOrderThePicturesComeIn)
{
    ASSERT_TRUE(bound);
    const struct {
        const char* name;
        arrival order;
    } arrivals[] = {{"first to last", arrival::first_to_last},
                    {"last to first", arrival::last_to_first},
                    {"shuffled", arrival::shuffled},
                    {"none", arrival::never}};
    for (std::size_t page = 0; page < 2; ++page) {
        show_page(page);
        BrowserListCtrl* list = browser->page(page)->list();
        for (int size = 0; size < 5; ++size) {
            // each page meets every order of arrival, at sizes of its own
            const auto& comes = arrivals[(std::size_t(size) + page) % std::size(arrivals)];
            SCOPED_TRACE(std::string(page ? "Textures" : "Materials") + ", " + size_names[size] + ", pictures " + comes.name);
            choose_size(size);
            ASSERT_EQ(list->GetThumbnailImageSize().x, browser_thumbnail_sizes[std::size_t(size)]);
            EXPECT_EQ(missing(page), "") << "nodes without a thumbnail";
            EXPECT_EQ(list->GetCount(), int(names[page].size()));
            std::set<int> seen;
            list->Scroll(0, 0);
            pump_events();
            ASSERT_LT(wholly_shown(list).size(), std::size_t(list->GetCount())) << "all fit: nothing to scroll to";
            // a step leaves a cell's height of the last view in the next, so each row is whole in one
            const int step = std::max(1, (list->GetClientSize().y - list->GetCellHeight()) / 10);
            for (int position = 0, last = -1; position != last; position += step) {
                last = position;
                list->Scroll(0, position);
                pump_events();
                int x = 0;
                list->GetViewStart(&x, &position);
                // the nodes shown whole here; only a view that shows one for the first time is looked at
                const std::vector<int> cells = wholly_shown(list);
                if (std::all_of(cells.begin(), cells.end(), [&](int n) { return seen.count(n) != 0; }))
                    continue;
                seen.insert(cells.begin(), cells.end());
                std::vector<int> shown;
                for (const int n : cells)
                    shown.push_back(node_at(page, n));
                ASSERT_EQ(std::count(shown.begin(), shown.end(), -1), 0) << "a cell of no node";
                // the grid asks for the pictures of what it shows
                ASSERT_TRUE(pump_until([&] {
                    return std::all_of(shown.begin(), shown.end(), [&](int node) { return bool(fakes[page][std::size_t(node)]->callback); });
                })) << "cells shown without a request for their picture at " << position;
                deliver(page, comes.order);
                if (comes.order == arrival::never)
                    continue;
                ASSERT_TRUE(pump_until([&] {
                    return std::all_of(shown.begin(), shown.end(), [&](int node) {
                        const auto item = browser->page(page)->item_of(nodes[page][std::size_t(node)]);
                        return item && item->m_bitmap.IsOk();
                    });
                })) << "shown cells without their picture at " << position;
                // read again after the pictures came: each cell shows its own node's picture
                std::vector<sample_t> samples;
                wxRect picture;
                for (const int n : wholly_shown(list))
                    if (list->GetItemRectImage(n, picture))
                        samples.push_back({list->GetItem(n)->m_label.utf8_string(),
                                           wxPoint(picture.x + (picture.width - 4) / 2 + 1, picture.y + (picture.height - 4) / 2 + 1),
                                           colour_of(page, node_at(page, n))});
                EXPECT_TRUE(samples_match(grab_window(list), samples)) << "at " << position;
            }
            std::string unseen;
            for (int n = 0; n < list->GetCount(); ++n)
                if (!seen.count(n))
                    unseen += (unseen.empty() ? "" : ", ") + list->GetItem(n)->m_label.utf8_string();
            EXPECT_EQ(unseen, "") << "items never shown whole";
            for (int n = 0; n < list->GetCount(); ++n)
                EXPECT_EQ(list->GetItem(n)->m_label.utf8_string(), names[page][std::size_t(n)]) << "in name order";
        }
    }
}

// The keys walk every item at every size: Home takes the first, Right each next one, Down the one a row
// below, End the last; each item reached is selected alone, as the project's selection, and shown whole.
// A few presses go through the X server; the walks of every item hand the grid the same key events
// directly, which keeps them quick.
TEST_F(browser_grid_test, KeysReachEveryNodeAtEverySize)
{
    ASSERT_TRUE(bound);
    wxUIActionSimulator keyboard;
    for (std::size_t page = 0; page < 2; ++page) {
        show_page(page);
        BrowserListCtrl* list = browser->page(page)->list();
        ASSERT_TRUE(move_mouse_to(list, wxPoint(5, 5)));
        for (int size = 0; size < 5; ++size) {
            SCOPED_TRACE(std::string(page ? "Textures" : "Materials") + ", " + size_names[size]);
            choose_size(size);
            list->SetFocus();
            ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == list; }));
            EXPECT_EQ(missing(page), "") << "nodes without a thumbnail";
            const int count = list->GetCount();
            const int per_row = list->grid().per_row(list->GetClientSize().x);
            ASSERT_GT(count, per_row * 2) << "a walk of fewer than three rows";
            // after the key, the item that should be reached: selected alone, the project's selection, whole
            enum { by_server, direct };
            const auto reaches = [&](int key, int n, int how) {
                if (how == by_server) {
                    keyboard.Char(key);
                } else {
                    wxKeyEvent press(wxEVT_CHAR);
                    press.m_keyCode = key;
                    press.SetEventObject(list);
                    list->ProcessWindowEvent(press);
                }
                const bool selected = pump_until([&] {
                    const wxArrayInt& selection = list->GetSelections();
                    return selection.size() == 1 && selection[0] == n && c->selection().size() == 1;
                });
                const std::string name = list->GetItem(n)->m_label.utf8_string();
                const auto node = browser->page(page)->node_of(list->GetItem(n).get());
                if (!selected || !c->selection().count(iface::query<GraphEditor::i_item_t>(node)))
                    return ::testing::AssertionFailure() << name << " (" << n << ") is not selected alone";
                const std::vector<int> shown = wholly_shown(list);
                if (std::find(shown.begin(), shown.end(), n) == shown.end())
                    return ::testing::AssertionFailure() << name << " (" << n << ") is not shown whole";
                return ::testing::AssertionSuccess();
            };
            EXPECT_TRUE(reaches(WXK_HOME, 0, by_server));
            EXPECT_TRUE(reaches(WXK_END, count - 1, by_server));
            EXPECT_TRUE(reaches(WXK_HOME, 0, by_server));
            EXPECT_TRUE(reaches(WXK_RIGHT, 1, by_server));
            EXPECT_TRUE(reaches(WXK_DOWN, 1 + per_row, by_server));
            EXPECT_TRUE(reaches(WXK_HOME, 0, direct));
            for (int n = 1; n < count; ++n)
                ASSERT_TRUE(reaches(WXK_RIGHT, n, direct)) << "Right";
            EXPECT_TRUE(reaches(WXK_HOME, 0, direct));
            for (int n = per_row; n < count; n += per_row)
                ASSERT_TRUE(reaches(WXK_DOWN, n, direct)) << "Down";
            EXPECT_TRUE(reaches(WXK_END, count - 1, direct));
        }
    }
}

// Pictures are asked for the cells a grid shows, and kept for at most the size's limit of cells beyond
// them: scrolled far away, a cell's picture is let go (its request cancelled, its bitmap dropped) and
// asked for again when the cell comes back. Shown cells of nodes that make no picture leave no room for
// more pictures away. A page behind its tab asks for none.
TEST_F(browser_grid_test, PicturesAreAskedForShownCellsAndLetGoBeyondTheLimit)
{
    ASSERT_TRUE(bound);
    pump_events();
    EXPECT_TRUE(std::none_of(fakes[1].begin(), fakes[1].end(), [](const fake_material_t* f) { return f->requests != 0; }))
        << "the Textures page behind its tab asked for pictures";
    show_page(0);
    BrowserPage* page = browser->page(0);
    BrowserListCtrl* list = page->list();
    const struct {
        const char* name;
        std::size_t without_picture; // every so many nodes, from the second, make no picture; 0 for none
    } cases[] = {{"every node makes a picture", 0}, {"every third node makes none", 3}};
    for (const auto& t : cases) {
        for (const int size : {2, 4}) {
            SCOPED_TRACE(std::string(t.name) + ", " + size_names[size]);
            if (t.without_picture && size == 2) {
                page->clear_nodes(); // every request withdrawn before some nodes stop answering for pictures
                for (std::size_t n = 1; n < fakes[0].size(); n += t.without_picture)
                    fakes[0][n]->makes_pictures = false;
                page->rebuild();
            }
            choose_size(size);
            const std::size_t limit = std::size_t(page->current_limit());
            list->Scroll(0, 0);
            ASSERT_TRUE(pump_until([&] { return bool(fakes[0][0]->callback); }));
            deliver(0, arrival::first_to_last);
            const auto first_item = page->item_of(nodes[0][0]);
            ASSERT_TRUE(pump_until([&] { return first_item->m_bitmap.IsOk(); }));
            const std::uint32_t first_request = fakes[0][0]->live;
            const quorvel::preview_callback_t first_callback = fakes[0][0]->callback;
            // down to the end, a few rows at a time
            int x = 0, position = 0, last = -1;
            while (position != last) {
                last = position;
                list->Scroll(0, position + list->GetClientSize().y / 10);
                list->GetViewStart(&x, &position);
                int first_shown = 0, last_shown = 0;
                list->GetVisibleItems(first_shown, last_shown);
                // once the cells shown are drawn, their pictures are asked for
                ASSERT_TRUE(pump_until([&] {
                    for (int n = first_shown; n < last_shown; ++n)
                        if (!page->item_of(page->node_of(list->GetItem(n).get()))->m_pictureAsked)
                            return false;
                    return true;
                })) << "at " << position;
                std::size_t live = 0, live_away = 0;
                for (std::size_t n = 0; n < fakes[0].size(); ++n)
                    if (fakes[0][n]->callback) {
                        ++live;
                        const int at = list->FindItem(page->item_of(nodes[0][n]));
                        if (at < first_shown || at >= last_shown)
                            ++live_away;
                    }
                EXPECT_EQ(live, page->picture_count());
                EXPECT_LE(live_away, limit) << "pictures kept of cells away from " << position;
            }
            // the first cell is far away now: its picture was let go
            EXPECT_FALSE(fakes[0][0]->callback);
            EXPECT_NE(std::find(fakes[0][0]->cancelled.begin(), fakes[0][0]->cancelled.end(), first_request),
                      fakes[0][0]->cancelled.end());
            EXPECT_FALSE(first_item->m_bitmap.IsOk());
            // a picture of the cancelled request whose posted call comes only now is not taken
            std::thread([&] {
                const std::int32_t one[2] = {1, 1};
                const float white[3] = {1, 1, 1};
                first_callback(one, white);
            }).join();
            pump_events();
            EXPECT_FALSE(first_item->m_bitmap.IsOk()) << "a picture let go came back";
            // back at the top it is asked for again, and shown again
            list->Scroll(0, 0);
            ASSERT_TRUE(pump_until([&] { return bool(fakes[0][0]->callback); }));
            EXPECT_NE(fakes[0][0]->live, first_request);
            deliver(0, arrival::last_to_first);
            EXPECT_TRUE(pump_until([&] { return first_item->m_bitmap.IsOk(); }));
        }
    }
}

// The pictures let go are those of cells away from the view, even when a cell shown now was asked for
// before them: at Extra large (one picture kept beside the shown cells) the top's cells are asked for,
// then the end's, which lets three of the top's go; back at the top, the one kept is the oldest asked.
TEST_F(browser_grid_test, ShownCellsKeepTheirPicturesWhenOthersAreLetGo)
{
    ASSERT_TRUE(bound);
    show_page(0);
    choose_size(4);
    BrowserPage* page = browser->page(0);
    BrowserListCtrl* list = page->list();
    // the cells shown have their pictures asked for, and no more than the limit of others are kept
    const auto settled = [&]() -> ::testing::AssertionResult {
        int first = 0, last = 0;
        list->GetVisibleItems(first, last);
        for (int n = first; n < last; ++n)
            if (!page->item_of(page->node_of(list->GetItem(n).get()))->m_pictureAsked)
                return ::testing::AssertionFailure() << list->GetItem(n)->m_label << " shown without its picture asked for";
        if (page->picture_count() > std::size_t(last - first + page->current_limit()))
            return ::testing::AssertionFailure() << page->picture_count() << " pictures kept beside " << last - first << " cells shown";
        return ::testing::AssertionSuccess();
    };
    for (const int position : {0, 100000, 0}) {
        list->Scroll(0, position);
        pump_until([&] { return bool(settled()); });
        ASSERT_TRUE(settled()) << "at " << position;
    }
    int first = 0, last = 0;
    list->GetVisibleItems(first, last);
    for (int n = first; n < last; ++n)
        EXPECT_TRUE(fakes[0][std::size_t(node_at(0, n))]->callback) << list->GetItem(n)->m_label << " shown without its request";
}

// A material dragged out of the browser and dropped into the graph, and one duplicated in the graph, are
// copies that join the grid at every size, however many materials the project had.
TEST_F(browser_test, ACopyDroppedOrDuplicatedJoinsTheGridAtEverySize)
{
    ASSERT_TRUE(bound);
    const auto root = c->root_graph();
    for (int i = 0; i < 17; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "material %02d", i);
        attach_node_to_graph(make_graph_node(iface::query<iface::i_unknown_t>(root), c->get_object_factory(),
                                             quorvel::api::clsids::GenericMaterial, name, GraphEditor::vector2f{{0, 0}}));
    }
    BrowserPage* page = materials();
    page->rebuild();
    BrowserListCtrl* list = page->list();
    const auto project_materials = [&] {
        std::vector<iptr<GraphEditor::i_node_t>> found;
        for (const auto& node : root->nodes()) {
            iptr<iface::i_unknown_t> material;
            if (node->query_interface(quorvel::api::iids::i_material_t, material.slot()))
                found.push_back(node);
        }
        return found;
    };
    // every material of the project has its thumbnail, and the grid holds nothing else
    const auto all_shown = [&] {
        const auto project = project_materials();
        std::string lacking;
        for (const auto& node : project)
            if (!page->item_of(node))
                lacking += (lacking.empty() ? "" : ", ") + iface::get_string_value(iface::query<iface::i_unknown_map_t>(node), "name");
        if (!lacking.empty())
            return ::testing::AssertionFailure() << "without a thumbnail: " << lacking;
        if (list->GetCount() != int(project.size()))
            return ::testing::AssertionFailure() << list->GetCount() << " thumbnails for " << project.size() << " materials";
        return ::testing::AssertionSuccess();
    };
    const auto added_since = [&](const std::vector<iptr<GraphEditor::i_node_t>>& before) {
        std::vector<iptr<GraphEditor::i_node_t>> added;
        for (const auto& node : project_materials())
            if (std::find(before.begin(), before.end(), node) == before.end())
                added.push_back(node);
        return added;
    };
    const struct {
        const char* name;
        std::function<void(int n)> copy; // copies the material the grid shows at n
    } copies[] = {
        {"dropped from the browser",
         [&](int n) {
             send_thumbnail_event(*list, wxEVT_THUMB_LEFT_DOWN, n);
             wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
             leave.SetEventObject(list);
             list->ProcessWindowEvent(leave);
             const auto drag = std::dynamic_pointer_cast<app_dragging_nodes_t>(c->status());
             ASSERT_TRUE(drag);
             EXPECT_TRUE(drop_nodes_on_graph(*c.controller, *drag, dropped_items(c->get_object_factory(), *drag), root,
                                             GraphEditor::vector2f{{200, 200}}));
             c->set_state(std::make_shared<app_idle_t>());
         }},
        {"duplicated in the graph",
         [&](int n) {
             duplicate_nodes(*c.controller, root, {iface::query<GraphEditor::i_item_t>(page->node_of(list->GetItem(n).get()))});
         }},
    };
    for (int size = 0; size < 5; ++size) {
        SCOPED_TRACE(size_names[size]);
        wxCommandEvent click(wxEVT_TOOL, window_ids::icon_size_0 + size);
        click.SetEventObject(browser->tool_bar());
        browser->tool_bar()->ProcessWindowEvent(click);
        pump_events();
        EXPECT_TRUE(all_shown());
        for (const auto& copy : copies) {
            SCOPED_TRACE(copy.name);
            const auto before = project_materials();
            copy.copy(size);
            pump_events();
            const auto added = added_since(before);
            ASSERT_EQ(added.size(), 1u);
            EXPECT_TRUE(page->item_of(added[0])) << "the copy has no thumbnail";
            EXPECT_TRUE(all_shown());
        }
    }
}

TEST_F(browser_test, TheNotebookDrawsNoPaneBorder)
{
    auto* notebook = dynamic_cast<wxAuiNotebook*>(materials()->GetParent());
    ASSERT_NE(notebook, nullptr);
    EXPECT_EQ(notebook->GetAuiManager().GetArtProvider()->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE), 0);
}

} // namespace
} // namespace dorevezuvi
