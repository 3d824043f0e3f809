// The process-wide ring through which the fixed English texts of kx become display texts. The host installs
// the converter; the ring only hands out one of its 64 slots per call.
#pragma once

#include <boost/function.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace kx {

struct text_ring_t {
    boost::function<void(const char*, std::wstring&)> converter;
    std::vector<std::wstring> slots;
    int32_t index = 0;
};

// The one ring of the process (user-interface thread only).
text_ring_t& text_ring();

// Fills the next slot through the converter and returns a copy of it: a caller never holds a slot that a
// later call rewrites.
std::wstring translate_text(const char* text);

} // namespace kx
