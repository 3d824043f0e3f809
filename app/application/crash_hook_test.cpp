// The crash hook in a faulting child, and the offer at the next start.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "app/application/crash_hook.h"
#include "app/application/test_folder.h"

namespace dorevezuvi {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CrashHook, FaultingChildWritesTheDumpAndDiesOfItsSignal)
{
    testing::temp_folder_t folder;
    const auto dump = folder.path / "debuginfo.mdmp";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        install_crash_hook(dump.string());
        raise(SIGSEGV); // as a fault would (a real null store would stop a sanitizer build first)
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The signal goes on to the previous action: the default one ends the child by the signal; a
    // sanitizer's handler, when one was there, reports and exits with an error.
    if (WIFSIGNALED(status))
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    else
        EXPECT_NE(WEXITSTATUS(status), 0);
    const std::string text = read_text(dump);
    EXPECT_NE(text.find("signal 11"), std::string::npos) << text;
    EXPECT_NE(text.find("Backtrace:"), std::string::npos);
    EXPECT_NE(text.find("Memory map:"), std::string::npos);
    EXPECT_NE(text.find("[stack]"), std::string::npos);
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
        std::ofstream(dump) << "dump";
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
        EXPECT_FALSE(fs::exists(dump)) << c.name;
    }
    testing::message_recorder_t none;
    EXPECT_FALSE(offer_crash_dump("/nonexistent/debuginfo.mdmp"));
    EXPECT_TRUE(none.messages.empty());
}

} // namespace
} // namespace dorevezuvi
