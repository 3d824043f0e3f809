// Byte streams over standard streams, checked in both directions.
#include "object_model/streams.h"

namespace iface {

// Both go straight to the stream buffer: an unformatted write or read without the per-call sentry,
// with the stream's state set as the stream's own write and read would set it.
void basic_ostream_imp_t::write(const void* data, std::size_t n)
{
    std::streambuf* buffer = stream_->rdbuf();
    if (!*stream_ || !buffer ||
        buffer->sputn(static_cast<const char*>(data), static_cast<std::streamsize>(n)) !=
            static_cast<std::streamsize>(n)) {
        stream_->setstate(std::ios::badbit);
        throw write_failed();
    }
}

void basic_istream_imp_t::read(void* data, std::size_t n)
{
    if (n == 0)
        return;
    std::streambuf* buffer = stream_->rdbuf();
    if (!*stream_ || !buffer ||
        buffer->sgetn(static_cast<char*>(data), static_cast<std::streamsize>(n)) !=
            static_cast<std::streamsize>(n)) {
        stream_->setstate(std::ios::eofbit | std::ios::failbit);
        throw end_of_stream();
    }
}

} // namespace iface
