// The real plug-in library in the fake Modo, against the link recorder: what a user's render, save, save-as,
// reopen, clear and exit send, and what the side-car data file keeps.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include <gtest/gtest.h>

#include "integration/launcher.h"
#include "integration/testing/scratch_folder.h"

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

class ModoSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"QUORVELRT_COMMON_DIR", "QUORVEL_RECORDER_DIR"})
            saved_.emplace_back(name, std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
        ::setenv("QUORVELRT_COMMON_DIR", scratch_.path().c_str(), 1);
        ::setenv("QUORVEL_RECORDER_DIR", record().c_str(), 1);
        fs::create_directories(record());
        const fs::path versions = scratch_.path() / "Ostrand/QuorvelRT/Versions";
        fs::create_directories(versions);
        std::ofstream(versions / QuorvelIntegration::version_file_names[0])
            << "1.2.4\n" << QUORVEL_LINK_RECORDER_FOLDER << "\n";
        std::ofstream(path("cube.lxo")) << cube_scene;
    }
    void TearDown() override
    {
        for (auto& [name, value] : saved_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    std::string path(const std::string& name) const { return (scratch_.path() / name).string(); }
    fs::path record() const { return scratch_.path() / "record"; }

    std::vector<std::string> run(const std::string& script)
    {
        std::ofstream(path("script")) << script;
        const std::string command = std::string("'") + MODO_SIM + "' '" + QUORVEL_MODO_PLUGIN + "' '" +
                                    path("script") + "' '" + path("host.log") + "'";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        return lines(path("host.log"));
    }
    static std::vector<std::string> lines(const fs::path& file)
    {
        std::ifstream in(file);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    static std::string file(const fs::path& name)
    {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool has(const std::vector<std::string>& log, const std::string& line)
    {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        for (const auto& line : lines(record() / "log"))
            if (line.rfind("transfer ", 0) != 0)
                out.push_back(line);
        return out;
    }
    std::string base_name() const
    {
        const auto argv = lines(record() / "argv");
        return argv.size() > 3 ? argv[3] : std::string();
    }

    QuorvelIntegration::scratch_folder_t scratch_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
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

    const std::string base = base_name();
    ASSERT_FALSE(base.empty());
    for (const auto& entry : fs::directory_iterator("/dev/shm"))
        EXPECT_NE(0u, entry.path().filename().string().rfind(base, 0)) << entry.path();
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
