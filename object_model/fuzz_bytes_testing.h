// The bytes of a fuzz input read as a stream of values, for structure-aware fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace iface {

// Past the input's end every value reads as 0, so that a short input still drives a whole case.
struct fuzz_bytes_t {
    const std::uint8_t* data;
    std::size_t size;
    template <class T>
    T next()
    {
        T value{};
        const std::size_t n = size < sizeof(T) ? size : sizeof(T);
        if (n > 0)
            std::memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }
};

} // namespace iface
