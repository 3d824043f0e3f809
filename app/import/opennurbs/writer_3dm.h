// Writes a model in the layout model_3dm.h reads, as the modeller saves it (only the fields the reader takes,
// under the chunk and record versions that hold them): the tests' hand-made files and the benchmark's large
// file are made with it.
#pragma once

#include <string>
#include <vector>

#include "app/import/opennurbs/model_3dm.h"

namespace dorevezuvi::opennurbs {

struct write_options_t {
    // 4, 5, 50, 60, 70 or 80: the chunk lengths' width and the layouts of the attributes, materials and
    // instance definitions follow it.
    int archive_version = 50;
};

std::vector<unsigned char> write_model(const model_t& model, const write_options_t& options = {});

// A chunk's body being written: its bytes and the CRC of its own bytes, the chunks nested in it left out.
class chunk_body_t {
public:
    explicit chunk_body_t(int archive_version) : version_(archive_version) {}
    template <class T>
    void put(const T& value)
    {
        raw(&value, sizeof value);
    }
    void raw(const void* data, std::size_t size);
    void zeros(std::size_t size);
    void version(int major, int minor) { put(static_cast<unsigned char>(major << 4 | minor)); }
    void string(const std::u32string& text);
    void uuid(const uuid_t& id);
    void chunk(std::uint32_t code, const chunk_body_t& body);
    void short_chunk(std::uint32_t code, std::uint64_t value);
    // Appends a whole chunk written elsewhere.
    void nested(const std::vector<unsigned char>& chunk);
    void compressed(const void* data, std::size_t size);
    const std::vector<unsigned char>& bytes() const { return bytes_; }
    std::uint32_t crc() const { return crc_; }
    int archive_version() const { return version_; }

private:
    int version_;
    std::vector<unsigned char> bytes_;
    std::uint32_t crc_ = 0;
};

// The pieces, for tests that build files by hand.
void put_string(std::vector<unsigned char>& out, const std::u32string& text);
// A mesh's class data.
chunk_body_t mesh_data(const mesh_t& mesh, int archive_version);
// A class chunk, whole: the class's UUID, then its data.
std::vector<unsigned char> class_chunk(const uuid_t& id, const chunk_body_t& data);
// The file around tables: signature, version, the tables' chunks, the end mark.
std::vector<unsigned char> file_of_tables(const chunk_body_t& tables);

} // namespace dorevezuvi::opennurbs
