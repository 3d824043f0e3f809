// Test helpers: byte vectors written as hexadecimal text, and streams over them.
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "object_model/guid.h"

using iface::guid_t;

namespace test_bytes {

// "02 00 00 00 43D4" -> the bytes; spaces and commas are ignored.
inline std::string hex(const std::string& text)
{
    std::string bytes;
    // The first digit of a pair waits here; -1 means that none is waiting.
    int high = -1;
    for (char c : text) {
        const int digit = guid_t::hex_digit(c);
        // Skipped characters do not end a pair: "4 3" gives the single byte 43.
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<char>(high << 4 | digit));
            high = -1;
        }
    }
    return bytes;
}

inline std::string to_hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // Unsigned, so that a byte of 80 or above still shifts to an index from 0 to 15.
    for (unsigned char b : bytes) {
        if (!text.empty())
            text.push_back(' ');
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

// Writing starts at position 0 and so overwrites the initial bytes rather than appending to them.
inline std::shared_ptr<std::stringstream> stream_of(const std::string& bytes)
{
    return std::make_shared<std::stringstream>(bytes, std::ios::in | std::ios::out | std::ios::binary);
}

} // namespace test_bytes
