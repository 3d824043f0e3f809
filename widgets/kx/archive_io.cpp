// Memory sources, the count checks and the stored forms of wide texts and long values.
#include "widgets/kx/archive_io.h"

#include "widgets/kx/text_codec.h"

#include <boost/archive/basic_archive.hpp>
#include <cstring>

namespace kx {
namespace archive {
namespace {
// Keeps damaged archives from asking for more memory than their data justifies. This per-thread
// pointer names the source being read, and check_count holds each stored count against what that
// source has left. An input_scope sets the pointer and puts the previous one back when it ends, so
// nested scopes must end in reverse order. The rest gives memory_source its seeking, converts
// stored texts and longs, and checks signatures and failures.
thread_local const memory_source* current_source = nullptr;
} // namespace

input_scope::input_scope(const memory_source* source) : previous_(current_source) { current_source = source; }
input_scope::~input_scope() { current_source = previous_; }

std::size_t bytes_left()
{
    return current_source ? current_source->remaining() : std::numeric_limits<std::size_t>::max();
}

void check_count(std::uint64_t count, std::size_t item_bytes)
{
    const std::size_t left = bytes_left();
    if (item_bytes == 0)
        item_bytes = 1;
    // Dividing avoids the overflow that count * item_bytes could have. With 10 bytes left and
    // items of 4, the limit is 2, so a count of 3 throws.
    if (count > left / item_bytes)
        throw std::runtime_error("A stored count (" + std::to_string(count) + ") exceeds the data left in the archive");
}

std::u16string wide_to_stored(const std::wstring& text) { return wide_to_utf16(text); }
std::wstring stored_to_wide(const std::u16string& units) { return utf16_to_wide(units); }

std::int32_t narrow_long(long value)
{
    // Tested before the cast, which would otherwise silently change the value. Where long has 64
    // bits, 2147483648 throws.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw std::runtime_error("The value " + std::to_string(value) + " does not fit a stored 32-bit \"long\"");
    return std::int32_t(value);
}

} // namespace archive

memory_source::memory_source(const char* data, std::size_t size)
{
    // setg wants a non-const pointer, though the bytes are only read. They are not copied, so they
    // must outlive the source.
    char* begin = const_cast<char*>(data);
    setg(begin, begin, begin + size);
}

std::streambuf::pos_type memory_source::seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode)
{
    const off_type size = egptr() - eback();
    off_type base = direction == std::ios_base::beg ? 0 : direction == std::ios_base::cur ? gptr() - eback() : size;
    const off_type target = base + offset;
    // The end itself is a valid target. With 10 bytes and the position at 4, moving by -5 fails
    // and leaves the position alone.
    if (target < 0 || target > size)
        return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

std::streambuf::pos_type memory_source::seekpos(pos_type position, std::ios_base::openmode mode)
{
    return seekoff(off_type(position), std::ios_base::beg, mode);
}

void check_archive_signature(const std::string& bytes)
{
    const std::string signature = boost::archive::BOOST_ARCHIVE_SIGNATURE();
    std::uint64_t length = 0;
    if (bytes.size() >= 8)
        std::memcpy(&length, bytes.data(), 8);
    // An archive starts with an 8-byte length and the signature's text. The size test comes first
    // because compare throws when its start lies beyond the end.
    if (bytes.size() < 8 + signature.size() || length != signature.size() || bytes.compare(8, signature.size(), signature) != 0)
        throw boost::archive::archive_exception(boost::archive::archive_exception::invalid_signature);
}

void rethrow_archive_failure(const boost::archive::archive_exception& failure)
{
    if (failure.code == boost::archive::archive_exception::unsupported_class_version)
        throw std::runtime_error("Obsolete software");
    // Passes on the exception being handled, so this function must be called from within a catch
    // block.
    throw;
}

} // namespace kx
