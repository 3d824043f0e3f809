// The controller in host-link mode with its main window and the AVX build, against a scripted plug-in on a
// second thread: the run-mode step opens the link, a host project and a scene arrive through the window's
// events, saving while linked keeps the project modified, and the window's end, a quit from the plug-in
// and the controller's teardown each close the link the way the plug-in expects.
#include <gtest/gtest.h>

#include <future>
#include <sstream>
#include <thread>

#include <wx/button.h>
#include <wx/dialog.h>

#include "app/GraphEditor/graph.h"
#include "app/application/app_manager.h"
#include "app/application/controller_testing.h"
#include "app/application/gui_testing.h"
#include "app/application/test_folder.h"
#include "app/integration/integration.h"
#include "app/integration/link_peer_testing.h"
#include "app/main_window/main_frame.h"
#include "app/commands/node_helpers.h"

namespace dorevezuvi {
namespace {

namespace fs = std::filesystem;
using iface::iptr;
using namespace std::chrono_literals;
using testing::controller_holder_t;
using testing::message_recorder_t;
using testing::pump_events;
using testing::pump_until;
using testing::scripted_plug_in_t;
using testing::temp_folder_t;
using namespace QuorvelIntegration;

constexpr int to_plug_in = queue_application_requests, from_plug_in = queue_client_answers,
              requests = queue_client_requests, answers = queue_application_answers;

std::string text(const link_message_t& m)
{
    return "{" + std::to_string(m.code) + ", " + std::to_string(m.aux) + ", " + std::to_string(m.value) + "}";
}

iptr<GraphEditor::i_node_t> named(const iptr<GraphEditor::i_graph_t>& graph, const std::string& name)
{
    for (const auto& node : graph->nodes())
        if (get_node_display_name(iface::query<iface::i_unknown_t>(node)) == name)
            return node;
    return nullptr;
}

// The application closes first: its data goes to the plug-in's receive thread, played here.
struct receive_thread_t {
    explicit receive_thread_t(scripted_plug_in_t& plug_in)
        : thread([this, &plug_in] {
              announced = plug_in.receive(to_plug_in);
              if (announced.code != link_quit || !announced_size_acceptable(announced.value))
                  return;
              plug_in.make_transfer(std::string(announced.value, '\0'));
              plug_in.send(from_plug_in, {link_done, 0, 0});
              written = plug_in.receive(to_plug_in);
              block = plug_in.read_transfer();
              plug_in.send(from_plug_in, {link_done, 0, 0});
          })
    {
    }
    ~receive_thread_t()
    {
        if (thread.joinable())
            thread.join();
    }
    link_message_t announced = link_unset_message, written = link_unset_message;
    std::string block;
    std::thread thread;
};

struct linked_mode_test : ::testing::Test {
    linked_mode_test()
    {
        c->find_app_folder(QUORVEL_CORE_DIR);
        bound = c->bind_render_core(11);
        c->new_project();
        c->set_start_folder(folder.path);
        c->set_main_frame(new MainFrame(c.controller, main_frame_style(true)));
        c->main_frame()->Show();
        c->get_options()["mode"] = std::string("integration");
        c->get_options()["host"] = std::string("Rhino");
        c->get_options()["shared_memory"] = plug_in.base;
    }

    // Runs `script` as the plug-in while this thread serves the window's events, until the script has ended.
    template <class Script>
    void as_plug_in(Script&& script)
    {
        auto done = std::async(std::launch::async, std::forward<Script>(script));
        while (done.wait_for(2ms) != std::future_status::ready)
            pump_events();
        done.get();
        pump_events();
    }
    link_message_t request(link_message_t message)
    {
        link_message_t answer = link_unset_message;
        as_plug_in([&] {
            plug_in.send(requests, message);
            answer = plug_in.receive(answers);
        });
        return answer;
    }
    std::int32_t modified_flag() { return request({link_get_modified, 0, 0}).aux; }
    void send_transfer(link_code_t code, const std::string& bytes)
    {
        plug_in.make_transfer(bytes);
        const link_message_t answer = request({code, 0, 0});
        ASSERT_EQ(answer.code, link_done) << text(answer);
    }

    scripted_plug_in_t plug_in; // outlives the controller, which holds the link's objects open
    temp_folder_t folder;
    controller_holder_t c;
    message_recorder_t messages{message_ok};
    bool bound = false;
};

TEST_F(linked_mode_test, AHostProjectAndAScenePassThroughTheWindowAndClosingHandsTheDataBack)
{
    ASSERT_TRUE(bound);
    c->run_mode();
    ASSERT_TRUE(c->has_host_link());
    EXPECT_EQ(wx_to_utf8(c->main_frame()->GetTitle()), "Quorvel RT - Rhino");

    send_transfer(link_set_data, testing::empty_data_block);
    ASSERT_TRUE(pump_until([&] { return named(c->root_graph(), "Rhino Model") != nullptr; }));
    EXPECT_EQ(c->renderers().size(), 1u);
    EXPECT_EQ(c->host_link()->host_mesh_node(),
              named(iface::query<GraphEditor::i_graph_t>(named(c->root_graph(), "Rhino Model")), "Mesh"));
    EXPECT_EQ(modified_flag(), 0) << "a host project starts unmodified";

    send_transfer(link_set_scene, testing::data_block(scene_stream_version, testing::scene_stream(testing::quad_scene())));
    ASSERT_TRUE(pump_until([&] { return c->host_link()->material_numbers().size() == 1; }));
    EXPECT_EQ(c->host_link()->camera_nodes().size(), 1u);
    EXPECT_EQ(modified_flag(), 1) << "merged";

    // saving to a file while linked neither names the project after the file nor clears the flag
    c->save_project(wxString::FromUTF8((folder.path / "linked.qvt").string()));
    EXPECT_TRUE(fs::exists(folder.path / "linked.qvt"));
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(wx_to_utf8(c->main_frame()->GetTitle()), "Quorvel RT - Rhino");
    EXPECT_EQ(modified_flag(), 1) << "saved while linked";

    // what a fetch gets now is what the closing exchange hands over when the window goes
    std::string fetched;
    as_plug_in([&] {
        plug_in.send(requests, {link_get_data, 0, 0});
        const link_message_t size = plug_in.receive(answers);
        if (!announced_size_acceptable(size.value))
            return;
        plug_in.make_transfer(std::string(size.value, '\0'));
        plug_in.send(requests, {link_done, 0, 0});
        plug_in.receive(answers);
        fetched = plug_in.read_transfer();
    });
    ASSERT_GT(fetched.size(), 16u);
    EXPECT_NE(fetched.find("Rhino Model"), std::string::npos);

    std::string block;
    {
        receive_thread_t receive_thread(plug_in);
        c->main_frame()->Destroy();
        ASSERT_TRUE(pump_until([&] { return c->main_frame() == nullptr; }, 20000ms));
        receive_thread.thread.join();
        EXPECT_EQ(receive_thread.announced.code, link_quit) << text(receive_thread.announced);
        EXPECT_EQ(receive_thread.written.code, link_done);
        ASSERT_EQ(receive_thread.block.size(), receive_thread.announced.value);
        block = receive_thread.block;
    }
    EXPECT_FALSE(c->has_host_link());
    EXPECT_FALSE(c->get_core()) << "the engine root is stopped and released with the window";
    transfer_header_t header{};
    std::memcpy(&header, block.data(), sizeof header);
    EXPECT_EQ(header.version, 66052u);
    EXPECT_EQ(header.length, block.size() - 16);
    EXPECT_EQ(block, fetched) << "the project handed over at the end is the one the host could fetch";
    EXPECT_TRUE(plug_in.nothing_waiting(to_plug_in));
}

TEST_F(linked_mode_test, AQuitFromThePlugInClosesTheWindowWithoutAnExchange)
{
    ASSERT_TRUE(bound);
    c->run_mode();
    send_transfer(link_set_data, testing::empty_data_block);
    const link_message_t answer = request({link_quit, 0, 0});
    EXPECT_EQ(answer.code, link_done) << text(answer);
    ASSERT_TRUE(pump_until([&] { return c->main_frame() == nullptr; }, 20000ms)) << "the close event ends the window";
    EXPECT_FALSE(c->has_host_link());
    EXPECT_TRUE(plug_in.nothing_waiting(to_plug_in)) << "nothing is handed to a plug-in that quit";
}

TEST_F(linked_mode_test, TheTeardownClosesALinkThatIsStillHeld)
{
    ASSERT_TRUE(bound);
    c->run_mode();
    send_transfer(link_set_data, testing::empty_data_block);
    {
        receive_thread_t receive_thread(plug_in);
        c->shutdown();
        receive_thread.thread.join();
        EXPECT_EQ(receive_thread.announced.code, link_quit) << text(receive_thread.announced);
        EXPECT_EQ(receive_thread.block.substr(0, 4), std::string("\x04\x02\x01\x00", 4));
    }
    ASSERT_TRUE(c->has_host_link());
    EXPECT_TRUE(c->host_link()->closed());
    // the window that goes afterwards finds the link closed and hands nothing over a second time
    c->main_frame()->Destroy();
    ASSERT_TRUE(pump_until([&] { return c->main_frame() == nullptr; }));
    EXPECT_FALSE(c->has_host_link());
    EXPECT_TRUE(plug_in.nothing_waiting(to_plug_in));
}

// Linked to a host, the keys that the link turns into the menus' commands (P, G, I, Up, Down, Ctrl+Z, Ctrl+Y,
// Ctrl+H, Ctrl+Shift+H) run them from a window of the program, but not while a modal dialog is up: the
// dialog's keys stay its own.
TEST_F(linked_mode_test, KeysRunTheMenusCommandsButNotWhileAModalDialogIsUp)
{
    ASSERT_TRUE(bound);
    c->run_mode();
    send_transfer(link_set_data, testing::empty_data_block);
    std::vector<int> commands; // (taken here: none runs)
    c->main_frame()->Bind(wxEVT_MENU, [&commands](wxCommandEvent& event) { commands.push_back(event.GetId()); });
    const struct {
        const char* name;
        int code;
        bool ctrl, shift;
    } keys[] = {{"P", 'P', false, false},      {"G", 'G', false, false},      {"I", 'I', false, false},
                {"Up", WXK_UP, false, false},  {"Down", WXK_DOWN, false, false}, {"Ctrl+Z", 'Z', true, false},
                {"Ctrl+Y", 'Y', true, false},  {"Ctrl+H", 'H', true, false},  {"Ctrl+Shift+H", 'H', true, true}};
    const auto press = [&](wxWindow* at, const auto& key) {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = key.code;
        down.SetControlDown(key.ctrl);
        down.SetShiftDown(key.shift);
        down.SetEventObject(at);
        commands.clear();
        return c->filter_event(down);
    };
    auto* behind = new wxButton(c->main_frame(), wxID_ANY, "behind");
    for (const auto& key : keys) {
        EXPECT_EQ(press(behind, key), 1) << key.name << " in the main window";
        EXPECT_EQ(commands.size(), 1u) << key.name << " in the main window";
    }
    {
        wxDialog dialog(c->main_frame(), wxID_ANY, "modal");
        auto* ok = new wxButton(&dialog, wxID_OK, "OK");
        testing::show_modal_with(dialog, [&] {
            for (const auto& key : keys) {
                EXPECT_EQ(press(ok, key), -1) << key.name << " in the dialog";
                EXPECT_EQ(commands, std::vector<int>()) << key.name << " in the dialog";
            }
            dialog.EndModal(wxID_OK);
        });
    }
    {
        receive_thread_t receive_thread(plug_in);
        c->shutdown();
        receive_thread.thread.join();
    }
    c->main_frame()->Destroy();
    ASSERT_TRUE(pump_until([&] { return c->main_frame() == nullptr; }));
}

TEST_F(linked_mode_test, TheRunModeStepFailsWhenThePlugInsObjectsAreMissing)
{
    ASSERT_TRUE(bound);
    c->get_options()["shared_memory"] = std::string("qvtest-nobody-made-this");
    EXPECT_THROW(c->run_mode(), boost::interprocess::interprocess_exception);
    EXPECT_FALSE(c->has_host_link());
}

} // namespace
} // namespace dorevezuvi
