// Feeds arbitrary bytes to the .3dm reader and its model check and, for a model that passes and stays small,
// through the import into a fresh headless project each time. Refusals are std::runtime_error; nothing else
// may escape.
#include <cstdint>
#include <stdexcept>

#include "app/import/headless_import_host.h"
#include "app/import/import_3dm.h"
#include "app/import/opennurbs/model_3dm.h"

namespace {

using namespace dorevezuvi;

// Copies a model expands to, and vertices it holds, beyond which building nodes would only measure time.
constexpr std::uint64_t import_copies = 64;
constexpr std::uint64_t import_vertices = 1 << 16;

std::uint64_t vertex_count(const opennurbs::model_t& model)
{
    std::uint64_t total = 0;
    for (const auto& object : model.objects) {
        total += object.mesh.vertices.size();
        for (const auto& mesh : object.render_meshes)
            total += mesh.vertices.size();
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    headless_import_host();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    opennurbs::model_t model;
    try {
        model = opennurbs::read_model(data, size);
    } catch (const opennurbs::read_error&) {
        return 0;
    }
    if (!opennurbs::check_model(model).empty() || opennurbs::expanded_mesh_count(model) > import_copies ||
        vertex_count(model) > import_vertices)
        return 0;
    auto& host = headless_import_host();
    host.new_project();
    try {
        import_3dm_context_t context("fuzz.3dm", host, vector2f{{0, 0}}, host.root);
        context.read_3dm_model(data, size);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
