// Arbitrary bytes loaded as a material, a parameter map and an any: every failure must be an exception,
// never a crash, a hang or an allocation the bytes cannot justify.
#include "widgets/kx/archive_io.h"
#include "widgets/kx/material.h"
#include "widgets/kx/tagged_any.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        kx::heat_conduction_2d::Material material;
        kx::load_from_bytes(bytes, material);
        material.material_label();
        material.conductivity_at(20);
    } catch (const std::exception&) {
    }
    try {
        kx::parameter_map map;
        kx::load_from_bytes(bytes, map);
        kx::save_to_bytes(map);
    } catch (const std::exception&) {
    }
    try {
        boost::any value;
        kx::load_from_bytes(bytes, value);
        kx::save_to_bytes(value);
    } catch (const std::exception&) {
    }
    return 0;
}
