// Feeds arbitrary bytes to the model library as an OBJ, PLY or STL file (the first byte chooses) with the
// importer's steps, and what it reads through the translation into a fresh headless project each time. A
// scene the translation cannot take is refused with std::runtime_error; nothing else may escape.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <assimp/DefaultLogger.hpp>

#include "app/import/assimp_import.h"
#include "app/import/headless_import_host.h"

namespace {

using namespace dorevezuvi;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    headless_import_host();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const char* const hints[] = {"obj", "ply", "stl"};
    const char* hint = hints[data[0] % 3];
    // what the importer refuses before the library sees it
    if ((std::strcmp(hint, "ply") == 0 || (size >= 4 && std::memcmp(data + 1, "ply", 3) == 0)) &&
        !ply_header_acceptable(reinterpret_cast<const char*>(data + 1), size - 1))
        return 0;
    auto& host = headless_import_host();
    host.new_project();
    assimp_import_t import("fuzz." + std::string(hint), host, vector2f{{0, 0}}, host.root);
    auto& importer = import.importer();
    const aiScene* scene =
        assimp_process(importer, importer.ReadFileFromMemory(data + 1, size - 1, assimp_read_flags, hint));
    if (!scene)
        return 0;
    try {
        import.build_from(*scene);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
