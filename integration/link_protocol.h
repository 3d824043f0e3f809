// The wire of the host link, shared by the application and every plug-in: names, the 16-byte message, its
// codes, the transfer header, the size limits both sides hold to, the lock word and the waits in slices.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The queue's mutex is not robust: a peer that dies holding it leaves it taken for good. With these two
// definitions its lock is a timed lock that throws, so that a wait here can give up on it. They change the
// queue's inline code, so every unit that includes the queue must see them alike: they come with the
// integration_link target, and cmake/check_queue_units.cmake finds any unit that includes the queue's
// headers other than through this one.
#if !defined(BOOST_INTERPROCESS_ENABLE_TIMEOUT_WHEN_LOCKING) || !defined(BOOST_INTERPROCESS_TIMEOUT_WHEN_LOCKING_DURATION_MS)
#error "the host link's units are built with the definitions of the integration_link target"
#endif
#include <boost/interprocess/ipc/message_queue.hpp>
#include <boost/interprocess/offset_ptr.hpp>

namespace QuorvelIntegration {

// Native little-endian, the same in 32- and 64-bit builds; always sent whole with priority 0.
struct link_message_t {
    std::int32_t code;
    std::int32_t aux;
    std::uint64_t value;
};
static_assert(sizeof(link_message_t) == 16, "a link message is 16 bytes on the wire");

enum link_code_t : std::int32_t {
    link_quit = 0,
    link_set_data = 1,
    link_set_scene = 2,
    link_done = 3,
    link_stop = 4,
    link_get_data = 5,
    link_frame_scene = 6,
    link_get_modified = 7,
};

// A receiver presets its buffer to this before every receive; no side handles code 9.
constexpr link_message_t link_unset_message{9, 0, 0};

// The header at offset 0 of every transfer object; the payload follows at offset 16.
struct transfer_header_t {
    std::uint32_t version;
    std::uint32_t padding;
    std::uint64_t length;
};
static_assert(sizeof(transfer_header_t) == 16, "a transfer header is 16 bytes on the wire");

constexpr std::uint32_t scene_stream_version = 0x00010000;       // 1.0.0, scenes from the plug-ins
constexpr std::uint32_t application_data_version = 0x00010204;   // 1.2.4, the application's data

// Name suffixes, appended to the link's base name.
constexpr const char* lock_word_suffix = "-mutex-shm";
constexpr const char* transfer_suffix = "-transfer";

// The four queues in the order both sides keep them.
enum link_queue_index_t : int {
    queue_application_requests = 0,   // "-QVSendToCLMQ": application -> client's receive thread
    queue_client_answers = 1,          // "-QVSendToQVMQ": receive thread -> application
    queue_client_requests = 2,         // "-CLSendToQVMQ": client -> application's listener
    queue_application_answers = 3,     // "-CLSendToCLMQ": listener -> client
};
constexpr const char* queue_suffixes[4] = {"-QVSendToCLMQ", "-QVSendToQVMQ", "-CLSendToQVMQ", "-CLSendToCLMQ"};
constexpr std::size_t queue_capacity = 10;
constexpr std::size_t queue_message_size = sizeof(link_message_t);

// The queue's memory looks the same to 32- and 64-bit builds: 32-bit counts, 64-bit offsets.
using link_void_pointer_t = boost::interprocess::offset_ptr<void, std::int32_t, std::uint64_t>;
using link_queue_t = boost::interprocess::message_queue_t<link_void_pointer_t>;

// Every named object of the link is made with these permissions.
constexpr unsigned link_permissions = 0600;

// Size limits. A payload stays below 2^31 bytes (the application takes the length as a signed 32-bit
// count); an announced size (the closing exchange's value, the answer to a data request) lies in
// [16, 2^31 + 16).
constexpr std::uint64_t payload_limit = std::uint64_t(1) << 31;
inline bool announced_size_acceptable(std::uint64_t size)
{
    return size >= sizeof(transfer_header_t) && size < payload_limit + sizeof(transfer_header_t);
}
// A transfer object of mapped_size bytes is read only when its header's length fits inside it.
inline bool transfer_length_acceptable(std::uint64_t length, std::uint64_t mapped_size)
{
    return mapped_size >= sizeof(transfer_header_t) && length < payload_limit &&
           length <= mapped_size - sizeof(transfer_header_t);
}
// A data block is a header whose length accounts for every byte after it; anything else is not kept.
bool data_block_well_formed(const void* bytes, std::size_t size);

// Waiting. Every send, receive and lock wait runs in slices of 100 ms and asks between them whether the
// peer is still there; a peer that is gone fails the wait, and so does a deadline when one is set. A queue
// is only ever tried, never waited on inside: its own waits sleep on a condition variable, which takes the
// queue's mutex back without a time limit, so they would stay for good on a mutex that a dead peer holds.
// Between tries the wait sleeps, briefly at first and longer the longer it waits. A try whose lock is not
// had within a slice counts as a failed try: the peer is asked whether it lives, as after any slice.
constexpr std::chrono::milliseconds link_wait_slice{100};
static_assert(BOOST_INTERPROCESS_TIMEOUT_WHEN_LOCKING_DURATION_MS == link_wait_slice.count(),
              "a queue's lock is given up after one slice");

enum class link_wait_result_t { done, peer_gone, timed_out };

struct link_wait_t {
    std::function<bool()> peer_alive;   // empty: the peer is taken as alive
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

link_wait_result_t send_message(link_queue_t& queue, const link_message_t& message, const link_wait_t& wait);
// Presets the message to link_unset_message, so a short message keeps the preset's remaining fields.
link_wait_result_t receive_message(link_queue_t& queue, link_message_t& message, const link_wait_t& wait);

// The lock word: a 32-bit word in shared memory, 0 free and 1 held, taken by compare-and-swap with the
// interprocess library's spin back-off and given back by compare-and-swap from 1 to 0. Taking it is an
// acquire and giving it back a release, so what the holder reads and writes stays between the two
// wherever the calls are inlined. On x86 either is the lock-prefixed compare-and-exchange that the
// interprocess library's own compare-and-swap is, so a peer built with that one shares the word.
inline bool try_take_lock_word(volatile std::uint32_t* word)
{
    std::uint32_t expected = 0;
    return __atomic_compare_exchange_n(word, &expected, 1u, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
}
link_wait_result_t take_lock_word(volatile std::uint32_t* word, const link_wait_t& wait);
// Giving back a free word leaves it free.
inline void give_back_lock_word(volatile std::uint32_t* word)
{
    std::uint32_t expected = 1;
    __atomic_compare_exchange_n(word, &expected, 0u, false, __ATOMIC_RELEASE, __ATOMIC_RELAXED);
}

// The text of a wait's outcome for messages and logs.
const char* describe(link_wait_result_t result);

} // namespace QuorvelIntegration
