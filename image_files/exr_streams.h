// OpenEXR's input and output streams over a C file stream that a file_mgr owns; the adapters only borrow
// the file and never close it.
#pragma once

#include <cstdint>
#include <cstdio>

#include <OpenEXR/ImfIO.h>

namespace boost { namespace gil { namespace detail {

class imfIStream : public Imf::IStream {
public:
    explicit imfIStream(FILE* file);

    // A short read throws (OpenEXR's contract for input streams), never hands back unread bytes.
    bool read(char c[], int n) override;
    uint64_t tellg() override;
    void seekg(uint64_t pos) override;

private:
    FILE* file_;
};

class imfOStream : public Imf::OStream {
public:
    explicit imfOStream(FILE* file);

    // A short write throws, so that a full disk is reported.
    void write(const char c[], int n) override;
    uint64_t tellp() override;
    void seekp(uint64_t pos) override;

private:
    FILE* file_;
};

}}}  // namespace boost::gil::detail
