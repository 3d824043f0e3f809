// Writes a model in the layout model_3dm.h reads: the tests' fixtures, the fuzz seeds and the benchmark's
// large file are made with it.
#pragma once

#include <vector>

#include "app/import/opennurbs/model_3dm.h"

namespace dorevezuvi::opennurbs {

struct write_options_t {
    int archive_version = 50;
    // 1 stores mesh arrays as they are, 2 as compressed buffers.
    int object_version = 2;
    // Stores vertices in double precision.
    bool double_vertices = false;
};

std::vector<unsigned char> write_model(const model_t& model, const write_options_t& options = {});

// The pieces, for tests that build damaged files by hand.
void put_string(std::vector<unsigned char>& out, const std::u32string& text);
void put_uuid(std::vector<unsigned char>& out, const uuid_t& id);
std::vector<unsigned char> object_record_body(const object_t& object, const write_options_t& options);

} // namespace dorevezuvi::opennurbs
