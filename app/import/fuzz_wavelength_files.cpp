// Feeds arbitrary bytes to both spectrum readers and hands what they accept to a real spectrum node: a
// file is either refused with one of the readers' texts or fills the node.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "app/import/headless_import_host.h"
#include "app/import/wavelength_files.h"
#include "core/api/ids.h"

namespace {

using namespace dorevezuvi;

iface::iptr<quorvel::api::i_regular_spd_t>& spectrum()
{
    static auto* node = new iface::iptr<quorvel::api::i_regular_spd_t>(iface::query<quorvel::api::i_regular_spd_t>(
        make_graph_node(iface::query<iface::i_unknown_t>(headless_import_host().root), headless_import_host().object_factory(),
                        quorvel::api::clsids::RegularSPD, "spectrum", vector2f{{0, 0}})));
    return *node;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!spectrum())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (auto kind : {spectrum_file_kind::spectrum, spectrum_file_kind::refraction_absorption}) {
        std::istringstream in(text);
        spectrum_samples_t samples;
        try {
            samples = read_spectrum_samples(in, kind);
            check_spectrum_samples(samples, kind);
        } catch (const std::runtime_error&) {
            continue;
        }
        if (samples.values.empty())
            std::abort(); // the checks let an empty file through
        try {
            fill_spectrum(*spectrum(), samples, samples.values);
            if (kind == spectrum_file_kind::refraction_absorption)
                fill_spectrum(*spectrum(), samples, samples.k_values);
        } catch (const std::runtime_error& e) {
            if (std::string(e.what()) != "Invalid values")
                std::abort();
        }
    }
    return 0;
}
