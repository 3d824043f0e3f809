// Feeds arbitrary bytes to the project-file reader through the chained registry over the AVX build.
#include <cstdint>
#include <sstream>

#include "app/application/core_binding.h"
#include "app/application/project_file.h"

namespace {

const iface::iptr<iface::i_object_factory_t>& registry()
{
    static auto* chain = [] {
        iface::iptr<quorvel::api::i_quorvel_t> root;
        quorvel_create(&root);
        auto* made = new iface::iptr<iface::i_object_factory_t>(dorevezuvi::make_chained_registry(root->object_factory()));
        root.detach(); // the core outlives every run
        return made;
    }();
    return *chain;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto stream = std::make_shared<std::istringstream>(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    try {
        iface::iptr<GraphEditor::i_graph_t> graph;
        dorevezuvi::read_project_stream(registry(), stream, graph);
    } catch (const std::exception&) {
    }
    return 0;
}
