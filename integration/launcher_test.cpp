// Version files, the program check, the launcher and the two start-up messages.
#include "integration/launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "integration/host.h"
#include "integration/message.h"
#include "integration/testing/message_recorder.h"
#include "integration/testing/scratch_folder.h"
#include "integration/text.h"
#include "object_model/environment_testing.h"

namespace QuorvelIntegration {
namespace {

namespace fs = std::filesystem;

// Signs count as punctuation, so "1.2.-4" is cut into 1, 2 and 4 and passes. A letter does not
// cut: "1.2.4x" has the last token "4x", which is not decimal. Leading zeros do not matter, a
// fourth token refuses the line, and a number too long for an integer must be refused rather than
// wrap or throw.
TEST(VersionFile, FirstLineTokens)
{
    struct line_case {
        const char* line;
        bool accepted;
    } cases[] = {
        {"1.2.4", true},     {"1 2 4", true},     {"1,2,4", true},     {"  1 .2;4\t", true}, {"01.02.04", true},
        {"1.2.3", false},    {"1.2.4.0", false},  {"1.2", false},      {"v1.2.4", false},    {"1.0.516", false},
        {"", false},         {"1.2.4x", false},   {"1.2.+4", true},    {"1.2.-4", true},     {"1.2.4e0", false},
        {"1.2.99999999999999999999999", false}, {"0.66052", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.accepted, version_line_accepted(c.line)) << '"' << c.line << '"';
}

TEST(VersionFile, InstallFolderOnLineTwo)
{
    // The contents are a std::string with an explicit length of 14 in the zero-byte row. Built
    // from the bare literal it would end at the zero byte and read as the valid folder "/opt/a",
    // so the refusal would go untested.
    struct file_case {
        std::string contents;
        std::optional<std::string> folder;
    } cases[] = {
        {"1.2.4\n/opt/quorvel\n", "/opt/quorvel"},
        {"1.2.4\r\n/opt/quorvel\r\nanything after\n", "/opt/quorvel"},
        {"1.2.4\n/opt/with space/\n", "/opt/with space/"},
        {"1.2.4\n/opt/quorvel", "/opt/quorvel"},
        {"1.2.4\n", std::nullopt},
        {"1.2.4", std::nullopt},
        {"1.2.4\n\n", std::nullopt},
        {"1.2.4\nrelative/folder\n", std::nullopt},
        {std::string("1.2.4\n/opt/a\0b\n", 14), std::nullopt},
        {"1.2.3\n/opt/quorvel\n", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.folder, parse_version_file(c.contents)) << c.contents;
}

TEST(VersionFile, ProgramPathInsideTheFolder)
{
    EXPECT_EQ("/opt/app/quorvelrt", program_in_folder("/opt/app"));
    EXPECT_EQ("/opt/app/quorvelrt", program_in_folder("/opt/app/"));
    // Any run of closing slashes collapses into the one separator, while the root folder below
    // keeps its single slash.
    EXPECT_EQ("/opt/app/quorvelrt", program_in_folder("/opt/app//"));
    EXPECT_EQ("/quorvelrt", program_in_folder("/"));
}

class VersionFolder : public ::testing::Test {
protected:
    // The lookup reads these three variables, so the fixture holds all of them; a HOME left over
    // from the machine could otherwise answer a row that expects an empty result.
    iface::scoped_environment_variable_t common_{"QUORVELRT_COMMON_DIR"}, data_{"XDG_DATA_HOME"}, home_{"HOME"};
};

TEST_F(VersionFolder, CommonFolderFromTheEnvironmentAbsoluteOnly)
{
    // Null, empty and relative values are passed over alike and the next variable is tried. In the
    // row "relative", "also/relative", "/h" the first two fall through and HOME gives
    // "/h/.local/share". When HOME is relative too, the result is empty rather than a path under
    // the current folder.
    struct env_case {
        const char *common, *data, *home, *expected;
    } cases[] = {
        {"/c", "/d", "/h", "/c/Ostrand/QuorvelRT/Versions"},
        {"/c/", nullptr, nullptr, "/c/Ostrand/QuorvelRT/Versions"},
        {nullptr, "/d", "/h", "/d/Ostrand/QuorvelRT/Versions"},
        {"", "", "/h", "/h/.local/share/Ostrand/QuorvelRT/Versions"},
        {"relative", "also/relative", "/h", "/h/.local/share/Ostrand/QuorvelRT/Versions"},
        {"relative", nullptr, "home/relative", ""},
        {nullptr, nullptr, nullptr, ""},
    };
    // Each row writes all three variables, nulls included, so nothing carries over from the row
    // before.
    for (const auto& c : cases) {
        common_.set(c.common);
        data_.set(c.data);
        home_.set(c.home);
        EXPECT_EQ(c.expected, versions_folder()) << (c.common ? c.common : "-") << " " << (c.data ? c.data : "-");
    }
}

// A folder of version files and install folders.
class Installations : public ::testing::Test {
protected:
    // Only names the folder. It comes into being with the first version_file call, which
    // NoFolderNoProgram relies on.
    fs::path versions() { return scratch_.path() / "Versions"; }
    // The mode is set with chmod because a stream creates files without execute bits, and because
    // chmod is not cut by the umask: 0775 really leaves the group-write bit that the program check
    // must refuse.
    fs::path install(const std::string& name, bool with_program, mode_t mode = 0755)
    {
        fs::path folder = scratch_.path() / name;
        fs::create_directories(folder);
        if (with_program) {
            fs::path program = folder / "quorvelrt";
            // The temporary stream is closed at the end of this statement, so the script is
            // complete before its mode changes or anything runs it.
            std::ofstream(program) << "#!/bin/sh\nexit 0\n";
            ::chmod(program.c_str(), mode);
        }
        return folder;
    }
    void version_file(const char* name, const std::string& contents)
    {
        fs::create_directories(versions());
        std::ofstream(versions() / name, std::ios::binary) << contents;
    }

    scratch_folder_t scratch_;
};

TEST_F(Installations, LaterFileWinsWhenTheFirstNamesNoProgram)
{
    fs::path empty = install("empty", false);
    fs::path real = install("real", true);
    version_file(version_file_names[0], "1.2.4\n" + empty.string() + "\n");
    // Index 5 leaves a gap: the four names between do not exist and must be passed over. The
    // carriage returns and the closing slash must not reach the resulting path.
    version_file(version_file_names[5], "1.2.4\r\n" + real.string() + "/\r\n");
    EXPECT_EQ((real / "quorvelrt").string(), find_application(versions().string()));
}

TEST_F(Installations, WrongVersionsAndUnsafeProgramsAreSkipped)
{
    fs::path old_one = install("old", true);
    fs::path shared = install("shared", true, 0775);
    fs::path good = install("good", true);
    // Each refused file has one fault only. This one names an acceptable program under the wrong
    // version; the next has the right version but a program its group may write.
    version_file(version_file_names[0], "1.2.3\n" + old_one.string() + "\n");
    version_file(version_file_names[1], "1.2.4\n" + shared.string() + "\n");
    EXPECT_EQ("", find_application(versions().string()));
    // The last of the twelve names, so the search has to go through the whole list after two
    // refusals.
    version_file(version_file_names[11], "1 2 4\n" + good.string() + "\n");
    EXPECT_EQ((good / "quorvelrt").string(), find_application(versions().string()));
}

TEST_F(Installations, OnlyRegularFilesAreRead)
{
    fs::create_directories(versions());
    // A named pipe would block a reader for ever.
    ASSERT_EQ(0, ::mkfifo((versions() / version_file_names[0]).c_str(), 0600));
    // A folder bearing a version file's name must be skipped as well, and the search must still
    // reach the third name.
    fs::create_directories(versions() / version_file_names[1]);
    fs::path good = install("good", true);
    version_file(version_file_names[2], "1.2.4\n" + good.string() + "\n");
    EXPECT_EQ((good / "quorvelrt").string(), find_application(versions().string()));
}

TEST_F(Installations, NoFolderNoProgram)
{
    EXPECT_EQ("", find_application(versions().string()));
    // An empty folder is what versions_folder returns when no variable is usable, so the two calls
    // can be chained without a check between them.
    EXPECT_EQ("", find_application(""));
    EXPECT_EQ("", find_application("relative/Versions"));
}

TEST(Launcher, StartsOnceAndWaitsForTheEnd)
{
    process_launcher_t launcher;
    launcher.set_program("/bin/sh");
    launcher.set_arguments({"-c", "exit 3"});
    EXPECT_FALSE(launcher.has_process());
    ASSERT_TRUE(launcher.launch());
    EXPECT_TRUE(launcher.has_process());
    // Refused even if the shell has already exited, since an ended process stays held until it is
    // forgotten. The outcome therefore does not depend on timing.
    EXPECT_FALSE(launcher.launch());   // one process at a time
    launcher.wait_for_exit();
    EXPECT_FALSE(launcher.has_process());
    EXPECT_FALSE(launcher.running());

    launcher.set_program("/nonexistent/quorvelrt");
    // The failure must come back from launch itself, and no process may remain held, so the caller
    // has nothing to clean up.
    EXPECT_FALSE(launcher.launch());
    EXPECT_FALSE(launcher.has_process());
}

TEST(Launcher, SeesAKilledProcessAndEndsOneThatWillNotQuit)
{
    process_launcher_t launcher;
    launcher.set_program("/bin/sleep");
    launcher.set_arguments({"30"});
    ASSERT_TRUE(launcher.launch());
    EXPECT_TRUE(launcher.running());
    ::kill(launcher.process_id(), SIGKILL);
    // The signal takes effect some time after kill returns, so the end is polled for. The limit
    // turns a process that is never seen to end into a failure instead of a hang.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (launcher.running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(launcher.running());
    EXPECT_TRUE(launcher.has_process());   // held until forgotten
    launcher.forget();
    EXPECT_FALSE(launcher.has_process());

    // A process that ignores SIGTERM is killed after the kill wait.
    launcher.set_program("/bin/sh");
    // An ignored signal stays ignored across exec, so sleep inherits the trap. The exec also keeps
    // the process id, so SIGKILL hits the sleep itself and not a shell in front of it.
    launcher.set_arguments({"-c", "trap '' TERM; exec sleep 30"});
    launcher.set_exit_waits(std::chrono::milliseconds(50), std::chrono::milliseconds(100));
    ASSERT_TRUE(launcher.launch());
    // Lets the shell set its trap first. A SIGTERM arriving earlier would end it, and the step to
    // SIGKILL would go untested.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto start = std::chrono::steady_clock::now();
    launcher.wait_for_exit();
    // The expected course is 50 ms of exit wait, SIGTERM, 100 ms of kill wait, then SIGKILL: about
    // 150 ms. The bound is loose for slow machines yet far below the 30 seconds the sleep would
    // take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(launcher.has_process());
}

TEST(MessageBox, ButtonsAndAnswers)
{
    message_recorder_t messages;
    struct box_case {
        // The shown mask is what reaches the user, the result what the caller gets. With OK alone
        // even a cancel answer gives 1; with both buttons, closing the box gives 2. A mask of
        // cancel alone is shown as OK and gives 1.
        int mask, user_answer, shown, result;
    } cases[] = {
        {message_ok, message_ok, message_ok, 1},
        {message_ok, message_cancel, message_ok, 1},
        {message_ok | message_cancel, message_ok, message_ok | message_cancel, 1},
        {message_ok | message_cancel, message_cancel, message_ok | message_cancel, 2},
        {message_ok | message_cancel, 0, message_ok | message_cancel, 2},   // closed
        {message_cancel, message_cancel, message_ok, 1},
    };
    for (const auto& c : cases) {
        messages.answer = c.user_answer;
        EXPECT_EQ(c.result, show_message(nullptr, L"Caption", L"Text", c.mask)) << c.mask << "/" << c.user_answer;
        // The recorder's list grows across rows, so its last entry belongs to this row. The
        // assertion guards back(), which is undefined on an empty vector.
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(c.shown, messages.shown.back().buttons);
    }
}

TEST(MessageBox, WithNobodyToAskNothingIsConfirmed)
{
    // The previous function is put back at the end, and the checks between are non-fatal, so a
    // failing one cannot skip that and affect later tests.
    auto previous = set_message_function(nullptr);
    EXPECT_EQ(message_ok, show_message(nullptr, L"Error", L"shown on the error stream", message_ok));
    EXPECT_EQ(message_cancel, show_message(nullptr, L"Warning", L"shown on the error stream", 3));
    set_message_function(previous);
}

// A host whose program prints its arguments, one per line, into a file.
class StartingTheApplication : public Installations {
protected:
    struct host_t : i_host_t {
        std::string get_name() override { return "Rhino"; }
        // The byte 0xff never occurs in UTF-8. It must be dropped on the way to the command line,
        // turning this into "5.0.1".
        std::string get_version() override { return std::string("5.0\xff.1"); }
        // The address serves as an identity: NotInstalled compares it with the owner the message
        // was given.
        void* get_window() override { return &window; }
        bool load_data(void*, std::vector<unsigned char>&) override { return false; }
        bool save_data(void*, const std::vector<unsigned char>&) override { return false; }
        iface::iptr<i_model_object_t> create_scene(void*) override { throw std::logic_error("no scene here"); }
        void release() override {}
        int window = 0;
    };

    // Points the search at the scratch folder. As a member of the derived class, common_ is
    // destroyed before the scratch folder whose path it holds.
    void SetUp() override { common_.emplace("QUORVELRT_COMMON_DIR", scratch_.path().c_str()); }
    fs::path versions_in_common() { return scratch_.path() / "Ostrand/QuorvelRT/Versions"; }

    host_t host_;
    message_recorder_t messages_;
    std::optional<iface::scoped_environment_variable_t> common_;
};

TEST_F(StartingTheApplication, NotInstalled)
{
    process_launcher_t launcher;
    EXPECT_FALSE(launch_application(host_, "base", launcher));
    EXPECT_FALSE(launcher.has_process());
    ASSERT_EQ(1u, messages_.shown.size());
    EXPECT_EQ(&host_.window, messages_.shown[0].owner);
    EXPECT_EQ("Error", messages_.shown[0].caption);
    EXPECT_EQ("Quorvel RT application is not installed in this system.\n"
              "Both the integration plugin and the Quorvel RT application need to be installed.\n"
              "You can find Quorvel RT here: " + download_page(),
              messages_.shown[0].text);
    EXPECT_EQ(message_ok, messages_.shown[0].buttons);
}

TEST_F(StartingTheApplication, ExactArgumentsInAFolderWithSpaces)
{
    fs::path folder = scratch_.path() / "install with space";
    fs::create_directories(folder);
    fs::path record = scratch_.path() / "argv.txt";
    // The script prints its own path and then each argument on a line of its own, so an argument
    // with spaces stays in one piece. Writing to a temporary name and moving it means the record
    // appears only when complete.
    std::ofstream(folder / "quorvelrt") << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << record.string()
                                        << ".tmp' && mv '" << record.string() << ".tmp' '" << record.string()
                                        << "'\n";
    ::chmod((folder / "quorvelrt").c_str(), 0755);
    fs::create_directories(versions_in_common());
    std::ofstream(versions_in_common() / version_file_names[0]) << "1.2.4\n" << folder.string() << "\n";

    process_launcher_t launcher;
    ASSERT_TRUE(launch_application(host_, "0f8e6a1c-2b3d-4e5f-8a9b-0c1d2e3f4a5b", launcher));
    // The record may be read only after the script has ended.
    launcher.wait_for_exit();
    EXPECT_TRUE(messages_.shown.empty());
    std::ifstream in(record);
    std::vector<std::string> argv;
    for (std::string line; std::getline(in, line);)
        argv.push_back(line);
    // the host's version loses the byte that is not UTF-8
    const std::vector<std::string> expected = {(folder / "quorvelrt").string(),
                                               "-t", "-shm", "0f8e6a1c-2b3d-4e5f-8a9b-0c1d2e3f4a5b", "-h", "Rhino",
                                               "-hv", "5.0.1", "-ha", "x64"};
    // Comparing whole lists catches an extra, missing or reordered argument as well as a wrong
    // value.
    EXPECT_EQ(expected, argv);
}

TEST_F(StartingTheApplication, ProgramThatCannotStart)
{
    fs::path folder = install("broken", false);
    // The file passes the program check, being regular and executable with mode 0755, but the
    // system cannot execute it. A start that fell back to a shell for such files, as execvp does,
    // would seem to succeed here.
    std::ofstream(folder / "quorvelrt") << "not a program";
    ::chmod((folder / "quorvelrt").c_str(), 0755);
    fs::create_directories(versions_in_common());
    std::ofstream(versions_in_common() / version_file_names[3]) << "1.2.4\n" << folder.string() << "\n";

    process_launcher_t launcher;
    EXPECT_FALSE(launch_application(host_, "base", launcher));
    EXPECT_FALSE(launcher.has_process());
    ASSERT_EQ(1u, messages_.shown.size());
    EXPECT_EQ("Error", messages_.shown[0].caption);
    EXPECT_EQ("Cannot launch Quorvel RT process, please make sure both the integration plugin\n"
              "and the Quorvel RT application are up-to date.\n"
              "Please visit Quorvel RT download page for updates: " + download_page(),
              messages_.shown[0].text);
}

} // namespace
} // namespace QuorvelIntegration
