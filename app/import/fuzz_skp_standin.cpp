// Feeds arbitrary bytes, as a model file, to the SketchUp stand-in and the .skp importer into a fresh headless
// project each time. Refusals are std::runtime_error; nothing else may escape.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/import/headless_import_host.h"
#include "app/import/import_skp.h"

namespace {

using namespace dorevezuvi;

std::string& model_path()
{
    static std::string path;
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    headless_import_host();
    // Beyond a few thousand faces the importer only spends time.
    su_standin_set_face_limit(4096);
    model_path() = (std::filesystem::temp_directory_path() / ("fuzz_skp_standin-" + std::to_string(::getpid()) + ".skp")).string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(model_path().c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    auto& host = headless_import_host();
    host.new_project();
    try {
        import_skp_into_scene(model_path(), host, vector2f{{0, 0}}, host.root);
    } catch (const std::runtime_error&) {
    }
    std::remove(model_path().c_str());
    return 0;
}
