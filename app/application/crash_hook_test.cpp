// The crash hook in a faulting child, the folder of the reports, and the offer at the next start.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/application/crash_hook.h"
#include "app/application/test_folder.h"
#include "object_model/environment_testing.h"

namespace dorevezuvi {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;

using environment_variable_t = iface::scoped_environment_variable_t;

mode_t mode_of(const fs::path& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A child that installs the hook on `dump`, with `log` as the run's log, and then stores into a page it may
// not write: a real fault. A handler that hangs (an open that waits for a pipe's reader) ends by the alarm
// instead. Returns the address it faulted at.
std::uintptr_t crash_a_child(const std::string& dump, const std::string& log = {})
{
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(page, MAP_FAILED);
    const pid_t child = fork();
    EXPECT_GE(child, 0);
    if (child == 0) {
        alarm(20);
        install_crash_hook(dump);
        keep_log_on_crash(log);
        *static_cast<volatile int*>(page) = 1;
        _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    // The signal goes on to the previous action: the default one ends the child by the signal; a
    // sanitizer's handler, when one was there, reports and exits with an error.
    if (WIFSIGNALED(status))
        EXPECT_EQ(WTERMSIG(status), SIGSEGV) << (WTERMSIG(status) == SIGALRM ? "the crash hook hung" : "");
    else
        EXPECT_NE(WEXITSTATUS(status), 0) << "the child did not fault";
    munmap(page, 4096);
    return reinterpret_cast<std::uintptr_t>(page);
}

const char* const crash_text = "Quorvel RT Crashed. Please save the debug file and send it to us so we can solve the issue.";

TEST(CrashHook, ACrashsReportIsOfferedAtTheNextStartOnceThenGone)
{
    testing::temp_folder_t folder;
    environment_variable_t cache("XDG_CACHE_HOME", folder.path.c_str());
    environment_variable_t temp("TMPDIR", folder.path.c_str()); // the shared one is no place for reports
    const std::string dump = crash_dump_path();
    ASSERT_EQ(dump, (folder.path / "QuorvelRT" / "debuginfo.mdmp").string());
    const std::string kept_log = crashed_run_log(dump);
    ASSERT_EQ(kept_log, (folder.path / "QuorvelRT" / "debuginfo.log").string());
    const std::string log_text = "QuorvelRT log file\nOpening file...done\nResuming renderers...done\n";
    std::ofstream(folder.path / "quorvelrt.log") << log_text;
    const std::uintptr_t address = crash_a_child(dump, (folder.path / "quorvelrt.log").string());

    const std::string text = file_bytes(dump);
    EXPECT_EQ(text.rfind("Quorvel RT crash\nsignal 11\naddress " + std::to_string(long(address)) + "\n", 0), 0u) << text;
    EXPECT_NE(text.find("Backtrace:"), std::string::npos);
    EXPECT_NE(text.find("Memory map:"), std::string::npos);
    EXPECT_NE(text.find("[stack]"), std::string::npos);
    EXPECT_EQ(mode_of(dump), 0600u);
    // the run's log beside it, which the next start's log leaves as it is
    std::ofstream(folder.path / "quorvelrt.log", std::ios::trunc) << "QuorvelRT log file\n";
    EXPECT_EQ(file_bytes(kept_log), log_text);
    EXPECT_EQ(mode_of(kept_log), 0600u);

    const auto saved = folder.path / "saved.mdmp";
    auto previous = set_file_dialog([&](const std::string&, const std::string&, bool) { return saved.string(); });
    {
        testing::message_recorder_t messages(message_ok);
        EXPECT_TRUE(offer_crash_dump(crash_dump_path()));
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text, crash_text);
        EXPECT_EQ(file_bytes(saved), text);
        EXPECT_EQ(file_bytes(folder.path / "saved.log"), log_text);
        EXPECT_FALSE(fs::exists(dump));
        EXPECT_FALSE(fs::exists(kept_log));
    }
    {
        testing::message_recorder_t messages(message_ok);
        EXPECT_FALSE(offer_crash_dump(crash_dump_path()));
        EXPECT_TRUE(messages.messages.empty()) << "the report was offered twice";
    }
    set_file_dialog(previous);
}

// Where the reports go: a folder of this user's alone inside the user's cache, never one that is not.
TEST(CrashHook, ReportsGoToAFolderOfThisUsersAlone)
{
    struct case_t {
        const char* name;
        const char* cache; // XDG_CACHE_HOME under the test's folder, or taken as it is when `as_given`, or unset
        bool as_given;
        std::function<void(const fs::path& root)> plant;
        const char* expected; // the reports' folder under the test's folder, or null for none
    } cases[] = {
        {"the cache named", "cache", false, nullptr, "cache/QuorvelRT"},
        {"the home's cache when none is named", nullptr, false, nullptr, "home/.cache/QuorvelRT"},
        {"a relative cache is not taken", "relative/cache", true, nullptr, "home/.cache/QuorvelRT"},
        {"a folder of ours that others may write to is closed", "cache", false,
         [](const fs::path& root) {
             fs::create_directories(root / "cache/QuorvelRT");
             chmod((root / "cache/QuorvelRT").c_str(), 0777);
         },
         "cache/QuorvelRT"},
        {"a link in the folder's place", "cache", false,
         [](const fs::path& root) {
             fs::create_directories(root / "elsewhere");
             fs::create_directories(root / "cache");
             fs::create_directory_symlink(root / "elsewhere", root / "cache/QuorvelRT");
         },
         nullptr},
        {"a file in the folder's place", "cache", false,
         [](const fs::path& root) {
             fs::create_directories(root / "cache");
             std::ofstream(root / "cache/QuorvelRT") << "x";
         },
         nullptr},
    };
    for (const auto& c : cases) {
        testing::temp_folder_t folder;
        const std::string cache = !c.cache ? "" : c.as_given ? c.cache : (folder.path / c.cache).string();
        environment_variable_t cache_variable("XDG_CACHE_HOME", c.cache ? cache.c_str() : nullptr);
        environment_variable_t home_variable("HOME", (folder.path / "home").c_str());
        if (c.plant)
            c.plant(folder.path);
        const std::string dump = crash_dump_path();
        if (!c.expected) {
            EXPECT_EQ(dump, "") << c.name;
            EXPECT_FALSE(fs::exists(folder.path / "elsewhere/debuginfo.mdmp")) << c.name;
            continue;
        }
        const auto expected = folder.path / c.expected;
        EXPECT_EQ(dump, (expected / "debuginfo.mdmp").string()) << c.name;
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(expected))) << c.name;
        EXPECT_EQ(mode_of(expected), 0700u) << c.name;
    }
}

// What stands where the report or the crashed run's log goes and is not this user's plain file: a crash
// writes nothing into it and the next start neither offers nor removes it (a report written beside a log's
// place that is taken is offered and removed alone).
TEST(CrashHook, WhatIsNotThisUsersReportIsLeftAlone)
{
    struct case_t {
        const char* name;
        bool needs_root; // to give a file to another user
        // plants something at the report's path beside a file `victim` of the test's folder
        std::function<void(const fs::path& dump, const fs::path& victim)> plant;
    } cases[] = {
        {"a link to another file", false,
         [](const fs::path& dump, const fs::path& victim) { fs::create_symlink(victim, dump); }},
        {"a link to nowhere", false,
         [](const fs::path& dump, const fs::path& victim) { fs::create_symlink(victim.string() + ".new", dump); }},
        {"a second name of another file", false,
         [](const fs::path& dump, const fs::path& victim) { fs::create_hard_link(victim, dump); }},
        {"a pipe", false, [](const fs::path& dump, const fs::path&) { mkfifo(dump.c_str(), 0600); }},
        {"another user's report", true,
         [](const fs::path& dump, const fs::path&) {
             std::ofstream(dump) << "Quorvel RT crash\nsignal 11\n";
             ASSERT_EQ(chown(dump.c_str(), 65534, 65534), 0);
         }},
    };
    for (const bool at_log : {false, true})
        for (const auto& c : cases) {
            const std::string name = std::string(c.name) + (at_log ? " in the log's place" : " in the report's place");
            if (c.needs_root && geteuid() != 0) {
                std::cout << "(left out without root, who alone can give a file away: " << name << ")\n";
                continue;
            }
            testing::temp_folder_t folder;
            environment_variable_t cache("XDG_CACHE_HOME", folder.path.c_str());
            environment_variable_t temp("TMPDIR", folder.path.c_str());
            const fs::path dump = crash_dump_path();
            ASSERT_FALSE(dump.empty());
            const fs::path planted = at_log ? fs::path(crashed_run_log(dump.string())) : dump;
            const fs::path victim = folder.path / "victim.txt";
            std::ofstream(victim) << "Quorvel RT crash\nnot to be touched\n";
            std::ofstream(folder.path / "quorvelrt.log") << "QuorvelRT log file\n";
            c.plant(planted, victim);
            const auto before = fs::symlink_status(planted).type();
            const std::string bytes = fs::is_regular_file(fs::symlink_status(planted)) ? file_bytes(planted) : "";

            crash_a_child(dump.string(), (folder.path / "quorvelrt.log").string());
            EXPECT_EQ(file_bytes(victim), "Quorvel RT crash\nnot to be touched\n") << name << ": the crash wrote into it";
            EXPECT_FALSE(fs::exists(victim.string() + ".new")) << name << ": the crash made the file a link names";
            EXPECT_EQ(fs::symlink_status(planted).type(), before) << name;
            if (fs::is_regular_file(fs::symlink_status(planted)))
                EXPECT_EQ(file_bytes(planted), bytes) << name << ": the crash wrote into it";

            testing::message_recorder_t messages(message_ok);
            auto previous = set_file_dialog([](const std::string&, const std::string&, bool) { return std::string(); });
            EXPECT_FALSE(offer_crash_dump(dump.string())) << name;
            set_file_dialog(previous);
            EXPECT_EQ(messages.messages.size(), at_log ? 1u : 0u) << name << ": the report offered or not";
            EXPECT_EQ(fs::symlink_status(planted).type(), before) << name << ": removed";
            EXPECT_EQ(file_bytes(victim), "Quorvel RT crash\nnot to be touched\n") << name;
            if (at_log)
                EXPECT_FALSE(fs::exists(dump)) << name << ": the offered report is still there";
        }
}

TEST(CrashHook, NextStartOffersTheDump)
{
    struct case_t {
        const char* name;
        long answer;
        bool choose;
        bool saved;
        std::size_t dialogs;
    } cases[] = {
        {"cancel in the first dialog", message_cancel, true, false, 0},
        {"cancel in the file dialog", message_ok, false, false, 1},
        {"ok in both", message_ok, true, true, 1},
    };
    for (const auto& c : cases) {
        testing::temp_folder_t folder;
        const auto dump = folder.path / "debuginfo.mdmp";
        const auto target = folder.path / "saved.mdmp";
        std::ofstream(dump) << "Quorvel RT crash\nsignal 6\n";
        std::ofstream(folder.path / "debuginfo.log") << "QuorvelRT log file\n";
        testing::message_recorder_t messages(c.answer);
        std::vector<std::string> titles;
        auto previous = set_file_dialog([&](const std::string& title, const std::string&, bool) {
            titles.push_back(title);
            return c.choose ? target.string() : std::string();
        });
        EXPECT_EQ(offer_crash_dump(dump.string()), c.saved) << c.name;
        set_file_dialog(previous);
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].caption, "Crash!");
        EXPECT_EQ(titles.size(), c.dialogs) << c.name;
        EXPECT_EQ(fs::exists(target), c.saved) << c.name;
        EXPECT_EQ(fs::exists(folder.path / "saved.log"), c.saved) << c.name << ": the log beside the saved report";
        if (c.saved) {
            EXPECT_EQ(file_bytes(target), "Quorvel RT crash\nsignal 6\n") << c.name;
            EXPECT_EQ(file_bytes(folder.path / "saved.log"), "QuorvelRT log file\n") << c.name;
        }
        EXPECT_FALSE(fs::exists(dump)) << c.name;
        EXPECT_FALSE(fs::exists(folder.path / "debuginfo.log")) << c.name;
    }
    // nothing there, no folder for the reports, a file of this user's that is no report (left where it is)
    testing::temp_folder_t folder;
    std::ofstream(folder.path / "debuginfo.mdmp") << "notes\n";
    testing::message_recorder_t none;
    EXPECT_FALSE(offer_crash_dump("/nonexistent/debuginfo.mdmp"));
    EXPECT_FALSE(offer_crash_dump(""));
    EXPECT_FALSE(offer_crash_dump((folder.path / "debuginfo.mdmp").string()));
    EXPECT_TRUE(none.messages.empty());
    EXPECT_EQ(file_bytes(folder.path / "debuginfo.mdmp"), "notes\n");
}

} // namespace
} // namespace dorevezuvi
