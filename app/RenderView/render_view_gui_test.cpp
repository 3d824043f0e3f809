// The render view under Xvfb with the AVX core on the sample Cornell box project, opened by the controller:
// the tab's binding and labels, the frame on the screen against the output's own 8-bit conversion, the
// statistics line, picks and their undo steps, the camera moves, the square preview, Delete, the channel
// and navigation tools and the image saves.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "app/RenderView/render_view.h"
#include "app/application/app_manager.h"
#include "app/application/controller_testing.h"
#include "app/application/gui_testing.h"
#include "app/application/test_folder.h"
#include "app/commands/connections.h"
#include "app/commands/node_helpers.h"
#include "app/commands/view_helpers.h"
#include "core/api/camera.h"
#include "core/api/ids.h"
#include "app/main_window/window_ids.h"
#include "core/api/node.h"
#include "core/api/renderer.h"

namespace dorevezuvi {
namespace {

namespace api = quorvel::api;
namespace ids = window_ids;
using testing::controller_holder_t;
using testing::message_recorder_t;
using testing::pump_events;
using testing::pump_until;
using testing::temp_folder_t;

// One project for the whole program: the sample, written once by the sample maker.
const std::filesystem::path& sample_project()
{
    static const std::filesystem::path path = [] {
        const auto file = std::filesystem::temp_directory_path() / ("render_view_sample_" + std::to_string(getpid()) + ".qvt");
        const std::string command = std::string(QUORVEL_SAMPLE_MAKER) + " " + QUORVEL_SAMPLE_SCENE + " " + file.string() + " >/dev/null";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "the sample maker failed";
        return file;
    }();
    return path;
}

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

    // A new scale-rotate-translate transform at `translation`, its inputs held by the value nodes that
    // the node connected at its first update.
    iface::iptr<GraphEditor::i_node_t> make_transform(const sml::float3& translation)
    {
        const auto root = iface::query<iface::i_unknown_t>(c->root_graph());
        auto transform = make_graph_node(root, c->get_object_factory(), api::clsids::SRTTransform, "moved", GraphEditor::vector2f{{0, 0}});
        attach_node_to_graph(transform);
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
        return transform;
    }
    sml::float3 input_value(const iface::iptr<GraphEditor::i_node_t>& transform, const char* plug)
    {
        auto core = iface::query<api::i_node1_t>(transform);
        auto value = iface::query<api::i_float3_t>(*core->find_plug(plug)->connections().begin());
        sml::float3 v{};
        value->get_value(v);
        return v;
    }
    // Where a world point shows on the canvas (window coordinates, y down), through the renderer's camera.
    wxPoint project(const sml::float3& world)
    {
        auto node = iface::query<api::i_node1_t>(renderer_node());
        auto camera = iface::query<api::i_projection_camera_t>(*node->find_plug("camera")->connections().begin());
        float v[16], p[16];
        camera->get_view_matrix(v);
        camera->get_projection_matrix(p, 0.01f, 10000.0f);
        float eye_space[4], clip[4];
        for (int r = 0; r < 4; ++r)
            eye_space[r] = v[4 * r] * world[0] + v[4 * r + 1] * world[1] + v[4 * r + 2] * world[2] + v[4 * r + 3];
        for (int r = 0; r < 4; ++r)
            clip[r] = p[4 * r] * eye_space[0] + p[4 * r + 1] * eye_space[1] + p[4 * r + 2] * eye_space[2] + p[4 * r + 3] * eye_space[3];
        const view_math::rect_t rect = page()->image_rect();
        const double x = rect.x + (clip[0] / clip[3] + 1) * 0.5 * rect.width;
        const double y = rect.y + (clip[1] / clip[3] + 1) * 0.5 * rect.height;
        return wxPoint(int(std::lround(x)), canvas()->GetClientSize().y - int(std::lround(y)));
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
    // a new project leaves the tab unbound; opening the sample binds it again
    c->new_project();
    view->handle(iface::iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new file_new_event_t)));
    EXPECT_FALSE(page()->renderer());
    EXPECT_FALSE(page()->output());
    c->open_project(wxString::FromUTF8(sample_project().string()));
    pump_events();
    ASSERT_TRUE(page()->output() && page()->output()->image);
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

TEST_F(view_test, ClickSelectsInstanceAndMaterialAsOneStepAndOutsideClears)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    const std::size_t before = undo_steps();
    auto down = mouse(wxEVT_LEFT_DOWN, image_point(256, 480)); // the floor
    canvas()->on_left_down(down);
    EXPECT_EQ(c->selection().size(), 2u); // the quad's instance and its material: no transform above it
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
    // Ctrl on another wall adds its instance and material
    auto wall = mouse(wxEVT_LEFT_DOWN, image_point(20, 256), true);
    canvas()->on_left_down(wall);
    EXPECT_EQ(c->selection().size(), 4u);
    // outside the image: the selection is cleared
    auto outside = mouse(wxEVT_LEFT_DOWN, wxPoint(2, 2));
    canvas()->on_left_down(outside);
    EXPECT_TRUE(c->selection().empty());
    EXPECT_EQ(undo_steps(), before + 3);
    c->undo();
    EXPECT_EQ(c->selection().size(), 4u);
    // the selection's mask is fetched for the next paint and the outline drawn without error
    EXPECT_TRUE(page()->mask_dirty());
    canvas()->Refresh();
    pump_events();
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
}

TEST_F(view_test, DeleteRemovesTheSelectionAsOneStep)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(frame_shown());
    auto down = mouse(wxEVT_LEFT_DOWN, image_point(256, 480));
    canvas()->on_left_down(down);
    ASSERT_EQ(c->selection().size(), 2u);
    const std::size_t nodes = c->root_graph()->nodes().size();
    const std::size_t before = undo_steps();
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_DELETE;
    canvas()->on_key_down(key);
    EXPECT_EQ(c->root_graph()->nodes().size(), nodes - 2);
    EXPECT_EQ(undo_steps(), before + 1);
    c->undo();
    EXPECT_EQ(c->root_graph()->nodes().size(), nodes);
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
    EXPECT_TRUE(std::filesystem::exists(folder.path / "shown.EXR"));
    // an extension no writer knows: a message, nothing written, the program goes on
    ASSERT_TRUE(messages.messages.empty());
    EXPECT_FALSE(view->save_image((folder.path / "x.gif").string()));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].text.find("x.gif"), std::string::npos) << messages.messages[0].text;
    EXPECT_FALSE(std::filesystem::exists(folder.path / "x.gif"));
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
    // the floor's instance, placed by a transform of its own
    auto down = mouse(wxEVT_LEFT_DOWN, image_point(256, 480));
    canvas()->on_left_down(down);
    iface::iptr<GraphEditor::i_item_t> floor;
    for (const auto& item : c->selection()) {
        iface::iptr<iface::i_unknown_t> probe;
        if (item && item->query_interface(api::iids::i_surface_instance_t, probe.slot()))
            floor = item;
    }
    ASSERT_TRUE(floor);
    const sml::float3 centre{{150, 280, 150}};
    const auto transform = make_transform(centre);
    ASSERT_TRUE(transform_ready);
    {
        edit_scope_t edit(c->get_core());
        const auto instance = iface::query<api::i_node1_t>(floor);
        const auto plug = instance->find_plug("transform");
        const std::vector<iface::iptr<api::i_node1_t>> old(plug->connections().begin(), plug->connections().end());
        for (const auto& source : old)
            instance->disconnect(plug, source);
        ASSERT_TRUE(instance->connect(plug, iface::query<api::i_node1_t>(transform)));
    }
    GraphEditor::item_set chosen = c->selection();
    chosen.insert(iface::query<GraphEditor::i_item_t>(transform));
    c->set_selection(chosen);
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
    std::atomic<int> passes{0};
    const std::int32_t counting = renderer->add_progress_callback([&passes](const api::i_renderer_t::stats_t&) { ++passes; });
    const auto node = page()->output_node();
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
    EXPECT_GT(passes.load(), 10) << "the passes did not run while the tabs came and went";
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
