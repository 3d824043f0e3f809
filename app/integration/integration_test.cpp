// The link server against a scripted plug-in on a second thread, while this thread plays the
// user-interface thread: every request code and its answer, the events the main window gets, the data
// handed back, the closing exchange, and a plug-in that misbehaves or goes away.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "app/integration/link_testing.h"

namespace {

using namespace dorevezuvi;
using namespace dorevezuvi::testing;
using namespace std::chrono_literals;

// Two pairs of queues. The plug-in asks on `requests` and reads the reply from `answers`; when the
// application closes first, it speaks on `to_plug_in` and the plug-in replies on `from_plug_in`.
// With the pairs apart, a test can check that one direction stayed silent.
constexpr int to_plug_in = queue_application_requests, from_plug_in = queue_client_answers,
              requests = queue_client_requests, answers = queue_application_answers;

bool same(const link_message_t& a, const link_message_t& b)
{
    return a.code == b.code && a.aux == b.aux && a.value == b.value;
}
std::string text(const link_message_t& m)
{
    return "{" + std::to_string(m.code) + ", " + std::to_string(m.aux) + ", " + std::to_string(m.value) + "}";
}

// The order of the members matters: `window` is built from `host`, and the link opens the objects
// of `plug_in.base`, so these exist before `start` runs. `peer_alive` is read through the link's
// peer check and has to outlive the link.
struct link_test : ::testing::Test {
    void SetUp() override
    {
        QUORVEL_REQUIRE_CORE();
        start();
    }
    void TearDown() override
    {
        link.reset();
        // The window does not own the link, so its pointer is cleared once the link is destroyed.
        window.link = nullptr;
    }
    void start()
    {
        // The peer check reads a flag of the fixture in place of the parent process, so a test can
        // make the host disappear by setting `peer_alive` to false.
        link = std::make_unique<integration_t>("Rhino", plug_in.base, host, [this] { return peer_alive.load(); });
        window.link = link.get();
    }

    // Runs `script` as the plug-in on its own thread while this thread serves the user-interface events,
    // until the script has ended.
    template <class Script>
    void as_plug_in(Script&& script)
    {
        auto done = std::async(std::launch::async, std::forward<Script>(script));
        // The script cannot run on this thread: the listener hands project data and scenes to the
        // user-interface thread and answers after that, so a script waiting here for its answer
        // would keep the events from being served. The short wait alternates with pumping until
        // the future is ready.
        while (done.wait_for(2ms) != std::future_status::ready)
            window.pump();
        // Rethrows here what the script threw on its own thread.
        done.get();
        // Takes the events posted between the last pump and the end of the script, so a test can
        // look at `window.types` straight away.
        window.pump();
    }

    // One request and the answers it gets (none after the limit).
    std::vector<link_message_t> request(link_message_t message, int answer_count = 1)
    {
        // Filled on the plug-in's thread but read here after `as_plug_in` has waited for that
        // thread's result, so it needs no lock.
        std::vector<link_message_t> got;
        as_plug_in([&] {
            plug_in.send(requests, message);
            for (int i = 0; i < answer_count; ++i)
                got.push_back(plug_in.receive(answers));
        });
        return got;
    }

    // The host project the plug-in hands over: here the empty block, which stands for a new document.
    void send_empty_block()
    {
        // The block is in the transfer object before the request goes out, because the message
        // itself carries none of the data. A failed assertion in this helper leaves the helper
        // only, not the test that called it.
        plug_in.make_transfer(empty_data_block);
        ASSERT_TRUE(same(request({link_set_data, 0, 0}).at(0), {link_done, 0, 0}));
    }

    bool logged(const std::string& part)
    {
        for (const auto& line : host.log_lines())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    link_host_t host;
    window_t window{host};
    scripted_plug_in_t plug_in;
    std::atomic<bool> peer_alive{true};
    std::unique_ptr<integration_t> link;
};

TEST_F(link_test, EveryRequestCodeGetsItsAnswerOrNone)
{
    send_empty_block();
    ASSERT_EQ(window.types, (std::vector<wxEventType>{wxEVT_INTEGRATION_PROJECT}));
    ASSERT_TRUE(named(host.root, "Rhino Model")) << "the default project for the host";

    // codes that get no answer: the next request's answer is the first to come back
    for (std::int32_t code : {3, 8, 9, -1, 1000}) {
        SCOPED_TRACE(code);
        as_plug_in([&] {
            plug_in.send(requests, {code, 0, 0});
            plug_in.send(requests, {link_get_modified, 0, 0});
            EXPECT_TRUE(same(plug_in.receive(answers), {link_done, 0, 0}));
            // Together with the check above this shows that the code got no answer at all, neither
            // before nor after that of the request behind it.
            EXPECT_TRUE(plug_in.nothing_waiting(answers));
        });
    }

    // Even a scene without children counts as a change: the modified flag was 0 in the loop above,
    // and the last request of this test gets 1.
    plug_in.make_transfer(data_block(scene_stream_version, scene_stream(make<scene_t>())));
    EXPECT_TRUE(same(request({link_set_scene, 0, 0}).at(0), {link_done, 0, 0}));
    EXPECT_TRUE(same(request({link_frame_scene, 0, 0}).at(0), {link_done, 0, 0}));
    EXPECT_EQ(window.types, (std::vector<wxEventType>{wxEVT_INTEGRATION_PROJECT, wxEVT_INTEGRATION_SCENE,
                                                      wxEVT_INTEGRATION_ZOOM}));
    ASSERT_EQ(window.scenes.size(), 1u);
    EXPECT_TRUE(query<i_scene_t>(window.scenes[0]));

    // quit: answered first, then the window closes; the closing exchange has nothing left to do
    EXPECT_TRUE(same(request({link_quit, 0, 0}).at(0), {link_done, 0, 0}));
    // The close event follows the answer, so the last pump inside `request` may come too early for
    // it; this waits until the fourth event is in.
    ASSERT_TRUE(window.pump_until([&] { return window.types.size() == 4; }));
    EXPECT_EQ(window.types.back(), wxEVT_INTEGRATION_CLOSE);
    EXPECT_TRUE(link->closed());
    link->close();
    EXPECT_TRUE(plug_in.nothing_waiting(to_plug_in));
    // the listener goes on serving until the link is destroyed
    EXPECT_TRUE(same(request({link_get_modified, 0, 0}).at(0), {link_done, 1, 0}));
}

TEST_F(link_test, TheModifiedFlagIsClearedByAHostProjectAndSetByAMerge)
{
    // Set beforehand, so that the 0 below shows the project's arrival clearing the flag and not a
    // flag that was never set.
    host.modified = true;
    send_empty_block();
    EXPECT_EQ(request({link_get_modified, 0, 0}).at(0).aux, 0);
    auto scene = make<scene_t>();
    auto mesh = make<triangle_mesh_t>();
    // The smallest scene with something to merge: three indices make one triangle, its one
    // material index is 0, and the instance has one material for that index to name.
    mesh->positions() = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->indices() = {0, 1, 2};
    query<i_geometry_t>(mesh)->material_indices() = {0};
    auto instance = make<instance_t>();
    instance->geometry() = query<i_geometry_t>(mesh);
    instance->materials() = {make<basic_material_t, i_material_t>()};
    query<i_group_t>(scene)->children().insert(query<i_model_object_t>(instance));
    plug_in.make_transfer(data_block(scene_stream_version, scene_stream(scene)));
    request({link_set_scene, 0, 0});
    EXPECT_EQ(link->material_numbers().size(), 1u) << "merged";
    EXPECT_EQ(request({link_get_modified, 0, 0}).at(0).aux, 1);
}

// The answer to a scene comes after its merge and says whether the project took it.
TEST_F(link_test, TheAnswerToASceneSaysWhetherItWasTaken)
{
    send_empty_block();
    // Builds a fresh scene each time in which the material indices alone vary. There is one
    // triangle and one material, so {0} fits, {0, 0} has one index too many, and {3} points past a
    // list of length 1.
    const auto scene_of = [](std::vector<std::uint32_t> material_indices) {
        auto scene = make<scene_t>();
        auto mesh = make<triangle_mesh_t>();
        mesh->positions() = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->indices() = {0, 1, 2};
        query<i_geometry_t>(mesh)->material_indices() = std::move(material_indices);
        auto instance = make<instance_t>();
        instance->geometry() = query<i_geometry_t>(mesh);
        instance->materials() = {make<basic_material_t, i_material_t>()};
        query<i_group_t>(scene)->children().insert(query<i_model_object_t>(instance));
        return scene;
    };
    // The order of the cases matters: the first is merged and leaves one material number, and the
    // two refused ones expect to find that same 1 afterwards.
    const struct {
        const char* what;
        std::vector<std::uint32_t> material_indices;
        std::int32_t aux;
        std::size_t materials_after;
    } cases[] = {
        {"one material index per triangle", {0}, 0, 1},
        {"two material indices for one triangle", {0, 0}, 1, 1},
        {"a material index past the instance's materials", {3}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plug_in.make_transfer(data_block(scene_stream_version, scene_stream(scene_of(c.material_indices))));
        const auto answer = request({link_set_scene, 0, 0}).at(0);
        EXPECT_TRUE(same(answer, {link_done, c.aux, 0})) << text(answer);
        EXPECT_EQ(link->material_numbers().size(), c.materials_after) << "a refused scene leaves the merge as it was";
    }
}

TEST_F(link_test, ProjectDataIsWrittenOnTheUserInterfaceThreadAndReopensAsItWas)
{
    send_empty_block();
    // Keeps the first project alive, so that it can be compared with the reopened one at the end.
    const auto root = host.root;
    link_message_t size{}, last{};
    std::string block;
    as_plug_in([&] {
        // A fetch takes two rounds. The first answer gives the size of the block, header included;
        // the plug-in then makes a transfer object of that size and says so with `link_done`, and
        // the second answer means that the block has been written into it.
        plug_in.send(requests, {link_get_data, 0, 0});
        size = plug_in.receive(answers);
        // A block has at least its 16-byte header, so a smaller size means the fetch failed and
        // there is no second round.
        if (size.code != link_done || size.value < 16)
            return;
        plug_in.make_transfer(std::string(size.value, '\0'));
        plug_in.send(requests, {link_done, 0, 0});
        last = plug_in.receive(answers);
        block = plug_in.read_transfer();
    });
    ASSERT_TRUE(same(last, {link_done, 0, 0})) << text(last);
    EXPECT_FALSE(host.root_read_off_thread) << "the live project is read on the user-interface thread only";
    ASSERT_EQ(block.size(), size.value);
    transfer_header_t header;
    std::memcpy(&header, block.data(), sizeof header);
    EXPECT_EQ(header.version, 66052u);
    EXPECT_EQ(header.padding, 0u);
    // The header's length counts the bytes after the header: a block of 100 bytes would carry 84
    // here.
    EXPECT_EQ(header.length, size.value - 16);

    // sent back, the block gives the same project
    plug_in.make_transfer(block);
    request({link_set_data, 0, 0});
    ASSERT_EQ(window.types.size(), 2u);
    EXPECT_NE(host.root, root);
    EXPECT_EQ(host.root->nodes().size(), root->nodes().size());
    EXPECT_TRUE(named(host.root, "Rhino Model"));
    // The link has to follow to the new project: its mesh node is the one inside the reopened
    // model graph, not the one of the project just replaced.
    EXPECT_EQ(link->host_mesh_node(),
              named(query<GraphEditor::i_graph_t>(named(host.root, "Rhino Model")), "Mesh"));
}

TEST_F(link_test, ARequestThatFailsIsStillAnsweredAndLogged)
{
    send_empty_block();
    const std::size_t events = window.types.size();
    // The second case keeps the first 8 bytes of a valid header and replaces the length with 255,
    // lowest byte first, though no data follows. The explicit 8 is needed because the text
    // contains zero bytes, at which a plain literal would end.
    const struct {
        const char* what;
        std::string transfer; // empty: no transfer object at all
        std::int32_t code;
    } cases[] = {
        {"a scene that is no stream", data_block(scene_stream_version, std::string(40, '\x02')), link_set_scene},
        {"a scene whose length passes its object", data_block(scene_stream_version, "").substr(0, 8) +
                                                       std::string("\xFF\x00\x00\x00\x00\x00\x00\x00", 8),
         link_set_scene},
        {"no transfer object", "", link_set_scene},
        {"project data that is no stream", data_block(66052, std::string(30, '\x07')), link_set_data},
        {"a data block shorter than its header", std::string(10, '\0'), link_set_data},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner block gives the lock back before the request is sent, since the listener
            // logs from its own thread while serving it.
            std::lock_guard<std::mutex> hold(host.log_lock);
            host.log.clear();
        }
        // Removes the object left by the case before, or by the empty block at the start;
        // otherwise the case without a transfer object would still find one.
        bip::shared_memory_object::remove((plug_in.base + transfer_suffix).c_str());
        if (!c.transfer.empty())
            plug_in.make_transfer(c.transfer);
        const auto answer = request({c.code, 0, 0}).at(0);
        if (c.code == link_set_scene) {
            // the window hears of it, to tell the user, and the answer says it was not taken
            EXPECT_TRUE(same(answer, {link_done, 1, 0})) << text(answer);
            ASSERT_EQ(window.types.size(), events + 1);
            EXPECT_FALSE(window.scenes.back());
            // Puts the list back to `events` entries for the next case. `window.scenes` keeps
            // growing, which is why its last element is the one checked.
            window.types.pop_back();
        } else {
            // Unlike a scene, refused project data gets the same answer as accepted data, so the
            // missing event and the log are what tell them apart.
            EXPECT_TRUE(same(answer, {link_done, 0, 0})) << text(answer);
            EXPECT_EQ(window.types.size(), events) << "nothing posted";
        }
        EXPECT_FALSE(host.log_lines().empty()) << "the log says why";
    }
    EXPECT_TRUE(named(host.root, "Rhino Model")) << "the open project stays";
    EXPECT_TRUE(same(request({link_get_modified, 0, 0}).at(0), {link_done, 0, 0})) << "and the link serves on";
}

TEST_F(link_test, ProjectDataThatCannotBeWrittenIsAFailedFetch)
{
    send_empty_block();
    // A node of a type the project stream cannot write. Its methods do the least the interface
    // allows, and one empty map serves as both its top and its bottom points.
    struct unwritable_node_t final : iface::listed_object_t<GraphEditor::i_node_t> {
        const GraphEditor::point_map& top_connection_points() override { return points; }
        void add_top_connection_point(const iptr<GraphEditor::i_connection_point_t>&) override {}
        void remove_top_connection_point(const iptr<GraphEditor::i_connection_point_t>&) override {}
        bool has_top_connection_point(const iptr<GraphEditor::i_connection_point_t>&) override { return false; }
        const GraphEditor::point_map& bottom_connection_points() override { return points; }
        void add_bottom_connection_point(const iptr<GraphEditor::i_connection_point_t>&) override {}
        void remove_bottom_connection_point(const iptr<GraphEditor::i_connection_point_t>&) override {}
        bool has_bottom_connection_point(const iptr<GraphEditor::i_connection_point_t>&) override { return false; }
        GraphEditor::vector2f connection_point_position(const iptr<GraphEditor::i_traversal_context_t>&,
                                                        const iptr<GraphEditor::i_connection_point_t>&) override
        {
            return {{0, 0}};
        }
        GraphEditor::point_map points;
    };
    link->set_host_objects(iptr<GraphEditor::i_node_t>(new unwritable_node_t), {}, {});
    // A size of 0 tells the plug-in that there is nothing to fetch. It sends no `link_done` after
    // this, and the answer to the next request shows that the listener is not waiting for one.
    EXPECT_TRUE(same(request({link_get_data, 0, 0}).at(0), {link_done, 0, 0}));
    EXPECT_TRUE(logged("not serializable"));
    EXPECT_TRUE(same(request({link_get_modified, 0, 0}).at(0), {link_done, 0, 0}));
}

// The application closes first: the project data goes to the plug-in's receive thread.
void play_receive_thread(scripted_plug_in_t& plug_in, link_message_t& announced, std::string& block)
{
    // The announcement carries the size of the whole block. If it is not a quit with room for the
    // 16-byte header, the function returns with `block` empty, and the caller's checks on the
    // announcement and the size fail.
    announced = plug_in.receive(to_plug_in);
    if (announced.code != link_quit || announced.value < 16)
        return;
    plug_in.make_transfer(std::string(announced.value, '\0'));
    plug_in.send(from_plug_in, {link_done, 0, 0});
    const link_message_t written = plug_in.receive(to_plug_in);
    EXPECT_TRUE(same(written, {link_done, 0, 0})) << text(written);
    block = plug_in.read_transfer();
    // Sent after the block has been copied out, so the application hears the confirmation when the
    // transfer object is no longer being read.
    plug_in.send(from_plug_in, {link_done, 0, 0});
}

TEST_F(link_test, ClosingFirstHandsTheProjectDataOver)
{
    send_empty_block();
    link_message_t announced{};
    std::string block;
    // `close` carries out the application's side on this thread and waits for the plug-in's
    // answers, so the plug-in's side needs a thread of its own.
    std::thread receive_thread([&] { play_receive_thread(plug_in, announced, block); });
    link->close();
    receive_thread.join();
    EXPECT_TRUE(link->closed());
    EXPECT_EQ(announced.code, link_quit);
    EXPECT_EQ(announced.aux, 0);
    ASSERT_EQ(block.size(), announced.value);
    transfer_header_t header;
    std::memcpy(&header, block.data(), sizeof header);
    EXPECT_EQ(header.version, 66052u);
    EXPECT_EQ(header.length, announced.value - 16);
    // 0 is the free lock word; 1, as in the quit test below, is a held one.
    EXPECT_EQ(*plug_in.lock_word(), 0u) << "the lock word is given back";
    link->close();
    EXPECT_TRUE(plug_in.nothing_waiting(to_plug_in)) << "a second close does nothing";
}

TEST_F(link_test, ClosingWhileThePlugInFetchesServesItsFetchFirst)
{
    send_empty_block();
    // Makes sure the plug-in has the lock word before `close` starts. Without it `close` could
    // take the word first and begin its own exchange, and the case under test would not arise.
    std::promise<void> holding;
    link_message_t size{}, announced{};
    std::string fetched, block;
    // The plug-in takes the lock word and asks for the data; this thread is inside `close` meanwhile and
    // does not pump its events: `close` itself writes the data the listener waits for.
    std::thread plug_in_thread([&] {
        ASSERT_EQ(take_lock_word(plug_in.lock_word(), scripted_plug_in_t::within()), link_wait_result_t::done);
        holding.set_value();
        plug_in.send(requests, {link_get_data, 0, 0});
        size = plug_in.receive(answers);
        plug_in.make_transfer(std::string(size.value, '\0'));
        plug_in.send(requests, {link_done, 0, 0});
        plug_in.receive(answers);
        fetched = plug_in.read_transfer();
        // Given back only when the fetch is complete. `close` can take the word from here on, and
        // its announcement is what `play_receive_thread` then waits for.
        give_back_lock_word(plug_in.lock_word());
        play_receive_thread(plug_in, announced, block);
    });
    holding.get_future().wait();
    link->close();
    plug_in_thread.join();
    EXPECT_GT(size.value, 16u);
    EXPECT_EQ(fetched.size(), size.value);
    EXPECT_EQ(announced.code, link_quit);
    // Compares what follows the two 16-byte headers.
    EXPECT_EQ(block.substr(16), fetched.substr(16)) << "the same project twice";
}

TEST_F(link_test, ClosingWhileThePlugInQuitsEndsWithoutAnExchange)
{
    send_empty_block();
    std::promise<void> holding, quit_answered;
    std::thread plug_in_thread([&] {
        ASSERT_EQ(take_lock_word(plug_in.lock_word(), scripted_plug_in_t::within()), link_wait_result_t::done);
        holding.set_value();
        plug_in.send(requests, {link_quit, 0, 0});
        plug_in.receive(answers);
        quit_answered.set_value();
        // the plug-in keeps the lock word until the application has ended
    });
    holding.get_future().wait();
    link->close(); // waits for the lock word until the quit has marked the link closed
    plug_in_thread.join();
    quit_answered.get_future().get();
    EXPECT_TRUE(link->closed());
    EXPECT_TRUE(plug_in.nothing_waiting(to_plug_in));
    // Still 1, because the plug-in never gave it back: `close` returned without having had the
    // lock word.
    EXPECT_EQ(*plug_in.lock_word(), 1u);
}

TEST_F(link_test, AHostThatIsGoneEndsTheWaitsAndTheProjectStays)
{
    send_empty_block();
    // close waits for a lock word the gone host still holds
    ASSERT_TRUE(try_take_lock_word(plug_in.lock_word()));
    // Nobody will give the lock word back, so the peer check is what has to end the wait in
    // `close`.
    peer_alive = false;
    link->close();
    EXPECT_TRUE(link->closed());
    EXPECT_TRUE(logged("has ended"));
    EXPECT_TRUE(named(host.root, "Rhino Model"));
    // the gone host cannot remove the link's objects any more; the application does
    for (const std::string suffix : {lock_word_suffix, transfer_suffix, queue_suffixes[0], queue_suffixes[1],
                                     queue_suffixes[2], queue_suffixes[3]})
        EXPECT_FALSE(std::filesystem::exists("/dev/shm/" + plug_in.base + suffix)) << suffix;
    link.reset(); // the listener has ended on its own; destruction does not wait for anyone
}

TEST_F(link_test, TheDestructorStopsAnIdleListenerWithItsOwnStop)
{
    // The fixture's `TearDown` resets the pointer once more, which does nothing when it is already
    // empty.
    link.reset();
    EXPECT_TRUE(plug_in.nothing_waiting(requests)) << "the listener took the stop";
}

TEST_F(link_test, TheLinkCannotStartWithoutThePlugInsObjects)
{
    // The constructor opens the link's objects by name and does not create them, so a base name
    // under which nothing exists makes it throw.
    EXPECT_THROW(integration_t("Rhino", "qvtest-nobody-made-this", host), boost::interprocess::interprocess_exception);
}

} // namespace
