// The real plug-in library in the fake Shade3D, against the link recorder: what a user's render, save,
// close, reopen, clean-up and scene switch send, and what the saved document keeps.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include <boost/property_tree/json_parser.hpp>
#include <gtest/gtest.h>

#include "integration/launcher.h"
#include "integration/testing/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const char* const cube_scene = R"({
  "surfaces": {"red": {"diffuse": [0.8, 0.1, 0.1]}},
  "root": {"children": [{"name": "cube", "surface": "red",
    "vertices": [[-50,-50,-50],[50,-50,-50],[50,50,-50],[-50,50,-50],[-50,-50,50],[50,-50,50],[50,50,50],[-50,50,50]],
    "faces": [[0,3,2,1],[4,5,6,7],[0,1,5,4],[1,2,6,5],[2,3,7,6],[3,0,4,7]]}]}
})";

const char* const stream_key = "61A03B95-5F2A-4FEF-AF8F-C3980B62C87E";

class ShadeSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"QUORVELRT_COMMON_DIR", "QUORVEL_RECORDER_DIR", "TMPDIR"})
            saved_.emplace_back(name, std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
        ::setenv("QUORVELRT_COMMON_DIR", scratch_.path().c_str(), 1);
        ::setenv("QUORVEL_RECORDER_DIR", record().c_str(), 1);
        ::setenv("TMPDIR", scratch_.path().c_str(), 1);
        fs::create_directories(record());
        const fs::path versions = scratch_.path() / "Ostrand/QuorvelRT/Versions";
        fs::create_directories(versions);
        std::ofstream(versions / QuorvelIntegration::version_file_names[0])
            << "1.2.4\n" << QUORVEL_LINK_RECORDER_FOLDER << "\n";
        std::ofstream(path("cube.json")) << cube_scene;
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
        const std::string command = std::string("'") + SHADE_SIM + "' '" + QUORVEL_SHADE3D_PLUGIN + "' '" +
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
    std::string file(const fs::path& name) const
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
    std::optional<std::string> stored(const std::string& document) const
    {
        boost::property_tree::ptree saved;
        boost::property_tree::read_json(path(document), saved);
        const auto found =
            saved.get_optional<std::string>(boost::property_tree::ptree::path_type(std::string("streams/") + stream_key, '/'));
        return found ? std::optional<std::string>(*found) : std::nullopt;
    }
    std::string base_name() const
    {
        const auto argv = lines(record() / "argv");
        return argv.size() > 3 ? argv[3] : std::string();
    }

    QuorvelIntegration::scratch_folder_t scratch_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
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

    const std::string base = base_name();
    ASSERT_FALSE(base.empty());
    for (const auto& entry : fs::directory_iterator("/dev/shm"))
        EXPECT_NE(0u, entry.path().filename().string().rfind(base, 0)) << entry.path();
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
