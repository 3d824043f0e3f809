// The real plug-in library in the fake Shade3D, against the link recorder: what a user's render, save,
// close, reopen, clean-up and scene switch send, and what the saved document keeps.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include <boost/property_tree/json_parser.hpp>
#include <gtest/gtest.h>

#include "plugins/testing/fake_host_test.h"

namespace {

namespace fs = std::filesystem;

const char* const cube_scene = R"({
  "surfaces": {"red": {"diffuse": [0.8, 0.1, 0.1]}},
  "root": {"children": [{"name": "cube", "surface": "red",
    "vertices": [[-50,-50,-50],[50,-50,-50],[50,50,-50],[-50,50,-50],[-50,-50,50],[50,-50,50],[50,50,50],[-50,50,50]],
    "faces": [[0,3,2,1],[4,5,6,7],[0,1,5,4],[1,2,6,5],[2,3,7,6],[3,0,4,7]]}]}
})";

const char* const stream_key = "61A03B95-5F2A-4FEF-AF8F-C3980B62C87E";

class ShadeSim : public fake_host::fake_host_test_t {
protected:
    void SetUp() override
    {
        fake_host_test_t::SetUp();
        std::ofstream(path("cube.json")) << cube_scene;
    }
    std::vector<std::string> run(const std::string& script)
    {
        return run_host(std::string("'") + SHADE_SIM + "' '" + QUORVEL_SHADE3D_PLUGIN + "'", script);
    }
    std::optional<std::string> stored(const std::string& document) const
    {
        boost::property_tree::ptree saved;
        boost::property_tree::read_json(path(document), saved);
        const auto found =
            saved.get_optional<std::string>(boost::property_tree::ptree::path_type(std::string("streams/") + stream_key, '/'));
        return found ? std::optional<std::string>(*found) : std::nullopt;
    }
};

TEST_F(ShadeSim, RenderSaveCloseReopen)
{
    const auto log = run("open " + path("cube.json") + "\nbutton 0\nsave " + path("saved.json") + "\nclose\nopen " +
                         path("saved.json") + "\nsave " + path("resaved.json") + "\nbutton 0\nunload\n");
    EXPECT_TRUE(has(log, "plug-in Quorvel RT 61A03B95-5F2A-4FEF-AF8F-C3980B62C87E"));
    EXPECT_TRUE(has(log, "window 96x32 \"Quorvel\" version 453077 id 61A03B95-5F2A-4FEF-AF8F-C3980B62C87E"));
    for (int id = 0; id < 3; ++id)
        EXPECT_TRUE(has(log, "button " + std::to_string(id) + " 32x32 image 24x24 2348 bytes")) << id;
    EXPECT_EQ((std::vector<std::string>{
                  // first render of a scene without data: the empty block, the scene, then the framing
                  "request 1 0 0", "request 2 0 0", "request 6 0 0",
                  // save: the data fetched
                  "request 5 0 0", "request 3 0 0",
                  // close
                  "request 5 0 0", "request 3 0 0", "request 0 0 0", "exit",
                  // reopened and rendered: the stored block, the scene, no framing; unload quits
                  "request 1 0 0", "request 2 0 0", "request 5 0 0", "request 3 0 0", "request 0 0 0", "exit"}),
              requests());
    EXPECT_EQ(std::string(16, '\0'), file(record() / "transfer-1"));
    // the recorder's data block went into the document and came back to the application byte for byte
    const std::string handed_back = file(record() / "transfer-3");
    ASSERT_EQ(24u, handed_back.size());
    EXPECT_EQ("QVRECORD", handed_back.substr(16));
    const auto first = stored("saved.json");
    ASSERT_TRUE(first);
    EXPECT_EQ("02000000", first->substr(0, 8));   // record version 2
    EXPECT_EQ(first, stored("resaved.json"));      // saved again before a render: the same data

    expect_link_gone();
}

// A render that finds the application killed says so, starts a new one and sends it the data and the scene.
TEST_F(ShadeSim, RenderAfterTheApplicationWasKilledStartsItAnew)
{
    const auto log = run("open " + path("cube.json") + "\nbutton 0\nsave " + path("saved.json") + "\n" + kill_program() +
                         "button 0\nunload\n");
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0", "request 6 0 0", "request 5 0 0",
                                        "request 3 0 0",
                                        // the render after the kill: a new application, the kept block (so no
                                        // framing), the scene
                                        "request 1 0 0", "request 2 0 0", "request 5 0 0", "request 3 0 0",
                                        "request 0 0 0", "exit"}),
              requests());
    expect_started_anew_after_kill(log, 3);
    expect_link_gone();
}

TEST_F(ShadeSim, ClearAsksFirstAndEmptiesTheDocument)
{
    const auto log = run("open " + path("cube.json") + "\nbutton 0\nanswer cancel\nbutton 1\nanswer ok\nbutton 1\n" +
                         "save " + path("saved.json") + "\nunload\n");
    const std::string warning = "message Warning | You are about to clean all Quorvel RT data from this file.\\n"
                                "You will loose all the work done inside Quorvel RT | ok-cancel";
    EXPECT_EQ(2, std::count(log.begin(), log.end(), warning));
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0", "request 6 0 0",
                                        // the confirmed clear: empty data, the scene, the framing, then close
                                        "request 1 0 0", "request 2 0 0", "request 6 0 0", "request 5 0 0",
                                        "request 3 0 0", "request 0 0 0", "exit"}),
              requests());
    // the close fetched the application's data, which the save keeps
    EXPECT_TRUE(stored("saved.json"));
}

TEST_F(ShadeSim, NothingRunningNothingStored)
{
    const auto log = run("open " + path("cube.json") + "\nbutton 2\nbutton 1\nsave " + path("saved.json") +
                         "\ncleanup\nunload\n");
    EXPECT_TRUE(has(log, "saved " + path("saved.json") + " without data"));
    EXPECT_FALSE(stored("saved.json"));
    EXPECT_FALSE(fs::exists(record() / "argv"));
}

TEST_F(ShadeSim, EachSceneItsOwnApplication)
{
    run("open " + path("cube.json") + "\nbutton 0\nopen " + path("cube.json") + "\nbutton 0\nswitch 0\nbutton 2\n" +
        "cleanup\nunload\n");
    // two starts, two quits: the close of scene 0 and the clean-up's of scene 1
    const auto all = requests();
    EXPECT_EQ(2, std::count(all.begin(), all.end(), "exit"));
    EXPECT_EQ(2, std::count(all.begin(), all.end(), "request 6 0 0"));
}

} // namespace
