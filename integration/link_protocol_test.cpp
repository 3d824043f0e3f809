// The wire: message and header layout, size limits, waits that end on a gone peer or a deadline or that a
// dead peer's queue mutex ends, the lock word.
#include "integration/link_protocol.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <new>
#include <thread>
#include <vector>

#include <boost/interprocess/shared_memory_object.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <gtest/gtest.h>

#include "integration/testing/queue_mutex.h"

namespace QuorvelIntegration {
namespace {

namespace bip = boost::interprocess;

// A fresh random UUID goes into each name because queue names are shared by the whole machine: two
// test runs at once would otherwise meet on one queue, and a name left behind by a killed run
// would make the next create_only fail.
std::string unique_name(const char* suffix)
{
    return "qvtest-" + boost::uuids::to_string(boost::uuids::random_generator()()) + suffix;
}

// A queue made and removed as the client makes them.
struct test_queue_t {
    std::string name = unique_name("-queue");
    // The name has to be declared before the queue. Members are initialised in declaration order,
    // and this initialiser already reads name.c_str().
    link_queue_t queue{bip::create_only, name.c_str(), queue_capacity, queue_message_size,
                       bip::permissions(link_permissions)};
    // The queue lives in shared memory and would outlast the process, so the name is removed here.
    // The destructor body runs before the members are destroyed, so both the name string and the
    // mapping still exist at this point.
    ~test_queue_t() { link_queue_t::remove(name.c_str()); }
};

TEST(LinkWire, MessageAndHeaderBytes)
{
    link_message_t message{link_get_data, -2, 0x0102030405060708ull};
    unsigned char bytes[16];
    std::memcpy(bytes, &message, 16);
    // The layout is little-endian with no padding: code 5 in bytes 0 to 3, aux -2 as fe ff ff ff
    // in bytes 4 to 7, and the value from byte 8 with its lowest byte, 08, first. Two processes
    // exchange these bytes, so a reordered or widened field breaks the link even where both sides
    // compile.
    const unsigned char expected[16] = {5, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(0, std::memcmp(bytes, expected, 16));

    transfer_header_t header{application_data_version, 0, 3};
    std::memcpy(bytes, &header, 16);
    // Bytes 4, 2, 1, 0 are the version word 0x00010204, then comes a zero word, and the length 3
    // fills eight bytes from offset 8.
    const unsigned char expected_header[16] = {4, 2, 1, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes, expected_header, 16));
}

TEST(LinkWire, SizeLimits)
{
    // The smallest size accepted is the 16-byte header alone. The largest is 2^31 + 15, which is
    // 16 header bytes plus 2^31 - 1 bytes of data, so a data length still fits a signed 32-bit
    // integer.
    const std::uint64_t two31 = std::uint64_t(1) << 31;
    struct announced_case {
        std::uint64_t size;
        bool accepted;
    } announced[] = {{0, false}, {15, false}, {16, true}, {two31 + 15, true}, {two31 + 16, false},
                     {std::uint64_t(1) << 40, false}, {~std::uint64_t(0), false}};
    for (auto& c : announced)
        EXPECT_EQ(c.accepted, announced_size_acceptable(c.size)) << c.size;

    // A length must fit behind the 16 header bytes and stay below 2^31. The last row guards the
    // arithmetic: 16 + (2^64 - 1) wraps round to 15, so a check that added first would find it
    // smaller than the 16 mapped bytes and accept it.
    struct length_case {
        std::uint64_t length, mapped;
        bool accepted;
    } lengths[] = {{0, 16, true}, {1, 16, false}, {4, 20, true}, {5, 20, false}, {0, 15, false},
                   {two31 - 1, two31 + 15, true}, {two31, two31 + 16, false}, {~std::uint64_t(0), 16, false}};
    for (auto& c : lengths)
        EXPECT_EQ(c.accepted, transfer_length_acceptable(c.length, c.mapped)) << c.length << " in " << c.mapped;
}

TEST(LinkWire, DataBlockShape)
{
    // Builds a block whose header claims one length while the block has another size. The copy is
    // cut to the block, so a 15-byte case holds a partial header, and nothing is copied for size
    // 0, where data() may be null.
    auto block = [](std::uint64_t length, std::size_t size) {
        std::vector<unsigned char> bytes(size, 0);
        transfer_header_t header{application_data_version, 0, length};
        if (size > 0)
            std::memcpy(bytes.data(), &header, std::min(size, sizeof header));
        return bytes;
    };
    // A block has to be exactly 16 + length bytes long: length 4 in 20 bytes is kept, 5 is one
    // byte short, and 3 leaves one byte over and is refused as well.
    struct shape_case {
        std::uint64_t length;
        std::size_t size;
        bool kept;
    } cases[] = {{0, 16, true}, {4, 20, true}, {5, 20, false}, {3, 20, false}, {0, 15, false}, {0, 0, false}};
    for (auto& c : cases) {
        auto bytes = block(c.length, c.size);
        EXPECT_EQ(c.kept, data_block_well_formed(bytes.data(), bytes.size())) << c.length << "/" << c.size;
    }
}

TEST(LinkWire, MessagesCrossWholeAndShortOnesKeepThePreset)
{
    test_queue_t q;
    link_wait_t wait;
    ASSERT_EQ(link_wait_result_t::done, send_message(q.queue, {link_done, 1, 42}, wait));
    link_message_t received{};
    ASSERT_EQ(link_wait_result_t::done, receive_message(q.queue, received, wait));
    EXPECT_EQ(link_done, received.code);
    EXPECT_EQ(1, received.aux);
    EXPECT_EQ(42u, received.value);

    // A hostile peer sending four bytes leaves the preset's aux and value.
    std::int32_t code = link_get_data;
    // Sent past send_message, so just 4 of the 16 bytes arrive. The variable still holds aux 1 and
    // value 42 from the first message; finding 0 and 0 afterwards shows that receive_message
    // resets it before copying.
    q.queue.send(&code, sizeof code, 0);
    ASSERT_EQ(link_wait_result_t::done, receive_message(q.queue, received, wait));
    EXPECT_EQ(link_get_data, received.code);
    EXPECT_EQ(0, received.aux);
    EXPECT_EQ(0u, received.value);
}

TEST(LinkWire, WaitsEndWhenThePeerIsGoneOrTheDeadlinePasses)
{
    test_queue_t q;
    std::atomic<int> checks{0};
    // Answers "alive" for checks 1 and 2 and "gone" for check 3, so the wait on the empty queue
    // lasts three slices.
    link_wait_t gone{[&] { return ++checks < 3; }};
    link_message_t message{};
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link_wait_result_t::peer_gone, receive_message(q.queue, message, gone));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(3, checks.load());   // asked once per slice, the third answer ended it
    // The 5 ms leave room for timed waits that return slightly early; without them a coarse timer
    // could fail the test.
    EXPECT_GE(took, 3 * link_wait_slice - std::chrono::milliseconds(5));
    EXPECT_EQ(link_unset_message.code, message.code);

    // With no peer check given, the deadline alone can end this wait on an empty queue.
    link_wait_t deadline{{}, std::chrono::steady_clock::now() + std::chrono::milliseconds(30)};
    EXPECT_EQ(link_wait_result_t::timed_out, receive_message(q.queue, message, deadline));

    // A full queue: the send waits and fails the same way.
    for (std::size_t i = 0; i < queue_capacity; ++i)
        ASSERT_EQ(link_wait_result_t::done, send_message(q.queue, {link_done, 0, 0}, {}));
    checks = 0;
    // 1 < 1 is false, so the first check already reports the peer gone. Nobody drains the queue,
    // so the send cannot succeed in the meantime.
    EXPECT_EQ(link_wait_result_t::peer_gone, send_message(q.queue, {link_done, 0, 0}, {[&] { return ++checks < 1; }}));
}

// A queue's mutex is held for microseconds by a live peer, for good by one killed while it held it. A
// wait outlasts a holder that lets go after more than a slice, and gives up on one that has died.
TEST(LinkWire, WaitsNeverStayOnAQueueMutexThatADeadPeerHolds)
{
    test_queue_t q;
    testing::queue_mutex_t mutex(q.name);
    {
        std::atomic<bool> held{false};
        std::thread holder([&] {
            mutex.lock();
            held = true;
            // Holding the mutex for three slices makes the sender pass at least two slice ends,
            // which is what the bound on checks below relies on. The flag is set after the lock is
            // taken; a send begun earlier could finish without a single check.
            std::this_thread::sleep_for(3 * link_wait_slice);
            mutex.unlock();
        });
        while (!held)
            std::this_thread::yield();
        int checks = 0;
        // This check always answers "alive", so nothing but the freed mutex can end the wait.
        EXPECT_EQ(link_wait_result_t::done, send_message(q.queue, {link_done, 0, 7}, {[&] { return ++checks > 0; }}));
        EXPECT_GE(checks, 2);
        holder.join();
    }

    const pid_t peer = ::fork();
    ASSERT_GE(peer, 0);
    // The child leaves with the mutex locked in shared memory. _exit skips destructors and exit
    // handlers, so the child's copy of the queue object does not remove the name the parent still
    // uses.
    if (peer == 0) {
        mutex.lock();
        ::_exit(0);
    }
    // Waiting for the child first guarantees that the mutex is taken and its holder dead before
    // either wait begins.
    ASSERT_EQ(peer, ::waitpid(peer, nullptr, 0));
    struct wait_case {
        const char* what;
        std::function<link_wait_result_t(const link_wait_t&)> wait;
    } cases[] = {
        {"a receive", [&](const link_wait_t& wait) {
             link_message_t message{};
             return receive_message(q.queue, message, wait);
         }},
        {"a send", [&](const link_wait_t& wait) { return send_message(q.queue, {link_done, 0, 0}, wait); }},
    };
    for (const auto& c : cases) {
        // Each wait runs on its own thread so that a hang shows up as a missed 10 second limit
        // rather than blocking the whole run.
        auto outcome = std::async(std::launch::async, [&] {
            int checks = 0;
            return c.wait({[&] { return ++checks < 2; }});
        });
        if (outcome.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << c.what << " stays on the mutex";
            // The destructor of a future from std::async blocks until its task ends, so returning
            // from here would hang as well. _Exit ends the process at once but does not flush
            // stdio, hence the flush before it.
            std::fflush(stdout);
            std::_Exit(1);
        }
        EXPECT_EQ(link_wait_result_t::peer_gone, outcome.get()) << c.what;
    }
}

TEST(LinkWire, LockWordIsExclusiveAndGivenBack)
{
    volatile std::uint32_t word = 0;
    EXPECT_TRUE(try_take_lock_word(&word));
    EXPECT_EQ(1u, word);
    EXPECT_FALSE(try_take_lock_word(&word));

    std::atomic<int> checks{0};
    // The word is not recursive: the thread that holds it is refused like any other. The check
    // says "alive" at 1 and "gone" at 2, so two checks are counted.
    EXPECT_EQ(link_wait_result_t::peer_gone, take_lock_word(&word, {[&] { return ++checks < 2; }}));
    EXPECT_EQ(2, checks.load());
    EXPECT_EQ(link_wait_result_t::timed_out,
              take_lock_word(&word, {{}, std::chrono::steady_clock::now() + std::chrono::milliseconds(20)}));

    // Given back by another thread while we wait.
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        give_back_lock_word(&word);
    });
    // The word is still 1 from the first take. With neither a check nor a deadline, this returns
    // only because the other thread gives the word back, and it leaves the word at 1 again.
    EXPECT_EQ(link_wait_result_t::done, take_lock_word(&word, {}));
    other.join();
    EXPECT_EQ(1u, word);
    give_back_lock_word(&word);
    EXPECT_EQ(0u, word);
    give_back_lock_word(&word);   // giving back a free word leaves it free
    EXPECT_EQ(0u, word);
}

TEST(LinkWire, ManyThreadsNeverHoldTheWordTogether)
{
    volatile std::uint32_t word = 0;
    // Plain variables on purpose: the word is all that guards them. Two threads inside together
    // could push most to 2, and a lost update would leave total below 4 x 2000 = 8000.
    int inside = 0, most = 0;
    long total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                ASSERT_EQ(link_wait_result_t::done, take_lock_word(&word, {}));
                most = std::max(most, ++inside);
                ++total;
                --inside;
                give_back_lock_word(&word);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(1, most);
    EXPECT_EQ(8000, total);
}

// The word as the link shares it: in memory mapped by several processes, each taking and giving it back
// through the inlined calls while it rewrites what the word guards.
TEST(LinkWire, ProcessesSharingTheWordNeverHoldItTogether)
{
    struct shared_t {
        volatile std::uint32_t word;
        long count, first, second;   // first and second are equal outside the word
    };
    // MAP_SHARED keeps the pages common to parent and children after fork, at the same address, so
    // the pointer captured by work stays valid in each child. A private mapping would give every
    // process its own word and nothing would be tested.
    void* mapped = ::mmap(nullptr, sizeof(shared_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, mapped);
    auto* shared = new (mapped) shared_t{0, 0, 0, 0};
    constexpr int processes = 4, rounds = 5000;
    const auto work = [shared] {
        int torn = 0;
        for (int i = 0; i < rounds; ++i) {
            while (!try_take_lock_word(&shared->word))
                ::sched_yield();
            // The writes below go first, count, second. With count at 7, first becomes 7 while
            // second is still 6 until the last write, so anyone entering in between counts a torn
            // state.
            torn += shared->first != shared->second;
            shared->first = shared->count;
            ++shared->count;
            shared->second = shared->first;
            give_back_lock_word(&shared->word);
        }
        return torn;
    };
    std::vector<pid_t> children;
    for (int p = 1; p < processes; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must not return into the test runner, where it would go on with the remaining
        // tests. _Exit carries its result out as the exit status.
        if (child == 0)
            std::_Exit(work() == 0 ? 0 : 1);
        children.push_back(child);
    }
    // The parent is the fourth worker: the loop above starts at 1 and makes three children, which
    // gives 4 x 5000 = 20000 increments in all.
    EXPECT_EQ(0, work());
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a child saw a holder's writes half done";
    }
    EXPECT_EQ(long(processes) * rounds, shared->count);
    EXPECT_EQ(0u, shared->word);
    ::munmap(mapped, sizeof(shared_t));
}

} // namespace
} // namespace QuorvelIntegration
