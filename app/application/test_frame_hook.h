// The end-to-end tests' view of a render while the render view cannot show one: with QUORVELRT_TEST_FRAME
// naming a file, the first renderer's beauty output is written there (a colour PFM) once each render has
// drawn a few passes covering every pixel about twice, or as many times as QUORVELRT_TEST_FRAME_SPP asks
// (a screenshot waits for a converged picture that way). Without the first variable nothing is watched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GraphEditor/interfaces.h"

namespace dorevezuvi {

// The samples per pixel a render draws before its frame is written: `text` (QUORVELRT_TEST_FRAME_SPP) when
// it is a whole decimal number from 1 up, else 2.
std::uint64_t test_frame_samples_per_pixel(const char* text);

// Whether a render that has drawn `passes` passes and `total_samples` samples over `pixels` pixels is far
// enough along for its frame: at least four passes and `samples_per_pixel` samples per pixel.
bool test_frame_due(std::uint64_t passes, std::uint64_t total_samples, std::uint64_t pixels,
                    std::uint64_t samples_per_pixel);

class test_frame_hook_t {
public:
    // Reads the variables; `file` and `samples_per_pixel` override them (tests).
    test_frame_hook_t();
    explicit test_frame_hook_t(std::filesystem::path file, std::uint64_t samples_per_pixel = 2)
        : file_(std::move(file)), samples_per_pixel_(samples_per_pixel)
    {
    }
    test_frame_hook_t(const test_frame_hook_t&) = delete;
    test_frame_hook_t& operator=(const test_frame_hook_t&) = delete;
    ~test_frame_hook_t() { forget(); }

    bool active() const { return !file_.empty(); }
    // Watches `renderer` from now on, in place of the one watched before.
    void watch(const iface::iptr<GraphEditor::i_node_t>& renderer);
    void forget();

private:
    std::filesystem::path file_;
    std::uint64_t samples_per_pixel_ = 2;
    iface::iptr<iface::i_unknown_t> renderer_;
    std::int32_t callback_ = -1;
};

// RGB floats, rows from the top, as a PFM file (rows from the bottom, little-endian scale -1); written to a
// temporary name beside `file` and renamed into place, so that a reader never sees half a picture.
void write_pfm(const std::filesystem::path& file, std::int32_t width, std::int32_t height,
               const std::vector<float>& rgb);

} // namespace dorevezuvi
