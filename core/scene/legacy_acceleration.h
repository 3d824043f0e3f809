// Reads past the acceleration structures that the older ray-tracing kernels stored inside mesh streams:
// every byte of the block is walked so that the rest of the stream can be read, and nothing is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "object_model/interfaces.h"

namespace quorvel {

// The byte-reader callback of the legacy readers: fills exactly n bytes or throws.
class deserializer_t {
public:
    using read_function = std::function<void(void* data, std::size_t n)>;

    explicit deserializer_t(read_function read) : read_(std::move(read)) {}
    // Forwards every request to the serializer's raw read.
    explicit deserializer_t(const iface::iptr<iface::i_serializer_t>& serializer);

    void read(void* data, std::size_t n) const { read_(data, n); }
    template <class T>
    T read_value() const
    {
        static_assert(std::is_trivially_copyable<T>::value, "raw reads need a trivially copyable type");
        T value{};
        read_(&value, sizeof value);
        return value;
    }
    // Reads and drops `count` records of `size` bytes through a pooled scratch block, so that a forged
    // count fails at the end of the stream instead of reserving memory. A total beyond 64 bits cannot
    // be in any stream and throws iface::end_of_stream at once.
    void skip(std::uint64_t count, std::uint64_t size) const;

private:
    read_function read_;
};

// Walks one legacy acceleration block ("empty", or "bvh4" with one of the six triangle block formats).
// Throws std::runtime_error "serialization of this accel type not supported" or "serialization of this
// triangle type not supported" for a kind the format does not define; a stream that ends inside the
// block fails as its reads fail.
void read_legacy_acceleration(const deserializer_t& reader);

// The block size of a triangle block format of the "bvh4" hierarchy, or 0 for a name it does not define.
std::uint64_t legacy_triangle_block_size(const std::string& triangle_type);

} // namespace quorvel
