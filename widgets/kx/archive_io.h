// Whole values to and from bytes through boost.serialization binary archives. Loading reads from memory, so
// every stored count is checked against the bytes left, and fills a copy: a refused load leaves the target
// as it was. A record stored by a newer program ("Obsolete software") and every malformed archive end in an
// exception.
#pragma once

#include "widgets/kx/archive_forms.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <sstream>
#include <string>

namespace kx {

[[noreturn]] void rethrow_archive_failure(const boost::archive::archive_exception& failure);

// Throws unless the bytes begin with the archive signature: the archive's own header read would otherwise
// allocate whatever length the bytes claim.
void check_archive_signature(const std::string& bytes);

template <class T>
std::string save_to_bytes(const T& value)
{
    std::ostringstream stream(std::ios::binary);
    {
        boost::archive::binary_oarchive archive(stream);
        archive << value;
    }
    return stream.str();
}

template <class T>
void load_from_bytes(const std::string& bytes, T& value)
{
    check_archive_signature(bytes);
    memory_source source(bytes.data(), bytes.size());
    archive::input_scope scope(&source);
    T loaded(value);
    try {
        boost::archive::binary_iarchive archive(source);
        archive >> loaded;
    } catch (const boost::archive::archive_exception& failure) {
        rethrow_archive_failure(failure);
    }
    value = std::move(loaded);
}

} // namespace kx
