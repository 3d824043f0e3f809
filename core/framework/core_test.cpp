// The engine core: edit nesting, engines, the root and the four shared libraries.
#include "core/framework/core.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/api/quorvel.h"
#include "core/framework/core_object.h"
#include "core/framework/testing/test_engine.h"

using namespace quorvel;

namespace {

// An engine that logs its calls and the edit depth it saw.
struct registered_engine_t {
    // The engine's calls are recorded into the caller's log, so each test declares the log before
    // the engine and the log outlives it.
    registered_engine_t(const std::string& name, std::vector<std::string>* log)
        : engine(quorvel::testing::log_calls(*log, name))
    {
    }
    quorvel::testing::test_engine_t engine;
};

} // namespace

// The number after "@" is the depth at the call: pause comes once the count has reached 1, resume
// while it is still 1.
TEST(EngineCore, OutermostEditPausesAndResumesOnce)
{
    std::vector<std::string> log;
    registered_engine_t engine("e", &log);
    core().begin_edit();
    core().begin_edit();
    core().begin_edit();
    core().end_edit();
    core().end_edit();
    // Two of the three brackets are closed here (depth 3 to 1), so a resume sent by an inner end
    // would already show.
    EXPECT_EQ(log, (std::vector<std::string>{"e pause@1"}));
    core().end_edit();
    EXPECT_EQ(log, (std::vector<std::string>{"e pause@1", "e resume@1"}));
    EXPECT_EQ(core().edit_depth(), 0);
}

TEST(EngineCore, EngineJoiningDuringAnEditIsOnlyResumed)
{
    std::vector<std::string> log;
    core().begin_edit();
    {
        // Scoped inside the open edit, so the engine misses the pause but is still alive when the
        // end resumes it.
        registered_engine_t late("late", &log);
        core().end_edit();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"late resume@1"}));
}

// The depth is shared by the tests in this process, so each must leave it at 0 for the next one's
// counts to hold.
TEST(EngineCore, WithoutEnginesEditsOnlyCount)
{
    core().begin_edit();
    EXPECT_EQ(core().edit_depth(), 1);
    core().end_edit();
    EXPECT_EQ(core().edit_depth(), 0);
}

TEST(EngineCore, StopReachesPausedEngines)
{
    std::vector<std::string> log;
    registered_engine_t engine("e", &log);
    core().begin_edit();
    core().stop_engines();
    core().end_edit();
    EXPECT_EQ(log, (std::vector<std::string>{"e pause@1", "e stop@1", "e resume@1"}));
}

TEST(EngineCore, EditBracketClosesOnException)
{
    try {
        // Unwinding destroys the bracket before the handler is entered, so the depth is back at 0
        // by the check after it.
        edit_bracket_t bracket;
        EXPECT_EQ(core().edit_depth(), 1);
        throw std::runtime_error("edit failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(core().edit_depth(), 0);
}

// A thread that lets the gate go while another has waited for it a while, and at once asks for it again (an
// editor's next bracket), comes after the one that waited: asked for without waiting, the gate is not its own
// until the other has had it. A wait that ran out keeps nothing for anyone.
TEST(EditGate, ALetGoGateGoesFirstToTheThreadsThatWaitedForIt)
{
    core_t& gate = core();
    // The outcome hangs on thread timing, so one round could pass by luck.
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        gate.hold_edits();
        std::atomic<bool> had{false};
        std::thread waiter([&] {
            gate.hold_edits();
            // Set while the gate is still held, so whoever gets the gate next sees it.
            had.store(true);
            gate.release_edits();
        });
        // Without this wait the gate could be let go before the other thread had asked, and taking
        // it back at once would prove nothing.
        while (!gate.edits_waiting())
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gate.release_edits();
        // A refusal is fine, since the waiter may be next or still inside; only a grant before the
        // waiter's turn fails.
        if (gate.try_hold_edits_for(std::chrono::milliseconds(0))) {
            EXPECT_TRUE(had.load()) << "the gate was taken back before the thread that waited had it";
            gate.release_edits();
        }
        waiter.join();
        EXPECT_TRUE(had.load());
    }

    gate.hold_edits();
    // Joined before the release below, so the gate is held for the whole 20 ms and the wait must
    // run out.
    std::thread([&] { EXPECT_FALSE(gate.try_hold_edits_for(std::chrono::milliseconds(20))); }).join();
    gate.release_edits();
    // A fresh thread gets the free gate without waiting, which shows that the expired wait left no
    // claim on it.
    std::thread([&] {
        EXPECT_TRUE(gate.try_hold_edits_for(std::chrono::milliseconds(0)));
        gate.release_edits();
    }).join();
    EXPECT_FALSE(gate.edits_waiting());
}

TEST(EngineCore, AlignedObjects)
{
    std::vector<std::string> log;
    for (int i = 0; i < 8; ++i) {
        auto* engine = new quorvel::testing::test_engine_object_t(nullptr, quorvel::testing::log_calls(log, "a"), nullptr);
        iface::iptr<iface::i_unknown_t> hold(engine);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(engine) % 64, 0u);
    }
}

namespace {

struct loaded_core_t {
    // RTLD_NOW makes an unresolved function fail the load itself rather than a later call;
    // RTLD_LOCAL keeps one build's symbols from serving libraries loaded after it.
    explicit loaded_core_t(const std::string& path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~loaded_core_t()
    {
        if (handle)
            dlclose(handle);
    }
    void* handle;
};

using create_t = void (*)(iface::iptr<api::i_quorvel_t>*);

} // namespace

// The builds this tree makes, as configured ("avx,sse42,sse41,sse3" in a full tree).
static std::vector<std::string> configured_builds()
{
    std::vector<std::string> builds;
    std::string names = QUORVEL_CORE_BUILD_NAMES;
    for (size_t start = 0; start <= names.size();) {
        // The last name has no comma after it, so npos is cut to the length. For "avx,sse42" the
        // pieces are [0, 3) and [4, 9), then start becomes 10 and the loop ends.
        const size_t end = std::min(names.find(',', start), names.size());
        if (end > start)
            builds.push_back("quorvel-" + names.substr(start, end - start));
        start = end + 1;
    }
    return builds;
}

TEST(SharedLibraries, EachBuildCreatesARoot)
{
    const auto builds = configured_builds();
    // An empty list would skip the loop and pass without loading anything.
    ASSERT_FALSE(builds.empty());
    for (const std::string& build : builds) {
        const std::string path = std::string(QUORVEL_BINARY_DIR) + "/bin/" + build + ".so";
        loaded_core_t library(path);
        ASSERT_NE(library.handle, nullptr) << dlerror();
        // Nothing checks this cast: create_t has to match the entry's real signature.
        auto create = reinterpret_cast<create_t>(dlsym(library.handle, "quorvel_create"));
        ASSERT_NE(create, nullptr) << build;
        // nothing but the entry is exported
        EXPECT_EQ(dlsym(library.handle, "_ZN7quorvel4coreEv"), nullptr) << build;

        // Declared after the library, so that even an early return from a failed assertion
        // releases the root before the library is unloaded.
        iface::iptr<api::i_quorvel_t> root;
        create(&root);
        ASSERT_TRUE(root) << build;
        auto registry = root->object_factory();
        ASSERT_TRUE(registry);
        EXPECT_EQ(root->object_factory(), registry);
        EXPECT_GE(registry->classes().size(), 2u);
        root->begin_edit();
        root->end_edit();
        root->stop_engines();
        // Both pointers go while the library is loaded, since releasing them runs its code.
        registry.reset();
        root.reset();
    }
}

