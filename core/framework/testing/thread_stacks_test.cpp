// The watchdogs' stacks: a debugger that does not end is stopped after its time limit, and the case goes on.
#include "core/framework/testing/thread_stacks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A folder ahead of the search path, holding the `gdb` a case gives, for the scope.
class debugger_on_path_t {
public:
    explicit debugger_on_path_t(const std::string& script)
        : folder_(fs::path(::testing::TempDir()) / ("thread_stacks_" + std::to_string(::getpid())))
    {
        fs::create_directories(folder_);
        const fs::path gdb = folder_ / "gdb";
        std::ofstream(gdb) << "#!/bin/sh\n" << script << "\n";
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

private:
    fs::path folder_;
    std::string old_path_;
};

} // namespace

// A debugger that never ends, and one that ignores the request to end: each time the watchdog returns, and
// says why no stacks came.
TEST(ThreadStacks, ADebuggerThatDoesNotEndIsStoppedAfterTheLimit)
{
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
        const auto start = std::chrono::steady_clock::now();
        ::testing::internal::CaptureStdout();
        quorvel::testing::print_thread_stacks(std::chrono::seconds(1));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.says);
        // the limit and the grace before the kill, with room for a loaded machine; without a limit, never
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    }
}
