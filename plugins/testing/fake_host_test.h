// What the tests of the fake hosts share: a scratch folder that is the common folder (its version file names
// the link recorder), the recorder's folder and the temp folder; a run of a fake host over a script; and
// readers of the host's log, the recorder's log and its transfers.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "integration/launcher.h"
#include "integration/testing/scratch_folder.h"

namespace fake_host {

class fake_host_test_t : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"QUORVELRT_COMMON_DIR", "QUORVEL_RECORDER_DIR", "TMPDIR"})
            saved_.emplace_back(name, std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
        ::setenv("QUORVELRT_COMMON_DIR", scratch_.path().c_str(), 1);
        ::setenv("QUORVEL_RECORDER_DIR", record().c_str(), 1);
        std::filesystem::create_directories(record());
        std::filesystem::create_directories(temp_folder());
        ::setenv("TMPDIR", temp_folder().c_str(), 1);
        const std::filesystem::path versions = scratch_.path() / "Ostrand/QuorvelRT/Versions";
        std::filesystem::create_directories(versions);
        std::ofstream(versions / QuorvelIntegration::version_file_names[0])
            << "1.2.4\n" << QUORVEL_LINK_RECORDER_FOLDER << "\n";
    }
    void TearDown() override
    {
        for (auto& [name, value] : saved_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

    std::string path(const std::string& name) const { return (scratch_.path() / name).string(); }
    std::filesystem::path record() const { return scratch_.path() / "record"; }
    std::filesystem::path temp_folder() const { return scratch_.path() / "tmp"; }

    // Runs `host` (the fake host's command and the plug-in, each quoted) over the script; returns its log.
    std::vector<std::string> run_host(const std::string& host, const std::string& script)
    {
        std::ofstream(path("script")) << script;
        const std::string command =
            host + " '" + path("script") + "' '" + path("host.log") + "' 2>'" + path("stderr") + "'";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << file(path("stderr"));
        return lines(path("host.log"));
    }

    static std::vector<std::string> lines(const std::filesystem::path& file)
    {
        std::ifstream in(file);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    static std::string file(const std::filesystem::path& name)
    {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool has(const std::vector<std::string>& log, const std::string& line)
    {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    // The recorder's log without its transfer lines.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        for (const auto& line : lines(record() / "log"))
            if (line.rfind("transfer ", 0) != 0)
                out.push_back(line);
        return out;
    }
    // The base name on the last application's command line.
    std::string base_name() const
    {
        const auto argv = lines(record() / "argv");
        return argv.size() > 3 ? argv[3] : std::string();
    }
    // Nothing of the last application's link is left in /dev/shm.
    void expect_link_gone() const
    {
        const std::string base = base_name();
        ASSERT_FALSE(base.empty());
        for (const auto& entry : std::filesystem::directory_iterator("/dev/shm"))
            EXPECT_NE(0u, entry.path().filename().string().rfind(base, 0)) << entry.path();
    }

    // The script line that kills the application as kill -9 does.
    std::string kill_program() const { return "kill-program " + (record() / "pid").string() + "\n"; }
    // What a render after that kill shows: the host said once, after the kill, that the application ended,
    // and a new application was sent, in transfer `data_transfer`, the block that the killed one handed over
    // (the recorder's), then a scene.
    void expect_started_anew_after_kill(const std::vector<std::string>& log, int data_transfer) const
    {
        const auto killed = std::find(log.begin(), log.end(), "killed the program");
        ASSERT_NE(log.end(), killed);
        const std::string ended = "message Error | The Quorvel RT application has ended unexpectedly.\\n"
                                  "The data it last handed over is kept. | ok";
        EXPECT_EQ(0, std::count(log.begin(), killed, ended));
        EXPECT_EQ(1, std::count(killed, log.end(), ended));
        const std::string block = file(record() / ("transfer-" + std::to_string(data_transfer)));
        ASSERT_EQ(24u, block.size());
        EXPECT_EQ("QVRECORD", block.substr(16));
        const std::string scene = file(record() / ("transfer-" + std::to_string(data_transfer + 1)));
        ASSERT_GT(scene.size(), 16u);
        EXPECT_EQ(std::string("\x00\x00\x01\x00", 4), scene.substr(0, 4));   // a scene's stream version
    }

    QuorvelIntegration::scratch_folder_t scratch_;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace fake_host
