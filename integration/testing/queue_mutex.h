// Test helper: the mutex that a link queue keeps in its header, reached where the queue's own code reaches it
// (at the start of the queue's segment, past the segment's own word), so that a test can hold it as a peer
// killed inside a send or a receive leaves it held.
#pragma once

#include <string>

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include "integration/link_protocol.h"

namespace QuorvelIntegration::testing {

class queue_mutex_t {
public:
    explicit queue_mutex_t(const std::string& queue_name)
    {
        namespace bip = boost::interprocess;
        using segment_t = bip::ipcdetail::managed_open_or_create_impl<bip::shared_memory_object, 0, true, false>;
        bip::shared_memory_object object(bip::open_only, queue_name.c_str(), bip::read_write);
        region_ = bip::mapped_region(object, bip::read_write);
        header_ = reinterpret_cast<header_t*>(static_cast<char*>(region_.get_address()) +
                                              segment_t::ManagedOpenOrCreateUserOffset);
    }
    // Taken as the queue takes it, so without a limit only while nobody holds it for good.
    void lock() { header_->m_mutex.lock(); }
    void unlock() { header_->m_mutex.unlock(); }

private:
    using header_t = boost::interprocess::ipcdetail::mq_hdr_t<link_void_pointer_t>;
    boost::interprocess::mapped_region region_;
    header_t* header_ = nullptr;
};

} // namespace QuorvelIntegration::testing
