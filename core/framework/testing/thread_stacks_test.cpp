// The watchdogs' stacks: a debugger that does not end is stopped after its time limit, and the case goes on.
#include "core/framework/testing/thread_stacks.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

namespace {

namespace fs = std::filesystem;

// A folder ahead of the search path, holding the `gdb` a case gives, for the scope; the debugger writes its
// process id there first.
class debugger_on_path_t {
public:
    explicit debugger_on_path_t(const std::string& script)
        : folder_(fs::path(::testing::TempDir()) / ("thread_stacks_" + std::to_string(::getpid())))
    {
        fs::create_directories(folder_);
        const fs::path gdb = folder_ / "gdb";
        std::ofstream(gdb) << "#!/bin/sh\necho $$ > '" << (folder_ / "pid").string() << "'\n" << script << "\n";
        fs::permissions(gdb, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        old_path_ = path ? path : "/usr/bin:/bin";
        ::setenv("PATH", (folder_.string() + ":" + old_path_).c_str(), 1);
    }
    ~debugger_on_path_t()
    {
        ::setenv("PATH", old_path_.c_str(), 1);
        fs::remove_all(folder_);
    }
    // Ends the debugger, if it started.
    void kill() const
    {
        pid_t pid = 0;
        if (std::ifstream(folder_ / "pid") >> pid && pid > 0)
            ::kill(pid, SIGKILL);
    }

private:
    fs::path folder_;
    std::string old_path_;
};

} // namespace

// A debugger that never ends, and one that ignores the request to end: each time the watchdog returns, and
// says why no stacks came. The limit is 1 s and the kill comes 5 s after it; a watchdog that has not returned
// long after that has no limit, and the case ends its debugger itself and fails.
TEST(ThreadStacks, ADebuggerThatDoesNotEndIsStoppedAfterTheLimit)
{
    // the limit, the grace before the kill and room for a loaded machine
    constexpr std::chrono::seconds bound{15};
    const struct {
        const char* name;
        const char* script;
        const char* says;
    } cases[] = {
        {"hangs", "exec sleep 600", "the debugger printed no stacks within 1 s and was stopped\n"},
        {"ignores the request to end", "trap '' TERM\nwhile :; do sleep 0.1; done",
         "the debugger printed no stacks within 1 s and was stopped\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const debugger_on_path_t debugger(c.script);
        ::testing::internal::CaptureStdout();
        auto printed = std::async(std::launch::async, [] { quorvel::testing::print_thread_stacks(std::chrono::seconds(1)); });
        const bool returned = printed.wait_for(bound) == std::future_status::ready;
        if (!returned)
            debugger.kill();
        printed.get();
        const std::string says = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(returned) << "the watchdog had not returned " << bound.count()
                              << " s after it called a debugger that does not end with a limit of 1 s: the debugger was "
                                 "not stopped";
        if (returned)
            EXPECT_EQ(says, c.says);
    }
}
