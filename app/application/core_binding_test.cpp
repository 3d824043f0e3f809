// Binding the core from an application folder that holds some, none or a wrong build.
#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>
#include <thread>

#include "app/application/core_binding.h"
#include "app/application/test_folder.h"
#include "app/GraphEditor/ids.h"
#include "app/commands/app_ids.h"
#include "core/api/ids.h"

namespace dorevezuvi {
namespace {

namespace fs = std::filesystem;
using testing::message_recorder_t;
using testing::temp_folder_t;

const fs::path built_avx = fs::path(QUORVEL_CORE_DIR) / "quorvel-avx.so";

// The file of the C math library, a shared library that exports no creation function.
fs::path math_library()
{
    // The cast picks the double overload, since the bare name of an overloaded function has no
    // single address. dladdr then names the file that the address was loaded from, so no system
    // path is written here.
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&::cos)), &info);
    return info.dli_fname;
}

// The newline that ends the text adds no empty element: "a\nb\n" gives two lines, so the sizes
// compared below are counts of log lines.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        result.push_back(line);
    return result;
}

// The folder holds a working build under the baseline name alone, while level 11 asks for
// quorvel-avx: the first load must fail and the second succeed.
TEST(CoreBinding, MissingBuildFallsBackToBaselineOnce)
{
    temp_folder_t folder;
    fs::create_symlink(built_avx, folder.path / "quorvel-sse3.so");
    message_recorder_t messages;
    std::ostringstream log;
    core_binding_t binding;
    ASSERT_TRUE(bind_core(log, folder.path.string(), 11, binding));
    const auto written = lines(log.str());
    ASSERT_EQ(written.size(), 5u) << log.str();
    EXPECT_EQ(written[0], "CPU info: 11");
    // rfind with position 0 can match only at the start, so this is a prefix test. The loader's
    // own wording follows the prefix, so just the file name is looked for in it.
    EXPECT_EQ(written[1].rfind("Loading AVX...failed, error: ", 0), 0u) << written[1];
    EXPECT_NE(written[1].find("quorvel-avx.so"), std::string::npos) << written[1];
    EXPECT_EQ(written[2], "Loading baseline SSE3...done");
    EXPECT_EQ(written[3], "Getting symbol from dll...done");
    EXPECT_EQ(written[4], "Creating Quorvel object factory...done");
    // A failure that the fallback makes good is logged but not shown to the user.
    EXPECT_TRUE(messages.messages.empty());
    ASSERT_TRUE(binding.engine_root);
    // The chain resolves the core's classes, the editor's and the application's wrappers.
    const auto& classes = binding.object_factory->classes();
    EXPECT_EQ(classes.count(quorvel::api::clsids::SRTTransform), 1u);
    EXPECT_EQ(classes.count(clsids::quorvel_node_t), 1u);
    EXPECT_EQ(classes.count(GraphEditor::clsids::graph_t), 1u);
    // "QuorvelNode" is never made through the registry.
    iface::iptr<iface::i_unknown_t> made;
    // The class is listed in the chain, as counted above, yet create refuses it.
    EXPECT_FALSE(binding.object_factory->create(clsids::quorvel_node_t, nullptr, nullptr, iface::i_unknown_t::iid, made.slot()));
}

TEST(CoreBinding, FailuresEndTheStartUpWithTheirMessages)
{
    struct case_t {
        const char* name;
        std::uint32_t level;
        // Only null or not null matters: any text links the math library, and "math" is not used
        // as a file name.
        const char* library; // linked into the folder as quorvel-sse42.so, or none
        std::vector<std::string> log_starts;
        std::string message_start;
    } cases[] = {
        {"no build at all", 10, nullptr,
         {"CPU info: 10", "Loading SSE42...failed, error: ", "Loading baseline SSE3...failed, error: "},
         "Failed to load Quorvel library, error: "},
        {"processor below level 5", 4, nullptr,
         {"CPU info: 4", "Failed to find a suitable Quorvel library"},
         "The CPU doesn't support the required features"},
        {"a library without the entry", 10, "math",
         {"CPU info: 10", "Loading SSE42...done", "Getting symbol from dll...Failed to get symbol from dll!"},
         "Failed to load Quorvel library, error: "},
    };
    // Folder, recorder and binding are new for each case, so no link or message carries over. In
    // the last case the library does load, so the baseline is not tried and the log stops at the
    // symbol lookup.
    for (const auto& c : cases) {
        temp_folder_t folder;
        if (c.library)
            fs::create_symlink(math_library(), folder.path / "quorvel-sse42.so");
        message_recorder_t messages;
        std::ostringstream log;
        core_binding_t binding;
        EXPECT_FALSE(bind_core(log, folder.path.string(), c.level, binding)) << c.name;
        const auto written = lines(log.str());
        // Stops here on a mismatch, because the loop below indexes log_starts by the number of
        // lines written.
        ASSERT_EQ(written.size(), c.log_starts.size()) << c.name << "\n" << log.str();
        for (std::size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ(written[i].rfind(c.log_starts[i], 0), 0u) << c.name << ": " << written[i];
        // One message even when both loads fail: the first failure goes to the log alone.
        ASSERT_EQ(messages.messages.size(), 1u) << c.name;
        EXPECT_EQ(messages.messages[0].text.rfind(c.message_start, 0), 0u) << messages.messages[0].text;
        EXPECT_EQ(messages.messages[0].caption, "Message");
        EXPECT_FALSE(binding.engine_root) << c.name;
    }
}

TEST(CoreBinding, LastErrorTextWithoutAnError)
{
    std::string text;
    // A new thread starts with an empty record, so failures that earlier tests left on the main
    // thread cannot change the result. The join comes before text is read.
    std::thread([&] { text = last_error_text(); }).join();
    EXPECT_EQ(text, "No error message has been recorded");
    EXPECT_GE(active_processor_count(), 1u);
}

} // namespace
} // namespace dorevezuvi
