// A stream buffer whose read area is a range of bytes that someone else owns (a mapped transfer object):
// a standard input stream over it reads those bytes in place, copying nothing.
#pragma once

#include <cstddef>
#include <streambuf>

namespace dorevezuvi {

class membuf_t : public std::streambuf {
public:
    membuf_t(const char* begin, std::size_t size)
    {
        char* first = const_cast<char*>(begin); // only ever read: no put area is set
        setg(first, first, first + size);
    }
};

} // namespace dorevezuvi
