// Waits in slices and the lock word of the host link.
#include "integration/link_protocol.h"

#include <algorithm>
#include <cstring>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/interprocess/detail/atomic.hpp>
#include <boost/interprocess/sync/spin/wait.hpp>

namespace QuorvelIntegration {

namespace {

using clock_t_ = std::chrono::steady_clock;

// The end of the next slice as the queue wants it, never past the wait's deadline.
boost::posix_time::ptime next_slice_end(const link_wait_t& wait)
{
    auto now = clock_t_::now();
    auto slice = std::chrono::duration_cast<std::chrono::microseconds>(link_wait_slice);
    if (wait.deadline != clock_t_::time_point::max()) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(wait.deadline - now);
        slice = std::max(std::chrono::microseconds(0), std::min(slice, left));
    }
    return boost::posix_time::microsec_clock::universal_time() + boost::posix_time::microseconds(slice.count());
}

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
    link_wait_result_t result = link_wait_result_t::done;
    do {
        if (queue.timed_send(&message, sizeof message, 0, next_slice_end(wait)))
            return link_wait_result_t::done;
    } while (keep_waiting(wait, result));
    return result;
}

link_wait_result_t receive_message(link_queue_t& queue, link_message_t& message, const link_wait_t& wait)
{
    link_wait_result_t result = link_wait_result_t::done;
    do {
        message = link_unset_message;
        link_queue_t::size_type received = 0;
        unsigned int priority = 0;
        if (queue.timed_receive(&message, sizeof message, received, priority, next_slice_end(wait)))
            return link_wait_result_t::done;
    } while (keep_waiting(wait, result));
    return result;
}

bool try_take_lock_word(volatile std::uint32_t* word)
{
    return boost::interprocess::ipcdetail::atomic_cas32(word, 1, 0) == 0;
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

void give_back_lock_word(volatile std::uint32_t* word)
{
    boost::interprocess::ipcdetail::atomic_cas32(word, 0, 1);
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
