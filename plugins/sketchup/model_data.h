// The project data kept in a SketchUp model: the zlib stream of the data cut into chunks of 10,000,000 bytes,
// each chunk a list of integers carrying three bytes apiece after a leading byte count. These are the pure
// halves of the host adapter's load_data and save_data; the dictionary access lives with the adapter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace QuorvelSketchUp {

constexpr std::size_t data_chunk_bytes = 10'000'000;
// Sizes and counts kept in the model are refused from this on.
constexpr std::int64_t stored_size_limit = std::int64_t(1) << 31;

// The zlib stream of the data (zlib's `compress` at its default level); nothing when zlib fails.
std::optional<std::vector<unsigned char>> compress_project_data(const std::vector<unsigned char>& data);
// How many chunks a stream of `compressed_size` bytes is written as.
std::size_t chunk_count_for_writing(std::size_t compressed_size);
// Chunk `index` of the stream: its byte count, then one integer per three bytes (bytes past the stream's
// end count as 0).
void chunk_elements(const std::vector<unsigned char>& stream, std::size_t index, std::vector<std::uint32_t>& out);

// A chunk as the model holds it: missing (nil), a list of integers, or anything else.
struct stored_chunk_t {
    enum kind_t { missing, integers, malformed } kind = missing;
    std::vector<std::int64_t> elements;
};

// How many chunks are read for the stored version ("serialization_v", 0 when missing) and stream size.
std::size_t chunk_count_for_reading(std::int64_t version, std::int64_t compressed_size);

// The zlib stream put together from the chunks, with four bytes of zeros after it; nothing when the size
// is 0 or at least 2^31, exceeds what the chunks carry, or a chunk is no list of integers.
std::optional<std::vector<unsigned char>> assemble_stream(std::int64_t version, std::int64_t compressed_size,
                                                          const std::vector<stored_chunk_t>& chunks);

// The data kept in the model, or nothing when it is absent or cannot be whole: a size of 0, sizes at or
// above 2^31, a stream longer than its chunks can carry, a chunk that is no list of integers, a damaged
// stream or one that does not inflate to exactly `buffer_size` bytes.
std::optional<std::vector<unsigned char>> decode_project_data(std::int64_t version, std::int64_t buffer_size,
                                                             std::int64_t compressed_size,
                                                             const std::vector<stored_chunk_t>& chunks);

} // namespace QuorvelSketchUp
