// The project data kept in a Shade3D document's stream: version, both sizes and the zlib data, written in
// chunks that the stream's 32-bit length can carry.
#pragma once

#include <cstdint>
#include <vector>

#include "sxsdk.h"

namespace QuorvelShade3D {

constexpr int record_version = 2;
// The stream's raw calls take a signed 32-bit length.
constexpr std::uint64_t record_chunk_limit = 2147483647u;

// The lengths of the chunks of `compressed_size` bytes as a record of that version lays them out (the last
// chunk may be empty).
std::vector<std::uint64_t> record_chunk_sizes(int version, std::uint64_t compressed_size);

// Writes the whole blob as one record. False, writing nothing, for an empty blob, one of 2^31 bytes or more,
// or a failed compression; false too when the stream fails midway.
bool save_record(sxsdk::stream_interface& stream, const std::vector<unsigned char>& blob);

// Reads one record into `blob`. Only a record that decodes to a whole data block replaces the blob and gives
// true; anything else (a failing or short stream, a size of 2^31 or more, damaged data, an empty record)
// leaves the blob as it was and gives false.
bool load_record(sxsdk::stream_interface& stream, std::vector<unsigned char>& blob);

} // namespace QuorvelShade3D
