// The node browser over a controller bound to the AVX build, with nodes whose previews the test delivers
// itself, from another thread: the per-size limits, the cancelled requests, the delivered pictures and a
// delivery that arrives after its page is gone; and the pictures the render core draws of real textures.
#include <wx/aui/auibook.h>
#include <wx/frame.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "app/GraphEditor/events.h"
#include "app/LibraryPanel/Browser.h"
#include "app/LibraryPanel/wxThumbnailCtrl/thumbnail_testing.h"
#include "app/application/controller_testing.h"
#include "app/application/gui_testing.h"
#include "app/commands/connections.h"
#include "app/commands/node_helpers.h"
#include "app/graph_editing/interaction_states.h"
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

// A material node of the graph whose previews are handed out by the test.
class fake_material_t final
    : public iface::listed_object_t<GraphEditor::i_node_t, GraphEditor::i_item_t, iface::i_unknown_map_t,
                                    quorvel::api::i_image_preview_t> {
public:
    explicit fake_material_t(std::string name) : name_(std::move(name)) {}
    bool query_interface(const iface::guid_t& iid, void* out) override
    {
        if (iid == quorvel::api::iids::i_material_t) {
            iface::release_slot(out);
            add_ref();
            *static_cast<void**>(out) = static_cast<GraphEditor::i_node_t*>(this);
            return true;
        }
        return listed_object_t::query_interface(iid, out);
    }
    // i_image_preview_t
    std::uint32_t request_preview(const std::int32_t* size, const quorvel::preview_callback_t& callback) override
    {
        requested_size = {size[0], size[1]};
        this->callback = callback;
        return ++requests;
    }
    void cancel_preview(const std::uint32_t& id) override { cancelled.push_back(id); }
    // i_unknown_map_t: the name only
    void set(const std::string&, const iptr<iface::i_unknown_t>&) override {}
    iptr<iface::i_unknown_t> get(const std::string& key) override
    {
        if (key != "name")
            return nullptr;
        iptr<iface::i_unknown_t> text;
        iface::basic_string_t::create(nullptr, name_, iface::i_unknown_t::iid, text.slot());
        return text;
    }
    // i_item_t, i_node_t: a node of no graph, without points
    iptr<GraphEditor::i_item_t> owner() override { return nullptr; }
    void set_owner(const iptr<GraphEditor::i_item_t>&) override {}
    const GraphEditor::point_map& top_connection_points() override { return points_; }
    void add_top_connection_point(const iptr<GraphEditor::i_connection_point_t>&) override {}
    void remove_top_connection_point(const iptr<GraphEditor::i_connection_point_t>&) override {}
    bool has_top_connection_point(const iptr<GraphEditor::i_connection_point_t>&) override { return false; }
    const GraphEditor::point_map& bottom_connection_points() override { return points_; }
    void add_bottom_connection_point(const iptr<GraphEditor::i_connection_point_t>&) override {}
    void remove_bottom_connection_point(const iptr<GraphEditor::i_connection_point_t>&) override {}
    bool has_bottom_connection_point(const iptr<GraphEditor::i_connection_point_t>&) override { return false; }
    GraphEditor::vector2f connection_point_position(const iptr<GraphEditor::i_traversal_context_t>&,
                                                    const iptr<GraphEditor::i_connection_point_t>&) override
    {
        return {{0, 0}};
    }

    std::array<int, 2> requested_size{};
    quorvel::preview_callback_t callback;
    std::uint32_t requests = 0;
    std::vector<std::uint32_t> cancelled;

private:
    std::string name_;
    GraphEditor::point_map points_;
};

iptr<GraphEditor::i_node_t> make_fake(const char* name, fake_material_t*& raw)
{
    raw = new fake_material_t(name);
    return iptr<GraphEditor::i_node_t>(static_cast<GraphEditor::i_node_t*>(raw));
}

// Delivers a picture of width x height from another thread, as the preview manager does.
void deliver_from_thread(fake_material_t& node, int width, int height, const std::vector<float>& pixels)
{
    std::thread([&] {
        const std::int32_t size[2] = {width, height};
        node.callback(size, pixels.data());
    }).join();
}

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

TEST_F(browser_test, TheLargestSizeKeepsOneNodeAndCancelsTheOther)
{
    ASSERT_TRUE(bound);
    BrowserPage* page = materials();
    page->set_size_index(4);
    EXPECT_EQ(page->current_limit(), 1);
    fake_material_t *first_raw = nullptr, *second_raw = nullptr;
    const auto first = make_fake("first", first_raw), second = make_fake("second", second_raw);
    page->show_node(first);
    EXPECT_EQ(first_raw->requested_size, (std::array<int, 2>{256, 256}));
    page->show_node(second);
    EXPECT_EQ(page->node_count(), 1u);
    EXPECT_FALSE(page->item_of(first));
    EXPECT_TRUE(page->item_of(second));
    EXPECT_EQ(first_raw->cancelled, (std::vector<std::uint32_t>{1}));
    EXPECT_TRUE(second_raw->cancelled.empty());
    page->clear_nodes();
    EXPECT_EQ(second_raw->cancelled.size(), 1u);
    EXPECT_EQ(page->list()->GetCount(), 0);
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
    const auto node = make_fake("kept", raw);
    materials()->set_size_index(2);
    materials()->show_node(node);
    materials()->set_size_index(2); // the same: no new request
    EXPECT_EQ(raw->requests, 1u);
    materials()->set_size_index(1); // another: cancelled and requested again at the new size
    EXPECT_EQ(raw->cancelled.size(), 1u);
    EXPECT_EQ(raw->requested_size, (std::array<int, 2>{64, 64}));
}

TEST_F(browser_test, APictureFromAnotherThreadIsFlippedClampedAndApplied)
{
    ASSERT_TRUE(bound);
    fake_material_t* raw = nullptr;
    const auto node = make_fake("brick", raw);
    materials()->show_node(node);
    ASSERT_TRUE(raw->callback);
    // two pixels in one column, the bottom row first
    deliver_from_thread(*raw, 1, 2, {0.5f, 1.2f, -0.1f, 0.0f, 0.0f, 1.0f});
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

TEST_F(browser_test, APictureArrivingAfterItsPageIsGoneIsDropped)
{
    ASSERT_TRUE(bound);
    fake_material_t* raw = nullptr;
    const auto node = make_fake("late", raw);
    materials()->show_node(node);
    deliver_from_thread(*raw, 1, 1, {1.0f, 1.0f, 1.0f}); // posted, not yet run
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
    const auto stone = make_fake("stone", raw); // held here: a filtered-out node is kept by nobody else
    materials()->show_node(stone);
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
// through the command manager: the page walks the project once for the whole command, not once for every
// node that leaves (over a million visits here), and shows what a refill after each node showed: with room,
// every material left; when full, the last ones of the walk, which goes through a graph by address.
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
        {"full page", 40, 20, false},
        {"materials in containers", 10, 0, true},
    };
    constexpr int values = 1500;
    BrowserPage* page = materials();
    ASSERT_EQ(page->current_limit(), 16);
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
        // what a walk of what is left shows: the last materials by address, as many as fit
        std::vector<GraphEditor::i_node_t*> left;
        for (int i = 0; i < t.kept; ++i)
            left.push_back(materials_made[std::size_t(i)].get());
        std::sort(left.begin(), left.end());
        const std::size_t fit = std::min(left.size(), std::size_t(page->current_limit()));
        const std::set<GraphEditor::i_node_t*> expected_left(left.end() - std::ptrdiff_t(fit), left.end());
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

        const auto after_delete = shown();
        walked = page->walked_nodes();
        c->undo();
        ASSERT_EQ(root->nodes().size(), made.size());
        pump_events();
        EXPECT_EQ(page->walked_nodes(), walked) << "nodes added back are shown without a walk";
        if (after_delete.size() < std::size_t(page->current_limit())) {
            // every material added back is shown while there is room
            EXPECT_EQ(page->node_count(), std::size_t(std::min(t.materials, page->current_limit())));
        } else {
            EXPECT_EQ(shown(), after_delete) << "a full page takes none of the nodes added back";
        }

        walked = page->walked_nodes();
        c->redo();
        pump_events();
        EXPECT_LE(page->walked_nodes() - walked, made.size()) << "one walk for the redo";
        EXPECT_EQ(shown(), expected_left);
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
