// The process-wide pool of scratch blocks into which the legacy acceleration blocks of old mesh streams
// are read and dropped; the engine core's shutdown empties it.
#pragma once

#include <cstddef>
#include <memory>

namespace quorvel {

class legacy_block_pool {
public:
    static constexpr std::size_t block_size = 64 * 1024;

    // Hands the block back to the pool; it never allocates, so it cannot fail.
    struct return_block {
        void operator()(unsigned char* block) const noexcept;
    };
    using block_t = std::unique_ptr<unsigned char[], return_block>;

    // A pooled block, or a new one when the pool is empty; `block_size` bytes.
    static block_t take();
    // Under the pool's mutex: frees every pooled block and empties the pool. Blocks in use come back
    // to the (then empty) pool as usual.
    static void clear();
    // Blocks waiting in the pool.
    static std::size_t pooled();
};

} // namespace quorvel
