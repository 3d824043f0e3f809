// The real plug-in library in the fake Modo, against the link recorder: what a user's render, save, save-as,
// reopen, clear and exit send, and what the side-car data file keeps.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "plugins/testing/fake_host_test.h"

namespace {

namespace fs = std::filesystem;

const char* const cube_scene = R"({"items": [
  {"type": "mesh", "name": "Cube", "mesh": {"surfaces": [{"tag": "Wood",
    "points": [[-0.5,-0.5,-0.5],[0.5,-0.5,-0.5],[0.5,0.5,-0.5],[-0.5,0.5,-0.5],
               [-0.5,-0.5,0.5],[0.5,-0.5,0.5],[0.5,0.5,0.5],[-0.5,0.5,0.5]],
    "polygons": [[0,3,2,1],[4,5,6,7],[0,1,5,4],[1,2,6,5],[2,3,7,6],[3,0,4,7]]}]}},
  {"type": "meshInst", "name": "Copy", "source": "Cube", "matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 2,0,0,1]},
  {"type": "camera", "name": "Camera", "channels": {"focalLen": 0.05, "apertureX": 0.036},
   "matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,4,1]},
  {"type": "polyRender", "name": "Render", "layers": ["Material"]},
  {"type": "advancedMaterial", "name": "Material", "channels": {"diffCol.R": 0.9, "diffCol.G": 0.2, "diffCol.B": 0.1, "diffAmt": 1}}
]})";

class ModoSim : public fake_host::fake_host_test_t {
protected:
    void SetUp() override
    {
        fake_host_test_t::SetUp();
        std::ofstream(path("cube.lxo")) << cube_scene;
    }
    std::vector<std::string> run(const std::string& script)
    {
        return run_host(std::string("'") + MODO_SIM + "' '" + QUORVEL_MODO_PLUGIN + "'", script);
    }
};

TEST_F(ModoSim, RenderSaveReopenExit)
{
    const std::string cube = path("cube.lxo");
    const auto log = run("init\nopen " + cube + "\ndo 0\nsave\nclose\nopen " + cube + "\ndo 0\nexit\n");
    EXPECT_TRUE(has(log, "server quorvel.do"));
    EXPECT_TRUE(has(log, "server quorvel.init"));
    EXPECT_EQ((std::vector<std::string>{
                  // first render: the empty block, the scene
                  "request 1 0 0", "request 2 0 0",
                  // save fetches the data; closing the scene quits the application
                  "request 5 0 0", "request 3 0 0", "request 5 0 0", "request 3 0 0", "request 0 0 0", "exit",
                  // reopened and rendered: the stored block, then the scene; exit quits
                  "request 1 0 0", "request 2 0 0", "request 5 0 0", "request 3 0 0", "request 0 0 0", "exit"}),
              requests());
    EXPECT_EQ(std::string(16, '\0'), file(record() / "transfer-1"));
    // the recorder's block went into the side-car file and came back byte for byte
    const std::string block = file(record() / "transfer-3");
    ASSERT_EQ(24u, block.size());
    EXPECT_EQ("QVRECORD", block.substr(16));
    EXPECT_EQ(std::string("\x18\0\0\0\0\0\0\0", 8) + block, file(path("cube.lxo.qvd")));
    // both scenes carried the same objects (in an order of their addresses)
    EXPECT_EQ(file(record() / "transfer-2").size(), file(record() / "transfer-4").size());

    expect_link_gone();
}

// A render that finds the application killed says so, starts a new one and sends it the data and the scene.
TEST_F(ModoSim, RenderAfterTheApplicationWasKilledStartsItAnew)
{
    const auto log = run("init\nopen " + path("cube.lxo") + "\ndo 0\nsave\n" + kill_program() + "do 0\nexit\n");
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0", "request 5 0 0", "request 3 0 0",
                                        // the render after the kill: a new application, the kept block, the scene
                                        "request 1 0 0", "request 2 0 0", "request 5 0 0", "request 3 0 0",
                                        "request 0 0 0", "exit"}),
              requests());
    expect_started_anew_after_kill(log, 3);
    expect_link_gone();
}

TEST_F(ModoSim, SaveAsKeepsTheDataBesideTheNewFile)
{
    const auto log = run("init\nopen " + path("cube.lxo") + "\ndo 0\nsave-as " + path("copy.lxo") + "\nexit\n");
    EXPECT_TRUE(has(log, "command scene.saveAs done"));
    EXPECT_FALSE(fs::exists(path("cube.lxo.qvd")));
    EXPECT_EQ(32u, file(path("copy.lxo.qvd")).size());
    EXPECT_TRUE(fs::exists(path("copy.lxo")));
}

TEST_F(ModoSim, ClearWithCancelKeepsEverythingAndWithOkRemovesTheData)
{
    const std::string warning = "message Warning | You are about to clean all Quorvel RT data from this file.\\n"
                                "You will loose all the work done inside Quorvel RT | ok-cancel";
    const auto log = run("init\nopen " + path("cube.lxo") + "\ndo 0\nsave\nanswer cancel\ndo 1\n" +
                         "answer ok\ndo 1\ndo 3\ndo\nexit\n");
    EXPECT_EQ(2, std::count(log.begin(), log.end(), warning));
    EXPECT_FALSE(fs::exists(path("cube.lxo.qvd")));
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0", "request 5 0 0", "request 3 0 0",
                                        // the confirmed clear: empty data, the scene, the framing, then close
                                        "request 1 0 0", "request 2 0 0", "request 6 0 0", "request 5 0 0",
                                        "request 3 0 0", "request 0 0 0", "exit"}),
              requests());
}

TEST_F(ModoSim, BrokenSideCarFileIsNotSent)
{
    std::ofstream(path("cube.lxo.qvd"), std::ios::binary) << std::string("\xFF\xFF\0\0\0\0\0\0abc", 11);
    const auto log = run("init\nopen " + path("cube.lxo") + "\ndo 0\nexit\n");
    EXPECT_EQ(std::string(16, '\0'), file(record() / "transfer-1"));
}

TEST_F(ModoSim, BadSceneFileEndsWithAMessage)
{
    std::ofstream(path("bad.lxo")) << R"({"items": [{"type": "mesh", "name": "A", "source": "Nobody"}]})";
    std::ofstream(path("script")) << "open " + path("bad.lxo") + "\n";
    const std::string command = std::string("'") + MODO_SIM + "' '" + QUORVEL_MODO_PLUGIN + "' '" +
                                path("script") + "' '" + path("host.log") + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_TRUE(has(lines(path("host.log")), "error scene: no item is named \"Nobody\""));
}

} // namespace
