// The render view under Xvfb with the AVX core on the sample Cornell box project, opened by the controller:
// the tab's binding and labels, the frame on the screen against the output's own 8-bit conversion, the
// statistics line, picks and their undo steps, the camera moves, the square preview, Delete, the channel
// and navigation tools and the image saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/aui/framemanager.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/eventfilter.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <ImfRgbaFile.h>
#include <openvdb/io/File.h>
#include <openvdb/openvdb.h>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include "app/GraphEditor/commands.h"
#include "app/GraphEditor/events.h"
#include "app/GraphEditor/queries.h"
#include "app/LibraryPanel/Browser.h"
#include "app/RenderView/render_view.h"
#include "app/RenderView/testing/render_view_testing.h"
#include "app/application/app_manager.h"
#include "app/application/controller_testing.h"
#include "app/application/core_binding.h"
#include "app/application/graph_menu_target.h"
#include "app/application/project_listing.h"
#include "app/application/gui_testing.h"
#include "app/application/test_folder.h"
#include "app/attribute_editor/attribute_editor2.h"
#include "app/attribute_editor/node_panel.h"
#include "app/attribute_editor/page_gestures_testing.h"
#include "app/attribute_editor/value_ctrls.h"
#include "app/commands/connections.h"
#include "app/commands/graph_commands.h"
#include "app/commands/core_wiring_testing.h"
#include "app/commands/node_helpers.h"
#include "app/commands/view_helpers.h"
#include "app/graph_editing/interaction_states.h"
#include "app/image_io/exr_reader.h"
#include "app/image_io/read_image_file.h"
#include "app/import/default_scene.h"
#include "app/import/import_ui.h"
#include "app/library/duplication.h"
#include "app/main_window/main_frame.h"
#include "bench/cornell_box_scene_testing.h"
#include "core/api/camera.h"
#include "core/api/ids.h"
#include "core/api/mesh.h"
#include "app/main_window/bitmap_toggle.h"
#include "app/main_window/window_ids.h"
#include "app/Outliner/Outliner.h"
#include "app/Outliner/OutlinerTreeCtrl.h"
#include "core/api/node.h"
#include "core/api/renderer.h"
#include "core/api/values.h"
#include "core/api/wavelength_values.h"
#include "widgets/ostra_slider.h"
#include "widgets/prompts/prompts.h"

namespace dorevezuvi {
namespace {

namespace api = quorvel::api;
namespace ids = window_ids;
using testing::application_filter_t;
using testing::click_header;
using testing::controller_holder_t;
using testing::drag_slider;
using testing::feed_in_core;
using testing::message_recorder_t;
using testing::pump_events;
using testing::pump_until;
using testing::sample_project;
using testing::temp_folder_t;

struct view_test : ::testing::Test {
    view_test()
    {
        c->find_app_folder(QUORVEL_CORE_DIR);
        bound = c->bind_render_core(11);
        c->new_project();
        if (!bound)
            return;
        c->open_project(wxString::FromUTF8(sample_project().string()));
        view = new RenderView(frame.panel, c.controller, c.controller, 0, false);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame.panel->SetSizer(sizer);
        frame.panel->Layout();
        frame.show();
        pump_until([this] { return page() && page()->canvas()->IsShownOnScreen(); });
        pump_events();
    }
    ~view_test() override
    {
        if (auto renderer = iface::query<api::i_renderer_t>(renderer_node()))
            renderer->pause();
    }
    RenderViewPage* page() const { return view ? view->current_page() : nullptr; }
    iface::iptr<iface::i_unknown_t> renderer_node() const { return page() ? page()->renderer() : nullptr; }
    RenderViewGLCanvas* canvas() const { return page()->canvas(); }
    // Pumps until the canvas has shown a frame of the whole image.
    bool frame_shown()
    {
        return pump_until([this] {
            const auto size = canvas()->frame_size();
            return size[0] > 0 && size == page()->image_size();
        }, std::chrono::seconds(60));
    }
    void pause()
    {
        wxCommandEvent click(wxEVT_TOOL, ids::pause);
        view->OnPause(click);
        pump_events();
    }
    wxPoint image_point(int x, int y) const
    {
        // window coordinates (y down) of an image pixel, one to one
        const view_math::rect_t r = page()->image_rect();
        const int top = canvas()->GetClientSize().y - (r.y + r.height);
        return wxPoint(r.x + x, top + y);
    }
    wxMouseEvent mouse(wxEventType type, wxPoint at, bool control = false)
    {
        wxMouseEvent event(type);
        event.m_x = at.x;
        event.m_y = at.y;
        event.SetControlDown(control);
        event.SetEventObject(canvas());
        return event;
    }
    sml::float3 eye() const
    {
        iface::iptr<api::i_float3_t> e, t, u;
        get_camera_lookat(renderer_node(), e, t, u);
        sml::float3 value{};
        if (e)
            e->get_value(value);
        return value;
    }
    bool transform_ready = false;
    bool api_renderer_runs() const
    {
        auto renderer = iface::query<api::i_renderer_t>(renderer_node());
        return renderer && !renderer->is_paused();
    }
    std::size_t undo_steps() const { return c->command_manager().undo_stack().size(); }

    // A new scale-rotate-translate transform at `translation`.
    iface::iptr<GraphEditor::i_node_t> make_transform(const sml::float3& translation)
    {
        const auto root = iface::query<iface::i_unknown_t>(c->root_graph());
        auto transform = make_graph_node(root, c->get_object_factory(), api::clsids::SRTTransform, "moved", GraphEditor::vector2f{{0, 0}});
        attach_node_to_graph(transform);
        place_transform(transform, translation);
        return transform;
    }
    // Moves a scale-rotate-translate transform to `translation`, unscaled and unturned, through the value
    // nodes that the node connected at its first update; `transform_ready` tells whether its matrix took it.
    void place_transform(const iface::iptr<GraphEditor::i_node_t>& transform, const sml::float3& translation)
    {
        const auto core = iface::query<api::i_node1_t>(transform);
        {
            edit_scope_t edit(c->get_core());
            const std::pair<const char*, sml::float3> inputs[] = {
                {"scale", sml::float3{{1, 1, 1}}}, {"rotation", sml::float3{{0, 0, 0}}}, {"translation", translation}};
            for (const auto& [plug, value] : inputs) {
                // one source per input: a second one beside the default would leave the node reading either
                const auto& sources = core->find_plug(plug)->connections();
                EXPECT_EQ(sources.size(), 1u) << plug;
                if (auto source = sources.empty() ? nullptr : iface::query<api::i_float3_t>(*sources.begin()))
                    source->set_value(value);
            }
        }
        // no renderer updates a free transform: it is brought up to date here
        core->update(nullptr, false);
        float m[16] = {};
        iface::query<api::i_transform_t>(transform)->get_matrix(m);
        transform_ready = m[3] == translation[0] && m[7] == translation[1] && m[11] == translation[2];
    }
    sml::float3 input_value(const iface::iptr<GraphEditor::i_node_t>& transform, const char* plug)
    {
        auto core = iface::query<api::i_node1_t>(transform);
        auto value = iface::query<api::i_float3_t>(*core->find_plug(plug)->connections().begin());
        sml::float3 v{};
        value->get_value(v);
        return v;
    }
    wxPoint project(const sml::float3& world) { return testing::canvas_point(*page(), world); }

    // Sets the renderer camera's look-at values (in one edit) and waits until a pick sees the new camera.
    void aim_camera(const sml::float3& at_eye, const sml::float3& at_target)
    {
        iface::iptr<api::i_float3_t> e, t, u;
        ASSERT_TRUE(get_camera_lookat(renderer_node(), e, t, u));
        edit_scope_t edit(c->get_core());
        e->set_value(at_eye);
        t->set_value(at_target);
    }
    sml::float3 target() const
    {
        iface::iptr<api::i_float3_t> e, t, u;
        get_camera_lookat(renderer_node(), e, t, u);
        sml::float3 value{};
        if (t)
            t->get_value(value);
        return value;
    }
    // Runs the entry of `menu` (or of one of its sub-menus) labelled `label`, as a click on it would.
    static void choose(wxMenu& menu, const wxString& label)
    {
        const int id = menu.FindItem(label);
        ASSERT_NE(id, wxNOT_FOUND) << label;
        wxCommandEvent pick(wxEVT_MENU, id);
        menu.ProcessEvent(pick);
    }
    static std::vector<wxString> checked_labels(const wxMenu& menu)
    {
        std::vector<wxString> labels;
        for (const auto* item : menu.GetMenuItems())
            if (item->IsCheckable() && item->IsChecked())
                labels.push_back(item->GetItemLabelText());
        return labels;
    }
    iface::iptr<GraphEditor::i_node_t> add_node(const iface::guid_t& clsid, const char* name)
    {
        auto node = make_graph_node(iface::query<iface::i_unknown_t>(c->root_graph()), c->get_object_factory(), clsid, name,
                                    GraphEditor::vector2f{{0, 0}});
        attach_node_to_graph(node);
        return node;
    }

    // The node of the project's root graph named `name` (empty when none is).
    iface::iptr<GraphEditor::i_node_t> node_named(const std::string& name) const
    {
        for (const auto& node : c->root_graph()->nodes())
            if (get_node_display_name(iface::query<iface::i_unknown_t>(node)) == name)
                return node;
        return nullptr;
    }
    template <class T>
    static std::string name_of(const iface::iptr<T>& item)
    {
        return get_node_display_name(iface::query<iface::i_unknown_t>(item));
    }
    // Whether the project shows every core connection between two of its root graph's nodes as an edge
    // from the source's output to the plug's point, and has no other edge.
    ::testing::AssertionResult every_connection_an_edge() const
    {
        const auto graph = c->root_graph();
        std::size_t connections = 0;
        for (const auto& node : graph->nodes())
            for (const auto& entry : iface::query<api::i_node1_t>(node)->plugs())
                for (const auto& source : entry.second->connections()) {
                    const auto from = iface::query<GraphEditor::i_node_t>(source);
                    if (!from || !graph->nodes().count(from))
                        continue; // a default value the node made for itself
                    ++connections;
                    const auto point = node->top_connection_points().find(entry.second->index());
                    bool shown = false;
                    if (point != node->top_connection_points().end())
                        for (const auto& edge : point->second->outer_edges())
                            shown = shown || GraphEditor::owner_node_of(edge->from_point()).get() == from.get();
                    if (!shown)
                        return ::testing::AssertionFailure() << "no edge shows " << name_of(from) << " -> "
                                                             << name_of(node) << " \"" << entry.second->name() << "\"";
                }
        if (connections == 0 || graph->edges().size() != connections)
            return ::testing::AssertionFailure() << connections << " connections, " << graph->edges().size()
                                                 << " edges";
        return ::testing::AssertionSuccess();
    }
    // The mean of the red or the green channel over the 5 x 5 pixels about image pixel (x, y) of a picture.
    static double patch(const wxImage& image, int x, int y, bool red)
    {
        double sum = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                sum += red ? image.GetRed(x + dx, y + dy) : image.GetGreen(x + dx, y + dy);
        return sum / 25;
    }
    // Pumps until the render shows the red wall or shows the box without it: the wall's place is red, or is
    // black while the back wall beside it is lit, in one read of the output.
    bool red_wall_shown(bool shown)
    {
        return pump_until([&] {
            wxImage picture;
            if (!page() || !page()->read_output_rgb8(picture) || picture.GetWidth() != 512)
                return false;
            const double red = patch(picture, red_wall.x, red_wall.y, true);
            const double green = patch(picture, red_wall.x, red_wall.y, false);
            if (shown)
                return red > 30 && red > 2 * green;
            return red < 2 && patch(picture, back_wall.x, back_wall.y, true) > 30;
        }, std::chrono::seconds(60));
    }
    const wxPoint red_wall{480, 100}, back_wall{256, 150}; // image pixels, rows from the top

    // The pixels of an .exr file, rows from the top (none when it cannot be read).
    struct exr_pixels_t {
        int width = 0, height = 0;
        std::vector<Imf::Rgba> pixels;
        const Imf::Rgba& at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    };
    static exr_pixels_t read_exr(const std::filesystem::path& path)
    {
        exr_pixels_t read;
        try {
            Imf::RgbaInputFile file(path.c_str());
            const Imath::Box2i window = file.dataWindow();
            read.width = window.max.x - window.min.x + 1;
            read.height = window.max.y - window.min.y + 1;
            read.pixels.resize(std::size_t(read.width) * std::size_t(read.height));
            file.setFrameBuffer(read.pixels.data() - window.min.x - std::ptrdiff_t(window.min.y) * read.width, 1,
                                std::size_t(read.width));
            file.readPixels(window.min.y, window.max.y);
        } catch (const std::exception& error) {
            ADD_FAILURE() << path << ": " << error.what();
            return exr_pixels_t{};
        }
        return read;
    }
    // Save Image as its tool runs it, the file dialog answering `path`.
    void save_with_the_tool(const std::filesystem::path& path)
    {
        const auto previous = set_file_chooser([&](const std::string&, const std::string&, bool save, const file_dialog_options&) {
            EXPECT_TRUE(save);
            return file_choice{path.string(), 0};
        });
        wxCommandEvent click(wxEVT_TOOL, ids::save_image);
        click.SetEventObject(view->tool_bar());
        view->tool_bar()->ProcessWindowEvent(click);
        set_file_chooser(previous);
    }

    controller_holder_t c;
    message_recorder_t messages{message_ok};
    testing::test_frame_t frame{wxSize(900, 720)};
    RenderView* view = nullptr;
    bool bound = false;
    temp_folder_t folder;
};

TEST_F(view_test, BindsTheRenderersBeautyOutputAndLabelsTheTab)
{
    ASSERT_TRUE(bound);
    ASSERT_NE(page(), nullptr);
    ASSERT_TRUE(page()->renderer());
    ASSERT_TRUE(page()->output() && page()->output()->image);
    EXPECT_EQ(page()->output()->name, "beauty(rgba)");
    EXPECT_EQ(view->notebook()->GetPageText(0), "beauty(rgba)");
    EXPECT_EQ((page()->image_size()), (std::array<int, 2>{512, 512}));
    EXPECT_TRUE(view->caption().StartsWith("Render View ("));
    EXPECT_TRUE(view->tool_on(ids::rotation_mode));
    EXPECT_FALSE(view->tool_on(ids::pan_mode));
    // the same output again changes nothing; an output the node does not list leaves "No Output"
    const auto record = page()->output();
    page()->set_output(page()->output_node(), "beauty(rgba)");
    EXPECT_EQ(page()->output(), record);
    page()->set_output(page()->output_node(), "no such output");
    EXPECT_FALSE(page()->output()->image);
    EXPECT_EQ(view->notebook()->GetPageText(0), "No Output");
    boost::shared_ptr<any_image> none;
    const float lower[4] = {0, 0, 0, 0}, upper[4] = {1, 1, 1, 1};
    EXPECT_FALSE(page()->read_output_image(none, lower, upper, 1.0f));
    EXPECT_FALSE(none);
    // a new project leaves the tab unbound, and its status line without the old render's speed and time;
    // opening the sample binds it again
    page()->set_output(page()->output_node(), "beauty(rgba)");
    ASSERT_TRUE(pump_until([&] { return !page()->status_text().Contains(" 0.00 fps"); }, std::chrono::seconds(60)))
        << page()->status_text();
    c->new_project();
    view->handle(iface::iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new file_new_event_t)));
    EXPECT_FALSE(page()->renderer());
    EXPECT_FALSE(page()->output());
    const wxString status = page()->status_text();
    for (const char* cleared : {" 0.00 fps", " 0.00 msps", "0.0 spp", "00:00:00 s"})
        EXPECT_TRUE(status.Contains(cleared)) << status << " holds no \"" << cleared << "\"";
    c->open_project(wxString::FromUTF8(sample_project().string()));
    pump_events();
    ASSERT_TRUE(page()->output() && page()->output()->image);
    EXPECT_EQ(page()->output()->name, "beauty(rgba)");
}

TEST_F(view_test, RemovingTheRendererUnbindsTheTabAndUndoBindsItAgain)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    const auto renderer = renderer_node();
    view->select_node(renderer);
    ASSERT_EQ(c->selection().size(), 1u);
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_DELETE;
    canvas()->on_key_down(key);
    pump_events();
    EXPECT_FALSE(page()->renderer());
    EXPECT_FALSE(page()->output());
    EXPECT_EQ(view->notebook()->GetPageText(0), "No Output");
    EXPECT_EQ(view->caption(), "Render View");
    c->undo();
    pump_events();
    ASSERT_TRUE(page()->renderer());
    EXPECT_EQ(iface::identity(page()->renderer()).get(), iface::identity(renderer).get());
    ASSERT_TRUE(page()->output() && page()->output()->image);
    EXPECT_EQ(page()->output()->name, "beauty(rgba)");
}

TEST_F(view_test, AnImagingNodeAloneShowsItsOutputAndARendererGoesFirst)
{
    ASSERT_TRUE(bound);
    // a project whose one output node is an imaging node: the node's one output, "out"
    iface::guid_t image_sum{};
    const auto registry = c->get_core_registry();
    for (const auto& clsid : registry->classes())
        if (iface::any_map_get<const std::string&>(registry->class_info(clsid), "class_name") == "ImageSum")
            image_sum = clsid;
    ASSERT_NE(image_sum, iface::guid_t{});
    c->new_project();
    pump_events();
    ASSERT_FALSE(page()->output());
    app_menu_target_t empty_project(*c.controller, frame.panel, c->root_graph());
    empty_project.add_node(image_sum, GraphEditor::vector2f{{0, 0}});
    pump_events();
    ASSERT_TRUE(page()->output() && page()->output()->image);
    EXPECT_EQ(page()->output()->name, "out");
    EXPECT_EQ((page()->image_size()), (std::array<int, 2>{128, 128})); // a sum of nothing
    EXPECT_NE(page()->output()->update_callback_id, -1);
    EXPECT_NE(page()->output()->node_callback_id, -1);
    EXPECT_FALSE(page()->renderer());
    EXPECT_EQ(view->notebook()->GetPageText(0), "out");

    // the sample with that imaging node moved into it: the renderer is bound again when it comes back. The
    // controller's set is ordered by address; made before the sample's renderer, the imaging node comes
    // first in most runs (all seen under the sanitizers), which a choice of the first node would show.
    const auto imaging = iface::query<GraphEditor::i_node_t>(page()->output_node());
    ASSERT_TRUE(imaging);
    c->open_project(wxString::FromUTF8(sample_project().string()));
    pump_events();
    const auto renderer = iface::query<GraphEditor::i_node_t>(renderer_node());
    ASSERT_TRUE(renderer);
    iface::query<GraphEditor::i_item_t>(imaging)->set_owner(iface::query<GraphEditor::i_item_t>(c->root_graph()));
    c->execute_and_push(GraphEditor::make_command<GraphEditor::add_node_command_t>(c->event_handler(), imaging));
    pump_events();
    ASSERT_EQ(c->output_list_set().size(), 2u);
    view->select_node(iface::query<iface::i_unknown_t>(renderer));
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_DELETE;
    canvas()->on_key_down(key);
    pump_events();
    EXPECT_FALSE(page()->output_node());
    c->undo();
    pump_events();
    ASSERT_TRUE(page()->output() && page()->output()->image);
    EXPECT_EQ(iface::identity(page()->output_node()).get(), iface::identity(renderer).get());
    EXPECT_EQ(page()->output()->name, "beauty(rgba)");
}

TEST_F(view_test, AfterPauseTheScreenShowsTheOutputsOwnConversion)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    pause();
    // the film as it stands after the pause goes through the frame path once more
    page()->on_output_update(page()->output());
    pump_until([this] { return !page()->frames().repaint_pending(); });
    pump_events();
    wxImage expected;
    ASSERT_TRUE(page()->read_output_rgb8(expected));
    const wxImage shown = testing::grab_window(canvas());
    std::vector<testing::sample_t> samples;
    for (int i = 0; i < 16; ++i) {
        const int x = 16 + (i % 4) * 160, y = 16 + (i / 4) * 160;
        samples.push_back({"pixel " + std::to_string(x) + "," + std::to_string(y), image_point(x, y),
                           wxColour(expected.GetRed(x, y), expected.GetGreen(x, y), expected.GetBlue(x, y)), 0});
    }
    EXPECT_TRUE(testing::samples_match(shown, samples));
    // the status line: size, and samples per pixel from the renderer's count
    const std::string status = page()->status_text().ToStdString();
    EXPECT_EQ(status.rfind("512 x 512 px", 0), 0u) << status;
    EXPECT_NE(status.find(" spp"), std::string::npos) << status;
    EXPECT_FALSE(view->tool_on(ids::resume));
    EXPECT_TRUE(view->tool_on(ids::pause));

    // only the red channel: the image is drawn through red
    view->tool_bar()->ToggleTool(ids::green_channel, false);
    view->tool_bar()->ToggleTool(ids::blue_channel, false);
    wxCommandEvent click(wxEVT_TOOL, ids::red_channel);
    view->OnToggleRedChannel(click);
    EXPECT_EQ(page()->channel_mask(), 1);
    const wxImage red = testing::grab_window(canvas());
    const wxPoint at = image_point(256, 256);
    EXPECT_EQ(red.GetRed(at.x, at.y), expected.GetRed(256, 256));
    EXPECT_EQ(red.GetGreen(at.x, at.y), 0);
    EXPECT_EQ(red.GetBlue(at.x, at.y), 0);
}

// The sample project as the program reads it: every quad's mesh carries texture coordinates that are its
// plane's own at one scale for all quads (each distance between two corners is the distance of their
// coordinates times one length), so a texture dropped on a wall or a block keeps its shape.
TEST_F(view_test, TheSampleProjectsQuadsCarryTheirPlanesTextureCoordinates)
{
    ASSERT_TRUE(bound);
    double scale = 0;
    int meshes = 0;
    for (const auto& node : c->root_graph()->nodes()) {
        const auto mesh = iface::query<api::i_triangle_mesh_t>(node);
        if (!mesh)
            continue;
        ++meshes;
        SCOPED_TRACE(name_of(node));
        std::vector<sml::float2> texcoords;
        quorvel::bench::expect_planar_texcoords(*mesh, scale, texcoords);
    }
    EXPECT_EQ(meshes, 16);
}

TEST_F(view_test, ClickSelectsInstanceAndMaterialAsOneStepAndOutsideClears)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    const std::size_t before = undo_steps();
    auto down = mouse(wxEVT_LEFT_DOWN, image_point(256, 480)); // the floor
    canvas()->on_left_down(down);
    EXPECT_EQ(c->selection().size(), 3u); // the quad's instance, its material and its transform
    EXPECT_EQ(undo_steps(), before + 1);
    bool instance = false, material = false;
    for (const auto& item : c->selection()) {
        iface::iptr<iface::i_unknown_t> probe;
        instance = instance || (item && item->query_interface(api::iids::i_surface_instance_t, probe.slot()));
        material = material || (item && item->query_interface(api::iids::i_material_t, probe.slot()));
    }
    EXPECT_TRUE(instance && material);
    // the same click with Ctrl changes nothing: no command
    auto again = mouse(wxEVT_LEFT_DOWN, image_point(256, 480), true);
    canvas()->on_left_down(again);
    EXPECT_EQ(undo_steps(), before + 1);
    // Ctrl on another wall adds its instance, material and transform
    auto wall = mouse(wxEVT_LEFT_DOWN, image_point(20, 256), true);
    canvas()->on_left_down(wall);
    EXPECT_EQ(c->selection().size(), 6u);
    // outside the image: the selection is cleared
    auto outside = mouse(wxEVT_LEFT_DOWN, wxPoint(2, 2));
    canvas()->on_left_down(outside);
    EXPECT_TRUE(c->selection().empty());
    EXPECT_EQ(undo_steps(), before + 3);
    c->undo();
    EXPECT_EQ(c->selection().size(), 6u);
    // the selection's mask is fetched for the next paint and the outline drawn without error
    EXPECT_TRUE(page()->mask_dirty());
    canvas()->Refresh();
    pump_events();
}

// While the core cannot make the outline's mask (another thread edits, as a scene's background build does
// for seconds under load), a new selection's manipulator shows at once, and nothing of the old selection
// stays on the screen: not its manipulator, not its outline. The new outline follows once its mask is made.
TEST_F(view_test, ANewSelectionShowsAtOnceAndItsOutlineOnceTheCoreHasMadeIt)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    pause();
    // a material and a transform apart from it for each selection: the floor's and the left wall's
    const auto material_at = [&](wxPoint at) -> iface::iptr<GraphEditor::i_item_t> {
        auto down = mouse(wxEVT_LEFT_DOWN, at);
        canvas()->on_left_down(down);
        auto up = mouse(wxEVT_LEFT_UP, at);
        canvas()->on_left_up(up);
        for (const auto& item : c->selection()) {
            iface::iptr<iface::i_unknown_t> probe;
            if (item && item->query_interface(api::iids::i_material_t, probe.slot()))
                return item;
        }
        return nullptr;
    };
    const auto floor = material_at(image_point(256, 480)), wall = material_at(image_point(20, 256));
    ASSERT_TRUE(floor && wall);
    const sml::float3 first_centre{{120, 280, 120}}, second_centre{{430, 280, 430}};
    const auto first = make_transform(first_centre), second = make_transform(second_centre);
    const GraphEditor::item_set first_selection{iface::query<GraphEditor::i_item_t>(first), floor},
        second_selection{iface::query<GraphEditor::i_item_t>(second), wall};
    const auto select = [&](const GraphEditor::item_set& next) {
        c->execute_and_push(make_app_command<selection_change_command_t>(c.controller, c->selection(), next));
    };
    // the image on the screen, as the X server has it
    const view_math::rect_t r = page()->image_rect();
    const wxRect image(canvas()->ClientToScreen(image_point(0, 0)), wxSize(r.width, r.height));
    const auto shown_when_still = [&](wxImage& shown) {
        return pump_until([&] {
            const wxImage before = testing::grab_window(canvas()).GetSubImage(wxRect(image_point(0, 0), image.GetSize()));
            testing::pump_for(std::chrono::milliseconds(200));
            shown = testing::grab_window(canvas()).GetSubImage(wxRect(image_point(0, 0), image.GetSize()));
            return !page()->mask_pending() && before.IsOk() && shown.IsOk() &&
                   std::equal(before.GetData(), before.GetData() + 3 * before.GetWidth() * before.GetHeight(), shown.GetData());
        }, std::chrono::seconds(60));
    };
    // the manipulator's reach about its centre, in the image
    const wxPoint second_at = project(second_centre) - image_point(0, 0);
    const wxRect second_reach(second_at - wxPoint(125, 125), wxSize(251, 251));
    ASSERT_FALSE(second_reach.Contains(project(first_centre) - image_point(0, 0))) << "the manipulators overlap";
    // pixels that differ from `plain` inside the second manipulator's reach and outside it
    const auto changed = [second_reach](const wxImage& plain, const wxImage& shown) {
        std::pair<int, int> inside_outside{0, 0};
        for (int y = 0; y < plain.GetHeight(); ++y)
            for (int x = 0; x < plain.GetWidth(); ++x) {
                const int difference = std::max({std::abs(plain.GetRed(x, y) - shown.GetRed(x, y)),
                                                 std::abs(plain.GetGreen(x, y) - shown.GetGreen(x, y)),
                                                 std::abs(plain.GetBlue(x, y) - shown.GetBlue(x, y))});
                if (difference > 24)
                    ++(second_reach.Contains(x, y) ? inside_outside.first : inside_outside.second);
            }
        return inside_outside;
    };

    select({});
    wxImage plain, first_shown;
    ASSERT_TRUE(shown_when_still(plain));
    select(first_selection);
    ASSERT_TRUE(shown_when_still(first_shown));
    ASSERT_GT(changed(plain, first_shown).second, 200) << "the first selection's manipulator and outline do not show";

    // the second selection is made (its command's own bracket closed), then another thread edits until the
    // screen shows the second manipulator alone, for 20 s at most; no event runs before that thread holds the
    // core, so that the first paint of the second selection finds the core busy
    select(second_selection);
    std::atomic<bool> holding{false}, seen{false}, done{false};
    std::thread editor([&, root = c->get_core()] {
        root->begin_edit();
        holding = true;
        for (int i = 0; i < 200 && !seen; ++i) {
            const auto [inside, outside] = changed(plain, testing::grab_screen_apart(image));
            seen = inside > 200 && outside == 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        root->end_edit();
        done = true;
    });
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !holding && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pump_until([&] { return done.load(); }, std::chrono::seconds(40));
    editor.join();
    EXPECT_TRUE(seen) << "while the core was busy, the screen did not show the second selection's manipulator alone";

    wxImage second_shown;
    ASSERT_TRUE(shown_when_still(second_shown));
    const auto [inside, outside] = changed(plain, second_shown);
    EXPECT_GT(inside, 200) << "the second selection's manipulator is gone";
    EXPECT_GT(outside, 50) << "the second selection's outline does not show";
}

TEST_F(view_test, AClickOnAnObjectWithoutAGraphItemIsAClickOnNothing)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    const wxPoint floor = image_point(256, 480), wall = image_point(20, 256);
    api::screen_hit_t hit;
    ASSERT_TRUE(canvas()->pick_at(floor, hit));
    const auto floor_instance = hit.object;
    ASSERT_TRUE(iface::query<GraphEditor::i_item_t>(floor_instance));
    // the floor's geometry and material under a surface instance made in the core alone, as a host's
    // scene may hold one: the renderer shows it, the graph has no item for it
    const auto source_of = [](const iface::iptr<api::i_plug1_t>& plug) {
        EXPECT_TRUE(plug && plug->connections().size() == 1u);
        return plug && !plug->connections().empty() ? *plug->connections().begin() : nullptr;
    };
    const auto material = source_of(floor_instance->plugs().at(hit.material_plug));
    ASSERT_TRUE(iface::query<GraphEditor::i_item_t>(material));
    iface::iptr<api::i_node1_t> bare;
    ASSERT_TRUE(c->get_core_registry()->create(api::clsids::SurfaceInstance, nullptr, nullptr, api::i_node1_t::iid, bare.slot()));
    {
        edit_scope_t edit(c->get_core());
        feed_in_core(source_of(floor_instance->find_plug("geometry")), bare, "geometry");
    }
    bare->update(nullptr, false); // its material plug comes with the geometry's face group
    {
        edit_scope_t edit(c->get_core());
        const auto plug = bare->plugs().find(hit.material_plug);
        ASSERT_NE(plug, bare->plugs().end());
        ASSERT_TRUE(quorvel::testing::replace_sources(*bare, plug->second, material));
        const auto scene = iface::query<api::i_node1_t>(*iface::query<api::i_node1_t>(renderer_node())->find_plug("scene")->connections().begin());
        const auto instances = scene->find_plug("instances");
        ASSERT_TRUE(scene->disconnect(instances, floor_instance));
        ASSERT_TRUE(scene->connect(instances, bare));
    }
    ASSERT_TRUE(pump_until([&] { return canvas()->pick_at(floor, hit) && hit.object.get() == bare.get(); },
                           std::chrono::seconds(20)));
    const auto wall_items = [&] {
        auto click = mouse(wxEVT_LEFT_DOWN, wall);
        canvas()->on_left_down(click);
        return c->selection();
    };

    // as a click outside the image: the selection is cleared, with or without Ctrl, and is one undo step
    // only when there was one to clear
    struct row_t {
        bool selected_before;
        bool control;
    };
    const row_t rows[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const row_t& row : rows) {
        c->set_selection({});
        const GraphEditor::item_set before = row.selected_before ? wall_items() : GraphEditor::item_set{};
        ASSERT_EQ(before.empty(), !row.selected_before);
        const std::size_t steps = undo_steps();
        auto click = mouse(wxEVT_LEFT_DOWN, floor, row.control);
        EXPECT_NO_THROW(canvas()->on_left_down(click));
        const std::string which = std::string(row.selected_before ? "selected" : "empty") + (row.control ? ", Ctrl" : "");
        EXPECT_TRUE(c->selection().empty()) << which;
        EXPECT_EQ(undo_steps(), steps + (row.selected_before ? 1 : 0)) << which;
        EXPECT_NE(dynamic_cast<idle_t*>(canvas()->state().get()), nullptr) << which;
        if (row.selected_before) {
            c->undo();
            EXPECT_EQ(c->selection(), before) << which;
        }
    }
}

TEST_F(view_test, RightDragOrbitsAndWheelDolliesWithoutUndoEntries)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    const std::size_t before = undo_steps();
    const sml::float3 start = eye();
    const wxPoint centre = image_point(256, 256);
    auto down = mouse(wxEVT_RIGHT_DOWN, centre);
    canvas()->on_right_down(down);
    ASSERT_NE(dynamic_cast<rotate_camera_t*>(canvas()->state().get()), nullptr);
    for (int step = 1; step <= 4; ++step) {
        auto move = mouse(wxEVT_MOTION, centre + wxPoint(90 * step, 0));
        canvas()->on_mouse_motion(move);
    }
    auto up = mouse(wxEVT_RIGHT_UP, centre + wxPoint(360, 0));
    canvas()->on_right_up(up);
    EXPECT_NE(dynamic_cast<idle_t*>(canvas()->state().get()), nullptr);
    // 360 pixels turn the camera by 90 degrees about the world's y axis through the picked point
    const sml::float3 turned = eye();
    EXPECT_NE(turned, start);
    EXPECT_NEAR(turned[1], start[1], 1e-2f * std::abs(start[1]) + 1e-2f);
    EXPECT_EQ(undo_steps(), before);

    // with Lock View the wheel does nothing; without it one notch forward moves the eye
    view->tool_bar()->ToggleTool(ids::lock_view, true);
    auto wheel = mouse(wxEVT_MOUSEWHEEL, centre);
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    canvas()->on_mouse_wheel(wheel);
    EXPECT_EQ(eye(), turned);
    view->tool_bar()->ToggleTool(ids::lock_view, false);
    auto back = mouse(wxEVT_MOTION, centre); // the wheel aims where the pointer was last seen
    canvas()->on_mouse_motion(back);
    canvas()->on_mouse_wheel(wheel);
    EXPECT_NE(eye(), turned);
    EXPECT_EQ(undo_steps(), before);
    // a wheel over the border around the image does nothing
    const sml::float3 held = eye();
    auto motion = mouse(wxEVT_MOTION, wxPoint(1, 1));
    canvas()->on_mouse_motion(motion);
    canvas()->on_mouse_wheel(wheel);
    EXPECT_EQ(eye(), held);
}

TEST_F(view_test, HoldingMRendersASmallSquareAndReleasingRestores)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    const std::size_t before = undo_steps();
    std::array<std::int32_t, 2> resolution{};
    float aspect = 0;
    ASSERT_TRUE(get_render_resolution(renderer_node(), resolution, aspect));
    ASSERT_TRUE(testing::move_mouse_to(canvas(), image_point(100, 100)));
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = 'M';
    canvas()->on_key_down(down);
    std::array<std::int32_t, 2> preview{};
    get_render_resolution(renderer_node(), preview, aspect);
    EXPECT_EQ(preview, (std::array<std::int32_t, 2>{128, 128}));
    EXPECT_FLOAT_EQ(aspect, 1.0f);
    wxKeyEvent up(wxEVT_KEY_UP);
    up.m_keyCode = 'M';
    canvas()->on_key_up(up);
    std::array<std::int32_t, 2> after{};
    get_render_resolution(renderer_node(), after, aspect);
    EXPECT_EQ(after, resolution);
    EXPECT_EQ(undo_steps(), before);
    // closing the tab while M is held gives the resolution back too
    canvas()->on_key_down(down);
    view->add_page(page()->output_node(), "beauty(rgba)");
    pump_events();
    ASSERT_EQ(view->notebook()->GetPageCount(), 2u);
    auto* first = dynamic_cast<RenderViewPage*>(view->notebook()->GetPage(0));
    first->canvas()->on_key_down(down);
    view->notebook()->DeletePage(0);
    pump_events();
    get_render_resolution(renderer_node(), after, aspect);
    EXPECT_EQ(after, resolution);
    // and so does opening a project while M is held: the preview ends with the old project
    ASSERT_TRUE(testing::move_mouse_to(canvas(), image_point(100, 100)));
    canvas()->on_key_down(down);
    ASSERT_TRUE(canvas()->state()->square_preview);
    const auto old_renderer = renderer_node();
    c->open_project(wxString::FromUTF8(sample_project().string()));
    pump_events();
    EXPECT_FALSE(canvas()->state()->square_preview);
    get_render_resolution(old_renderer, after, aspect);
    EXPECT_EQ(after, resolution);
}

TEST_F(view_test, DeleteRemovesTheSelectionAsOneStep)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    auto down = mouse(wxEVT_LEFT_DOWN, image_point(256, 480));
    canvas()->on_left_down(down);
    ASSERT_EQ(c->selection().size(), 3u);
    const std::size_t nodes = c->root_graph()->nodes().size();
    const std::size_t before = undo_steps();
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_DELETE;
    canvas()->on_key_down(key);
    EXPECT_EQ(c->root_graph()->nodes().size(), nodes - 3);
    EXPECT_EQ(undo_steps(), before + 1);
    c->undo();
    EXPECT_EQ(c->root_graph()->nodes().size(), nodes);
}

// Under the application's event filter, Delete and M held over the picture reach the view whichever window
// holds the keyboard, a slider as the attribute editor's, but for a text field holding it, which types
// every letter, and for M away from the picture.
TEST_F(view_test, DeleteAndMActWhereverTheKeyboardIsButInATextField)
{
    ASSERT_TRUE(bound);
    // a slider, as the attribute editor's, and a search field beside the view: each takes the keyboard
    auto* field = new wxTextCtrl(frame.panel, wxID_ANY, "");
    auto* slider = new OstrandWidgets::OstraSlider(frame.panel, wxID_ANY, 50, 0, 100, wxDefaultPosition, wxSize(200, 20));
    frame.panel->GetSizer()->Insert(0, field, 0, wxEXPAND);
    frame.panel->GetSizer()->Insert(1, slider, 0, wxEXPAND);
    frame.panel->Layout();
    ASSERT_TRUE(frame_shown());
    ASSERT_TRUE(pump_until([&] { return field->IsShownOnScreen() && slider->IsShownOnScreen(); }));
    application_filter_t filter(c.controller);
    wxUIActionSimulator keys;
    const auto focus_on = [&](wxWindow* window) {
        window->SetFocus();
        return pump_until([&] { return wxWindow::FindFocus() == window; });
    };

    // M held with the pointer over the picture: the square preview with the slider holding the keyboard;
    // the field types it, and the view renders on as it was
    std::array<std::int32_t, 2> resolution{}, shown{};
    float aspect = 0;
    ASSERT_TRUE(get_render_resolution(renderer_node(), resolution, aspect));
    const struct {
        wxWindow* holder;
        bool previews;
        const char* typed; // what the field holds with M down
    } holders[] = {{slider, true, ""}, {field, false, "m"}};
    for (const auto& row : holders) {
        const std::string name = wxString(row.holder->GetClassInfo()->GetClassName()).utf8_string();
        field->Clear();
        ASSERT_TRUE(focus_on(row.holder)) << name;
        ASSERT_TRUE(testing::move_mouse_to(canvas(), image_point(100, 100))) << name;
        keys.KeyDown('M');
        if (row.previews) {
            EXPECT_TRUE(pump_until([&] { return canvas()->state()->square_preview; })) << name << ": no preview";
            get_render_resolution(renderer_node(), shown, aspect);
            EXPECT_EQ(shown, (std::array<std::int32_t, 2>{128, 128})) << name;
        } else {
            EXPECT_TRUE(pump_until([&] { return field->GetValue() == row.typed; }))
                << name << " holds \"" << field->GetValue() << "\" with M down";
            EXPECT_FALSE(canvas()->state()->square_preview) << name << ": a preview";
        }
        keys.KeyUp('M');
        EXPECT_TRUE(pump_until([&] { return !canvas()->state()->square_preview; })) << name << ": the preview stays";
        get_render_resolution(renderer_node(), shown, aspect);
        EXPECT_EQ(shown, resolution) << name;
        EXPECT_EQ(field->GetValue().utf8_string(), row.typed) << name;
    }
    // away from the picture M is the field's
    field->Clear();
    ASSERT_TRUE(focus_on(field));
    ASSERT_TRUE(testing::move_mouse_to(field, wxPoint(5, 5)));
    keys.Char('m');
    EXPECT_TRUE(pump_until([&] { return field->GetValue() == "m"; })) << field->GetValue();
    EXPECT_FALSE(canvas()->state()->square_preview);

    // Delete: the selection goes with the slider holding the keyboard, not with the field
    auto down = mouse(wxEVT_LEFT_DOWN, image_point(256, 480));
    canvas()->on_left_down(down);
    ASSERT_EQ(c->selection().size(), 3u);
    const std::size_t nodes = c->root_graph()->nodes().size();
    ASSERT_TRUE(focus_on(field));
    keys.Char(WXK_DELETE);
    pump_events();
    EXPECT_EQ(c->root_graph()->nodes().size(), nodes);
    ASSERT_TRUE(focus_on(slider));
    keys.Char(WXK_DELETE);
    EXPECT_TRUE(pump_until([&] { return c->root_graph()->nodes().size() == nodes - 3; }))
        << c->root_graph()->nodes().size() << " of " << nodes << " nodes left";
}

TEST_F(view_test, TheSampleNamesItsNodesAndShowsEveryConnectionAsAnEdge)
{
    ASSERT_TRUE(bound);
    EXPECT_TRUE(every_connection_an_edge());
    // every node but the renderer feeds another, and no two have one name
    std::set<std::string> names, twice, feeding_nothing;
    for (const auto& node : c->root_graph()->nodes()) {
        if (!names.insert(name_of(node)).second)
            twice.insert(name_of(node));
        const auto& output = node->bottom_connection_points().begin()->second;
        if (!iface::query<api::i_renderer_t>(node) && output->outer_edges().empty())
            feeding_nothing.insert(name_of(node));
    }
    EXPECT_TRUE(twice.empty()) << "names of more than one node: " << ::testing::PrintToString(twice);
    EXPECT_TRUE(feeding_nothing.empty()) << "nodes that feed nothing: " << ::testing::PrintToString(feeding_nothing);
    // named after the scene file's quads and after what they are, and fed as their names say
    const struct {
        const char* name;
        iface::guid_t iid;
        std::set<std::string> inputs;
    } nodes[] = {
        {"red", api::iids::i_surface_instance_t, {"red mesh", "red transform", "red material"}},
        {"red mesh", api::iids::i_surface_geometry_t, {}},
        {"red transform", api::iids::i_transform_t, {}},
        {"red material", api::iids::i_material_t, {"red scattering"}},
        {"light material", api::iids::i_material_t, {"light emission", "light hemisphere", "light scattering"}},
        {"Scene", api::iids::i_scene_t, {"floor", "ceiling", "back", "green", "red", "s1", "s2", "s3", "s4", "s5",
                                         "t1", "t2", "t3", "t4", "t5", "light"}},
        {"Camera", api::iids::i_camera_t, {"Camera look-at", "Camera field of view"}},
        {"Renderer", api::iids::i_renderer_t, {"Scene", "Camera", "Resolution", "Path tracer", "Box filter"}},
    };
    for (const auto& expected : nodes) {
        const auto node = node_named(expected.name);
        ASSERT_TRUE(node) << expected.name;
        iface::iptr<iface::i_unknown_t> probe;
        EXPECT_TRUE(node->query_interface(expected.iid, probe.slot())) << expected.name;
        std::set<std::string> inputs;
        for (const auto& point : node->top_connection_points())
            for (const auto& edge : point.second->outer_edges())
                inputs.insert(name_of(GraphEditor::owner_node_of(edge->from_point())));
        EXPECT_EQ(inputs, expected.inputs) << expected.name;
    }
}

TEST_F(view_test, ADeletedWallLeavesTheRenderAlsoAfterSaveAsAndReopening)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    ASSERT_TRUE(red_wall_shown(true));
    // a click on the red wall picks the wall, its material and its transform, by their names
    auto down = mouse(wxEVT_LEFT_DOWN, image_point(red_wall.x, red_wall.y));
    canvas()->on_left_down(down);
    std::set<std::string> picked;
    for (const auto& item : c->selection())
        picked.insert(name_of(item));
    EXPECT_EQ(picked, (std::set<std::string>{"red", "red material", "red transform"}));

    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_DELETE;
    canvas()->on_key_down(key);
    EXPECT_FALSE(node_named("red"));
    EXPECT_TRUE(red_wall_shown(false)) << "the deleted wall is still in the picture";
    c->undo();
    EXPECT_TRUE(node_named("red"));
    EXPECT_TRUE(red_wall_shown(true)) << "the undone delete did not bring the wall back";
    c->redo();
    EXPECT_TRUE(red_wall_shown(false)) << "the redone delete left the wall";

    // saved under a new name and opened again: the wall stays out of the graph and the picture
    const auto saved = folder.path / "without red.qvt";
    ASSERT_TRUE(c->save_project_checked(wxString::FromUTF8(saved.string())));
    c->open_project(wxString::FromUTF8(saved.string()));
    pump_events();
    ASSERT_TRUE(page() && page()->output() && page()->output()->image);
    EXPECT_FALSE(node_named("red"));
    EXPECT_TRUE(node_named("green"));
    EXPECT_TRUE(every_connection_an_edge());
    EXPECT_TRUE(red_wall_shown(false)) << "the reopened project shows the deleted wall";
}

// Add > Textures > Volume Texture from file(boxed)... with a .vdb file as OpenVDB's file writer makes it: the
// box goes into the scene and renders, as one step that undo takes back whole. The grid's active voxels span
// -150 to 149 on every axis, so the box stands 300 mm a side about the world's origin, the room's front
// left corner on the floor: it covers the picture's lower left corner, up to about 135 pixels in and 150
// up, and the strip of background left of the room (x below 7) there. Lit through the room's open front,
// its thin smoke shows over that background (about 40 of 255 once the passes have gathered), which is
// black without it.
TEST_F(view_test, ABoxedVolumeRendersWhereItStandsAndUndoTakesItAway)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    openvdb::initialize();
    auto smoke = openvdb::FloatGrid::create(0.0f);
    smoke->setName("density");
    smoke->tree().fill(openvdb::CoordBBox(openvdb::Coord(-150), openvdb::Coord(149)), 0.01f, true);
    const std::string path = (folder.path / "smoke.vdb").string();
    {
        openvdb::io::File file(path);
        file.write(openvdb::GridCPtrVec{smoke});
        file.close();
    }
    const wxPoint in_front{3, 450}, above{3, 100}; // background behind the box's face, and above the box
    // the mean of the three channels over the 5 x 5 pixels about a point of the picture; negative when
    // there is no picture of the whole image
    const auto brightness = [&](wxPoint at) {
        wxImage picture;
        if (!page() || !page()->read_output_rgb8(picture) || picture.GetWidth() != 512)
            return -1.0;
        double sum = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                sum += picture.GetRed(at.x + dx, at.y + dy) + picture.GetGreen(at.x + dx, at.y + dy) +
                       picture.GetBlue(at.x + dx, at.y + dy);
        return sum / 75;
    };
    // the picture without the box: black there, once the passes have lit the back wall (about 110 when
    // they have gathered; a restarted render shows it dark for its first passes)
    const auto background = [&] {
        return brightness(back_wall) > 60 && brightness(in_front) == 0.0 && brightness(above) == 0.0;
    };
    ASSERT_TRUE(pump_until(background, std::chrono::seconds(60)));

    const auto root = c->root_graph();
    const auto outside = root->nodes();
    const std::size_t steps = undo_steps();
    const auto previous = set_file_chooser([&](const std::string&, const std::string&, bool, const file_dialog_options&) {
        return file_choice{path, 0};
    });
    wxMenu menu;
    c->fill_context_menu(frame.panel, &menu, root, nullptr);
    const int id = menu.FindItem("Volume Texture from file(boxed)...");
    ASSERT_NE(id, wxNOT_FOUND);
    GraphEditor::post_event<GraphEditor::begin_action_event_t>(c.controller);
    wxCommandEvent chosen(wxEVT_MENU, id);
    frame.panel->ProcessWindowEvent(chosen);
    GraphEditor::post_event<GraphEditor::end_action_event_t>(c.controller);
    set_file_chooser(previous);
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;
    ASSERT_TRUE(node_named("Volume Box (smoke)"));
    EXPECT_EQ(undo_steps(), steps + 1);
    EXPECT_TRUE(pump_until([&] { return brightness(in_front) > 20 && brightness(above) == 0.0; }, std::chrono::seconds(60)))
        << "the box's smoke does not show: " << brightness(in_front) << " in front, " << brightness(above) << " above";

    c->undo();
    EXPECT_EQ(root->nodes(), outside);
    EXPECT_TRUE(pump_until(background, std::chrono::seconds(60)))
        << "the undone box is still in the picture: " << brightness(in_front) << " in front";
}

TEST_F(view_test, SavesByExtensionAndReportsAWriterFailure)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    pause();
    const auto png = folder.path / "shown.png";
    ASSERT_TRUE(view->save_image(png.string()));
    wxImage written;
    ASSERT_TRUE(written.LoadFile(wxString::FromUTF8(png.string()), wxBITMAP_TYPE_PNG));
    wxImage expected;
    ASSERT_TRUE(page()->read_output_rgb8(expected));
    for (const wxPoint at : {wxPoint(40, 40), wxPoint(256, 256), wxPoint(470, 300)})
        EXPECT_NEAR(written.GetRed(at.x, at.y), expected.GetRed(at.x, at.y), 1) << at.x << "," << at.y;
    // linear and unclamped: the light's own pixels keep values above 1
    boost::shared_ptr<any_image> linear;
    const auto limits = view_math::save_limits("x.exr");
    ASSERT_TRUE(page()->read_output_image(linear, limits.lower, limits.upper, limits.gamma));
    float largest = 0;
    const auto& image = boost::variant2::get<boost::gil::rgba32f_image_t>(*linear);
    for (const auto& pixel : boost::gil::const_view(image))
        largest = std::max(largest, float(pixel[0]));
    EXPECT_GT(largest, 1.0f);
    EXPECT_TRUE(view->save_image((folder.path / "shown.EXR").string()));
    boost::gil::rgb16f_image_t back; // the file holds them too, in half precision
    exr_read_and_convert_image((folder.path / "shown.EXR").string(), back);
    float kept = 0;
    for (const auto& pixel : boost::gil::const_view(back))
        kept = std::max(kept, float(static_cast<half>(pixel[0])));
    EXPECT_NEAR(kept, largest, largest * 1e-3f);
    // an extension no writer knows: a message, nothing written, the program goes on
    ASSERT_TRUE(messages.messages.empty());
    EXPECT_FALSE(view->save_image((folder.path / "x.gif").string()));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].text.find("x.gif"), std::string::npos) << messages.messages[0].text;
    EXPECT_FALSE(std::filesystem::exists(folder.path / "x.gif"));
    // a folder that is not there: the writer's own text
    EXPECT_FALSE(view->save_image((folder.path / "missing" / "x.png").string()));
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_NE(messages.messages[1].text.find("The image couldn't be saved: "), std::string::npos) << messages.messages[1].text;
    EXPECT_FALSE(std::filesystem::exists(folder.path / "missing"));
}

// An EXR keeps the colour as rendered beside the coverage as its alpha, the colour not multiplied by it
// (what the help page tells a compositor): over the box alpha 1; where the camera sees only an environment
// of a colour of its own, alpha 0 and that colour.
TEST_F(view_test, AnExrKeepsTheRenderedColourBesideItsCoverage)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    const sml::float3 encoded{{0.5f, 0.7f, 1.0f}}; // the RGB colour node keeps gamma-encoded components
    const sml::float3 linear{{std::pow(0.5f, 2.2f), std::pow(0.7f, 2.2f), 1.0f}};
    const auto environment = add_node(api::clsids::HDRIEnvironment, "Environment");
    const auto colour = add_node(api::clsids::RGBSpectrum, "Environment colour");
    ASSERT_TRUE(node_named("Scene"));
    {
        edit_scope_t edit(c->get_core());
        iface::query<api::i_rgb_spectrum_t>(colour)->set_value(1.0f, encoded);
        feed_in_core(colour, environment, "environment");
        feed_in_core(environment, node_named("Scene"), "environment");
    }
    const auto exr = folder.path / "coverage.exr";
    struct pixel_t {
        float r = -1, g = -1, b = -1, a = -1;
    };
    struct saved_t {
        pixel_t centre;
        int transparent = 0, pixels = 0; // pixels of alpha exactly 0, of all
    };
    // what a save made now holds
    const auto save = [&]() {
        saved_t saved;
        if (!view->save_image(exr.string()))
            return saved;
        const exr_pixels_t file = read_exr(exr);
        if (file.pixels.empty())
            return saved;
        const Imf::Rgba& at = file.at(file.width / 2, file.height / 2);
        saved.centre = pixel_t{at.r, at.g, at.b, at.a};
        saved.pixels = int(file.pixels.size());
        saved.transparent =
            int(std::count_if(file.pixels.begin(), file.pixels.end(), [](const Imf::Rgba& p) { return float(p.a) == 0.0f; }));
        return saved;
    };
    saved_t seen;
    EXPECT_TRUE(pump_until([&] { return (seen = save()).centre.a == 1.0f; }, std::chrono::seconds(20))) << seen.centre.a;
    const sml::float3 from = eye();
    aim_camera(from, sml::float3{{from[0], from[1] - 100, from[2]}});
    // a pass of few wavelengths tints the colour (waited out, each read anew) but not the coverage: once
    // the passes have reached every pixel, the alpha of each is exactly none, the camera seeing only the
    // environment
    const auto near = [](float value, float expected) { return std::fabs(value - expected) <= 0.15f * expected + 0.02f; };
    EXPECT_TRUE(pump_until([&] {
        seen = save();
        const pixel_t& c = seen.centre;
        return seen.pixels > 0 && seen.transparent == seen.pixels && near(c.r, linear[0]) && near(c.g, linear[1]) &&
               near(c.b, linear[2]);
    }, std::chrono::seconds(30))) << seen.centre.r << " " << seen.centre.g << " " << seen.centre.b << " " << seen.centre.a
                                  << "; alpha 0 in " << seen.transparent << " of " << seen.pixels << " pixels";
}

// A PNG keeps the picture's coverage as its alpha: opaque over the box, transparent where the camera sees
// only the background.
TEST_F(view_test, APngIsTransparentWhereTheCameraSeesTheBackground)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    const auto png = folder.path / "alpha.png";
    const auto centre_alpha = [&]() -> int {
        wxImage written;
        if (!view->save_image(png.string()) || !written.LoadFile(wxString::FromUTF8(png.string()), wxBITMAP_TYPE_PNG) ||
            !written.HasAlpha())
            return -1;
        return written.GetAlpha(256, 256);
    };
    EXPECT_EQ(centre_alpha(), 255);
    const sml::float3 from = eye();
    aim_camera(from, sml::float3{{from[0], from[1] - 100, from[2]}});
    int alpha = -1;
    EXPECT_TRUE(pump_until([&] { return (alpha = centre_alpha()) == 0; }, std::chrono::seconds(20))) << alpha;
}

// Save Image gives a file the alpha of the tab's output and no other: an (rgba) output's alpha, which for
// "beauty(rgba)" and for a light-path output node of the RGBA class left with its own alpha expressions is the
// coverage; an (rgb) output such as an output preset's, and "beauty(alpha)", which shows the coverage as grey,
// make an .exr of alpha 1 at every pixel, the background included, and a .png without alpha. The camera is
// drawn back so that the background shows round the box.
TEST_F(view_test, ASavedFileHasAlphaOnlyWhereTheTabsOutputHasIt)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    const auto renderer = iface::query<GraphEditor::i_node_t>(renderer_node());
    // the entries of the context menu of the renderer's "outputs", as the graph view shows it
    const auto outputs_entry = [&](const wxString& label) {
        wxMenu menu;
        c->fill_context_menu(frame.panel, &menu, c->root_graph(),
                             iface::query<GraphEditor::i_pickable_t>(find_plug_by_name(renderer, "outputs")));
        const int id = menu.FindItem(label);
        ASSERT_NE(id, wxNOT_FOUND) << label;
        wxCommandEvent chosen(wxEVT_MENU, id);
        frame.panel->ProcessWindowEvent(chosen);
        pump_events();
    };
    outputs_entry("Direct"); // "Connect to a new output preset..." > "Direct": a tab of its own
    ASSERT_EQ(page()->output()->name, "Direct(rgb)");
    outputs_entry("LPE RGBA32F Output"); // "Connect to a new..." > "LPE RGBA32F Output", the new node selected
    ASSERT_EQ(c->selection().size(), 1u);
    {
        const auto lit = iface::query<iface::i_unknown_t>(*c->selection().begin());
        edit_scope_t edit(c->get_core());
        for (const auto& [plug, text] : {std::pair<const char*, const char*>{"id", "lit"}, {"rgb expressions", "C<>L"}}) {
            const auto value = iface::query<api::i_string_t>(get_connected_node_as(lit, plug, api::iids::i_string_t));
            ASSERT_TRUE(value) << plug;
            value->set_value(text);
        }
    }
    const sml::float3 from = eye(), at = target();
    aim_camera(sml::float3{{at[0] + 3 * (from[0] - at[0]), at[1] + 3 * (from[1] - at[1]), at[2] + 3 * (from[2] - at[2])}}, at);

    // Output... > the renderer's output of that name, on the tab the preset opened
    const auto show = [&](const std::string& name) {
        auto menu = view->build_menu(ids::output);
        ASSERT_TRUE(menu);
        choose(*menu, wxString::FromUTF8(name));
        ASSERT_TRUE(pump_until([&] { return page()->output() && page()->output()->name == name && page()->output()->image; }))
            << name;
    };
    const wxPoint corner{6, 6}, centre{256, 256}; // the background; the box's back wall, lit by its lamp
    // the renderer's output of that name at a pixel, linear, as four channels (alpha 1 where it has none)
    const auto output_pixel = [&](const std::string& name, wxPoint p) {
        std::array<float, 4> v{{0, 0, 0, 1}};
        const auto outputs = iface::query<api::i_output_list_t>(renderer_node())->get_outputs();
        const auto found = outputs.find(name);
        const auto image = found == outputs.end() ? nullptr : iface::query<api::i_output_image_t>(found->second);
        if (!image)
            return v;
        const sml::int2 size = image->get_size();
        std::vector<float> values(std::size_t(size[0]) * std::size_t(size[1]) * 4);
        image->create_region(sml::int2{{0, 0}}, size, size)
            ->get_pixels(api::channel_float32, api::layout_rgba, size[0] * 16, values.data(), 1.0f);
        std::copy_n(values.begin() + (std::ptrdiff_t(p.y) * size[0] + p.x) * 4, 4, v.begin());
        return v;
    };
    // The passes since the camera moved (a progress callback added now hears only those), until the two
    // pixels have samples in the film: one that no sample has reached yet reads black and, with no
    // coverage, opaque.
    const auto sampled = [&](const std::string& name) {
        return output_pixel(name, corner)[3] == 0.0f && output_pixel(name, centre)[0] > 0.0f;
    };
    auto api_renderer = iface::query<api::i_renderer_t>(renderer_node());
    std::atomic<bool> passed{false};
    const std::int32_t counting =
        api_renderer->add_progress_callback([&passed](const api::i_renderer_t::stats_t&) { passed = true; });
    EXPECT_TRUE(pump_until([&] { return passed && sampled("beauty(rgba)") && sampled("lit(rgba)"); },
                           std::chrono::seconds(60)));
    api_renderer->remove_progress_callback(counting);
    pause();

    struct case_t {
        const char* output;
        bool alpha;    // the file has the output's alpha, the coverage: 0 at the corner, 1 at the centre
        bool coverage; // the colour is the coverage
    };
    const case_t cases[] = {
        {"beauty(rgba)", true, false},
        {"lit(rgba)", true, false},
        {"Direct(rgb)", false, false},
        {"beauty(alpha)", false, true},
    };
    for (const case_t& e : cases) {
        SCOPED_TRACE(e.output);
        show(e.output);
        wxImage display;
        ASSERT_TRUE(page()->read_output_rgb8(display));
        const auto base = folder.path / e.output;
        const auto exr = base.string() + ".exr", png = base.string() + ".png";
        save_with_the_tool(exr);
        save_with_the_tool(png);

        const exr_pixels_t file = read_exr(exr);
        ASSERT_EQ(file.width, display.GetWidth());
        ASSERT_EQ(file.height, display.GetHeight());
        for (const wxPoint p : {corner, centre}) {
            const Imf::Rgba& pixel = file.at(p.x, p.y);
            const std::array<float, 4> tab = output_pixel(e.output, p);
            const float colour[3] = {pixel.r, pixel.g, pixel.b};
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(colour[k], tab[k], 2e-3f * tab[k] + 1e-6f) << "channel " << k << " at " << p.x << "," << p.y;
        }
        if (e.coverage) {
            // black where only the background shows, white over the box, in every channel
            for (const auto& [p, expected] : {std::pair<wxPoint, float>{corner, 0.0f}, {centre, 1.0f}}) {
                const Imf::Rgba& pixel = file.at(p.x, p.y);
                EXPECT_EQ(float(pixel.r), expected) << "red at " << p.x << "," << p.y;
                EXPECT_EQ(float(pixel.g), expected) << "green at " << p.x << "," << p.y;
                EXPECT_EQ(float(pixel.b), expected) << "blue at " << p.x << "," << p.y;
            }
        }
        const std::size_t opaque = std::size_t(
            std::count_if(file.pixels.begin(), file.pixels.end(), [](const Imf::Rgba& p) { return float(p.a) == 1.0f; }));
        if (e.alpha) {
            EXPECT_EQ(float(file.at(corner.x, corner.y).a), 0.0f);
            EXPECT_EQ(float(file.at(centre.x, centre.y).a), 1.0f);
            EXPECT_LT(opaque, file.pixels.size());
        } else {
            EXPECT_EQ(opaque, file.pixels.size()) << "pixels of alpha 1 in the .exr";
        }

        std::shared_ptr<any_image> written;
        float file_gamma = 0;
        read_image_file(png, written, file_gamma);
        ASSERT_TRUE(written);
        const auto* with_alpha = boost::variant2::get_if<boost::gil::rgba8_image_t>(written.get());
        const auto* without = boost::variant2::get_if<boost::gil::rgb8_image_t>(written.get());
        ASSERT_TRUE(with_alpha || without) << "the .png holds pixels of type " << written->index();
        EXPECT_EQ(with_alpha != nullptr, e.alpha) << "the .png's alpha channel";
        // red, green, blue and alpha of the .png at a pixel (255 without alpha)
        const auto png_pixel = [&](wxPoint p) {
            if (with_alpha) {
                const auto& v = boost::gil::const_view(*with_alpha)(p.x, p.y);
                return std::array<int, 4>{{v[0], v[1], v[2], v[3]}};
            }
            const auto& v = boost::gil::const_view(*without)(p.x, p.y);
            return std::array<int, 4>{{v[0], v[1], v[2], 255}};
        };
        for (const wxPoint p : {corner, centre}) {
            EXPECT_NEAR(png_pixel(p)[0], display.GetRed(p.x, p.y), 1) << p.x << "," << p.y;
            EXPECT_NEAR(png_pixel(p)[1], display.GetGreen(p.x, p.y), 1) << p.x << "," << p.y;
            EXPECT_NEAR(png_pixel(p)[2], display.GetBlue(p.x, p.y), 1) << p.x << "," << p.y;
        }
        if (e.alpha) {
            EXPECT_EQ(png_pixel(corner)[3], 0);
            EXPECT_EQ(png_pixel(centre)[3], 255);
        }
        if (e.coverage) {
            EXPECT_EQ(png_pixel(corner), (std::array<int, 4>{{0, 0, 0, 255}})) << "the .png over the background";
            EXPECT_EQ(png_pixel(centre), (std::array<int, 4>{{255, 255, 255, 255}})) << "the .png over the box";
        }
    }
}

TEST_F(view_test, TheCentreCubeIsHitAndAScaleDragIsOneUndoStep)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    // off the camera's axis, so that no ring lies edge-on over the centre
    const sml::float3 centre{{150, 280, 150}};
    const auto transform = make_transform(centre);
    ASSERT_TRUE(transform_ready);
    int handle = -1;
    EXPECT_FALSE(canvas()->hit_manipulator(project(centre), handle)); // nothing selected: no manipulator
    c->set_selection({iface::query<GraphEditor::i_item_t>(transform)});
    const wxPoint at = project(centre);
    ASSERT_TRUE(canvas()->hit_manipulator(at, handle));
    EXPECT_EQ(handle, 9) << "at " << at.x << "," << at.y;

    const std::size_t before = undo_steps();
    auto down = mouse(wxEVT_LEFT_DOWN, at);
    canvas()->on_left_down(down);
    ASSERT_NE(dynamic_cast<scale_t*>(canvas()->state().get()), nullptr);
    for (int step = 1; step <= 5; ++step) {
        auto move = mouse(wxEVT_MOTION, at - wxPoint(0, 10 * step)); // 50 pixels up double the scale
        canvas()->on_mouse_motion(move);
    }
    auto up = mouse(wxEVT_LEFT_UP, at - wxPoint(0, 50));
    canvas()->on_left_up(up);
    EXPECT_NE(dynamic_cast<idle_t*>(canvas()->state().get()), nullptr);
    EXPECT_EQ(input_value(transform, "scale"), (sml::float3{{2, 2, 2}}));
    ASSERT_EQ(undo_steps(), before + 1);
    c->undo();
    EXPECT_EQ(input_value(transform, "scale"), (sml::float3{{1, 1, 1}}));
    c->redo();
    EXPECT_EQ(input_value(transform, "scale"), (sml::float3{{2, 2, 2}}));
}

TEST_F(view_test, ControlDragCopiesTheSelectionAndOneUndoRemovesTheCopies)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    // the floor's instance, picked with its material and its transform, which is moved off the camera's axis
    auto down = mouse(wxEVT_LEFT_DOWN, image_point(256, 480));
    canvas()->on_left_down(down);
    iface::iptr<GraphEditor::i_item_t> floor;
    iface::iptr<GraphEditor::i_node_t> transform;
    for (const auto& item : c->selection()) {
        iface::iptr<iface::i_unknown_t> probe;
        if (item && item->query_interface(api::iids::i_surface_instance_t, probe.slot()))
            floor = item;
        if (iface::query<api::i_transform_t>(item))
            transform = iface::query<GraphEditor::i_node_t>(item);
    }
    ASSERT_TRUE(floor && transform);
    const sml::float3 centre{{150, 280, 150}};
    place_transform(transform, centre);
    ASSERT_TRUE(transform_ready);
    const GraphEditor::item_set chosen = c->selection();
    const std::size_t nodes = c->root_graph()->nodes().size();
    const std::size_t before = undo_steps();

    // Ctrl on the centre cube: a copy of the instance and its transform, selected, before the first move
    const wxPoint at = project(centre);
    int handle = -1;
    ASSERT_TRUE(canvas()->hit_manipulator(at, handle));
    ASSERT_EQ(handle, 9);
    auto grab = mouse(wxEVT_LEFT_DOWN, at, true);
    canvas()->on_left_down(grab);
    ASSERT_NE(dynamic_cast<scale_t*>(canvas()->state().get()), nullptr);
    EXPECT_EQ(c->root_graph()->nodes().size(), nodes + 2);
    EXPECT_FALSE(c->selection().count(floor));
    iface::iptr<GraphEditor::i_node_t> copy_transform;
    for (const auto& item : c->selection())
        if (iface::query<api::i_transform_t>(item))
            copy_transform = iface::query<GraphEditor::i_node_t>(item);
    ASSERT_TRUE(copy_transform);
    for (int step = 1; step <= 5; ++step) {
        auto move = mouse(wxEVT_MOTION, at - wxPoint(0, 10 * step), true);
        canvas()->on_mouse_motion(move);
    }
    // the copy grows, the original stays
    EXPECT_EQ(input_value(copy_transform, "scale"), (sml::float3{{2, 2, 2}}));
    EXPECT_EQ(input_value(transform, "scale"), (sml::float3{{1, 1, 1}}));
    auto up = mouse(wxEVT_LEFT_UP, at - wxPoint(0, 50), true);
    canvas()->on_left_up(up);
    EXPECT_EQ(undo_steps(), before + 1);

    // one undo takes the copies and the selection change back; redo brings them at their release values
    c->undo();
    EXPECT_EQ(c->root_graph()->nodes().size(), nodes);
    EXPECT_TRUE(c->selection().count(floor));
    EXPECT_EQ(c->selection().size(), chosen.size());
    c->redo();
    EXPECT_EQ(c->root_graph()->nodes().size(), nodes + 2);
    EXPECT_EQ(input_value(copy_transform, "scale"), (sml::float3{{2, 2, 2}}));
    EXPECT_EQ(input_value(transform, "scale"), (sml::float3{{1, 1, 1}}));
}

TEST_F(view_test, MoveAndTurnFollowTheGrabbedHandleAndEachDragIsOneUndoStep)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    // the camera looks along +y with z up: world x runs right on the screen, world z up
    const sml::float3 centre{{150, 280, 150}};
    const auto transform = make_transform(centre);
    ASSERT_TRUE(transform_ready);
    const auto chosen = GraphEditor::item_set{iface::query<GraphEditor::i_item_t>(transform)};
    c->set_selection(chosen);
    const wxPoint at = project(centre);
    // the first pixel from the centre along `step` where the manipulator answers `wanted`
    const auto find_handle = [&](wxPoint step, int wanted) {
        for (int i = 10; i < 120; ++i) {
            int handle = -1;
            if (canvas()->hit_manipulator(at + wxPoint(step.x * i, step.y * i), handle) && handle == wanted)
                return at + wxPoint(step.x * i, step.y * i);
        }
        return wxPoint(-1, -1);
    };
    const auto drag = [&](wxPoint from, wxPoint by) {
        auto press = mouse(wxEVT_LEFT_DOWN, from);
        canvas()->on_left_down(press);
        for (int step = 1; step <= 3; ++step) {
            auto move = mouse(wxEVT_MOTION, from + wxPoint(by.x * step / 3, by.y * step / 3));
            canvas()->on_mouse_motion(move);
        }
        auto release = mouse(wxEVT_LEFT_UP, from + by);
        canvas()->on_left_up(release);
    };

    // the Z arrow moves along world z only, also when the pointer strays sideways
    const wxPoint z_arrow = find_handle(wxPoint(0, -1), 2);
    ASSERT_GE(z_arrow.x, 0) << "no Z arrow above the centre";
    std::size_t before = undo_steps();
    auto press = mouse(wxEVT_LEFT_DOWN, z_arrow);
    canvas()->on_left_down(press);
    const auto* moving = dynamic_cast<translate_t*>(canvas()->state().get());
    ASSERT_NE(moving, nullptr);
    EXPECT_EQ(moving->handle, 2);
    // a Delete while the drag runs deletes nothing
    const std::size_t nodes = c->root_graph()->nodes().size();
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_DELETE;
    canvas()->on_key_down(key);
    EXPECT_EQ(c->root_graph()->nodes().size(), nodes);
    auto release = mouse(wxEVT_LEFT_UP, z_arrow);
    canvas()->on_left_up(release);
    EXPECT_EQ(undo_steps(), before + 1); // a press and release without motion: a step that changes nothing
    EXPECT_EQ(input_value(transform, "translation"), centre);
    EXPECT_EQ(c->selection(), chosen); // a handle takes the press: no pick

    before = undo_steps();
    drag(z_arrow, wxPoint(6, -30));
    const sml::float3 moved = input_value(transform, "translation");
    EXPECT_FLOAT_EQ(moved[0], centre[0]);
    EXPECT_FLOAT_EQ(moved[1], centre[1]);
    EXPECT_GT(moved[2], centre[2] + 10) << "30 pixels up";
    ASSERT_EQ(undo_steps(), before + 1);
    c->undo();
    EXPECT_EQ(input_value(transform, "translation"), centre);
    c->redo();
    EXPECT_EQ(input_value(transform, "translation"), moved);
    c->undo();

    // the face-on ring turns about the object's own y axis, a degree per pixel up
    const wxPoint ring = find_handle(wxPoint(1, -1), 4);
    ASSERT_GE(ring.x, 0) << "no Y ring on the diagonal";
    before = undo_steps();
    drag(ring, wxPoint(25, -12));
    const sml::float3 turned = input_value(transform, "rotation");
    EXPECT_NEAR(turned[0], 0.0f, 1e-3f);
    EXPECT_NEAR(turned[1], 12.0f, 1e-3f);
    EXPECT_NEAR(turned[2], 0.0f, 1e-3f);
    ASSERT_EQ(undo_steps(), before + 1);
    c->undo();
    EXPECT_EQ(input_value(transform, "rotation"), (sml::float3{{0, 0, 0}}));
    c->redo();
    EXPECT_EQ(input_value(transform, "rotation"), turned);
    c->undo();

    // Ctrl over a selection that holds no instance: nothing to copy, the selection empties and nothing
    // moves; one undo gives the selection back
    before = undo_steps();
    auto copy = mouse(wxEVT_LEFT_DOWN, z_arrow, true);
    canvas()->on_left_down(copy);
    EXPECT_TRUE(c->selection().empty());
    auto away = mouse(wxEVT_MOTION, z_arrow - wxPoint(0, 30), true);
    canvas()->on_mouse_motion(away);
    auto done = mouse(wxEVT_LEFT_UP, z_arrow - wxPoint(0, 30), true);
    canvas()->on_left_up(done);
    EXPECT_EQ(c->root_graph()->nodes().size(), nodes);
    EXPECT_EQ(input_value(transform, "translation"), centre);
    ASSERT_EQ(undo_steps(), before + 1);
    c->undo();
    EXPECT_EQ(c->selection(), chosen);
}

TEST_F(view_test, ABackgroundClickSelectsTheEnvironmentAndCtrlTogglesIt)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    const auto environment = add_node(api::clsids::SunEnvironment, "sun");
    {
        edit_scope_t edit(c->get_core());
        const auto& scenes = iface::query<api::i_node1_t>(renderer_node())->find_plug("scene")->connections();
        ASSERT_EQ(scenes.size(), 1u);
        feed_in_core(environment, *scenes.begin(), "environment");
    }
    // the camera turned away from the box: nothing under the centre
    const sml::float3 from = eye();
    aim_camera(from, sml::float3{{from[0], from[1] - 100, from[2]}});
    const wxPoint centre = image_point(256, 256);
    api::screen_hit_t hit;
    ASSERT_TRUE(pump_until([&] { return !canvas()->pick_at(centre, hit); }, std::chrono::seconds(20)));
    const std::size_t before = undo_steps();
    auto click = mouse(wxEVT_LEFT_DOWN, centre);
    canvas()->on_left_down(click);
    ASSERT_EQ(c->selection().size(), 1u);
    EXPECT_TRUE(c->selection().count(iface::query<GraphEditor::i_item_t>(environment)));
    EXPECT_EQ(undo_steps(), before + 1);
    // with Ctrl the background takes the environment out again, and puts it back
    auto toggle = mouse(wxEVT_LEFT_DOWN, centre, true);
    canvas()->on_left_down(toggle);
    EXPECT_TRUE(c->selection().empty());
    canvas()->on_left_down(toggle);
    EXPECT_EQ(c->selection().size(), 1u);
    EXPECT_EQ(undo_steps(), before + 3);
}

TEST_F(view_test, PanMovesEyeAndTargetTogetherAndOrthoZoomScalesTheWindow)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    const std::size_t before = undo_steps();
    const sml::float3 eye0 = eye(), target0 = target();
    const wxPoint centre = image_point(256, 256);
    auto down = mouse(wxEVT_MIDDLE_DOWN, centre);
    canvas()->on_middle_down(down);
    ASSERT_NE(dynamic_cast<pan_camera_t*>(canvas()->state().get()), nullptr);
    auto move = mouse(wxEVT_MOTION, centre + wxPoint(40, 0));
    canvas()->on_mouse_motion(move);
    auto up = mouse(wxEVT_MIDDLE_UP, centre + wxPoint(40, 0));
    canvas()->on_middle_up(up);
    EXPECT_NE(dynamic_cast<idle_t*>(canvas()->state().get()), nullptr);
    const sml::float3 eye1 = eye(), target1 = target();
    EXPECT_NE(eye1, eye0) << "the first move of the drag pans already";
    for (int i = 0; i < 3; ++i) // eye and target move by the same step, across the view
        EXPECT_NEAR(eye1[i] - eye0[i], target1[i] - target0[i], 1e-2f) << i;
    EXPECT_NEAR(eye1[1], eye0[1], 1e-2f); // the view looks along y: no step along it
    EXPECT_EQ(undo_steps(), before);

    // an orthographic camera: the wheel scales its window and leaves the eye
    const auto ortho = add_node(api::clsids::OrthographicCamera, "ortho");
    const auto side = [&](const char* name) {
        auto value = iface::query<api::i_float_t>(*iface::query<api::i_node1_t>(ortho)->find_plug(name)->connections().begin());
        float v = 0;
        value->get_value(v);
        return std::make_pair(value, v);
    };
    {
        edit_scope_t edit(c->get_core());
        for (const auto& [name, value] : {std::pair<const char*, float>{"left", -300}, {"right", 300}, {"bottom", -300}, {"top", 300}})
            side(name).first->set_value(value);
        iface::iptr<api::i_float3_t> e, t, u;
        ASSERT_TRUE(get_camera_lookat(iface::query<iface::i_unknown_t>(ortho), e, t, u));
        e->set_value(eye1);
        t->set_value(target1);
        u->set_value(sml::float3{{0, 0, 1}});
        feed_in_core(ortho, renderer_node(), "camera");
    }
    canvas()->on_mouse_motion(move);
    auto wheel = mouse(wxEVT_MOUSEWHEEL, centre + wxPoint(40, 0));
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    canvas()->on_mouse_wheel(wheel);
    const float left = side("left").second, right = side("right").second;
    EXPECT_NE(left, -300.0f);
    EXPECT_FLOAT_EQ(left, -right); // every side by the same factor
    EXPECT_FLOAT_EQ(side("top").second, right);
    EXPECT_EQ(eye(), eye1);
    EXPECT_EQ(undo_steps(), before);
}

TEST_F(view_test, ACameraWithoutUsableLookAtValuesIsNotMoved)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    const wxPoint centre = image_point(256, 256);
    auto motion = mouse(wxEVT_MOTION, centre);
    canvas()->on_mouse_motion(motion);
    auto wheel = mouse(wxEVT_MOUSEWHEEL, centre);
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    const auto orbit_by = [&](int dx) {
        auto down = mouse(wxEVT_RIGHT_DOWN, centre);
        canvas()->on_right_down(down);
        auto move = mouse(wxEVT_MOTION, centre + wxPoint(dx, 0));
        canvas()->on_mouse_motion(move);
        auto up = mouse(wxEVT_RIGHT_UP, centre + wxPoint(dx, 0));
        canvas()->on_right_up(up);
    };

    // an eye that is not a number: the steps come out non-finite and nothing is written
    iface::iptr<api::i_float3_t> e, t, u;
    ASSERT_TRUE(get_camera_lookat(renderer_node(), e, t, u));
    const sml::float3 target0 = target();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    e->set_value(sml::float3{{nan, nan, nan}});
    orbit_by(90);
    canvas()->on_mouse_wheel(wheel);
    EXPECT_EQ(target(), target0);
    EXPECT_TRUE(std::isnan(eye()[0]));

    // a camera placed by a plain transform: no look-at values to write, no drag state
    const auto camera = iface::query<iface::i_unknown_t>(*iface::query<api::i_node1_t>(renderer_node())->find_plug("camera")->connections().begin());
    const auto placed = make_transform(sml::float3{{278, -800, 273}});
    {
        edit_scope_t edit(c->get_core());
        feed_in_core(placed, camera, "transform");
    }
    EXPECT_FALSE(get_camera_lookat(renderer_node(), e, t, u));
    auto down = mouse(wxEVT_RIGHT_DOWN, centre);
    canvas()->on_right_down(down);
    EXPECT_NE(dynamic_cast<idle_t*>(canvas()->state().get()), nullptr);
    auto up = mouse(wxEVT_RIGHT_UP, centre);
    canvas()->on_right_up(up);
    canvas()->on_mouse_wheel(wheel);
    EXPECT_EQ(input_value(placed, "translation"), (sml::float3{{278, -800, 273}}));
    EXPECT_EQ(input_value(placed, "rotation"), (sml::float3{{0, 0, 0}}));
}

TEST_F(view_test, TheWheelGoesToTheCanvasUnderThePointer)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    const wxPoint centre = image_point(256, 256);
    auto motion = mouse(wxEVT_MOTION, centre);
    canvas()->on_mouse_motion(motion);
    ASSERT_TRUE(testing::move_mouse_to(canvas(), centre));
    // a wheel event aimed at another window (the one with the focus) reaches the canvas instead
    const sml::float3 start = eye();
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    wheel.SetEventObject(view->tool_bar());
    EXPECT_EQ(c->filter_event(wheel), 1);
    EXPECT_NE(eye(), start);
    // over the tool bar the event goes its own way
    const sml::float3 held = eye();
    ASSERT_TRUE(testing::move_mouse_to(view->tool_bar(), wxPoint(2, 2)));
    EXPECT_EQ(c->filter_event(wheel), -1);
    EXPECT_EQ(eye(), held);
}

TEST_F(view_test, TheCanvasTakesDraggedNodesAndImages)
{
    ASSERT_TRUE(bound);
    wxWindow* elsewhere = view->tool_bar();
    EXPECT_EQ(c->drag_cursor(canvas()), nullptr); // nothing dragged: the cursor stays
    c->set_state(std::make_shared<app_dragging_nodes_t>());
    const wxCursor* nodes = c->drag_cursor(canvas());
    ASSERT_NE(nodes, nullptr);
    EXPECT_NE(nodes, c->drag_cursor(elsewhere));
    c->set_state(std::make_shared<app_dragging_image_t>());
    const wxCursor* image = c->drag_cursor(canvas());
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image, nodes);
    EXPECT_NE(image, c->drag_cursor(elsewhere));
}

TEST_F(view_test, ANewOutputOpensATabInTheViewsShowingItsRenderer)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    const auto renderer = iface::query<GraphEditor::i_node_t>(renderer_node());
    app_menu_target_t target(*c.controller, frame.panel, c->root_graph());
    target.add_output_preset("direct", "C<.>L", find_plug_by_name(renderer, "outputs"));
    pump_events();
    ASSERT_EQ(view->notebook()->GetPageCount(), 2u);
    EXPECT_EQ(view->notebook()->GetSelection(), 1);
    // the new output node's colour output, under the name the node gives it
    EXPECT_EQ(page()->output()->name, "direct(rgb)");
    EXPECT_TRUE(page()->output()->image);
    EXPECT_EQ(view->notebook()->GetPageText(1), "direct(rgb)");
}

// The tabs of a project go with it: after another project is opened, or a new one made, the view holds
// one tab, for the new project (bound to its renderer's beauty output, or to nothing in a new project),
// whichever tab was selected before.
TEST_F(view_test, AnotherProjectLeavesOneTabOfItsOwn)
{
    ASSERT_TRUE(bound);
    struct case_t {
        const char* what;
        bool open; // File > Open of the sample, else File > New
        int selected;
    };
    const case_t cases[] = {{"File > Open, the new tab selected", true, 1},
                            {"File > Open, the first tab selected", true, 0},
                            {"File > New", false, 1}};
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.what);
        c->open_project(wxString::FromUTF8(sample_project().string()));
        pump_events();
        ASSERT_EQ(view->notebook()->GetPageCount(), 1u);
        const auto renderer = iface::query<GraphEditor::i_node_t>(renderer_node());
        ASSERT_TRUE(renderer);
        app_menu_target_t target(*c.controller, frame.panel, c->root_graph());
        target.add_output_preset("direct", "C<.>L", find_plug_by_name(renderer, "outputs"));
        pump_events();
        ASSERT_EQ(view->notebook()->GetPageCount(), 2u);
        view->notebook()->SetSelection(std::size_t(k.selected));
        pump_events();
        const auto old_renderer = renderer_node();

        if (k.open)
            c->open_project(wxString::FromUTF8(sample_project().string()));
        else
            c->new_project();
        pump_events();
        std::vector<std::string> labels;
        for (std::size_t i = 0; i < view->notebook()->GetPageCount(); ++i)
            labels.push_back(view->notebook()->GetPageText(i).utf8_string());
        const std::vector<std::string> expected{k.open ? "beauty(rgba)" : "No Output"};
        EXPECT_EQ(labels, expected);
        ASSERT_NE(page(), nullptr);
        if (k.open) {
            ASSERT_TRUE(page()->renderer() && page()->output() && page()->output()->image);
            EXPECT_NE(iface::query<iface::i_unknown_t>(page()->renderer()).get(), iface::query<iface::i_unknown_t>(old_renderer).get())
                << "the tab shows the old project's renderer";
            EXPECT_TRUE(c->renderer_set().count(iface::query<GraphEditor::i_node_t>(page()->renderer())) == 1);
            EXPECT_EQ(page()->output()->name, "beauty(rgba)");
        } else {
            EXPECT_FALSE(page()->renderer());
            EXPECT_FALSE(page()->output());
        }
    }
}

TEST_F(view_test, TheCameraAndOutputMenusListCheckAndAct)
{
    ASSERT_TRUE(bound);
    // the output menu: one sub-menu per output node, its outputs in name order, the shown one checked
    auto outputs = view->build_menu(ids::output);
    ASSERT_TRUE(outputs);
    wxMenu* sub = nullptr;
    for (const auto* item : outputs->GetMenuItems())
        if (item->GetSubMenu())
            sub = item->GetSubMenu();
    ASSERT_NE(sub, nullptr);
    std::vector<std::string> names;
    int checked = 0;
    for (const auto* item : sub->GetMenuItems()) {
        names.push_back(item->GetItemLabelText().ToStdString());
        if (item->IsChecked()) {
            ++checked;
            EXPECT_EQ(item->GetItemLabelText(), "beauty(rgba)");
        }
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(checked, 1);
    const std::size_t before = undo_steps();
    choose(*outputs, "Select Output Node");
    ASSERT_EQ(c->selection().size(), 1u);
    EXPECT_EQ(iface::identity(iface::query<iface::i_unknown_t>(*c->selection().begin())).get(),
              iface::identity(page()->output_node()).get());
    EXPECT_EQ(undo_steps(), before + 1);

    // the camera menu: the connected camera checked; select and duplicate act on it. The menu's connection
    // of the camera connected already leaves one edge at the plug.
    const auto renderer = iface::query<GraphEditor::i_node_t>(renderer_node());
    const auto camera = iface::query<GraphEditor::i_node_t>(*iface::query<api::i_node1_t>(renderer)->find_plug("camera")->connections().begin());
    ASSERT_TRUE(camera);
    view->connect_camera(first_output(camera), find_plug_by_name(renderer, "camera"));
    ASSERT_EQ(get_camera_node(renderer).get(), camera.get());
    EXPECT_EQ(find_plug_by_name(renderer, "camera")->outer_edges().size(), 1u);
    auto cameras = view->build_menu(ids::change_camera);
    ASSERT_TRUE(cameras);
    int checked_cameras = 0;
    for (const auto* item : cameras->GetMenuItems())
        checked_cameras += item->IsCheckable() && item->IsChecked() ? 1 : 0;
    EXPECT_EQ(checked_cameras, 1);
    choose(*cameras, "Select Camera Node");
    ASSERT_EQ(c->selection().size(), 1u);
    EXPECT_EQ(iface::query<GraphEditor::i_node_t>(*c->selection().begin()).get(), camera.get());
    const std::size_t nodes = c->root_graph()->nodes().size();
    choose(*cameras, "Duplicate Camera Node");
    EXPECT_EQ(c->root_graph()->nodes().size(), nodes + 6); // the camera and the five nodes that feed it
    EXPECT_EQ(undo_steps(), before + 4);
    c->undo();
    EXPECT_EQ(c->root_graph()->nodes().size(), nodes);
}

TEST_F(view_test, TheRendererModeAndResolutionMenusCheckTheCurrentValueAndAct)
{
    ASSERT_TRUE(bound);
    const auto renderer = iface::query<api::i_node1_t>(renderer_node());
    const auto value_of = [&](const char* plug) {
        const auto& sources = renderer->find_plug(plug)->connections();
        return sources.empty() ? nullptr : iface::query<api::i_int_t>(*sources.begin());
    };
    const auto threads = value_of("num threads"), mode = value_of("render mode");
    ASSERT_TRUE(threads && mode);
    std::int32_t count = 0, shown_mode = 0;
    threads->get_value(count);
    mode->get_value(shown_mode);
    const std::size_t before = undo_steps();

    // the renderer menu: the renderer checked, "Auto" and one entry per processor, the count checked
    auto renderers = view->build_menu(ids::choose_renderer);
    ASSERT_TRUE(renderers);
    EXPECT_EQ(checked_labels(*renderers).size(), 1u);
    const wxMenu* counts = nullptr;
    for (const auto* item : renderers->GetMenuItems())
        if (item->GetSubMenu() && item->GetItemLabelText() == "Num Threads")
            counts = item->GetSubMenu();
    ASSERT_NE(counts, nullptr);
    EXPECT_EQ(counts->GetMenuItemCount(), std::size_t(active_processor_count()) + 1);
    EXPECT_EQ(counts->FindItemByPosition(0)->GetItemLabelText(), "Auto");
    EXPECT_EQ(checked_labels(*counts), (std::vector<wxString>{count == -1 ? wxString("Auto") : wxString::Format("%d", count)}));
    // a count is one undo step
    choose(*renderers, "1");
    std::int32_t now = 0;
    threads->get_value(now);
    EXPECT_EQ(now, 1);
    ASSERT_EQ(undo_steps(), before + 1);
    c->undo();
    threads->get_value(now);
    EXPECT_EQ(now, count);

    // the render mode menu: six modes, the current one checked; a choice is written with no undo step
    auto modes = view->build_menu(ids::change_render_mode);
    ASSERT_TRUE(modes);
    ASSERT_EQ(modes->GetMenuItemCount(), 6u);
    EXPECT_EQ(checked_labels(*modes), (std::vector<wxString>{view_math::render_mode_names[shown_mode]}));
    const int other = shown_mode == 1 ? 4 : 1;
    choose(*modes, view_math::render_mode_names[other]);
    mode->get_value(now);
    EXPECT_EQ(now, other);
    EXPECT_EQ(undo_steps(), before);
    mode->set_value(shown_mode);

    // a preset resolution: the camera's size and aspect written directly, no undo step
    auto sizes = view->build_menu(ids::change_resolution);
    ASSERT_TRUE(sizes);
    choose(*sizes, "512 x 256 (2:1)");
    std::array<std::int32_t, 2> resolution{};
    float aspect = 0;
    ASSERT_TRUE(get_render_resolution(renderer_node(), resolution, aspect));
    EXPECT_EQ(resolution, (std::array<std::int32_t, 2>{512, 256}));
    EXPECT_FLOAT_EQ(aspect, 2.0f);
    EXPECT_EQ(undo_steps(), before);
    EXPECT_EQ(checked_labels(*view->build_menu(ids::change_resolution)), (std::vector<wxString>{"512 x 256 (2:1)"}));
}

TEST_F(view_test, DraggingTheTitleBarMovesTheWindow)
{
    ASSERT_TRUE(bound);
    testing::test_frame_t own{wxSize(1000, 300), *wxBLACK, wxPoint(100, 100)};
    auto* titled = new RenderView(own.panel, c.controller, c.controller, 0, true);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(titled, 1, wxEXPAND);
    own.panel->SetSizer(sizer);
    own.panel->Layout();
    ASSERT_TRUE(own.show());
    pump_events();
    wxAuiToolBar* bar = titled->tool_bar();
    wxUIActionSimulator pointer;
    const auto press = [&pointer](bool down) {
        if (down)
            pointer.MouseDown();
        else
            pointer.MouseUp();
        pump_events();
    };
    // the stretch between the tools and the window buttons at the right end
    wxPoint empty(-1, bar->GetClientSize().y / 2);
    bool passed_buttons = false;
    int gap = 0;
    for (int x = bar->GetClientSize().x - 1; x > 0 && empty.x < 0; --x) {
        const bool on_item = bar->FindToolByPosition(x, empty.y) != nullptr;
        passed_buttons = passed_buttons || on_item;
        gap = passed_buttons && !on_item ? gap + 1 : 0;
        if (gap == 40)
            empty.x = x + 20;
    }
    ASSERT_GT(empty.x, 0);
    ASSERT_TRUE(testing::move_mouse_to(bar, empty));
    const wxPoint start = own.frame->GetPosition();
    press(true);
    const wxPoint target = bar->ClientToScreen(empty) + wxPoint(30, 20);
    pointer.MouseMove(target);
    ASSERT_TRUE(pump_until([&] { return wxGetMousePosition() == target; }));
    press(false);
    pump_events();
    EXPECT_EQ(own.frame->GetPosition(), start + wxPoint(30, 20));
    // after the release the pointer moves alone
    const wxPoint placed = own.frame->GetPosition();
    ASSERT_TRUE(testing::move_mouse_to(bar, empty + wxPoint(-30, 0)));
    EXPECT_EQ(own.frame->GetPosition(), placed);
    // a press on a tool starts no drag
    const wxRect tool = bar->GetToolRect(ids::lock_view);
    ASSERT_TRUE(testing::move_mouse_to(bar, tool.GetTopLeft() + wxPoint(tool.width / 2, tool.height / 2)));
    press(true);
    ASSERT_TRUE(testing::move_mouse_to(bar, empty));
    press(false);
    EXPECT_EQ(own.frame->GetPosition(), placed);
}

TEST_F(view_test, TabsOpenAndCloseWhileTheRendererRuns)
{
    // A callback that reached a closed tab would write into freed memory: the sanitizer builds catch it.
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    // a small image on two threads: many short passes while the tabs come and go, and the GUI thread
    // not starved by the render workers
    ASSERT_TRUE(set_render_resolution(renderer_node(), {{48, 48}}));
    {
        edit_scope_t edit(c->get_core());
        auto threads = iface::query<api::i_int_t>(*iface::query<api::i_node1_t>(renderer_node())->find_plug("num threads")->connections().begin());
        ASSERT_TRUE(threads);
        threads->set_value(2);
    }
    ASSERT_TRUE(pump_until([this] { return page()->image_size() == (std::array<int, 2>{48, 48}); }));
    auto renderer = iface::query<api::i_renderer_t>(renderer_node());
    // held by the callback as well: an assertion that ends the case leaves the callback with the renderer
    const auto passes = std::make_shared<std::atomic<int>>(0);
    const std::int32_t counting = renderer->add_progress_callback([passes](const api::i_renderer_t::stats_t&) { ++*passes; });
    const auto node = page()->output_node();
    // a tab behind another one is left out of the frame path: once a pass that began while it was
    // shown is through, no frame reaches it
    const auto passes_go_by = [passes](int count) {
        const int target = passes->load() + count;
        return pump_until([&] { return passes->load() >= target; }, std::chrono::seconds(30));
    };
    RenderViewPage* first = page();
    view->add_page(node, "beauty(rgba)");
    ASSERT_FALSE(first->visible());
    ASSERT_TRUE(passes_go_by(2));
    frame_exchange_t::buffer_t drained;
    int width = 0, height = 0;
    first->frames().take(drained, width, height);
    ASSERT_TRUE(passes_go_by(2));
    EXPECT_FALSE(first->frames().take(drained, width, height));
    view->notebook()->DeletePage(1);
    for (int round = 0; round < 200; ++round) { // each removal waits for the delivery under way
        view->add_page(node, "beauty(rgba)");
        if (round % 10 == 0) // now and then the new tab paints the frames that arrived
            pump_events();
        ASSERT_EQ(view->notebook()->GetPageCount(), 2u);
        ASSERT_TRUE(dynamic_cast<RenderViewPage*>(view->notebook()->GetPage(1))->visible()) << round;
        view->notebook()->DeletePage(1); // its callbacks go before its windows
    }
    pump_events();
    renderer->remove_progress_callback(counting);
    EXPECT_EQ(view->notebook()->GetPageCount(), 1u);
    EXPECT_TRUE(api_renderer_runs());
    EXPECT_GT(passes->load(), 10) << "the passes did not run while the tabs came and went";
}

// A long session in the browser beside the view, with nothing edited: each thumbnail size chosen in turn
// with fast wheel turns between, on both pages, again and again. The render goes on through it: every
// pass announced counts more samples than the one before and the render's start stays where it was, and
// the project is neither modified nor given an undo step.
TEST_F(view_test, TheRenderGoesOnThroughALongBrowserSessionWithoutAnEdit)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    testing::test_frame_t beside{wxSize(420, 360), wxColour(20, 20, 20), wxPoint(960, 40)};
    auto* browser = new Browser(beside.panel, c.controller, c.controller, false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(browser, 1, wxEXPAND);
    beside.panel->SetSizer(sizer);
    ASSERT_TRUE(beside.show());
    beside.panel->Layout();
    ASSERT_TRUE(pump_until([&] { return browser->page(0)->list()->IsShownOnScreen(); }));
    ASSERT_FALSE(c->modified());
    const std::size_t steps = undo_steps();

    struct announced_t {
        std::uint64_t samples;
        boost::posix_time::ptime start;
    };
    // held by the callback as well: an assertion that ends the case leaves the callback with the renderer
    struct record_t {
        std::mutex lock;
        std::vector<announced_t> passes;
    };
    const auto record = std::make_shared<record_t>();
    auto renderer = iface::query<api::i_renderer_t>(renderer_node());
    const std::int32_t listening = renderer->add_progress_callback([record](const api::i_renderer_t::stats_t& stats) {
        std::lock_guard<std::mutex> hold(record->lock);
        record->passes.push_back({stats.total_samples, stats.start_time});
    });
    const auto passes = [&] {
        std::lock_guard<std::mutex> hold(record->lock);
        return record->passes.size();
    };
    ASSERT_TRUE(pump_until([&] { return passes() >= 2; }, std::chrono::seconds(30)));

    auto* notebook = dynamic_cast<wxAuiNotebook*>(browser->page(0)->GetParent());
    ASSERT_TRUE(notebook);
    for (int round = 0; round < 6; ++round)
        for (std::size_t shown = 0; shown < browser->page_count(); ++shown) {
            notebook->SetSelection(shown);
            BrowserListCtrl* list = browser->page(shown)->list();
            ASSERT_TRUE(pump_until([&] { return list->IsShownOnScreen(); }));
            for (int size = 0; size < 5; ++size) {
                wxCommandEvent click(wxEVT_TOOL, ids::icon_size_0 + size);
                click.SetEventObject(browser->tool_bar());
                browser->tool_bar()->ProcessWindowEvent(click);
                const wxPoint middle(list->GetClientSize().x / 2, list->GetClientSize().y / 2);
                ASSERT_TRUE(testing::turn_wheel(list, middle, 3));
                ASSERT_TRUE(testing::turn_wheel(list, middle, -2));
            }
        }
    // the passes of a moment more, after the last thumbnails were asked for
    const std::size_t during = passes();
    ASSERT_TRUE(pump_until([&] { return passes() >= during + 2; }, std::chrono::seconds(30)));
    renderer->remove_progress_callback(listening);

    std::vector<announced_t> announced;
    {
        std::lock_guard<std::mutex> hold(record->lock);
        announced = record->passes;
    }
    for (std::size_t n = 1; n < announced.size(); ++n) {
        EXPECT_GT(announced[n].samples, announced[n - 1].samples)
            << "pass " << n << " of " << announced.size() << ": the render started over";
        EXPECT_TRUE(announced[n].start == announced[0].start)
            << "pass " << n << " of " << announced.size() << " started at "
            << boost::posix_time::to_simple_string(announced[n].start) << ", not at "
            << boost::posix_time::to_simple_string(announced[0].start);
        if (announced[n].samples <= announced[n - 1].samples)
            break;
    }
    EXPECT_FALSE(c->modified());
    EXPECT_EQ(undo_steps(), steps);
}

TEST_F(view_test, ResumeZoomExtentsAndFitActOnTheSelectedTab)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    pause();
    ASSERT_FALSE(api_renderer_runs());
    wxCommandEvent resume(wxEVT_TOOL, ids::resume);
    view->OnResume(resume);
    EXPECT_TRUE(api_renderer_runs());
    EXPECT_TRUE(view->tool_on(ids::resume));
    EXPECT_FALSE(view->tool_on(ids::pause));

    // zoom extents frames the scene, the selected variant the selection: written directly, no undo step
    const std::size_t before = undo_steps();
    const sml::float3 eye0 = eye();
    wxCommandEvent extents(wxEVT_TOOL, ids::zoom_extents);
    view->OnZoomExtents(extents);
    const sml::float3 framed = eye();
    EXPECT_NE(framed, eye0);
    auto floor = mouse(wxEVT_LEFT_DOWN, image_point(256, 480));
    canvas()->on_left_down(floor);
    ASSERT_FALSE(c->selection().empty());
    const std::size_t picked = undo_steps();
    wxCommandEvent selected(wxEVT_TOOL, ids::zoom_extents_selected);
    view->OnZoomExtentsSelected(selected);
    EXPECT_NE(eye(), framed);
    EXPECT_EQ(undo_steps(), picked);
    EXPECT_EQ(picked, before + 1);
    // with Lock View neither moves the camera
    const sml::float3 held = eye();
    view->tool_bar()->ToggleTool(ids::lock_view, true);
    view->OnZoomExtents(extents);
    EXPECT_EQ(eye(), held);
    view->tool_bar()->ToggleTool(ids::lock_view, false);

    // fit: the square image scaled to the height of the wide canvas, inside its one-pixel frame
    view->tool_bar()->ToggleTool(ids::fit_viewport, true);
    wxCommandEvent fit(wxEVT_TOOL, ids::fit_viewport);
    view->OnFitViewport(fit);
    pump_events();
    const view_math::rect_t fitted = page()->image_rect();
    ASSERT_GT(canvas()->GetClientSize().x, canvas()->GetClientSize().y);
    EXPECT_EQ(fitted.width, fitted.height);
    EXPECT_EQ(fitted.height, canvas()->GetClientSize().y - 2);
    view->tool_bar()->ToggleTool(ids::fit_viewport, false);
    view->OnFitViewport(fit);
    pump_events();
    EXPECT_EQ(page()->image_rect().width, 512);
}

// Narrow, as a pane docked at a side, the view keeps every tool at hand: on the bar inside the view, or
// behind the bar's overflow button, whose entries run their tools (Zoom Extents, a channel); and its
// status strip shows whole fields that end inside it, where the whole line ran past its end, cut.
TEST_F(view_test, ANarrowViewKeepsEveryToolAtHandAndItsStatusInWholeFields)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    pause();
    const auto narrow = [&](int width) {
        frame.frame->SetClientSize(width, 720);
        return pump_until([&] { return view->GetClientSize().x == width && testing::wait_until_laid_out(view); });
    };
    ASSERT_TRUE(narrow(260)) << "the view is " << view->GetClientSize().x << " wide";
    wxAuiToolBar* bar = view->tool_bar();
    EXPECT_LE(bar->GetRect().GetRight(), view->GetClientSize().x - 1) << "the tool bar runs past the view's side";
    const std::unique_ptr<wxMenu> overflow = view->overflow_menu();
    ASSERT_GT(overflow->GetMenuItemCount(), 0u) << "every tool has room on the bar: no case";
    EXPECT_TRUE(bar->GetOverflowVisible()) << "tools without room on the bar, and no overflow button";
    for (int i = 0; i < int(bar->GetToolCount()); ++i) {
        const wxAuiToolBarItem* tool = bar->FindToolByIndex(i);
        if (!tool || tool->GetId() == wxID_ANY || (tool->GetKind() != wxITEM_NORMAL && tool->GetKind() != wxITEM_CHECK))
            continue;
        const wxRect rect = bar->GetToolRect(tool->GetId());
        const bool on_the_bar = bar->GetToolFitsByIndex(i) && bar->GetPosition().x + rect.GetRight() < view->GetClientSize().x;
        EXPECT_TRUE(on_the_bar || overflow->FindItem(tool->GetId()))
            << "\"" << tool->GetShortHelp() << "\" is neither on the bar nor behind its overflow button";
    }
    const auto run = [&](int id) {
        wxMenuItem* entry = overflow->FindItem(id);
        ASSERT_TRUE(entry) << id << " is not behind the overflow button";
        wxCommandEvent pick(wxEVT_MENU, id);
        overflow->ProcessEvent(pick);
        pump_events();
    };
    const sml::float3 eye0 = eye();
    run(ids::zoom_extents);
    EXPECT_NE(eye(), eye0) << "Zoom Extents from the overflow menu";
    ASSERT_TRUE(view->tool_on(ids::red_channel));
    run(ids::red_channel);
    EXPECT_FALSE(view->tool_on(ids::red_channel));
    EXPECT_EQ(page()->channel_mask() & 1, 0) << "the red channel is still shown";
    EXPECT_FALSE(view->overflow_menu()->FindItem(ids::red_channel)->IsChecked());

    // the strip, as wide as the status line up to the middle of its samples per pixel: each text drawn ends
    // inside it and is made of whole fields of the line
    const std::string line = page()->status_text().ToStdString();
    const std::size_t spp = line.find("spp");
    ASSERT_NE(spp, std::string::npos) << line;
    {
        wxClientDC dc(view->status_panel());
        dc.SetFont(view->status_panel()->GetFont());
        ASSERT_TRUE(narrow(16 + dc.GetTextExtent(wxString::FromUTF8(line.substr(0, spp + 2))).x + 3));
    }
    const wxSize strip = view->status_panel()->GetClientSize();
    std::set<std::string> fields;
    for (std::size_t from = line.find_first_not_of(' '); from != std::string::npos;) {
        const std::size_t end = std::min(line.find("   ", from), line.size());
        fields.insert(line.substr(from, end - from));
        from = line.find_first_not_of(' ', end);
    }
    wxClientDC measure(view->status_panel());
    measure.SetFont(view->status_panel()->GetFont());
    const std::vector<std::string> drawn = testing::drawn_texts(strip, [&](wxDC& dc) { view->draw_status(dc); });
    ASSERT_FALSE(drawn.empty());
    for (const std::string& text : drawn) {
        EXPECT_LE(16 + measure.GetTextExtent(wxString::FromUTF8(text)).x, strip.x) << "\"" << text << "\" runs past the strip";
        for (std::size_t from = text.find_first_not_of(' '); from != std::string::npos;) {
            const std::size_t end = std::min(text.find("   ", from), text.size());
            EXPECT_TRUE(fields.count(text.substr(from, end - from))) << "\"" << text.substr(from, end - from) << "\" is cut";
            from = text.find_first_not_of(' ', end);
        }
    }
}

TEST_F(view_test, ToolsKeepTheLastTabAndOneNavigationMode)
{
    ASSERT_TRUE(bound);
    wxCommandEvent pan(wxEVT_TOOL, ids::pan_mode);
    view->OnTogglePanMode(pan);
    EXPECT_FALSE(view->tool_on(ids::rotation_mode));
    EXPECT_TRUE(view->tool_on(ids::pan_mode));
    EXPECT_FALSE(view->tool_on(ids::zoom_mode));
    view->OnTogglePanMode(pan);
    EXPECT_TRUE(view->tool_on(ids::pan_mode));
    wxCommandEvent new_tab(wxEVT_TOOL, ids::new_tab);
    view->OnNewTab(new_tab);
    EXPECT_EQ(view->notebook()->GetPageCount(), 2u);
    wxAuiNotebookEvent close(wxEVT_AUINOTEBOOK_PAGE_CLOSE);
    view->OnNotebookPageClose(close);
    EXPECT_TRUE(close.IsAllowed()); // two tabs: one may go
    view->notebook()->DeletePage(1);
    wxAuiNotebookEvent last(wxEVT_AUINOTEBOOK_PAGE_CLOSE);
    view->OnNotebookPageClose(last);
    EXPECT_FALSE(last.IsAllowed()); // the last tab stays
    // the resolution menu checks the current size; the render mode menu the current mode
    auto menu = view->build_menu(ids::change_resolution);
    ASSERT_TRUE(menu);
    int checked = 0;
    for (const auto* item : menu->GetMenuItems())
        if (item->IsChecked()) {
            ++checked;
            EXPECT_EQ(item->GetItemLabelText(), "512 x 512 (1:1)");
        }
    EXPECT_EQ(checked, 1);
    auto renderers = view->build_menu(ids::choose_renderer);
    ASSERT_TRUE(renderers);
    EXPECT_GE(renderers->GetMenuItemCount(), 1u);
}

} // namespace
} // namespace dorevezuvi

namespace dorevezuvi {
namespace {

// The program's main window over a copy of the sample project, its render view docked in the middle; the
// view's tools are pressed with the pointer and their menus answered with the keys, as a user does.
struct main_window_view_test : ::testing::Test {
    main_window_view_test()
    {
        c->find_app_folder(QUORVEL_CORE_DIR);
        bound = c->bind_render_core(11);
        c->new_project();
        if (!bound)
            return;
        std::filesystem::copy_file(sample_project(), project);
        frame = new MainFrame(c.controller, main_frame_style(false));
        c->set_main_frame(frame);
        frame->Show();
        pump_events();
        c->open_project(wxString::FromUTF8(project.string()));
        // docked in the middle of the main window, as the program starts with it
        view = new RenderView(frame, c.controller, c.controller, c->fsaa_samples(), false);
        frame->docking_manager().AddPane(view, wxAuiPaneInfo().CenterPane().Name("RenderView 0"));
        frame->docking_manager().Update();
        // the keys a user types once the menu shows: Down to its first entry and once more per entry after
        // it, then Return
        view->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
            event.Skip();
            const int entry = std::exchange(next_entry, -1);
            if (entry < 0)
                return;
            wxTheApp->CallAfter([entry] {
                wxUIActionSimulator keys;
                for (int i = 0; i <= entry; ++i)
                    keys.Char(WXK_DOWN);
                keys.Char(WXK_RETURN);
            });
        });
    }
    ~main_window_view_test() override
    {
        if (c->main_frame())
            for (const auto& node : c->renderers())
                if (auto renderer = iface::query<api::i_renderer_t>(node))
                    renderer->pause();
    }
    bool menu_command(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(frame);
        return frame->GetEventHandler()->ProcessEvent(command);
    }
    // Presses a tool of the view's bar with the pointer; a tool with a menu gets `entry` chosen in it.
    ::testing::AssertionResult press_tool(int id, int entry)
    {
        wxAuiToolBar* bar = view->tool_bar();
        if (auto laid_out = testing::wait_until_laid_out(bar); !laid_out)
            return laid_out;
        const wxRect rect = bar->GetToolRect(id);
        if (rect.IsEmpty())
            return ::testing::AssertionFailure() << "tool " << id << " has no place on the bar";
        if (!testing::move_mouse_to(bar, rect.GetPosition() + wxSize(rect.width / 2, rect.height / 2)))
            return ::testing::AssertionFailure() << "the pointer did not reach tool " << id;
        next_entry = entry;
        wxUIActionSimulator().MouseClick();
        return ::testing::AssertionSuccess();
    }
    iface::iptr<iface::i_unknown_t> renderer() const
    {
        RenderViewPage* page = view ? view->current_page() : nullptr;
        return page ? page->renderer() : nullptr;
    }
    static std::int32_t render_mode_of(const iface::iptr<iface::i_unknown_t>& renderer)
    {
        std::int32_t mode = -1;
        auto node = iface::query<api::i_node1_t>(renderer);
        auto plug = node ? node->find_plug("render mode") : nullptr;
        if (plug && !plug->connections().empty())
            if (auto value = iface::query<api::i_int_t>(*plug->connections().begin()))
                value->get_value(mode);
        return mode;
    }
    std::array<std::int32_t, 2> resolution() const
    {
        std::array<std::int32_t, 2> size{{0, 0}};
        float aspect = 0;
        get_render_resolution(renderer(), size, aspect);
        return size;
    }
    sml::float3 eye() const
    {
        iface::iptr<api::i_float3_t> e, t, u;
        sml::float3 value{};
        if (get_camera_lookat(renderer(), e, t, u))
            e->get_value(value);
        return value;
    }
    static std::vector<std::string> texts(const std::vector<testing::recorded_message_t>& messages)
    {
        std::vector<std::string> texts;
        for (const auto& message : messages)
            texts.push_back(message.caption + ": " + message.text);
        return texts;
    }
    bool closing() const { return wxTheApp->IsScheduledForDestruction(frame); }

    controller_holder_t c;
    temp_folder_t folder;
    const std::filesystem::path project = folder.path / "sample.qvt";
    MainFrame* frame = nullptr;
    RenderView* view = nullptr;
    int next_entry = -1;
    bool bound = false;
};

TEST_F(main_window_view_test, WhatTheViewWritesIntoTheProjectMarksItModifiedAndExitOffersToSaveIt)
{
    ASSERT_TRUE(bound);
    ASSERT_NE(view, nullptr);
    const std::int32_t first_mode = render_mode_of(renderer());
    ASSERT_GE(first_mode, 0);
    const int chosen_mode = first_mode == 2 ? 3 : 2;
    ASSERT_EQ(std::string(view_math::resolution_presets()[12].label), "256 x 256 (1:1)");
    const std::vector<std::string> question{"Quorvel RT: Project modified, save changes?"};
    struct row_t {
        const char* what;
        int tool;
        int entry; // chosen in the tool's menu; -1 for a tool without one
        std::function<bool()> written;
    };
    const sml::float3 sample_eye = eye();
    const row_t rows[] = {
        {"a resolution", ids::change_resolution, 12, [&] { return resolution() == std::array<std::int32_t, 2>{{256, 256}}; }},
        {"zoom extents", ids::zoom_extents, -1, [&] { return eye() != sample_eye; }},
        // last: the mode stays chosen for the exit below
        {"a render mode", ids::change_render_mode, chosen_mode, [&] { return render_mode_of(renderer()) == chosen_mode; }},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        c->open_project(wxString::FromUTF8(project.string())); // the project as saved, not modified
        ASSERT_FALSE(c->modified());
        ASSERT_FALSE(row.written());
        ASSERT_TRUE(press_tool(row.tool, row.entry));
        ASSERT_TRUE(pump_until(row.written));
        EXPECT_TRUE(c->modified());
        if (!c->modified())
            continue; // Exit would end the program without a question
        testing::message_recorder_t asked{message_cancel};
        menu_command(ids::exit);
        EXPECT_EQ(texts(asked.messages), question);
        ASSERT_FALSE(closing());
    }

    // Yes saves the project under its name before the program ends, and it opens again with the mode chosen
    {
        testing::message_recorder_t asked{message_yes};
        menu_command(ids::exit);
        EXPECT_EQ(texts(asked.messages), question);
    }
    ASSERT_TRUE(closing());
    pump_events();
    ASSERT_EQ(c->main_frame(), nullptr);
    controller_holder_t again;
    again->find_app_folder(QUORVEL_CORE_DIR);
    ASSERT_TRUE(again->bind_render_core(11));
    again->new_project();
    again->open_project(wxString::FromUTF8(project.string()));
    ASSERT_EQ(again->renderers().size(), 1u);
    const auto reopened = iface::query<iface::i_unknown_t>(*again->renderers().begin());
    if (auto running = iface::query<api::i_renderer_t>(reopened))
        running->pause();
    EXPECT_EQ(render_mode_of(reopened), chosen_mode);
}

} // namespace
} // namespace dorevezuvi


namespace dorevezuvi {
namespace {

// The view beside an attribute editor in a window of its own, both following the controller's selection as
// in the program.
struct view_and_editor_test : view_test {
    view_and_editor_test()
    {
        if (!bound)
            return;
        editor = new AttributeEditor2(editor_frame.panel, c.controller, c.controller, false);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(editor, 1, wxEXPAND);
        editor_frame.panel->SetSizer(sizer);
        editor_frame.panel->Layout();
        editor_frame.show();
        pump_events();
    }

    // A node section of the page with the section it is nested in (none at the top) and the names from the
    // top down to it.
    struct section_t {
        NodePanel* panel;
        NodePanel* parent;
        std::vector<std::string> path;
    };
    static void collect_sections(wxWindow* window, NodePanel* parent, const std::vector<std::string>& path,
                                 std::vector<section_t>& out)
    {
        for (wxWindow* child : window->GetChildren()) {
            if (auto* section = dynamic_cast<NodePanel*>(child)) {
                std::vector<std::string> own = path;
                own.push_back(section->name_field() ? section->name_field()->GetValue().utf8_string() : "");
                out.push_back({section, parent, own});
                collect_sections(section, section, own, out);
            } else {
                collect_sections(child, parent, path, out);
            }
        }
    }
    std::vector<section_t> sections() const
    {
        std::vector<section_t> found;
        collect_sections(editor->page(), nullptr, {}, found);
        return found;
    }
    // Whether the page shows the project as it is now: every nested section the one node that feeds its
    // section's plug, and every top-level section of a node that feeds another a connection.
    ::testing::AssertionResult page_follows_graph() const
    {
        const auto all = sections();
        if (all.empty())
            return ::testing::AssertionFailure() << "the page is empty";
        for (const section_t& section : all) {
            const auto node = iface::query<api::i_node1_t>(section.panel->node());
            const std::string where = ::testing::PrintToString(section.path);
            if (!section.parent) {
                if (!node->dependents().empty() && section.panel->connection_label() == "No Connection")
                    return ::testing::AssertionFailure() << where << " feeds a node and reads \"No Connection\"";
                continue;
            }
            bool fed = false;
            for (const auto& [index, plug] : iface::query<api::i_node1_t>(section.parent->node())->plugs())
                fed = fed || (plug && plug->connections().size() == 1 && plug->connections().begin()->get() == node.get());
            if (!fed)
                return ::testing::AssertionFailure() << where << " (\"" << section.panel->connection_label()
                                                     << "\") no longer feeds the section it is shown in";
        }
        return ::testing::AssertionSuccess();
    }
    // The section at the end of `path`, or null.
    NodePanel* section_at(const std::vector<std::string>& path) const
    {
        for (const section_t& section : sections())
            if (section.path == path)
                return section.panel;
        return nullptr;
    }
    // Whether the editor's tree marks a node of the selection.
    bool tree_marks_selection() const
    {
        OutlinerTreeCtrl* tree = editor->outliner()->tree();
        const wxDataViewItem marked = tree->GetSelection();
        const OutlinerTreeItemData* data = marked.IsOk() ? tree->data_of(marked) : nullptr;
        return data && c->selection().count(data->m_node) > 0;
    }
    // The first colour control of the page below the section of the node named `name`.
    RGBCtrl* colour_below(const std::string& name) const
    {
        for (const section_t& section : sections())
            if (std::find(section.path.begin(), section.path.end(), name) != section.path.end())
                for (wxWindow* child : section.panel->GetChildren())
                    if (auto* colour = dynamic_cast<RGBCtrl*>(child))
                        return colour;
        return nullptr;
    }
    // The colour below the section of the node named `name`, its slider dragged to nothing, darkens the wall in
    // the picture as one undo step, and the undo brings the wall back.
    ::testing::AssertionResult slider_below_darkens_the_wall(const std::string& name)
    {
        RGBCtrl* colour = colour_below(name);
        if (!colour || !colour->slider())
            return ::testing::AssertionFailure() << "no colour with a slider under " << name;
        const std::size_t steps = undo_steps();
        drag_slider(colour->slider(), 0);
        if (undo_steps() != steps + 1)
            return ::testing::AssertionFailure() << "the drag left " << undo_steps() - steps << " undo steps";
        if (!red_wall_shown(false))
            return ::testing::AssertionFailure() << "the render did not follow the slider under " << name;
        c->undo();
        if (!red_wall_shown(true))
            return ::testing::AssertionFailure() << "the undo of the slider's drag did not bring the wall back";
        return ::testing::AssertionSuccess();
    }
    // The edge from the node named `from` to the node named `to`, or null.
    iface::iptr<GraphEditor::i_edge_t> edge_between(const std::string& from, const std::string& to) const
    {
        for (const auto& edge : c->root_graph()->edges()) {
            const auto source = iface::query<GraphEditor::i_item_t>(edge->from_point());
            const auto target = iface::query<GraphEditor::i_item_t>(edge->to_point());
            if (source && target && name_of(source->owner()) == from && name_of(target->owner()) == to)
                return edge;
        }
        return nullptr;
    }
    // The graph view's gesture that takes an edge off: one action that drags its end away over nothing.
    void take_off(const iface::iptr<GraphEditor::i_edge_t>& edge)
    {
        c->handle(iface::iptr<iface::i_event_t>(new GraphEditor::begin_action_event_t()));
        c->handle(iface::iptr<iface::i_event_t>(new GraphEditor::disconnect_event_t(edge->from_point(), edge->to_point())));
        c->handle(iface::iptr<iface::i_event_t>(new GraphEditor::end_action_event_t()));
    }
    void click_red_wall()
    {
        auto down = mouse(wxEVT_LEFT_DOWN, image_point(red_wall.x, red_wall.y));
        canvas()->on_left_down(down);
        pump_events();
    }
    bool dragging() const { return bool(std::dynamic_pointer_cast<app_dragging_nodes_t>(c->status())); }
    // Drags `nodes`, or the nodes of `library_file`, from a window beside the view (as from the library's
    // grid or the browser), the button held through the X server, and lets go over image pixel `at`: the
    // release is taken by the application's filter while the drag holds the mouse.
    ::testing::AssertionResult drop_at(const wxPoint& at, const GraphEditor::item_set& nodes,
                                       const std::string& library_file = {})
    {
        if (!grid) {
            grid = new wxPanel(frame.panel, wxID_ANY, wxDefaultPosition, wxSize(60, 40));
            frame.panel->GetSizer()->Insert(0, grid, 0);
            frame.panel->Layout();
        }
        for (wxWindow* shown : {static_cast<wxWindow*>(grid), static_cast<wxWindow*>(canvas())})
            if (auto laid_out = testing::wait_until_laid_out(shown); !laid_out)
                return laid_out;
        // the drop goes to the window under the pointer, another window's where it covers the point (a
        // display too narrow for the windows side by side)
        const wxPoint to = canvas()->ClientToScreen(image_point(at.x, at.y));
        for (wxWindow* other : {static_cast<wxWindow*>(editor_frame.frame), static_cast<wxWindow*>(c->main_frame())})
            if (other && other->IsShown() && other->GetScreenRect().Contains(to))
                return ::testing::AssertionFailure()
                       << "the drop point " << to.x << "," << to.y << " lies under the window at "
                       << other->GetScreenRect().x << "," << other->GetScreenRect().y << ": the display is too small for this test";
        if (!testing::move_mouse_to(grid, wxPoint(30, 20)))
            return ::testing::AssertionFailure() << "the pointer did not reach the window beside the view";
        application_filter_t filter(c.controller);
        testing::left_button_t button;
        c->handle(iface::iptr<iface::i_event_t>(new GraphEditor::drag_nodes_event_t(grid, nullptr, nodes, library_file)));
        if (!dragging())
            return ::testing::AssertionFailure() << "the drag did not start";
        wxUIActionSimulator pointer;
        const wxPoint from = grid->ClientToScreen(wxPoint(30, 20));
        for (int step = 1; step <= 8; ++step) {
            pointer.MouseMove(from + wxPoint((to.x - from.x) * step / 8, (to.y - from.y) * step / 8));
            pump_events();
        }
        if (!pump_until([&] { return wxGetMousePosition() == to; }))
            return ::testing::AssertionFailure() << "the pointer did not reach " << to.x << "," << to.y;
        button.release();
        if (!pump_until([&] { return !dragging(); }))
            return ::testing::AssertionFailure() << "the release over the view did not end the drag";
        pump_events();
        return ::testing::AssertionSuccess();
    }
    // The plug menus that drops show from now on, over a main window as in the program: each is read when it
    // opens and closed with Escape.
    struct shown_menu_t {
        std::vector<std::string> labels; // every item's and sub-menu's, depth first
        int first = wxID_NONE;           // the first entry that runs something
        // every entry that runs something by the labels down to it, sub-menus first
        std::map<std::vector<std::string>, int> entries;
    };
    std::vector<shown_menu_t> menus;
    using objects_t = std::map<std::string, std::set<std::string>>;
    ::testing::AssertionResult show_menus_over_a_main_window()
    {
        c->set_main_frame(new MainFrame(c.controller, wxDEFAULT_FRAME_STYLE));
        c->main_frame()->SetSize(wxRect(50, 800, 700, 200));
        c->main_frame()->Show();
        c->main_frame()->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
            event.Skip();
            if (!event.IsPopup() || !event.GetMenu())
                return;
            shown_menu_t shown;
            std::vector<std::string> path;
            std::function<void(const wxMenu&)> walk = [&](const wxMenu& menu) {
                for (const wxMenuItem* item : menu.GetMenuItems()) {
                    shown.labels.push_back(item->GetItemLabelText().utf8_string());
                    path.push_back(shown.labels.back());
                    if (item->GetSubMenu()) {
                        walk(*item->GetSubMenu());
                    } else {
                        if (shown.first == wxID_NONE)
                            shown.first = item->GetId();
                        shown.entries.emplace(path, item->GetId());
                    }
                    path.pop_back();
                }
            };
            walk(*event.GetMenu());
            menus.push_back(shown);
            wxTheApp->CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
        });
        return testing::wait_until_laid_out(c->main_frame());
    }
    // Runs the menu's first entry through its binding on the main window, as a click on it does.
    ::testing::AssertionResult run_first_entry(const shown_menu_t& menu)
    {
        if (menu.first == wxID_NONE)
            return ::testing::AssertionFailure() << "the menu has no entry";
        return run_menu_id(menu.first);
    }
    // Runs the entry of the menu at the end of `path` (sub-menus' labels, then the entry's).
    ::testing::AssertionResult run_entry(const shown_menu_t& menu, const std::vector<std::string>& path)
    {
        const auto found = menu.entries.find(path);
        if (found == menu.entries.end())
            return ::testing::AssertionFailure() << "the menu has no entry " << ::testing::PrintToString(path)
                                                 << " among " << ::testing::PrintToString(menu.labels);
        return run_menu_id(found->second);
    }
    ::testing::AssertionResult run_menu_id(int id)
    {
        wxCommandEvent chosen(wxEVT_MENU, id);
        c->main_frame()->ProcessWindowEvent(chosen);
        pump_events();
        return ::testing::AssertionSuccess();
    }
    // Drops the library item `file` at image pixel `at` and, when a menu shows, runs its entry at `entry`, or
    // its first entry when `entry` is empty.
    ::testing::AssertionResult drop_and_choose(const wxPoint& at, const std::filesystem::path& file,
                                               const std::vector<std::string>& entry = {})
    {
        menus.clear();
        if (auto dropped = drop_at(at, {}, file.string()); !dropped)
            return dropped;
        if (menus.empty())
            return entry.empty() ? ::testing::AssertionSuccess()
                                 : ::testing::AssertionFailure() << "no menu for " << ::testing::PrintToString(entry);
        if (menus.size() != 1)
            return ::testing::AssertionFailure() << menus.size() << " menus for one drop";
        return entry.empty() ? run_first_entry(menus[0]) : run_entry(menus[0], entry);
    }
    // Opens `model` with File > Import, the importers' questions answered without a window: one metre per
    // unit, no progress.
    void import_quietly(const std::filesystem::path& model)
    {
        const auto previous_ui = install_import_ui(std::make_shared<testing::answering_import_ui_t>());
        c->import_model(wxString::FromUTF8(model.string()));
        install_import_ui(previous_ui);
    }
    // An image pixel where one of `parts` lies, searched from the middle row up; `part` is its name, empty
    // when none is found.
    wxPoint pixel_of_a_part(const objects_t& parts, std::string& part) const
    {
        part.clear();
        const wxSize size(page()->image_size()[0], page()->image_size()[1]);
        for (int y = size.y / 2; y > 0; y -= 8)
            for (int x = size.x / 4; x < 3 * size.x / 4; x += 8) {
                quorvel::api::screen_hit_t hit;
                if (canvas()->pick_at(image_point(x, y), hit) && hit.object && parts.count(name_of(hit.object))) {
                    part = name_of(hit.object);
                    return wxPoint(x, y);
                }
            }
        return wxPoint(-1, -1);
    }
    // A click on image pixel `at`: a pick, one undo step.
    void click_at(const wxPoint& at)
    {
        auto down = mouse(wxEVT_LEFT_DOWN, image_point(at.x, at.y));
        canvas()->on_left_down(down);
        pump_events();
    }
    std::vector<std::string> listing() const { return project_listing(c->root_graph()); }
    // Edit > Undo and Edit > Redo of the main window, as Ctrl+Z and Ctrl+Y run them; the events of the step
    // are handled before the next.
    ::testing::AssertionResult undo_in_the_menu() { return run_menu_id(ids::undo); }
    ::testing::AssertionResult redo_in_the_menu() { return run_menu_id(ids::redo); }
    // Whether every section of the page shows a node that is in its graph: none of a node that an undo
    // took away.
    ::testing::AssertionResult page_shows_nodes_of_the_graph_alone() const
    {
        for (const section_t& section : sections()) {
            const auto node = iface::query<GraphEditor::i_node_t>(section.panel->node());
            if (!node)
                continue; // a value its node made for itself
            const auto graph = GraphEditor::owner_graph_of(node);
            if (!graph || !graph->nodes().count(node))
                return ::testing::AssertionFailure() << ::testing::PrintToString(section.path)
                                                     << " shows a node that is in no graph";
        }
        return ::testing::AssertionSuccess();
    }
    // The values that the graph's nodes made for themselves, which the listing names "(own)", as lines
    // "<node>:<plug> <value>" (those of such a value's own plugs below it), sorted.
    std::vector<std::string> own_values() const
    {
        std::vector<std::string> lines;
        std::function<void(const iface::iptr<api::i_node1_t>&, const std::string&, int)> values =
            [&](const iface::iptr<api::i_node1_t>& node, const std::string& path, int depth) {
                if (!node || depth > 8)
                    return;
                for (const auto& [index, plug] : node->plugs())
                    for (const auto& source : plug->connections()) {
                        if (iface::query<GraphEditor::i_node_t>(source))
                            continue;
                        const std::string where = path + ":" + plug->name();
                        std::ostringstream line;
                        line << where;
                        if (auto number = iface::query<api::i_float_t>(source)) {
                            float value = 0;
                            number->get_value(value);
                            line << " " << value;
                        }
                        if (auto triple = iface::query<api::i_float3_t>(source)) {
                            sml::float3 value{};
                            triple->get_value(value);
                            line << " " << value[0] << " " << value[1] << " " << value[2];
                        }
                        if (auto spectrum = iface::query<api::i_rgb_spectrum_t>(source)) {
                            float intensity = 0;
                            sml::float3 colour{};
                            spectrum->get_value(intensity, colour);
                            line << " " << intensity << " " << colour[0] << " " << colour[1] << " " << colour[2];
                        }
                        lines.push_back(line.str());
                        values(source, where, depth + 1);
                    }
            };
        std::function<void(const iface::iptr<GraphEditor::i_graph_t>&, const std::string&)> walk =
            [&](const iface::iptr<GraphEditor::i_graph_t>& graph, const std::string& prefix) {
                for (const auto& node : graph->nodes()) {
                    const std::string path = prefix + name_of(node);
                    values(iface::query<api::i_node1_t>(node), path, 0);
                    if (auto inner = iface::query<GraphEditor::i_graph_t>(node))
                        walk(inner, path + "/");
                }
            };
        walk(c->root_graph(), "");
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // What the browser drags: a copy of the project's material `material` with what feeds it.
    GraphEditor::item_set browser_copy(const iface::iptr<GraphEditor::i_item_t>& material)
    {
        GraphEditor::item_set copies;
        duplicate_items(*c.controller, material, copies);
        return copies;
    }
    GraphEditor::item_set browser_copy(const char* material)
    {
        return browser_copy(iface::query<GraphEditor::i_item_t>(node_named(material)));
    }
    // The scene's objects by name, with the names of every core node each one reads.
    objects_t objects() const
    {
        objects_t read;
        const auto scene = get_scene_node(iface::query<GraphEditor::i_node_t>(renderer_node()));
        for (const auto& object : iface::query<api::i_node1_t>(scene)->find_plug("instances")->connections()) {
            std::set<const void*> seen;
            std::set<std::string>& names = read[name_of(object)];
            std::function<void(const iface::iptr<api::i_node1_t>&)> walk = [&](const iface::iptr<api::i_node1_t>& node) {
                if (!node || !seen.insert(node.get()).second)
                    return;
                names.insert(name_of(node));
                for (const auto& [index, plug] : node->plugs())
                    for (const auto& source : plug->connections())
                        walk(source);
            };
            walk(object);
        }
        return read;
    }
    // The labels of the menu that name one of the objects but `own`, as a sub-menu of an object's inputs is
    // labelled: its name in parentheses.
    static std::vector<std::string> labels_of_others(const shown_menu_t& menu, const objects_t& objects, const std::string& own)
    {
        std::vector<std::string> found;
        for (const std::string& label : menu.labels)
            for (const auto& [object, names] : objects)
                if (object != own && boost::algorithm::ends_with(label, " (" + object + ")"))
                    found.push_back(label);
        return found;
    }
    static std::filesystem::path library_item(const char* folder, const char* name)
    {
        return std::filesystem::path(QUORVEL_CORE_DIR) / "StandardLibrary" / folder / (std::string(name) + ".qvn");
    }

    testing::test_frame_t editor_frame{wxSize(320, 900), wxColour(20, 20, 20), wxPoint(960, 40)};
    AttributeEditor2* editor = nullptr;
    wxPanel* grid = nullptr;
};

// Nodes deleted and brought back by undo are the graph's nodes again, for the selection that undo gives back
// as for a new pick: the page names what feeds them, the tree marks them and an edit on the page reaches the
// render.
TEST_F(view_and_editor_test, APickAfterAnUndoneDeleteShowsAndEditsTheNodesInThePicture)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    ASSERT_TRUE(red_wall_shown(true));
    const auto select = [&](const std::vector<std::string>& names) {
        GraphEditor::item_set items;
        for (const auto& node : c->root_graph()->nodes())
            if (names.empty() || std::find(names.begin(), names.end(), name_of(node)) != names.end())
                items.insert(iface::query<GraphEditor::i_item_t>(node));
        c->handle(iface::iptr<iface::i_event_t>(new GraphEditor::selection_change_event_t(items)));
    };
    const struct {
        const char* what;
        std::function<void()> select;
        bool redo_and_undo_again;
    } cases[] = {
        {"the picked wall", [&] { click_red_wall(); }, false},
        {"the picked wall, redone and undone again", [&] { click_red_wall(); }, true},
        {"its material alone", [&] { select({"red material"}); }, false},
        {"the whole graph", [&] { select({}); }, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        row.select();
        const GraphEditor::item_set deleted = c->selection();
        ASSERT_FALSE(deleted.empty());
        const std::size_t nodes = c->root_graph()->nodes().size();
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_DELETE;
        canvas()->on_key_down(key);
        ASSERT_EQ(c->root_graph()->nodes().size(), nodes - deleted.size());
        c->undo();
        if (row.redo_and_undo_again) {
            c->redo();
            c->undo();
        }
        pump_events();
        ASSERT_EQ(c->root_graph()->nodes().size(), nodes);
        // the selection comes back with the nodes and their connections
        EXPECT_EQ(c->selection(), deleted);
        EXPECT_TRUE(page_follows_graph()) << "the page of the selection that undo gave back";
        EXPECT_TRUE(tree_marks_selection()) << "the tree of the selection that undo gave back";

        ASSERT_TRUE(frame_shown());
        ASSERT_TRUE(red_wall_shown(true));
        click_red_wall();
        std::set<std::string> picked;
        for (const auto& item : c->selection()) {
            picked.insert(name_of(item));
            EXPECT_TRUE(c->root_graph()->nodes().count(iface::query<GraphEditor::i_node_t>(item)))
                << name_of(item) << " is picked as an item that is not the graph's node";
        }
        EXPECT_EQ(picked, (std::set<std::string>{"red", "red material", "red transform"}));
        EXPECT_TRUE(page_follows_graph()) << "the page of the pick";
        EXPECT_TRUE(tree_marks_selection()) << "the tree of the pick";
        EXPECT_TRUE(section_at({"red", "red material", "red scattering", "red reflectance"}))
            << "the wall's reflectance is not on the page under its material and scattering";

        // the colour shown under the material, turned down to nothing, darkens the wall in the picture
        ASSERT_TRUE(slider_below_darkens_the_wall("red material"));
    }
}

// A connection of a shown node taken off and brought back, as the graph view's gesture and undo do it while
// the page stays on the same selection: the page shows what feeds the nodes now, and an edit on it reaches
// the render.
TEST_F(view_and_editor_test, ThePageFollowsAConnectionOfItsNodesTakenOffAndBroughtBack)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    ASSERT_TRUE(red_wall_shown(true));
    click_red_wall();
    const std::vector<std::string> reflectance{"red", "red material", "red scattering", "red reflectance"};
    ASSERT_TRUE(section_at(reflectance));
    const auto feed = edge_between("red reflectance", "red scattering");
    ASSERT_TRUE(feed) << "no edge from the reflectance to the scattering";
    take_off(feed);
    pump_events();
    EXPECT_TRUE(page_follows_graph()) << "the page after the reflectance was taken off";
    EXPECT_FALSE(section_at(reflectance)) << "the reflectance is still shown under the scattering it no longer feeds";

    c->undo();
    pump_events();
    EXPECT_TRUE(page_follows_graph()) << "the page after the undo";
    EXPECT_TRUE(section_at(reflectance)) << "the reflectance that feeds the scattering again is not on the page";
    EXPECT_TRUE(slider_below_darkens_the_wall("red reflectance"));
}

// The wall's material taken off the picked wall in the graph view: the wall, its material and its transform
// stay selected, so the material is shown on its own beside the wall, slider and all, and the sections the
// user opened and closed stay so; undo puts it back under the wall.
TEST_F(view_and_editor_test, ASelectedNodeTakenOffItsObjectStaysOnThePageAsItsOwnSection)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    ASSERT_TRUE(red_wall_shown(true));
    click_red_wall();
    ASSERT_TRUE(section_at({"red", "red material"}));
    // by hand: the transform's first value opened, the material's emission (open below a selected material)
    // closed
    const std::vector<std::string> value{"red", "red transform", "Real Number x 3"};
    for (const std::vector<std::string>& path : {value, {"red", "red material", "Omni Emission"}}) {
        ASSERT_TRUE(section_at(path)) << path.back();
        click_header(section_at(path));
    }
    // read with the material where it stands
    const auto opened_and_closed_by_hand = [&](const std::vector<std::string>& material) -> std::string {
        NodePanel* opened = section_at(value);
        std::vector<std::string> emission = material;
        emission.push_back("Omni Emission");
        NodePanel* closed = section_at(emission);
        if (!opened || !opened->expander()->GetValue())
            return "the transform's value opened by hand is not open";
        if (!closed || closed->expander()->GetValue())
            return "the emission closed by hand is not closed";
        return {};
    };
    ASSERT_EQ(opened_and_closed_by_hand({"red", "red material"}), "");
    const auto feed = edge_between("red material", "red");
    ASSERT_TRUE(feed) << "no edge from the material to the wall";
    const GraphEditor::item_set picked = c->selection();
    take_off(feed);
    pump_events();
    ASSERT_EQ(c->selection(), picked);
    EXPECT_TRUE(page_follows_graph()) << "the page after the material was taken off";
    EXPECT_TRUE(section_at({"red"})) << "the wall is not a section of its own";
    EXPECT_FALSE(section_at({"red", "red material"})) << "the material is still shown under the wall";
    EXPECT_TRUE(section_at({"red material", "red scattering", "red reflectance"}))
        << "the selected material is not on the page as a section of its own, with what feeds it";
    EXPECT_EQ(opened_and_closed_by_hand({"red material"}), "") << "after the material was taken off";
    RGBCtrl* colour = colour_below("red material");
    ASSERT_TRUE(colour && colour->slider()) << "the material's colour has no slider";
    const auto reflectance = iface::query<api::i_rgb_spectrum_t>(colour->node());
    ASSERT_TRUE(reflectance);
    const auto intensity = [&] {
        float value = 0;
        sml::float3 colour_value{};
        reflectance->get_value(value, colour_value);
        return value;
    };
    ASSERT_GT(intensity(), 0.0f);
    drag_slider(colour->slider(), 0);
    EXPECT_EQ(intensity(), 0.0f) << "the slider of the material on its own does not reach its colour";
    c->undo();

    c->undo();
    pump_events();
    EXPECT_TRUE(page_follows_graph()) << "the page after the undo";
    EXPECT_TRUE(section_at({"red", "red material", "red scattering", "red reflectance"}))
        << "the material put back on the wall is not shown under it";
    EXPECT_FALSE(section_at({"red material"})) << "the material put back is still a section of its own";
    EXPECT_EQ(opened_and_closed_by_hand({"red", "red material"}), "") << "after the undo";
    EXPECT_TRUE(slider_below_darkens_the_wall("red material"));
}

// The library's material dropped on the picked wall again and again with the page open on the wall: before
// each drop the wall is picked, a section below it opened by hand, and the wall moved and turned with the
// manipulator and put back by undo; the drop is a real release of the button over the wall, taken by the
// application's filter while the drag holds the mouse. Each drop ends with the new material on the page
// under the wall.
TEST_F(view_and_editor_test, MaterialsDroppedOnThePickedObjectAgainAndAgainShowOnItsPage)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    const std::filesystem::path library = library_item("Materials", "Checkered Material");
    ASSERT_TRUE(std::filesystem::exists(library)) << library;
    const auto manipulate = [&] {
        iface::iptr<api::i_float3_t> scale, rotation, translation;
        const auto wall = node_named("red");
        if (!wall || !get_transform_srt(iface::query<iface::i_unknown_t>(wall), scale, rotation, translation))
            return ::testing::AssertionFailure() << "the wall has no transform of its own values";
        sml::float3 centre{};
        translation->get_value(centre);
        const wxPoint at = project(centre);
        for (const auto& [step, wanted, by] : {std::tuple{wxPoint(0, -1), 2, wxPoint(4, -20)}, {wxPoint(1, -1), 4, wxPoint(15, -8)}}) {
            wxPoint handle(-1, -1);
            for (int i = 10; i < 120 && handle.x < 0; ++i) {
                int found = -1;
                const wxPoint probe = at + wxPoint(step.x * i, step.y * i);
                if (canvas()->hit_manipulator(probe, found) && found == wanted)
                    handle = probe;
            }
            if (handle.x < 0)
                return ::testing::AssertionFailure() << "no handle " << wanted << " about " << at.x << "," << at.y;
            auto press = mouse(wxEVT_LEFT_DOWN, handle);
            canvas()->on_left_down(press);
            for (int part = 1; part <= 3; ++part) {
                auto move = mouse(wxEVT_MOTION, handle + wxPoint(by.x * part / 3, by.y * part / 3));
                canvas()->on_mouse_motion(move);
                pump_events();
            }
            auto release = mouse(wxEVT_LEFT_UP, handle + by);
            canvas()->on_left_up(release);
        }
        return ::testing::AssertionSuccess();
    };
    for (int round = 1; round <= 12; ++round) {
        SCOPED_TRACE("drop " + std::to_string(round));
        click_red_wall();
        ASSERT_TRUE(section_at({"red"})) << "the pick shows no wall";
        NodePanel* value = section_at({"red", "red transform", "Real Number x 3"});
        ASSERT_TRUE(value);
        if (!value->expander()->GetValue())
            click_header(value);
        // moved and turned, and both taken back so that the wall stands under the drop again
        const std::size_t steps = undo_steps();
        ASSERT_TRUE(manipulate());
        pump_events();
        ASSERT_EQ(undo_steps(), steps + 2);
        c->undo();
        c->undo();
        pump_events();

        ASSERT_TRUE(drop_at(red_wall, {}, library.string()));

        EXPECT_TRUE(page_follows_graph()) << "the page after the drop";
        const auto wall = iface::query<api::i_node1_t>(node_named("red"));
        const auto& materials = wall->find_plug("material")->connections();
        ASSERT_EQ(materials.size(), 1u);
        EXPECT_EQ(name_of(*materials.begin()), "Checkered") << "the wall's material after the drop";
        EXPECT_TRUE(section_at({"red", "Checkered"})) << "the dropped material is not on the page under the wall";
    }
}

// A texture dropped on the back wall after a material was dropped there, the library's or a copy out of the
// browser, goes to the wall: the menu, when several inputs take it, names nothing of another object, and
// its first entry feeds the texture into the wall's material alone. Each drop is one undo step. A wall
// that nothing of the graph gives a material takes no texture, the drop goes to no other object and the
// status line says why. The menu shows over a main window as in the program; it is read when it opens and
// closed with Escape, and its entry is then run through its binding, as a click on it does.
TEST_F(view_and_editor_test, ATextureDroppedOnADroppedMaterialGoesToThatObjectAlone)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    ASSERT_TRUE(show_menus_over_a_main_window());
    const auto material_of_back = [&] {
        const auto& sources = iface::query<api::i_node1_t>(node_named("back"))->find_plug("material")->connections();
        return sources.size() == 1 ? name_of(*sources.begin()) : std::string("(none)");
    };
    ASSERT_EQ(objects().size(), 16u);
    ASSERT_EQ(material_of_back(), "back material");

    add_node(api::clsids::GenericMaterial, "plain");
    const struct {
        const char* what;
        std::function<::testing::AssertionResult()> give;
        bool takes; // whether an input of the wall takes a texture
    } materials[] = {
        {"the library's Generic", [&] { return drop_at(back_wall, {}, library_item("Materials", "Generic").string()); }, true},
        {"the library's Checkered Material",
         [&] { return drop_at(back_wall, {}, library_item("Materials", "Checkered Material").string()); }, true},
        {"the floor's material from the browser", [&] { return drop_at(back_wall, browser_copy("floor material")); }, true},
        {"a plain generic material from the browser", [&] { return drop_at(back_wall, browser_copy("plain")); }, true},
        // the wall renders with the material it makes for itself, which the graph does not show
        {"no material of the graph, the wall's taken off in the graph view",
         [&] {
             take_off(edge_between("back material", "back"));
             return ::testing::AssertionSuccess();
         },
         false},
    };
    for (const auto& material : materials)
        for (const char* texture : {"Slate Tiles", "FBm Noise"}) {
            SCOPED_TRACE(std::string(material.what) + ", then " + texture);
            const std::size_t steps = undo_steps();
            ASSERT_TRUE(material.give());
            ASSERT_EQ(undo_steps(), steps + 1) << "the material's change";
            ASSERT_NE(material_of_back(), "back material") << "the wall did not take the material";
            const auto before = objects();

            menus.clear();
            view->show_note({}); // what the status line says from here on is this drop's
            ASSERT_TRUE(drop_at(back_wall, {}, library_item("Textures", texture).string()));
            if (!menus.empty()) {
                ASSERT_EQ(menus.size(), 1u);
                EXPECT_EQ(labels_of_others(menus[0], before, "back"), std::vector<std::string>())
                    << "the menu offers other objects' inputs";
                ASSERT_TRUE(run_first_entry(menus[0]));
            }
            EXPECT_EQ(undo_steps(), steps + (material.takes ? 2 : 1)) << "the texture's drop";
            // a drop that did nothing says why in the status line
            if (!material.takes) {
                const std::string status = view->status_line().utf8_string();
                EXPECT_TRUE(boost::algorithm::starts_with(status, "Not dropped:") &&
                            boost::algorithm::contains(status, "no material"))
                    << "the status line reads \"" << status << "\"";
            }
            for (const auto& [object, names] : objects())
                EXPECT_EQ(names.count(texture), object == "back" && material.takes ? 1u : 0u)
                    << object << (names.count(texture) ? " reads" : " does not read") << " the texture";
            if (material.takes) {
                // the texture's drop undone and done again, the node it came with included
                c->undo();
                EXPECT_EQ(objects(), before) << "after the texture's drop was undone";
                c->redo();
                EXPECT_EQ(objects().at("back").count(texture), 1u) << "after the texture's drop was done again";
            }

            while (undo_steps() > steps)
                c->undo();
            pump_events();
            ASSERT_EQ(material_of_back(), "back material");
        }
}

// A texture dropped on the sky beside the box, the camera turned so that the box fills part of the picture,
// goes to the environment or the scene, never to an object: whether the scene has no environment, a sun or
// an environment of an image. The menu, when several inputs take it, names no object; when nothing takes
// it, the status line says why and the project is as it was.
TEST_F(view_and_editor_test, ATextureDroppedOnTheSkyBesideAnObjectGoesToNoObject)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    ASSERT_TRUE(show_menus_over_a_main_window());
    const auto scene = node_named("Scene");
    ASSERT_TRUE(scene);
    // the camera turned to the right: the box's left part stays in view, the sky beside it
    const sml::float3 from = eye(), to = target();
    aim_camera(from, sml::float3{{to[0] + 0.5f * (to[1] - from[1]), to[1], to[2]}});
    // a pixel of the middle row where the sky begins beside the box, read once the camera's move is in
    wxPoint sky(-1, -1);
    ASSERT_TRUE(pump_until([&] {
        const int width = page()->image_size()[0], row = page()->image_size()[1] / 2;
        api::screen_hit_t hit;
        bool box = false;
        for (int x = 0; x < width; x += 2) {
            const bool hits = canvas()->pick_at(image_point(x, row), hit);
            if (box && !hits) {
                sky = wxPoint(x + 6, row);
                return x + 6 < width && !canvas()->pick_at(image_point(sky.x, sky.y), hit);
            }
            box = box || hits;
        }
        return false;
    }, std::chrono::seconds(20))) << "no sky beside the box in the middle row";

    // whether the scene reads a node named `name` other than through its objects
    const auto scene_reads = [&](const std::string& name) {
        std::set<const void*> seen;
        const auto instances = iface::query<api::i_node1_t>(scene)->find_plug("instances");
        for (const auto& object : instances->connections())
            seen.insert(object.get());
        std::function<bool(const iface::iptr<api::i_node1_t>&)> walk = [&](const iface::iptr<api::i_node1_t>& node) {
            if (!node || !seen.insert(node.get()).second)
                return false;
            if (name_of(node) == name)
                return true;
            for (const auto& [index, plug] : node->plugs())
                for (const auto& source : plug->connections())
                    if (walk(source))
                        return true;
            return false;
        };
        return walk(iface::query<api::i_node1_t>(scene));
    };
    const struct {
        const char* what;
        iface::guid_t environment; // none: the scene has no environment
    } skies[] = {
        {"no environment", iface::guid_t{}},
        {"a sun", api::clsids::SunEnvironment},
        {"an environment of an image", api::clsids::HDRIEnvironment},
    };
    for (const auto& kind : skies) {
        if (kind.environment != iface::guid_t{}) {
            const auto environment = add_node(kind.environment, kind.what);
            edit_scope_t edit(c->get_core());
            feed_in_core(environment, scene, "environment");
        }
        for (const char* texture : {"Slate Tiles", "FBm Noise"}) {
            SCOPED_TRACE(std::string(kind.what) + ", " + texture);
            const std::size_t steps = undo_steps();
            const auto before = objects();
            menus.clear();
            view->show_note({}); // what the status line says from here on is this drop's
            ASSERT_TRUE(drop_at(sky, {}, library_item("Textures", texture).string()));
            if (!menus.empty()) {
                ASSERT_EQ(menus.size(), 1u);
                EXPECT_EQ(labels_of_others(menus[0], before, ""), std::vector<std::string>())
                    << "the menu offers objects' inputs";
                ASSERT_TRUE(run_first_entry(menus[0]));
            }
            EXPECT_EQ(objects(), before) << "an object reads the texture";
            if (undo_steps() == steps + 1) {
                EXPECT_TRUE(scene_reads(texture)) << "the drop went neither to the environment nor to the scene";
                c->undo();
                pump_events();
            } else {
                EXPECT_EQ(undo_steps(), steps);
                EXPECT_FALSE(scene_reads(texture));
                EXPECT_TRUE(boost::algorithm::starts_with(view->status_line().utf8_string(), "Not dropped:"))
                    << "the status line reads \"" << view->status_line().utf8_string() << "\"";
            }
        }
    }
}

// The library's Generic dropped on a part of a model opened with File > Import, then a texture: the texture
// goes to that part, and the menu offers none of the model's other parts.
TEST_F(view_and_editor_test, ATextureDroppedOnAnImportedPartAfterGenericGoesToThatPartAlone)
{
    ASSERT_TRUE(bound);
    const std::filesystem::path model = "/usr/share/assimp/models/OBJ/spider.obj";
    if (!std::filesystem::exists(model))
        GTEST_SKIP() << model << " is not installed";
    import_quietly(model);
    ASSERT_TRUE(frame_shown());
    ASSERT_TRUE(show_menus_over_a_main_window());
    const objects_t parts = objects();
    ASSERT_GT(parts.size(), 2u);

    // a pixel where a part of the model lies
    std::string part;
    const wxPoint at = pixel_of_a_part(parts, part);
    ASSERT_FALSE(part.empty()) << "no part of the model under the pointer";
    SCOPED_TRACE("the part " + part);

    const std::size_t steps = undo_steps();
    ASSERT_TRUE(drop_at(at, {}, library_item("Materials", "Generic").string()));
    ASSERT_EQ(undo_steps(), steps + 1) << "the material's drop";
    ASSERT_EQ(objects().at(part).count("Generic"), 1u) << "the part did not take the material";
    menus.clear();
    ASSERT_TRUE(drop_at(at, {}, library_item("Textures", "Slate Tiles").string()));
    if (!menus.empty()) {
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(labels_of_others(menus[0], parts, part), std::vector<std::string>())
            << "the menu offers other parts' inputs";
        ASSERT_TRUE(run_first_entry(menus[0]));
    }
    EXPECT_EQ(undo_steps(), steps + 2) << "the texture's drop";
    for (const auto& [object, names] : objects())
        EXPECT_EQ(names.count("Slate Tiles"), object == part ? 1u : 0u)
            << object << (names.count("Slate Tiles") ? " reads" : " does not read") << " the texture";
}

// An imported model takes the library's Generic, then a texture into the diffuse colour of the scattering
// that Generic makes for itself (a node joins the graph in that default's place), and a pick of the model
// follows: three undos give back the project as imported, the model's own material included, and three
// redos the project as it was after the pick.
TEST_F(view_and_editor_test, UndoingATextureDropIntoGenericsOwnScatteringAfterAPickGivesTheImportBack)
{
    ASSERT_TRUE(bound);
    const std::filesystem::path model = "/usr/share/assimp/models/Collada/duck.dae";
    if (!std::filesystem::exists(model))
        GTEST_SKIP() << model << " is not installed";
    import_quietly(model);
    ASSERT_TRUE(frame_shown());
    ASSERT_TRUE(show_menus_over_a_main_window());
    std::string duck;
    const wxPoint at = pixel_of_a_part(objects(), duck);
    ASSERT_FALSE(duck.empty()) << "no part of the model under the pointer";
    const auto imported = listing();
    const std::set<std::string> own_material = objects().at(duck);

    const std::size_t steps = undo_steps();
    ASSERT_TRUE(drop_and_choose(at, library_item("Materials", "Generic")));
    ASSERT_TRUE(drop_and_choose(at, library_item("Textures", "Terracotta Tiles"),
                                {"Scattering (Obj Scattering)", "Diffuse Color"}));
    ASSERT_EQ(objects().at(duck).count("Terracotta Tiles"), 1u) << "the model does not read the texture";
    click_at(at);
    ASSERT_EQ(undo_steps(), steps + 3) << "two drops and a pick";
    const auto picked = listing();

    for (int undo = 1; undo <= 3; ++undo)
        ASSERT_NO_THROW(EXPECT_TRUE(undo_in_the_menu())) << "undo " << undo;
    EXPECT_EQ(listing(), imported) << "after three undos";
    EXPECT_EQ(objects().at(duck), own_material) << "what the model reads after three undos";
    EXPECT_TRUE(page_shows_nodes_of_the_graph_alone()) << "after three undos";
    EXPECT_EQ(undo_steps(), steps);
    for (int redo = 1; redo <= 3; ++redo)
        ASSERT_NO_THROW(EXPECT_TRUE(redo_in_the_menu())) << "redo " << redo;
    EXPECT_EQ(listing(), picked) << "after three redos";
    EXPECT_TRUE(page_shows_nodes_of_the_graph_alone()) << "after three redos";
}

// Every kind of drop on the back wall of the sample and on the duck of a model opened with File > Import
// (its nodes in a container of their own), each after a selection and a change of a value on the page and
// a pick of the object, and followed by them again: the library's and the browser's materials, a texture into
// an input of a node of the graph, into an input of the scattering a material made for itself (a node joins
// the graph in that default's place) and into a source of Checkered's checker. Undoing every step, as Ctrl+Z
// does, gives back the project as it was before the first, and redoing every step the project as it was
// after the last; nothing is lost on the way, and the page shows no node that the undo took away.
TEST_F(view_and_editor_test, EveryKindOfDropAmongPicksAndValueChangesUndoesToTheStartAndRedoesToTheEnd)
{
    ASSERT_TRUE(bound);
    const std::filesystem::path model = "/usr/share/assimp/models/Collada/duck.dae";
    if (!std::filesystem::exists(model))
        GTEST_SKIP() << model << " is not installed";
    ASSERT_TRUE(frame_shown());
    ASSERT_TRUE(show_menus_over_a_main_window());

    using step_t = std::function<::testing::AssertionResult()>;
    const auto pick = [&](const wxPoint& at) -> step_t {
        return [this, at] {
            click_at(at);
            return ::testing::AssertionSuccess();
        };
    };
    // the first colour with a slider below the section of `name` dragged on the page in turn to nothing and to half its
    // first value
    const auto change_colour = [&](const char* name) -> step_t {
        // the count and the first value shared by the step's copies
        return [this, name, turn = std::make_shared<std::pair<int, int>>(0, -1)]() -> ::testing::AssertionResult {
            auto& [changes, first] = *turn;
            RGBCtrl* colour = nullptr;
            for (int opened = 0; opened < 2 && !colour; ++opened)
                for (const section_t& section : sections()) {
                    if (colour || std::find(section.path.begin(), section.path.end(), name) == section.path.end())
                        continue;
                    for (wxWindow* child : section.panel->GetChildren())
                        if (auto* control = dynamic_cast<RGBCtrl*>(child); control && !colour)
                            colour = control;
                    // a closed section of a colour is opened by hand, as a user does to reach it
                    if (!colour && opened == 0 && section.path.back() == "RGB Color" && !section.panel->expander()->GetValue()) {
                        click_header(section.panel);
                        pump_events();
                        break;
                    }
                }
            if (!colour) {
                std::vector<std::vector<std::string>> shown;
                for (const section_t& section : sections())
                    shown.push_back(section.path);
                return ::testing::AssertionFailure() << "no colour with a slider below " << name << " among "
                                                     << ::testing::PrintToString(shown);
            }
            if (first < 0)
                first = colour->slider()->value();
            drag_slider(colour->slider(), changes++ % 2 ? first / 2 : 0);
            pump_events();
            return ::testing::AssertionSuccess();
        };
    };
    // the red wall and its material selected in the graph view, as a click there does
    const step_t select_red = [&] {
        const GraphEditor::item_set red{iface::query<GraphEditor::i_item_t>(node_named("red")),
                                        iface::query<GraphEditor::i_item_t>(node_named("red material"))};
        c->handle(iface::iptr<iface::i_event_t>(new GraphEditor::begin_action_event_t()));
        c->handle(iface::iptr<iface::i_event_t>(new GraphEditor::selection_change_event_t(red)));
        c->handle(iface::iptr<iface::i_event_t>(new GraphEditor::end_action_event_t()));
        pump_events();
        return ::testing::AssertionSuccess();
    };
    // a drop at the object under test; the menu's entry at `entry`, its first when empty
    using drop_t = std::function<::testing::AssertionResult(const wxPoint&)>;
    const auto library = [&](const char* folder, const char* name, std::vector<std::string> entry = {}) -> drop_t {
        return [this, file = library_item(folder, name), entry](const wxPoint& at) { return drop_and_choose(at, file, entry); };
    };
    // the browser's copy of a material of the project, `browsed` (set for each object below)
    iface::iptr<GraphEditor::i_item_t> browsed;
    const struct {
        const char* what;
        std::vector<drop_t> drops;
    } kinds[] = {
        {"the library's Checkered Material", {library("Materials", "Checkered Material")}},
        {"a material of the project from the browser", {[&](const wxPoint& at) { return drop_at(at, browser_copy(browsed)); }}},
        {"a texture into an input of the object's scattering", {library("Textures", "Slate Tiles")}},
        {"the library's Generic, then a texture into its own scattering's diffuse colour",
         {library("Materials", "Generic"), library("Textures", "Terracotta Tiles", {"Scattering (Obj Scattering)", "Diffuse Color"})}},
        {"the library's Checkered Material, then a texture into its checker's first source",
         {library("Materials", "Checkered Material"),
          library("Textures", "FBm Noise",
                  {"Material (Checkered)", "Scattering (Checkered Scattering)", "Diffuse Color (Checker)", "Source 0"})}},
    };
    // the project's listing and the values its nodes made for themselves, which the listing does not show
    const auto state = [&] { return std::pair{listing(), own_values()}; };
    const auto drop_kinds = [&](const std::string& object, const wxPoint& at, const step_t& select, const step_t& change) {
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(kind.what) + " on " + object);
            std::vector<std::pair<std::string, step_t>> steps;
            for (const drop_t& dropped : kind.drops)
                steps.insert(steps.end(), {{"a selection", select},
                                           {"a change of a colour", change},
                                           {"a pick of the object", pick(at)},
                                           {"the drop", [&dropped, at] { return dropped(at); }}});
            steps.insert(steps.end(), {{"a selection after the drop", select},
                                       {"a change of a colour after the drop", change},
                                       {"a pick of the object after the drop", pick(at)}});
            const std::size_t start = undo_steps();
            const auto at_start = state();
            for (const auto& [what, step] : steps) {
                const std::size_t before = undo_steps();
                ASSERT_TRUE(step()) << what;
                ASSERT_EQ(undo_steps(), before + 1) << what << " is not one undo step";
            }
            const auto at_end = state();
            ASSERT_NE(at_end.first, at_start.first) << "the steps changed nothing";

            for (std::size_t undone = 1; undone <= steps.size(); ++undone)
                ASSERT_NO_THROW(EXPECT_TRUE(undo_in_the_menu())) << "undo " << undone;
            EXPECT_EQ(state(), at_start) << "after every step was undone";
            EXPECT_TRUE(page_shows_nodes_of_the_graph_alone()) << "after every step was undone";
            ASSERT_EQ(undo_steps(), start);
            ASSERT_EQ(c->command_manager().redo_stack().size(), steps.size()) << "steps to redo";

            for (std::size_t redone = 1; redone <= steps.size(); ++redone)
                ASSERT_NO_THROW(EXPECT_TRUE(redo_in_the_menu())) << "redo " << redone;
            EXPECT_EQ(state(), at_end) << "after every step was redone";
            EXPECT_TRUE(page_shows_nodes_of_the_graph_alone()) << "after every step was redone";
            ASSERT_EQ(undo_steps(), start + steps.size());

            // back to the start for the next kind
            while (undo_steps() > start)
                ASSERT_NO_THROW(EXPECT_TRUE(undo_in_the_menu()));
            ASSERT_EQ(state(), at_start);
        }
    };
    // the sample's back wall, with the red wall's reflectance (a value node of the graph) changed between
    browsed = iface::query<GraphEditor::i_item_t>(node_named("floor material"));
    drop_kinds("the back wall", back_wall, select_red, change_colour("red reflectance"));
    if (HasFatalFailure())
        return;

    // the duck of the imported model, with the environment's colour (a value of its own) changed between
    import_quietly(model);
    ASSERT_TRUE(frame_shown());
    std::string duck;
    const wxPoint at = pixel_of_a_part(objects(), duck);
    ASSERT_FALSE(duck.empty()) << "no part of the model under the pointer";
    quorvel::api::screen_hit_t hit;
    ASSERT_FALSE(canvas()->pick_at(image_point(4, 4), hit) && hit.object) << "an object in the corner of the picture";
    // the model's own material, in the model's container
    const auto scene = get_scene_node(iface::query<GraphEditor::i_node_t>(renderer_node()));
    for (const auto& object : iface::query<api::i_node1_t>(scene)->find_plug("instances")->connections())
        if (name_of(object) == duck)
            browsed = iface::query<GraphEditor::i_item_t>(
                get_connected_node_as(iface::query<iface::i_unknown_t>(object), "material", GraphEditor::i_item_t::iid));
    ASSERT_TRUE(browsed) << "the model's part has no material of the graph";
    drop_kinds("the model's " + duck, at, pick(wxPoint(4, 4)), change_colour("Environment"));
}

// A project without a renderer renders nothing: its status line shows no speed and no time, and the time
// stands still however long the view is open.
TEST(empty_project_render_view, TheStatusLineCountsNoTime)
{
    controller_holder_t c;
    c->find_app_folder(QUORVEL_CORE_DIR);
    ASSERT_TRUE(c->bind_render_core(11));
    c->new_project();
    testing::test_frame_t frame{wxSize(700, 300)};
    auto* view = new RenderView(frame.panel, c.controller, c.controller, 0, false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    frame.panel->SetSizer(sizer);
    frame.panel->Layout();
    ASSERT_TRUE(frame.show());
    RenderViewPage* page = view->current_page();
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->renderer());
    const std::string shown = page->status_text().ToStdString();
    EXPECT_NE(shown.find(" 0.00 fps"), std::string::npos) << shown;
    EXPECT_NE(shown.find("00:00:00 s"), std::string::npos) << shown;
    testing::pump_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(page->status_text().ToStdString(), shown) << "a second later";
}

// A render view docked in a main window's manager while the whole sample is deleted and undone: the manager
// lays out and draws the window again for a new caption only, not once for each node that comes or goes.
TEST(docked_render_view, DeletingAndUndoingTheWholeProjectRedrawsTheWindowOnlyForNewCaptions)
{
    controller_holder_t c;
    c->find_app_folder(QUORVEL_CORE_DIR);
    ASSERT_TRUE(c->bind_render_core(11));
    c->new_project();
    c->open_project(wxString::FromUTF8(sample_project().string()));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "docked", wxPoint(50, 50), wxSize(700, 500));
    wxAuiManager manager(frame);
    auto* view = new RenderView(frame, c.controller, c.controller, 0, false);
    manager.AddPane(view, wxAuiPaneInfo().Name("RenderView 0").Caption("").CenterPane().CaptionVisible(true));
    manager.Update();
    frame->Show();
    ASSERT_TRUE(pump_until([&] { return view->current_page() && view->current_page()->IsShownOnScreen(); }));
    pump_events();
    int renders = 0;
    manager.Bind(wxEVT_AUI_RENDER, [&](wxAuiManagerEvent& event) {
        ++renders;
        event.Skip();
    });
    const auto caption = [&] { return std::string(manager.GetPane(view).caption.utf8_str()); };
    GraphEditor::item_set everything;
    for (const auto& node : c->root_graph()->nodes())
        everything.insert(iface::query<GraphEditor::i_item_t>(node));
    ASSERT_GT(everything.size(), 100u);
    const auto send = [&](iface::i_event_t* event) { c->handle(iface::iptr<iface::i_event_t>(event)); };

    send(new GraphEditor::begin_action_event_t);
    send(new GraphEditor::delete_event_t(everything));
    send(new GraphEditor::end_action_event_t);
    EXPECT_TRUE(c->root_graph()->nodes().empty());
    EXPECT_EQ(caption(), "Render View");
    // a layout draws the window a handful of times; one layout per deleted node would draw it over 500 times
    EXPECT_LT(renders, 20) << "a layout for a new caption, not one for every deleted node";

    renders = 0;
    c->undo();
    EXPECT_EQ(c->root_graph()->nodes().size(), everything.size());
    EXPECT_EQ(caption(), "Render View (Renderer)");
    EXPECT_LT(renders, 20) << "a layout for a new caption, not one for every node added back";
    if (auto renderer = iface::query<api::i_renderer_t>(view->current_page()->renderer()))
        renderer->pause();
    manager.UnInit();
    frame->Destroy();
    pump_events();
}

} // namespace
} // namespace dorevezuvi
