// 16-byte class and interface identifiers, parsed from their braced text form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

namespace iface {

struct guid_t {
    std::uint8_t data[16];

    // Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional, either case). Byte i is the
    // i-th pair of hexadecimal digits, left to right: no swapping of the first groups. Usable in
    // constant expressions, where a malformed text fails to compile.
    static constexpr guid_t parse(const char* text, std::size_t length)
    {
        guid_t id{};
        std::size_t begin = 0, end = length;
        if (length == 38) {
            if (text[0] != '{' || text[37] != '}')
                throw std::invalid_argument("invalid uuid string");
            begin = 1;
            end = 37;
        }
        if (end - begin != 36)
            throw std::invalid_argument("invalid uuid string");
        int byte = 0;
        for (std::size_t i = begin; i < end;) {
            const std::size_t offset = i - begin;
            if (offset == 8 || offset == 13 || offset == 18 || offset == 23) {
                if (text[i] != '-')
                    throw std::invalid_argument("invalid uuid string");
                ++i;
                continue;
            }
            const int high = hex_digit(text[i]);
            const int low = hex_digit(text[i + 1]);
            if (high < 0 || low < 0 || byte >= 16)
                throw std::invalid_argument("invalid uuid string");
            id.data[byte++] = static_cast<std::uint8_t>(high << 4 | low);
            i += 2;
        }
        if (byte != 16)
            throw std::invalid_argument("invalid uuid string");
        return id;
    }

    static guid_t parse(const std::string& text) { return parse(text.data(), text.size()); }

    static constexpr int hex_digit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    constexpr bool is_null() const
    {
        for (std::uint8_t b : data)
            if (b != 0)
                return false;
        return true;
    }
};

constexpr bool operator==(const guid_t& a, const guid_t& b)
{
    if (!__builtin_is_constant_evaluated()) {
        // two 8-byte loads instead of sixteen byte compares: `query_interface` runs this on every hop
        std::uint64_t a0 = 0, a1 = 0, b0 = 0, b1 = 0;
        __builtin_memcpy(&a0, a.data, 8);
        __builtin_memcpy(&a1, a.data + 8, 8);
        __builtin_memcpy(&b0, b.data, 8);
        __builtin_memcpy(&b1, b.data + 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    for (int i = 0; i < 16; ++i)
        if (a.data[i] != b.data[i])
            return false;
    return true;
}
constexpr bool operator!=(const guid_t& a, const guid_t& b) { return !(a == b); }
inline bool operator<(const guid_t& a, const guid_t& b) { return std::memcmp(a.data, b.data, 16) < 0; }

inline namespace literals {
// "{...}"_guid: an identifier fixed when the program is built.
constexpr guid_t operator""_guid(const char* text, std::size_t length) { return guid_t::parse(text, length); }
} // namespace literals

struct guid_hash {
    std::size_t operator()(const guid_t& id) const noexcept
    {
        std::uint64_t a, b;
        std::memcpy(&a, id.data, 8);
        std::memcpy(&b, id.data + 8, 8);
        return static_cast<std::size_t>(a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2)));
    }
};

} // namespace iface

template <> struct std::hash<iface::guid_t> : iface::guid_hash {};
