/*
 * Serves OpenEXR's reads, writes and seeks from a C file stream and turns failures into Iex
 * exceptions. Neither adapter keeps a position of its own: both ask and move the FILE through the
 * same two helpers, so other users of that FILE share its position.
 */
#include "image_files/exr_streams.h"

#include <cerrno>
#include <limits>
#include <sys/types.h>

#include <OpenEXR/Iex.h>

namespace boost { namespace gil { namespace detail {

namespace {

// 64-bit positions: files of 2 GiB and more are served too.
uint64_t position_of(FILE* file)
{
    const off_t position = ftello(file);
    // Checked before the cast, which would turn -1 into a huge position.
    if (position < 0)
        throw Iex::IoExc("Cannot get the position in the file.");
    return static_cast<uint64_t>(position);
}

void move_to(FILE* file, uint64_t position)
{
    // The range test comes first, because a larger value would not survive the cast to off_t.
    if (position > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) ||
        fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0)
        throw Iex::IoExc("Cannot move to the position in the file.");
}

}  // namespace

imfIStream::imfIStream(FILE* file) : Imf::IStream(""), file_(file) {}

bool imfIStream::read(char c[], int n)
{
    if (n < 0)
        throw Iex::InputExc("Negative read size.");
    const size_t wanted = static_cast<size_t>(n);
    if (std::fread(c, 1, wanted, file_) != wanted) {
        // A short count means either a device error or the end of the file; only ferror tells them
        // apart.
        if (std::ferror(file_))
            throw Iex::IoExc("Error reading the file.");
        throw Iex::InputExc("Early end of file.");
    }
    return true;
}

uint64_t imfIStream::tellg()
{
    return position_of(file_);
}

void imfIStream::seekg(uint64_t pos)
{
    // fseeko resets the end-of-file mark but not the error mark, and a stale error would make a
    // later early end look like an I/O error.
    std::clearerr(file_);
    move_to(file_, pos);
}

imfOStream::imfOStream(FILE* file) : Imf::OStream(""), file_(file) {}

void imfOStream::write(const char c[], int n)
{
    if (n < 0)
        throw Iex::ArgExc("Negative write size.");
    const size_t wanted = static_cast<size_t>(n);
    if (std::fwrite(c, 1, wanted, file_) != wanted)
        throw Iex::IoExc("Error writing the file.");
}

uint64_t imfOStream::tellp()
{
    return position_of(file_);
}

void imfOStream::seekp(uint64_t pos)
{
    move_to(file_, pos);
}

}}}  // namespace boost::gil::detail
