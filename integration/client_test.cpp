// The host-link client against the recorder, a stand-in application in a process of its own: what each
// operation sends, the data block's round trips, hostile answers, and an application that dies or is silent.
#include "integration/client.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>
#include <gtest/gtest.h>

#include "integration/scene_description.h"
#include "integration/testing/message_recorder.h"
#include "integration/testing/scratch_folder.h"
#include "object_model/basic_serializer.h"
#include "object_model/environment_testing.h"

namespace QuorvelIntegration {
namespace {

namespace fs = std::filesystem;
using bytes_t = std::vector<unsigned char>;

bytes_t data_block(std::uint32_t version, const std::string& payload)
{
    const transfer_header_t header{version, 0, payload.size()};
    bytes_t block(sizeof header);
    std::memcpy(block.data(), &header, sizeof header);
    block.insert(block.end(), payload.begin(), payload.end());
    return block;
}
const bytes_t empty_block(16, 0);

// The names of /dev/shm that start with `base`.
std::vector<std::string> shared_objects(const std::string& base)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator("/dev/shm"))
        if (entry.path().filename().string().rfind(base, 0) == 0)
            found.push_back(entry.path().filename().string().substr(base.size()));
    std::sort(found.begin(), found.end());
    return found;
}

// Polls a condition for up to `limit`.
bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A host whose scene is one empty scene object (naming a camera when asked) and whose document data lives
// in a vector.
struct test_host_t final : i_host_t {
    std::string name = "Rhino";
    std::optional<bytes_t> stored;
    bool load_answer = true;
    bool with_camera = false;
    bytes_t saved;
    int scenes = 0;
    int window = 0;

    std::string get_name() override { return name; }
    std::string get_version() override { return "5.0.2014"; }
    void* get_window() override { return &window; }
    bool load_data(void* context, bytes_t& data) override
    {
        EXPECT_EQ(&window, context);
        if (stored)
            data = *stored;
        return load_answer;
    }
    bool save_data(void*, const bytes_t& data) override
    {
        saved = data;
        return true;
    }
    iface::iptr<i_model_object_t> create_scene(void* document) override
    {
        EXPECT_EQ(&window, document);
        ++scenes;
        auto scene = make<scene_t, i_scene_t>();
        if (with_camera)
            scene->camera() = make<pinhole_camera_t, i_camera_t>();
        return iface::query<i_model_object_t>(scene);
    }
    void release() override {}
};

// The stream of the host's scene, written as the client writes it.
std::string expected_scene_stream()
{
    auto out = std::make_shared<std::ostringstream>();
    iface::make_writer(out, std::int32_t(scene_stream_version))
        ->write_object(iface::query<iface::i_serializable_t>(make<scene_t, i_model_object_t>()));
    return out->str();
}

class Client : public ::testing::Test {
protected:
    void SetUp() override
    {
        common_.emplace("QUORVELRT_COMMON_DIR", scratch_.path().c_str());
        recorder_.emplace("QUORVEL_RECORDER_DIR", record().c_str());
        start_seconds_.emplace("QUORVELRT_LINK_START_SECONDS", nullptr);
        fs::create_directories(record());
        const fs::path versions = scratch_.path() / "Ostrand/QuorvelRT/Versions";
        fs::create_directories(versions);
        std::ofstream(versions / version_file_names[0]) << "1.2.4\n" << QUORVEL_LINK_RECORDER_FOLDER << "\n";
        client_ = new client_t(&host_);
        client_->launcher().set_exit_waits(std::chrono::seconds(5), std::chrono::seconds(5));
    }
    void TearDown() override
    {
        if (client_)
            client_->release();
        start_seconds_.reset();
        recorder_.reset();
        common_.reset();
    }

    fs::path record() const { return scratch_.path() / "record"; }
    std::vector<std::string> log() const
    {
        std::ifstream in(record() / "log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The log without its transfer lines, and what each transfer held.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        for (const auto& line : log())
            if (line.rfind("transfer ", 0) != 0)
                lines.push_back(line);
        return lines;
    }
    std::string transfer(int n) const
    {
        std::ifstream in(record() / ("transfer-" + std::to_string(n)), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int transfers() const
    {
        int n = 0;
        while (fs::exists(record() / ("transfer-" + std::to_string(n + 1))))
            ++n;
        return n;
    }
    void script(const std::string& text) { std::ofstream(record() / "script") << text; }
    void blob(const bytes_t& bytes)
    {
        std::ofstream(record() / "blob", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               std::streamsize(bytes.size()));
    }
    void forget_record()
    {
        for (const auto& entry : fs::directory_iterator(record()))
            if (entry.path().filename() != "script" && entry.path().filename() != "blob")
                fs::remove(entry.path());
    }
    pid_t recorder_pid() const
    {
        EXPECT_TRUE(eventually([&] { return fs::exists(record() / "argv"); }));
        pid_t pid = 0;
        std::ifstream(record() / "pid") >> pid;
        return pid;
    }
    // Fills the block through the host, as opening a document does.
    void load(const bytes_t& block)
    {
        host_.stored = block;
        ASSERT_TRUE(client_->load_data(&host_.window));
        ASSERT_EQ(block, client_->data());
    }
    // The application closes by itself; returns once the client has forgotten it.
    void close_application_first()
    {
        const pid_t pid = recorder_pid();
        ASSERT_EQ(0, ::kill(pid, SIGUSR1));
        ASSERT_TRUE(eventually([&] { return !client_->launcher().has_process(); }));
    }

    scratch_folder_t scratch_;
    test_host_t host_;
    message_recorder_t messages_;
    client_t* client_ = nullptr;
    std::optional<iface::scoped_environment_variable_t> common_, recorder_, start_seconds_;
};

TEST_F(Client, NamedObjectsLiveWithTheClient)
{
    EXPECT_TRUE(std::regex_match(client_->base_name(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << client_->base_name();
    const std::string base = client_->base_name();
    const std::vector<std::string> five = {"-CLSendToCLMQ", "-CLSendToQVMQ", "-QVSendToCLMQ", "-QVSendToQVMQ",
                                           "-mutex-shm"};
    EXPECT_EQ(five, shared_objects(base));
    struct stat info;
    ASSERT_EQ(0, ::stat(("/dev/shm/" + base + "-mutex-shm").c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);

    client_t other(&host_);
    EXPECT_NE(base, other.base_name());

    // After a close the objects stay for the next render.
    client_->render(&host_.window);
    client_->close();
    EXPECT_EQ(five, shared_objects(base));
    client_->release();
    client_ = nullptr;
    EXPECT_TRUE(shared_objects(base).empty());
}

TEST_F(Client, WithoutAnApplicationNothingIsExchanged)
{
    EXPECT_FALSE(client_->fetch_data());
    load(data_block(application_data_version, "project"));
    EXPECT_TRUE(client_->fetch_data());
    client_->update(&host_.window);
    EXPECT_EQ(0, host_.scenes);

    messages_.answer = message_cancel;
    EXPECT_FALSE(client_->clear(&host_.window));
    ASSERT_EQ(1u, messages_.shown.size());
    EXPECT_EQ("Warning", messages_.shown[0].caption);
    EXPECT_EQ("You are about to clean all Quorvel RT data from this file.\n"
              "You will loose all the work done inside Quorvel RT",
              messages_.shown[0].text);
    EXPECT_EQ(message_ok | message_cancel, messages_.shown[0].buttons);
    EXPECT_EQ(&host_.window, messages_.shown[0].owner);
    EXPECT_EQ(data_block(application_data_version, "project"), client_->data());

    messages_.answer = message_ok;
    EXPECT_TRUE(client_->clear(&host_.window));
    EXPECT_EQ(empty_block, client_->data());
    load(data_block(application_data_version, "again"));
    client_->reset();
    EXPECT_EQ(empty_block, client_->data());
    client_->close();
    EXPECT_EQ(0, host_.scenes);
    EXPECT_FALSE(fs::exists(record() / "log"));

    ASSERT_TRUE(client_->save_data(nullptr));
    EXPECT_EQ(empty_block, host_.saved);
}

TEST_F(Client, StoredBlocksAreKeptOnlyWhenWhole)
{
    const bytes_t whole = data_block(application_data_version, "abcd");
    bytes_t long_header = whole;
    long_header[8] = 5;
    struct load_case {
        const char* what;
        std::optional<bytes_t> stored;
        bool host_answer;
        bool result;
        bytes_t block;
    } cases[] = {
        {"no data in the document", std::nullopt, true, true, empty_block},
        {"a whole block", whole, true, true, whole},
        {"the empty header", empty_block, true, true, empty_block},
        {"no bytes", bytes_t{}, true, false, empty_block},
        {"shorter than a header", bytes_t(15, 0), true, false, empty_block},
        {"a length past the end", long_header, true, false, empty_block},
        {"bytes left after a failed read", whole, false, false, empty_block},
    };
    for (const auto& c : cases) {
        host_.stored = c.stored;
        host_.load_answer = c.host_answer;
        EXPECT_EQ(c.result, client_->load_data(&host_.window)) << c.what;
        EXPECT_EQ(c.block, client_->data()) << c.what;
    }
}

TEST_F(Client, FirstRenderStartsTheApplicationWithItsArguments)
{
    client_->render(&host_.window);
    ASSERT_TRUE(client_->launcher().has_process());
    std::ifstream in(record() / "argv");
    std::vector<std::string> argv;
    for (std::string line; std::getline(in, line);)
        argv.push_back(line);
    const std::vector<std::string> expected = {std::string(QUORVEL_LINK_RECORDER_FOLDER) + "/quorvelrt",
                                               "-t", "-shm", client_->base_name(), "-h", "Rhino", "-hv", "5.0.2014",
                                               "-ha", "x64"};
    EXPECT_EQ(expected, argv);

    // {1} over the 16-byte block, then {2} over the scene.
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0"}), requests());
    ASSERT_EQ(2, transfers());
    EXPECT_EQ(std::string(16, '\0'), transfer(1));
    const std::string stream = expected_scene_stream();
    const std::string scene = transfer(2);
    ASSERT_EQ(16 + stream.size(), scene.size());
    EXPECT_EQ(std::string("\x00\x00\x01\x00\x00\x00\x00\x00", 8), scene.substr(0, 8));
    std::uint64_t length = 0;
    std::memcpy(&length, scene.data() + 8, 8);
    EXPECT_EQ(stream.size(), length);
    EXPECT_EQ(stream, scene.substr(16));
    EXPECT_TRUE(messages_.shown.empty());
    // no transfer object outlives its exchange
    EXPECT_EQ(5u, shared_objects(client_->base_name()).size());

    // A render while the application runs sends the scene alone.
    client_->render(&host_.window);
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0", "request 2 0 0"}), requests());
}

TEST_F(Client, OnlyShade3DScenesAreFramedAfterTheStart)
{
    struct host_case {
        const char* name;
        bytes_t block;
        std::vector<std::string> sent;
    } cases[] = {
        {"Shade3D", empty_block, {"request 1 0 0", "request 2 0 0", "request 6 0 0"}},
        {"Shade3D", data_block(application_data_version, "kept"), {"request 1 0 0", "request 2 0 0"}},
        {"Rhino", empty_block, {"request 1 0 0", "request 2 0 0"}},
        {"shade3d", empty_block, {"request 1 0 0", "request 2 0 0"}},
    };
    for (const auto& c : cases) {
        forget_record();
        host_.name = c.name;
        load(c.block);
        client_->render(&host_.window);
        EXPECT_EQ(c.sent, requests()) << c.name;
        EXPECT_EQ(c.block.size(), std::size_t(std::ifstream(record() / "transfer-1", std::ios::ate).tellg()));
        client_->close();
        EXPECT_FALSE(client_->launcher().has_process());
    }
}

TEST_F(Client, OperationsWhileTheApplicationRuns)
{
    const bytes_t project = data_block(application_data_version, "project data");
    blob(project);
    client_->render(&host_.window);
    struct operation_case {
        const char* what;
        std::function<void()> run;
        std::vector<std::string> sent;
    } cases[] = {
        {"update with the empty block", [&] { client_->update(&host_.window); },
         {"request 1 0 0", "request 2 0 0", "request 6 0 0"}},
        // the scene is seen through its own camera, as a render shows it
        {"update with the empty block, the scene naming its camera",
         [&] {
             host_.with_camera = true;
             client_->update(&host_.window);
             host_.with_camera = false;
         },
         {"request 1 0 0", "request 2 0 0"}},
        {"fetch", [&] { EXPECT_TRUE(client_->fetch_data()); }, {"request 5 0 0", "request 3 0 0"}},
        {"update with data", [&] { client_->update(&host_.window); }, {"request 1 0 0", "request 2 0 0"}},
        {"reset", [&] { client_->reset(); }, {"request 1 0 0", "request 6 0 0"}},
        {"clear", [&] { EXPECT_TRUE(client_->clear(&host_.window)); },
         {"request 1 0 0", "request 2 0 0", "request 6 0 0"}},
    };
    for (const auto& c : cases) {
        const std::size_t before = requests().size();
        c.run();
        const auto all = requests();
        EXPECT_EQ(c.sent, std::vector<std::string>(all.begin() + std::ptrdiff_t(before), all.end())) << c.what;
    }
    // the confirmation of the clear, and nothing else
    ASSERT_EQ(1u, messages_.shown.size());
    EXPECT_EQ("Warning", messages_.shown[0].caption);

    // Close fetches the data, quits, and waits for the end.
    blob(project);
    const std::size_t before = requests().size();
    client_->close();
    EXPECT_FALSE(client_->launcher().has_process());
    const auto all = requests();
    EXPECT_EQ((std::vector<std::string>{"request 5 0 0", "request 3 0 0", "request 0 0 0", "exit"}),
              std::vector<std::string>(all.begin() + std::ptrdiff_t(before), all.end()));
    EXPECT_EQ(project, client_->data());
    EXPECT_TRUE(client_->fetch_data());
    EXPECT_EQ(5u, shared_objects(client_->base_name()).size());

    // The next render starts a new application and sends it the fetched block first.
    forget_record();
    client_->render(&host_.window);
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0"}), requests());
    const std::string sent = transfer(1);
    EXPECT_EQ(std::string(project.begin(), project.end()), sent);
}

TEST_F(Client, ApplicationClosingFirstHandsOverItsData)
{
    const bytes_t project = data_block(application_data_version, std::string(1000, 'p'));
    blob(project);
    client_->render(&host_.window);
    close_application_first();
    EXPECT_EQ((std::vector<std::string>{"closing 1016"}), std::vector<std::string>{requests()[2]});
    EXPECT_EQ(project, client_->data());
    EXPECT_TRUE(client_->fetch_data());
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(5u, shared_objects(client_->base_name()).size());

    forget_record();
    client_->render(&host_.window);
    EXPECT_EQ(std::string(project.begin(), project.end()), transfer(1));
}

// Answers no application of ours gives: the host runs on, the block stays whole, the user is told, and the
// link stays in step for the next operation.
TEST_F(Client, HostileAnswers)
{
    bytes_t short_transfer = data_block(application_data_version, "twelve bytes");
    short_transfer[8] = 40;   // the header claims more than the object holds
    const bytes_t kept = data_block(application_data_version, "kept");
    struct answer_case {
        const char* what;
        std::string script;
        std::optional<bytes_t> blob;
        std::function<void()> run;
    } cases[] = {
        {"answer code 9", "answer 2 9 0 0\n", std::nullopt, [&] { client_->update(&host_.window); }},
        {"answer code -1", "answer 1 -1 0 0\n", std::nullopt, [&] { client_->update(&host_.window); }},
        {"data size 0", "answer 5 3 0 0\n", std::nullopt, [&] { EXPECT_TRUE(client_->fetch_data()); }},
        {"data size 15", "answer 5 3 0 15\n", std::nullopt, [&] { EXPECT_TRUE(client_->fetch_data()); }},
        {"data size 2^40", "answer 5 3 0 1099511627776\n", std::nullopt, [&] { EXPECT_TRUE(client_->fetch_data()); }},
        {"a short transfer", "", short_transfer, [&] { EXPECT_TRUE(client_->fetch_data()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        forget_record();
        script(c.script);
        fs::remove(record() / "blob");
        if (c.blob)
            blob(*c.blob);
        load(kept);
        client_->render(&host_.window);
        messages_.taken();
        c.run();
        EXPECT_EQ(kept, client_->data());
        const auto shown = messages_.taken();
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ("Error", shown[0].caption);
        EXPECT_EQ("The Quorvel RT application gave an answer that cannot be used.\n"
                  "The data it last handed over is kept.",
                  shown[0].text);
        EXPECT_TRUE(client_->launcher().has_process());
        EXPECT_EQ(5u, shared_objects(client_->base_name()).size());

        // Still in step: the quit reaches the application and it ends.
        script("");
        fs::remove(record() / "blob");
        client_->close();
        EXPECT_FALSE(client_->launcher().has_process());
        EXPECT_EQ("exit", requests().back());
        EXPECT_EQ(data_block(application_data_version, "QVRECORD"), client_->data());
        messages_.taken();
    }
}

TEST_F(Client, ASceneTheApplicationDidNotTakeIsReported)
{
    const bytes_t kept = data_block(application_data_version, "kept");
    load(kept);
    script("answer 2 3 1 0\n");
    client_->render(&host_.window);
    EXPECT_TRUE(client_->launcher().has_process());
    const auto shown = messages_.taken();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("The Quorvel RT application did not take the scene.\nIts window says why.", shown[0].text);
    // an update stops at the refused scene and the application stays
    script("answer 2 3 1 0\n");
    load(empty_block);
    const std::size_t before = requests().size();
    client_->update(&host_.window);
    const auto all = requests();
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0"}),
              std::vector<std::string>(all.begin() + std::ptrdiff_t(before), all.end()));
    EXPECT_EQ(1u, messages_.taken().size());
    script("");
    client_->render(&host_.window);
    EXPECT_TRUE(messages_.taken().empty());
}

TEST_F(Client, HostileClosingAnnouncements)
{
    bytes_t short_transfer = data_block(application_data_version, "twelve bytes");
    short_transfer[8] = 40;
    const bytes_t kept = data_block(application_data_version, "kept");
    struct closing_case {
        const char* what;
        std::string script;
        std::optional<bytes_t> blob;
    } cases[] = {
        {"size 0", "close-announce 0\n", std::nullopt},
        {"size 15", "close-announce 15\n", std::nullopt},
        {"size 2^40", "close-announce 1099511627776\n", std::nullopt},
        {"a short transfer", "", short_transfer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        forget_record();
        script(c.script);
        fs::remove(record() / "blob");
        if (c.blob)
            blob(*c.blob);
        load(kept);
        client_->render(&host_.window);
        close_application_first();
        EXPECT_EQ(kept, client_->data());
        EXPECT_EQ(5u, shared_objects(client_->base_name()).size());
        // The receive thread opens no box: the host's next operation shows it on the host's thread, and
        // the lock word came back, so that operation runs.
        EXPECT_TRUE(messages_.taken().empty());
        EXPECT_TRUE(client_->fetch_data());
        const auto shown = messages_.taken();
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ("Error", shown[0].caption);
        EXPECT_EQ(std::this_thread::get_id(), shown[0].thread);
    }
}

TEST_F(Client, KilledApplicationFailsTheOperationInOneSlice)
{
    const bytes_t kept = data_block(application_data_version, "kept");
    load(kept);
    script("hang 2\n");
    auto rendering = std::async(std::launch::async, [&] { client_->render(&host_.window); });
    ASSERT_TRUE(eventually([&] {
        const auto lines = requests();
        return lines.size() == 2 && lines[1] == "request 2 0 0";
    }));
    const std::string transfer_name = client_->base_name() + "-transfer";
    EXPECT_TRUE(fs::exists("/dev/shm/" + transfer_name));
    const pid_t pid = recorder_pid();
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_EQ(0, ::kill(pid, SIGKILL));
    ASSERT_EQ(std::future_status::ready, rendering.wait_for(std::chrono::seconds(10)));
    // One slice is 100 ms; the bound leaves room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(2));

    EXPECT_FALSE(client_->launcher().has_process());
    EXPECT_FALSE(fs::exists("/dev/shm/" + transfer_name));
    EXPECT_EQ(kept, client_->data());
    const auto shown = messages_.taken();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("The Quorvel RT application has ended unexpectedly.\nThe data it last handed over is kept.",
              shown[0].text);

    // The locks came back: the next render starts a new application, and a transfer object left over from
    // elsewhere does not stop its exchanges.
    script("");
    forget_record();
    {
        boost::interprocess::shared_memory_object stale(boost::interprocess::create_only, transfer_name.c_str(),
                                                        boost::interprocess::read_write);
        stale.truncate(3);
    }
    client_->render(&host_.window);
    EXPECT_TRUE(client_->launcher().has_process());
    EXPECT_EQ(std::string(kept.begin(), kept.end()), transfer(1));
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0"}), requests());
    EXPECT_FALSE(fs::exists("/dev/shm/" + transfer_name));
}

// An application killed in its own closing exchange holds the lock word for ever: the host's next operation
// takes it back from an application that no longer runs, so it runs.
TEST_F(Client, KilledInItsClosingExchange)
{
    const bytes_t kept = data_block(application_data_version, "kept");
    load(kept);
    client_->render(&host_.window);
    script("close-hang\n");
    const pid_t pid = recorder_pid();
    ASSERT_EQ(0, ::kill(pid, SIGUSR1));
    ASSERT_TRUE(eventually([&] { return requests().back() == "hanging"; }));
    ASSERT_EQ(0, ::kill(pid, SIGKILL));
    auto fetching = std::async(std::launch::async, [&] { return client_->fetch_data(); });
    ASSERT_EQ(std::future_status::ready, fetching.wait_for(std::chrono::seconds(10)));
    EXPECT_TRUE(fetching.get());
    EXPECT_FALSE(client_->launcher().has_process());
    EXPECT_EQ(kept, client_->data());
    // the host may see the application gone before the receive thread does, which then removes the
    // transfer object of the exchange
    EXPECT_TRUE(eventually([&] { return !fs::exists("/dev/shm/" + client_->base_name() + "-transfer"); }));
}

// Runs `operation` on a thread of its own; a host that does not come back within the limit is frozen for
// good, and the test program ends rather than hang with it.
void returns_in_time(const char* what, const std::function<void()>& operation)
{
    auto done = std::make_shared<std::promise<void>>();
    auto returned = done->get_future();
    std::thread([done, operation] {
        operation();
        done->set_value();
    }).detach();
    if (returned.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << what << " never returned";
        std::fflush(stdout);
        std::_Exit(1);
    }
}

// How often each way of dying is tried; the kill loop script asks for many more.
int kill_rounds()
{
    const char* text = std::getenv("QUORVEL_LINK_KILL_ROUNDS");
    return text && std::atoi(text) > 0 ? std::atoi(text) : 3;
}

// An application killed while its listener waits on the host's queue, or while it waits inside a send on a
// full queue, leaves a waiter or a stale message there that never goes. The next render after the loss
// must start a new application on queues that work, every time.
TEST_F(Client, KilledApplicationsNeverFreezeTheHost)
{
    const bytes_t kept = data_block(application_data_version, "kept");
    struct death_case {
        const char* what;
        const char* script;
        const char* last_line;
    } deaths[] = {
        {"killed in its queue wait", "", "request 2 0 0"},
        {"killed inside a send", "flood 2 12\n", "flooding"},
    };
    int renders = 0, kills = 0;
    for (const auto& death : deaths) {
        SCOPED_TRACE(death.what);
        for (int round = 0; round < kill_rounds(); ++round) {
            forget_record();
            script(death.script);
            load(kept);
            returns_in_time("the render that starts the application", [&] { client_->render(&host_.window); });
            ASSERT_TRUE(eventually([&] { return !requests().empty() && requests().back() == death.last_line; }));
            if (std::string(death.script).empty() == false) {
                // the send that waits for room: ten answers fill the queue after the one the render took
                const std::string name = client_->base_name() + queue_suffixes[queue_application_answers];
                link_queue_t answers(boost::interprocess::open_only, name.c_str());
                ASSERT_TRUE(eventually([&] { return answers.get_num_msg() == queue_capacity; }));
            }
            const pid_t pid = recorder_pid();
            ASSERT_EQ(0, ::kill(pid, SIGKILL));
            ++kills;
            // dead, not yet reaped: what the host's next operation meets
            ASSERT_TRUE(eventually([&] {
                std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
                std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
                const auto end = text.rfind(')');
                return end == std::string::npos || text.compare(end + 2, 1, "Z") == 0;
            }));
            script("");
            forget_record();
            messages_.taken();
            // The render says what it found and then starts a new application, which gets the scene.
            returns_in_time("the render after the kill", [&] { client_->render(&host_.window); });
            EXPECT_TRUE(client_->launcher().has_process());
            EXPECT_NE(pid, recorder_pid());
            const auto shown = messages_.taken();
            ASSERT_EQ(1u, shown.size());
            EXPECT_EQ("The Quorvel RT application has ended unexpectedly.\nThe data it last handed over is kept.",
                      shown[0].text);

            for (int scene = 0; scene < 3; ++scene)
                returns_in_time("a render of the new application", [&] { client_->render(&host_.window); });
            renders += 4;
            EXPECT_TRUE(messages_.taken().empty());
            EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0", "request 2 0 0", "request 2 0 0",
                                                "request 2 0 0"}),
                      requests());
            EXPECT_EQ(std::string(kept.begin(), kept.end()), transfer(1));
            returns_in_time("the close", [&] { client_->close(); });
            EXPECT_FALSE(client_->launcher().has_process());
            EXPECT_EQ(5u, shared_objects(client_->base_name()).size());
        }
    }
    std::printf("kills %d, renders after them %d\n", kills, renders);
}

// An application that dies holding one of the queues' own mutexes, as a kill in the few microseconds of
// any message can leave it, holds that mutex for good. No wait of the host may stay on it: the render says
// that the application ended, starts a new one on new queues and sends it the scene, and the host's exit
// returns.
TEST_F(Client, ApplicationDeadHoldingAQueueLockNeverFreezesTheHost)
{
    const bytes_t kept = data_block(application_data_version, "kept");
    struct held_case {
        const char* what;
        link_queue_index_t queue;
    } cases[] = {
        {"the answers that the render waits for", queue_application_answers},
        {"the receive thread's queue", queue_application_requests},
        {"the queue of the host's requests", queue_client_requests},
        {"the host's answers in a closing exchange", queue_client_answers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!client_) {
            client_ = new client_t(&host_);
            client_->launcher().set_exit_waits(std::chrono::seconds(5), std::chrono::seconds(5));
        }
        script("");
        forget_record();
        load(kept);
        returns_in_time("the render that starts the application", [&] { client_->render(&host_.window); });
        const pid_t first = recorder_pid();
        script("lock-exit 2 " + std::to_string(c.queue) + "\n");
        forget_record();
        messages_.taken();

        returns_in_time("the render that finds the lock held", [&] { client_->render(&host_.window); });
        const auto shown = messages_.taken();
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ("The Quorvel RT application has ended unexpectedly.\nThe data it last handed over is kept.",
                  shown[0].text);
        EXPECT_TRUE(client_->launcher().has_process());
        EXPECT_NE(first, recorder_pid());
        EXPECT_EQ((std::vector<std::string>{"request 2 0 0", "locking " + std::to_string(c.queue), "request 1 0 0",
                                            "request 2 0 0"}),
                  requests());
        EXPECT_EQ(std::string(kept.begin(), kept.end()), transfer(1));
        EXPECT_EQ(16 + expected_scene_stream().size(), transfer(2).size());

        const std::string base = client_->base_name();
        returns_in_time("the host's exit", [&] { client_->release(); });
        client_ = nullptr;
        EXPECT_EQ("exit", requests().back());
        EXPECT_TRUE(shared_objects(base).empty());
    }
}

TEST_F(Client, SilentApplicationIsStoppedAfterTheStartWait)
{
    start_seconds_->set("0.3");
    script("hang 1\n");
    client_->render(&host_.window);
    EXPECT_FALSE(client_->launcher().has_process());
    const auto shown = messages_.taken();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("The Quorvel RT application did not answer in time and has been stopped.\n"
              "The data it last handed over is kept.",
              shown[0].text);
    EXPECT_EQ(0, host_.scenes);
}

TEST_F(Client, DestroyingARunningClientEndsItsApplication)
{
    client_->render(&host_.window);
    const std::string base = client_->base_name();
    const pid_t pid = recorder_pid();
    client_->release();
    client_ = nullptr;
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0", "request 5 0 0", "request 3 0 0",
                                        "request 0 0 0", "exit"}),
              requests());
    EXPECT_NE(0, ::kill(pid, 0));   // reaped
    EXPECT_TRUE(shared_objects(base).empty());
}

// The objects of a link that a host and its application left behind, aged by `age`.
// Whether the objects of `base` are gone within a second: a sweep running beside the one a test made may
// hold them under its leases while it removes them.
bool gone_soon(const std::string& base)
{
    for (int wait = 0; wait < 100; ++wait, std::this_thread::sleep_for(std::chrono::milliseconds(10)))
        if (shared_objects(base).empty())
            return true;
    return false;
}

// A link's objects as a host leaves them, `age` old. A link that is to be in use is made new and aged once
// its user maps it: old and unmapped, the sweep of any client running beside the test may remove it first.
struct left_link_t {
    explicit left_link_t(std::chrono::seconds age, bool with_transfer = true)
    {
        namespace bip = boost::interprocess;
        std::vector<std::string> suffixes(std::begin(queue_suffixes), std::end(queue_suffixes));
        suffixes.push_back(lock_word_suffix);
        if (with_transfer)
            suffixes.push_back(transfer_suffix);
        for (const auto& suffix : suffixes) {
            const std::string name = base + suffix;
            bip::shared_memory_object object(bip::create_only, name.c_str(), bip::read_write, bip::permissions(0600));
            object.truncate(64);
        }
        make_old(age);
    }
    void make_old(std::chrono::seconds age) const
    {
        const auto then = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - age);
        const timespec times[2] = {{then, 0}, {then, 0}};
        for (const auto& suffix : shared_objects(base))
            ::utimensat(AT_FDCWD, ("/dev/shm/" + base + suffix).c_str(), times, 0);
    }
    ~left_link_t()
    {
        for (const auto& name : shared_objects(base))
            boost::interprocess::shared_memory_object::remove((base + name).c_str());
    }
    std::string base = make_base_name();
};

TEST(ClientStart, LeftoversOfEndedLinksAreRemoved)
{
    const auto hour = std::chrono::hours(1);
    const std::chrono::seconds now(0);
    left_link_t ended(hour), ended_between_exchanges(hour, false), settling(now), in_use(now);
    // a process that still maps one of its objects keeps the link
    boost::interprocess::shared_memory_object lock(boost::interprocess::open_only,
                                                   (in_use.base + lock_word_suffix).c_str(),
                                                   boost::interprocess::read_write);
    boost::interprocess::mapped_region mapped(lock, boost::interprocess::read_write);
    in_use.make_old(hour);
    // not a link's name: never touched
    const std::string stranger = "quorvel-test-" + make_base_name() + "-mutex-shm";
    {
        boost::interprocess::shared_memory_object other(boost::interprocess::create_only, stranger.c_str(),
                                                        boost::interprocess::read_write);
        const timespec old[2] = {{0, 0}, {0, 0}};
        ::utimensat(AT_FDCWD, ("/dev/shm/" + stranger).c_str(), old, 0);
    }

    message_recorder_t messages;
    test_host_t host;
    i_client_t* client = create_client(&host);
    EXPECT_TRUE(gone_soon(ended.base));
    EXPECT_TRUE(gone_soon(ended_between_exchanges.base));
    EXPECT_EQ(6u, shared_objects(settling.base).size());
    EXPECT_EQ(6u, shared_objects(in_use.base).size());
    EXPECT_TRUE(fs::exists("/dev/shm/" + stranger));
    boost::interprocess::shared_memory_object::remove(stranger.c_str());
    EXPECT_EQ(5u, shared_objects(static_cast<client_t*>(client)->base_name()).size());
    client->release();
}

// Takes on `uid` for good, as an unprivileged user of it (root keeps it as it is).
bool become(uid_t uid)
{
    if (::geteuid() == uid)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0;
}

// The user a sweep runs as to meet what an unprivileged host meets: root cannot be kept from reading
// another process's mappings, so a root test sweeps as nobody.
uid_t unprivileged_user() { return ::geteuid() == 0 ? 65534 : ::geteuid(); }

// A process apart that maps the lock word of `base` until it is destroyed, as a live host keeps it mapped;
// run as `uid`, and not dumpable when asked, which closes its /proc files to its own user.
struct mapping_process_t {
    mapping_process_t(const std::string& base, uid_t uid, bool dumpable)
    {
        int ends[2];
        if (::pipe(ends) != 0)
            return;
        std::fflush(nullptr);
        pid = ::fork();
        if (pid == 0) {
            ::close(ends[0]);
            if (!become(uid) || (!dumpable && ::prctl(PR_SET_DUMPABLE, 0) != 0))
                ::_exit(1);
            namespace bip = boost::interprocess;
            bip::shared_memory_object lock(bip::open_only, (base + lock_word_suffix).c_str(), bip::read_write);
            bip::mapped_region mapped(lock, bip::read_write);
            if (::write(ends[1], "m", 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ends[1]);
        char mapped = 0;
        ready = pid > 0 && ::read(ends[0], &mapped, 1) == 1;
        ::close(ends[0]);
    }
    ~mapping_process_t()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = -1;
    bool ready = false;
};

// Runs `body` in a child process and returns what it returned there.
std::string run_apart(const std::function<std::string()>& body)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return "no pipe";
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        const std::string said = body();
        const ssize_t written = ::write(ends[1], said.data(), said.size());
        ::_exit(written == ssize_t(said.size()) ? 0 : 1);
    }
    ::close(ends[1]);
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, std::size_t(got));
    ::close(ends[0]);
    ::waitpid(child, nullptr, 0);
    return child > 0 ? said : "no child";
}

// A sweep that must keep `live` and remove `ended`; what it got wrong. (The sweep of a client running
// beside the test may take the ended link first: then it is gone, though this sweep does not list it.)
std::string sweep_keeps(const std::string& live, const std::string& ended)
{
    const auto removed = remove_leftover_links();
    std::string faults;
    if (std::count(removed.begin(), removed.end(), live))
        faults += "the live link was removed. ";
    if (!std::count(removed.begin(), removed.end(), ended) && !gone_soon(ended))
        faults += "the ended link was kept. ";
    return faults;
}

// A live link whose users the sweeping host cannot see through /proc stays; an ended one beside it goes.
TEST(ClientStart, LinksWhoseUsersCannotAllBeSeenAreKept)
{
    const auto hour = std::chrono::hours(1);
    {
        SCOPED_TRACE("a host whose mappings its own user cannot read");
        const uid_t user = unprivileged_user();
        left_link_t live(std::chrono::seconds(0)), ended(hour);
        for (const auto* link : {&live, &ended})
            for (const auto& suffix : shared_objects(link->base))
                ASSERT_EQ(0, ::chown(("/dev/shm/" + link->base + suffix).c_str(), user, gid_t(-1)));
        mapping_process_t host(live.base, user, false);
        ASSERT_TRUE(host.ready);
        live.make_old(hour);
        EXPECT_EQ("", run_apart([&]() -> std::string {
            if (!become(user))
                return "cannot become the user " + std::to_string(user);
            if (std::ifstream("/proc/" + std::to_string(host.pid) + "/maps"))
                return "the host's mappings can be read: the case is not made";
            return sweep_keeps(live.base, ended.base);
        }));
        EXPECT_EQ(6u, shared_objects(live.base).size());
    }
    {
        SCOPED_TRACE("a host in another pid namespace that shares /dev/shm");
        left_link_t live(std::chrono::seconds(0)), ended(hour);
        mapping_process_t host(live.base, ::geteuid(), true);
        ASSERT_TRUE(host.ready);
        live.make_old(hour);
        // The sweep runs as the first process of a namespace of its own, with a /proc of it: the host, in
        // the namespace above, is not in it.
        const std::string said = run_apart([&]() -> std::string {
            if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0)
                return "skip: no pid namespace can be made here";
            const pid_t first = ::fork();
            if (first != 0) {
                ::waitpid(first, nullptr, 0);
                return "";
            }
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("proc", "/proc", "proc", 0, nullptr) != 0)
                return "cannot mount a /proc of the namespace";
            if (::getpid() != 1 || fs::exists("/proc/" + std::to_string(host.pid)))
                return "the host is seen from the namespace: the case is not made";
            return sweep_keeps(live.base, ended.base);
        });
        if (said.rfind("skip: ", 0) == 0)
            GTEST_SKIP() << said.substr(6);
        EXPECT_EQ("", said);
        EXPECT_EQ(6u, shared_objects(live.base).size());
    }
}

// A host killed with its client leaves the link's objects; once they have settled, the next client removes
// them, however often it happens.
TEST(ClientStart, KilledHostsLeaveNothingBehind)
{
    int removed = 0;
    for (int round = 0; round < kill_rounds(); ++round) {
        int pipe_ends[2];
        ASSERT_EQ(0, ::pipe(pipe_ends));
        const pid_t host = ::fork();
        ASSERT_GE(host, 0);
        if (host == 0) {
            test_host_t child_host;
            client_t client(&child_host);
            const std::string base = client.base_name();
            if (::write(pipe_ends[1], base.data(), base.size()) != ssize_t(base.size()))
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(pipe_ends[1]);
        char text[36];
        const ssize_t got = ::read(pipe_ends[0], text, sizeof text);
        ::close(pipe_ends[0]);
        ASSERT_EQ(0, ::kill(host, SIGKILL));
        ASSERT_EQ(host, ::waitpid(host, nullptr, 0));
        ASSERT_EQ(ssize_t(sizeof text), got);
        const std::string base(text, sizeof text);
        const auto left = shared_objects(base);
        ASSERT_EQ(5u, left.size());
        const timespec old[2] = {{0, 0}, {0, 0}};
        for (const auto& suffix : left)
            ::utimensat(AT_FDCWD, ("/dev/shm/" + base + suffix).c_str(), old, 0);
        test_host_t host_again;
        client_t next(&host_again);
        EXPECT_TRUE(shared_objects(base).empty()) << base;
        removed += shared_objects(base).empty() ? 1 : 0;
    }
    std::printf("hosts killed %d, links removed %d\n", kill_rounds(), removed);
}

TEST(ClientStart, NotInstalledShowsTheMessageAndSendsNothing)
{
    scratch_folder_t scratch;
    const iface::scoped_environment_variable_t common("QUORVELRT_COMMON_DIR", scratch.path().c_str());
    message_recorder_t messages;
    test_host_t host;
    i_client_t* client = create_client(&host);
    client->render(&host.window);
    EXPECT_EQ(0, host.scenes);
    ASSERT_EQ(1u, messages.shown.size());
    EXPECT_EQ(0u, messages.shown[0].text.find("Quorvel RT application is not installed in this system."));
    client->release();
}

} // namespace
} // namespace QuorvelIntegration
