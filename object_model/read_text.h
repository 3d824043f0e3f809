// Reading a stored text of a given length without trusting the length: the text grows as its bytes
// arrive, so a forged length fails at the end of the stream instead of reserving memory up front.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace iface {

template <class ReadBytes>
void read_text(ReadBytes&& read_bytes, std::uint64_t length, std::string& text)
{
    constexpr std::uint64_t chunk = 1u << 20;
    text.clear();
    if (length <= chunk) {
        text.resize(static_cast<std::size_t>(length));
        if (length)
            read_bytes(&text[0], static_cast<std::size_t>(length));
        return;
    }
    for (std::uint64_t done = 0; done < length;) {
        const std::uint64_t n = std::min(chunk, length - done);
        text.resize(static_cast<std::size_t>(done + n));
        read_bytes(&text[static_cast<std::size_t>(done)], static_cast<std::size_t>(n));
        done += n;
    }
}

} // namespace iface
