// Waits in slices and the lock word of the host link.
#include "integration/link_protocol.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include <boost/interprocess/sync/spin/wait.hpp>

namespace QuorvelIntegration {

namespace {

using clock_t_ = std::chrono::steady_clock;

// Between a wait's tries: for its first tens of microseconds only a yield of the processor, so that a
// quick answer is seen at once; then sleeps from tens of microseconds doubling to a few milliseconds, so
// that a long wait costs little.
constexpr std::chrono::microseconds yielding_span{50};
constexpr std::chrono::microseconds first_pause{50};
constexpr std::chrono::microseconds longest_pause{5000};

// After a slice ended without success: whether the wait goes on, and if not, why.
bool keep_waiting(const link_wait_t& wait, link_wait_result_t& result)
{
    if (wait.peer_alive && !wait.peer_alive()) {
        result = link_wait_result_t::peer_gone;
        return false;
    }
    if (clock_t_::now() >= wait.deadline) {
        result = link_wait_result_t::timed_out;
        return false;
    }
    return true;
}

clock_t_::time_point next_slice_end(const link_wait_t& wait)
{
    const auto now = clock_t_::now();
    return wait.deadline - now < link_wait_slice ? wait.deadline : now + link_wait_slice;
}

// Repeats `try_once` (true when done) until it succeeds or the wait ends.
template <class try_once_t>
link_wait_result_t keep_trying(const link_wait_t& wait, try_once_t try_once)
{
    auto pause = first_pause;
    const auto yielding_end = clock_t_::now() + yielding_span;
    auto slice_end = next_slice_end(wait);
    link_wait_result_t result = link_wait_result_t::done;
    for (;;) {
        try {
            if (try_once())
                return link_wait_result_t::done;
        } catch (const boost::interprocess::interprocess_exception& error) {
            // the queue's lock was held for a whole slice: by a peer that may have died holding it
            if (error.get_error_code() != boost::interprocess::timeout_when_locking_error)
                throw;
        }
        const auto now = clock_t_::now();
        if (now >= slice_end) {
            if (!keep_waiting(wait, result))
                return result;
            slice_end = next_slice_end(wait);
        }
        if (now < yielding_end) {
            std::this_thread::yield();
            continue;
        }
        std::this_thread::sleep_for(std::min<clock_t_::duration>(pause, slice_end - now));
        pause = std::min(pause * 2, longest_pause);
    }
}

} // namespace

bool data_block_well_formed(const void* bytes, std::size_t size)
{
    if (size < sizeof(transfer_header_t))
        return false;
    transfer_header_t header;
    std::memcpy(&header, bytes, sizeof header);
    return header.length < payload_limit && header.length == size - sizeof(transfer_header_t);
}

link_wait_result_t send_message(link_queue_t& queue, const link_message_t& message, const link_wait_t& wait)
{
    return keep_trying(wait, [&] { return queue.try_send(&message, sizeof message, 0); });
}

link_wait_result_t receive_message(link_queue_t& queue, link_message_t& message, const link_wait_t& wait)
{
    return keep_trying(wait, [&] {
        message = link_unset_message;
        link_queue_t::size_type received = 0;
        unsigned int priority = 0;
        return queue.try_receive(&message, sizeof message, received, priority);
    });
}

link_wait_result_t take_lock_word(volatile std::uint32_t* word, const link_wait_t& wait)
{
    boost::interprocess::spin_wait back_off;
    auto slice_end = clock_t_::now() + link_wait_slice;
    link_wait_result_t result = link_wait_result_t::done;
    for (;;) {
        if (try_take_lock_word(word))
            return link_wait_result_t::done;
        back_off.yield();
        auto now = clock_t_::now();
        if (now >= slice_end || now >= wait.deadline) {
            if (!keep_waiting(wait, result))
                return result;
            slice_end = now + link_wait_slice;
        }
    }
}

const char* describe(link_wait_result_t result)
{
    switch (result) {
    case link_wait_result_t::done:
        return "done";
    case link_wait_result_t::peer_gone:
        return "the other side of the link has ended";
    case link_wait_result_t::timed_out:
        return "the other side of the link did not answer in time";
    }
    return "unknown";
}

} // namespace QuorvelIntegration
