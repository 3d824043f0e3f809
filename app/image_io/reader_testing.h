// Helpers for reader tests: the failure text a call raises, and little-endian byte builders.
#pragma once

#include <cstdint>
#include <functional>
#include <ios>
#include <string>
#include <vector>

#include "image_files/any_image.h"
#include "image_files/test_files.h"

namespace image_io::testing {

using bytes = std::vector<unsigned char>;
using image_files::testing::read_all;
using image_files::testing::scratch_folder;

// The text of the stream failure the call raises; "" when it raises none. Other exceptions pass.
inline std::string stream_failure_of(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::ios_base::failure& failure) {
        return failure.what();
    }
    return "";
}

inline void append16(bytes& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

inline void append32(bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

inline void append(bytes& out, const bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

template <typename Image>
const Image& held(const any_image& image)
{
    return boost::variant2::get<Image>(image);
}

}  // namespace image_io::testing
