// The real plug-in library in the fake Rhino, against the link recorder: what a user's render, save,
// reopen, cleanup and unload send, and what the saved document keeps.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>
#include <gtest/gtest.h>

#include "plugins/testing/fake_host_test.h"

namespace {

namespace fs = std::filesystem;

const char* const box_document = R"({
  "units": "millimeters",
  "layers": [{"name": "Default", "color": [200, 40, 40]}],
  "objects": [{"kind": "mesh", "meshes": [{
    "vertices": [[-50,-50,0],[50,-50,0],[50,50,0],[-50,50,0],[-50,-50,100],[50,-50,100],[50,50,100],[-50,50,100]],
    "faces": [[0,3,2,1],[4,5,6,7],[0,1,5,4],[1,2,6,5],[2,3,7,6],[3,0,4,7]]}]}],
  "views": [{"name": "Perspective", "active": true, "location": [300, -300, 250], "direction": [-0.6, 0.6, -0.5],
             "up": [0, 0, 1], "frustum": [-0.4, 0.4, -0.3, 0.3, 1, 2000],
             "id": "11111111-2222-4333-8444-555555555555"}]
})";

class RhinoSim : public fake_host::fake_host_test_t {
protected:
    void SetUp() override
    {
        fake_host_test_t::SetUp();
        std::ofstream(path("box.json")) << box_document;
    }
    // Runs rhino-sim over the script; returns its log.
    std::vector<std::string> run(const std::string& script)
    {
        return run_host(std::string("'") + RHINO_SIM + "' '" + QUORVEL_RHINO_PLUGIN + "'", script);
    }
};

TEST_F(RhinoSim, RenderSaveReopenUnload)
{
    const auto log = run("open " + path("box.json") + "\nrender\nsave " + path("saved.json") +
                         "\nclose\nopen " + path("saved.json") + "\nrender\nunload\n");
    EXPECT_TRUE(has(log, "sdk 201103035 201406095"));
    EXPECT_TRUE(has(log, "plug-in QuorvelRhino D68D786D-CC6E-437D-A3DC-F8B1D92CF7E3"));
    EXPECT_TRUE(has(log, "write asked true"));
    EXPECT_TRUE(has(log, "read true"));
    EXPECT_EQ((std::vector<std::string>{
                  // first render: the empty block, the scene
                  "request 1 0 0", "request 2 0 0",
                  // save: the data fetched
                  "request 5 0 0", "request 3 0 0",
                  // close
                  "request 5 0 0", "request 3 0 0", "request 0 0 0", "exit",
                  // reopened and rendered: the stored block first, then the scene; unload quits
                  "request 1 0 0", "request 2 0 0", "request 5 0 0", "request 3 0 0", "request 0 0 0", "exit"}),
              requests());
    EXPECT_EQ(std::string(16, '\0'), file(record() / "transfer-1"));
    EXPECT_EQ(std::string("\x00\x00\x01\x00\x00\x00\x00\x00", 8), file(record() / "transfer-2").substr(0, 8));
    // the recorder's data block went into the document and came back byte for byte
    const std::string sent_back = file(record() / "transfer-3");
    ASSERT_EQ(24u, sent_back.size());
    EXPECT_EQ("QVRECORD", sent_back.substr(16));

    boost::property_tree::ptree saved;
    boost::property_tree::read_json(path("saved.json"), saved);
    const std::string chunk = saved.get<std::string>("plugin_data", "");
    ASSERT_GE(chunk.size(), 2u);
    EXPECT_EQ("10", chunk.substr(0, 2));   // chunk version 1.0

    // nothing of the link is left
    expect_link_gone();
}

// A render that finds the application killed says so, starts a new one and sends it the data and the scene.
TEST_F(RhinoSim, RenderAfterTheApplicationWasKilledStartsItAnew)
{
    const auto log = run("open " + path("box.json") + "\nrender\nsave " + path("saved.json") + "\n" + kill_program() +
                         "render\nunload\n");
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0", "request 5 0 0", "request 3 0 0",
                                        // the render after the kill: a new application, the kept block, the scene
                                        "request 1 0 0", "request 2 0 0", "request 5 0 0", "request 3 0 0",
                                        "request 0 0 0", "exit"}),
              requests());
    expect_started_anew_after_kill(log, 3);
    expect_link_gone();
}

TEST_F(RhinoSim, CleanupAsksFirst)
{
    const auto log = run("open " + path("box.json") + "\nrender\nanswer cancel\ncleanup\nanswer ok\ncleanup\n" +
                         "save " + path("saved.json") + "\nunload\n");
    const std::string warning = "message Warning | You are about to clean all Quorvel RT data from this file.\\n"
                                "You will loose all the work done inside Quorvel RT | ok-cancel";
    EXPECT_EQ(2, std::count(log.begin(), log.end(), warning));
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0",
                                        // the confirmed cleanup: empty data, the scene, the framing, then close
                                        "request 1 0 0", "request 2 0 0", "request 6 0 0", "request 5 0 0",
                                        "request 3 0 0", "request 0 0 0", "exit"}),
              requests());
    // the application's data, fetched by the close, is saved
    EXPECT_TRUE(has(log, "write asked true"));
}

TEST_F(RhinoSim, ScriptedCommandsDoNothing)
{
    const auto log =
        run("open " + path("box.json") + "\nscript render\nscript cleanup\nscript close\nsave " + path("saved.json") + "\n");
    EXPECT_TRUE(has(log, "command QuorvelRhinoRender 0"));
    EXPECT_TRUE(has(log, "write asked false"));
    EXPECT_FALSE(fs::exists(record() / "argv"));
    boost::property_tree::ptree saved;
    boost::property_tree::read_json(path("saved.json"), saved);
    EXPECT_FALSE(saved.get_optional<std::string>("plugin_data"));
}

TEST_F(RhinoSim, ADocumentOpenedWhileLinkedIsSeenAsARenderShowsIt)
{
    // the box seen from the front, a little above it and looking slightly down
    std::string tilted = box_document;
    const auto replace = [&tilted](const std::string& from, const std::string& to) {
        const auto at = tilted.find(from);
        ASSERT_NE(std::string::npos, at) << from;
        tilted.replace(at, from.size(), to);
    };
    replace("\"location\": [300, -300, 250], \"direction\": [-0.6, 0.6, -0.5]",
            "\"location\": [0, -5000, 600], \"direction\": [0, 1, -0.1]");
    std::ofstream(path("tilted.json")) << tilted;
    run("open " + path("box.json") + "\nrender\nopen " + path("tilted.json") + "\nrender\nunload\n");
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0",
                                        // the open: the document's (empty) block and its scene, whose camera
                                        // is not framed anew
                                        "request 1 0 0", "request 2 0 0",
                                        // the render: the scene alone
                                        "request 2 0 0", "request 5 0 0", "request 3 0 0", "request 0 0 0", "exit"}),
              requests());
    // the open sent the scene and camera the render sends
    const std::string opened = file(record() / "transfer-4");
    EXPECT_GT(opened.size(), 16u);
    EXPECT_EQ(opened, file(record() / "transfer-5"));
}

} // namespace
