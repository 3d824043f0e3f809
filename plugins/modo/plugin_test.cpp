// The module in the test program, as the host drives it: its commands, records and listeners, with the
// link recorder standing in for the application.
#include "plugin.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "host_model.h"
#include "integration/launcher.h"
#include "integration/testing/scratch_folder.h"
#include "integration/testing/unnameable_links.h"

namespace QuorvelModo {
namespace {

namespace fs = std::filesystem;
using modo_standin::host;

class ModoModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"QUORVELRT_COMMON_DIR", "QUORVEL_RECORDER_DIR"})
            saved_.emplace_back(name, std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
        ::setenv("QUORVELRT_COMMON_DIR", scratch_.path().c_str(), 1);
        ::setenv("QUORVEL_RECORDER_DIR", (scratch_.path() / "record").c_str(), 1);
        fs::create_directories(scratch_.path() / "record");
        const fs::path versions = scratch_.path() / "Ostrand/QuorvelRT/Versions";
        fs::create_directories(versions);
        std::ofstream(versions / QuorvelIntegration::version_file_names[0])
            << "1.2.4\n" << QUORVEL_LINK_RECORDER_FOLDER << "\n";

        modo_standin::reset_host();
        host().message = [this](const std::string& title, const std::string&, bool ok_cancel) {
            messages_.push_back(title);
            return ok_cancel ? answer_ : true;
        };
        ASSERT_EQ(LXe_OK, _ILxModule_Create(&module_));
        scene_ = add_scene("desk.lxo");
    }
    void TearDown() override
    {
        // The host destroys the case's scenes, then shuts the module down. The module stays loaded in this
        // program, so its records stay too where no listener dropped them (none is installed before
        // "quorvel.init"): the case drops them as unloading would, and leaves the module as it found it.
        for (auto& scene : scenes_) {
            host().notify_scene_destroyed(*scene);
            host().current_scene = scene.get();
            drop_current_plugin();
        }
        EXPECT_EQ(0u, live_plugin_count());
        modo_standin::reset_host();
        for (auto& [name, value] : saved_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    modo_standin::scene_t* add_scene(const std::string& file)
    {
        scenes_.push_back(std::make_unique<modo_standin::scene_t>());
        scenes_.back()->file_name = (scratch_.path() / file).string();
        scenes_.back()->add_item(LXsITYPE_MESH, "Mesh")->mesh = std::make_shared<modo_standin::mesh_t>();
        scenes_.back()->add_item("light", "Lamp");
        host().current_scene = scenes_.back().get();
        return scenes_.back().get();
    }
    bool run(const std::string& command, std::optional<std::string> type = std::nullopt)
    {
        std::vector<std::pair<unsigned, std::string>> attributes;
        if (type)
            attributes.emplace_back(0u, *type);
        return host().execute(command, attributes);
    }
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        std::ifstream in(scratch_.path() / "record/log");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("transfer ", 0) != 0)
                out.push_back(line);
        return out;
    }
    fs::path side_car() const { return scene_->file_name.value() + ".qvd"; }

    QuorvelIntegration::scratch_folder_t scratch_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    CLxModule module_;
    std::vector<std::unique_ptr<modo_standin::scene_t>> scenes_;
    modo_standin::scene_t* scene_ = nullptr;
    std::vector<std::string> messages_;
    bool answer_ = true;
};

TEST_F(ModoModule, RegistersBothCommandsWithTheirInterfaces)
{
    ASSERT_EQ(2u, host().servers.size());
    for (const char* name : {"quorvel.do", "quorvel.init"}) {
        const auto& server = host().servers.at(name);
        EXPECT_TRUE(server->offers(LXu_COMMAND)) << name;
        EXPECT_TRUE(server->offers(LXu_ATTRIBUTES)) << name;
    }
    std::unique_ptr<CLxBasicCommand> command(host().servers.at("quorvel.do")->spawn_command());
    ASSERT_EQ(1u, command->attr_Count());
    EXPECT_EQ("type", command->attr_Name(0));
    EXPECT_EQ(1u, command->attr_Flags(0));
    EXPECT_EQ(0x02000000, command->basic_CmdFlags());
}

TEST_F(ModoModule, OnlyTypesZeroOneAndTwoDoAnything)
{
    for (const std::optional<std::string>& type :
         {std::optional<std::string>("3"), std::optional<std::string>("00"), std::optional<std::string>(" 0"),
          std::optional<std::string>(""), std::optional<std::string>()}) {
        EXPECT_TRUE(run("quorvel.do", type));
        EXPECT_EQ(0u, live_plugin_count()) << type.value_or("(none)");
    }
    // close of an application that doesn't run makes the record and nothing else
    EXPECT_TRUE(run("quorvel.do", "2"));
    EXPECT_EQ(1u, live_plugin_count());
    EXPECT_TRUE(requests().empty());
}

TEST_F(ModoModule, RenderStartsTheApplicationAndClearAsksFirst)
{
    EXPECT_TRUE(run("quorvel.init"));
    EXPECT_TRUE(run("quorvel.do", "0"));
    EXPECT_EQ(1u, live_plugin_count());
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0"}), requests());

    std::ofstream(side_car()) << std::string(8, '\0');
    answer_ = false;
    EXPECT_TRUE(run("quorvel.do", "1"));
    EXPECT_EQ(std::vector<std::string>{"Warning"}, messages_);
    EXPECT_TRUE(fs::exists(side_car()));
    EXPECT_EQ(1u, live_plugin_count());
    EXPECT_EQ(2u, requests().size());

    answer_ = true;
    EXPECT_TRUE(run("quorvel.do", "1"));
    EXPECT_FALSE(fs::exists(side_car()));
    EXPECT_EQ(0u, live_plugin_count());
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0", "request 1 0 0", "request 2 0 0",
                                        "request 6 0 0", "request 5 0 0", "request 3 0 0", "request 0 0 0", "exit"}),
              requests());

    // the scene's entry is empty now: destroying the scene makes no client to close
    host().notify_scene_destroyed(*scene_);
    EXPECT_EQ(0u, live_plugin_count());
    EXPECT_EQ(9u, requests().size());
    // a later render starts a new application with an empty project
    EXPECT_TRUE(run("quorvel.do", "0"));
    EXPECT_EQ(1u, live_plugin_count());
    EXPECT_EQ("request 1 0 0", requests().at(9));
}

TEST_F(ModoModule, NoCurrentSceneCallsNoClient)
{
    host().current_scene = nullptr;
    for (const char* type : {"0", "1", "2"})
        EXPECT_TRUE(run("quorvel.do", std::string(type)));
    EXPECT_EQ(0u, live_plugin_count());
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(nullptr, get_current_plugin());
}

TEST_F(ModoModule, ListenersLoadOnOpenAndStoreOnSaveAndSaveAs)
{
    EXPECT_TRUE(run("quorvel.init"));
    EXPECT_TRUE(run("quorvel.init"));   // refused: one pair of listeners only
    EXPECT_EQ(2u, host().listeners.size());

    // opening a scene with a side-car file loads it; nothing is sent before a render
    // a data block: its 16-byte header (version, padding, length 3), then the bytes
    const std::string block = std::string("\0\0\1\0\0\0\0\0\3\0\0\0\0\0\0\0", 16) + "abc";
    const std::string stored = std::string("\x13\0\0\0\0\0\0\0", 8) + block;
    std::ofstream(side_car(), std::ios::binary) << stored;
    host().notify_command("scene.open");
    EXPECT_EQ(1u, live_plugin_count());
    EXPECT_TRUE(requests().empty());
    // saving writes what was loaded back, under the scene's name of the moment
    host().notify_command("scene.save");
    scene_->file_name = (scratch_.path() / "copy.lxo").string();
    host().notify_command("scene.saveAs");
    std::ifstream copy(scratch_.path() / "copy.lxo.qvd", std::ios::binary);
    EXPECT_EQ(stored, std::string(std::istreambuf_iterator<char>(copy), std::istreambuf_iterator<char>()));
}

TEST_F(ModoModule, SaveAfterTheUserClosedTheApplicationStoresWhatItHandedOver)
{
    EXPECT_TRUE(run("quorvel.init"));
    EXPECT_TRUE(run("quorvel.do", "0"));
    pid_t pid = 0;
    std::ifstream(scratch_.path() / "record/pid") >> pid;
    ASSERT_GT(pid, 0);
    ASSERT_EQ(0, ::kill(pid, SIGUSR1));   // the user closes the application's window
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (requests().empty() || requests().back() != "exit") {
        ASSERT_LT(std::chrono::steady_clock::now(), end) << "the application did not close";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    host().notify_command("scene.save");
    std::ifstream stored(side_car(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
    ASSERT_EQ(32u, bytes.size());
    EXPECT_EQ(std::string("\x18\0\0\0\0\0\0\0", 8), bytes.substr(0, 8));
    EXPECT_EQ("QVRECORD", bytes.substr(24));
}

TEST_F(ModoModule, SaveWithoutDataWritesNothingAndOtherNamesAreIgnored)
{
    EXPECT_TRUE(run("quorvel.init"));
    for (const char* name : {"scene.save", "scene.saved", "scene.sav", "scene.openx", "scene.ope"})
        host().notify_command(name);
    EXPECT_FALSE(fs::exists(side_car()));
    // only "scene.save" made a record
    EXPECT_EQ(1u, live_plugin_count());
}

TEST_F(ModoModule, DestroyedSceneDropsItsRecordAndAnUnknownOneNothing)
{
    EXPECT_TRUE(run("quorvel.init"));
    modo_standin::scene_t* first = scene_;
    EXPECT_TRUE(run("quorvel.do", "0"));
    modo_standin::scene_t* second = add_scene("other.lxo");
    host().notify_scene_destroyed(*second);   // no record: nothing made, nothing closed
    EXPECT_EQ(1u, live_plugin_count());
    host().notify_scene_destroyed(*first);
    EXPECT_EQ(0u, live_plugin_count());
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0", "request 5 0 0", "request 3 0 0",
                                        "request 0 0 0", "exit"}),
              requests());
}

TEST_F(ModoModule, MeshChannelChangesDropTheMeshFromTheCache)
{
    EXPECT_TRUE(run("quorvel.init"));
    auto& cube = scene_->find("Mesh")->mesh->surfaces.emplace_back();
    cube.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    cube.polygons = {{0, 1, 2}};
    EXPECT_TRUE(run("quorvel.do", "0"));
    auto record = get_current_plugin();
    ASSERT_TRUE(record);
    EXPECT_EQ(1u, record->host().mesh_cache().size());
    host().notify_channel(*scene_->find("Lamp"), "radiance");
    EXPECT_EQ(1u, record->host().mesh_cache().size());
    host().notify_channel(*scene_->find("Mesh"), "visible");
    EXPECT_EQ(0u, record->host().mesh_cache().size());

    // with no current scene a mesh's change reaches no record
    record.reset();
    modo_standin::scene_t* other = add_scene("other.lxo");
    host().current_scene = nullptr;
    host().notify_channel(*other->find("Mesh"), "visible");
    EXPECT_EQ(1u, live_plugin_count());
}

TEST_F(ModoModule, RecordWhoseApplicationDiedReportsItWhileItsAdapterLives)
{
    // a record that goes without a close first (the module unloaded while its application ran): the client
    // finds the application gone and shows its box, owned by what the adapter names
    auto record = std::make_unique<QuorvelModoPlugin>();
    void* no_scene = nullptr;
    record->client().render(&no_scene);
    pid_t pid = 0;
    std::ifstream(scratch_.path() / "record/pid") >> pid;
    ASSERT_GT(pid, 0);
    ASSERT_EQ(0, ::kill(pid, SIGKILL));
    siginfo_t ended{};
    ::waitid(P_PID, id_t(pid), &ended, WEXITED | WNOWAIT);   // dead, still for the client to reap
    messages_.clear();
    record.reset();
    EXPECT_EQ(std::vector<std::string>{"Error"}, messages_);
}

TEST_F(ModoModule, LinkThatCannotBeSetUpMakesNoRecord)
{
    // no name of the link's objects is taken: they are refused
    const scene_key_t key = current_scene_key();
    bool made = false;
    {
        const QuorvelIntegration::testing::unnameable_links_t refused;
        made = get_plugin(key) != nullptr;
    }
    EXPECT_FALSE(made);
    EXPECT_EQ(0u, live_plugin_count());
    // once names are taken again the next use makes the record
    EXPECT_TRUE(run("quorvel.do", "2"));
    EXPECT_EQ(1u, live_plugin_count());
}

} // namespace
} // namespace QuorvelModo
