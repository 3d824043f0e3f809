// Byte streams over standard streams, checked in both directions.
#include "object_model/streams.h"

namespace iface {

void basic_ostream_imp_t::write(const void* data, std::size_t n)
{
    stream_->write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
    if (!*stream_)
        throw write_failed();
}

void basic_istream_imp_t::read(void* data, std::size_t n)
{
    if (n == 0)
        return;
    stream_->read(static_cast<char*>(data), static_cast<std::streamsize>(n));
    if (static_cast<std::size_t>(stream_->gcount()) != n)
        throw end_of_stream();
}

} // namespace iface
