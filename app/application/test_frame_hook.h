// The end-to-end tests' view of a render while the render view cannot show one: with QUORVELRT_TEST_FRAME
// naming a file, the first renderer's beauty output is written there (a colour PFM) once each render has
// drawn a few passes covering every pixel about twice. Without the variable nothing is watched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GraphEditor/interfaces.h"

namespace dorevezuvi {

class test_frame_hook_t {
public:
    // Reads the variable; `file` overrides it (tests).
    test_frame_hook_t();
    explicit test_frame_hook_t(std::filesystem::path file) : file_(std::move(file)) {}
    test_frame_hook_t(const test_frame_hook_t&) = delete;
    test_frame_hook_t& operator=(const test_frame_hook_t&) = delete;
    ~test_frame_hook_t() { forget(); }

    bool active() const { return !file_.empty(); }
    // Watches `renderer` from now on, in place of the one watched before.
    void watch(const iface::iptr<GraphEditor::i_node_t>& renderer);
    void forget();

private:
    std::filesystem::path file_;
    iface::iptr<iface::i_unknown_t> renderer_;
    std::int32_t callback_ = -1;
};

// RGB floats, rows from the top, as a PFM file (rows from the bottom, little-endian scale -1); written to a
// temporary name beside `file` and renamed into place, so that a reader never sees half a picture.
void write_pfm(const std::filesystem::path& file, std::int32_t width, std::int32_t height,
               const std::vector<float>& rgb);

} // namespace dorevezuvi
