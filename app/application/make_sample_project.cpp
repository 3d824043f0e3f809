// Writes a sample project: the bench's Cornell box, every node made as an application wrapper through the
// editor's node helpers, saved as a project file.
// Usage: make_sample_project [--threads N] [--transforms N] scene.json out.qvt
// (--threads: the renderers' thread count, for tests that run the program beside others; all cores otherwise;
// --transforms: a chain of that many SRT transforms above every surface instance, none otherwise)
// With --eye, prints the eye of a project's first renderer's look-at camera instead (the render view's tests
// read a saved camera move): make_sample_project --eye project.qvt
#include <boost/property_tree/json_parser.hpp>
#include <cstdlib>
#include <iostream>

#include "app/GraphEditor/graph.h"
#include "app/application/core_binding.h"
#include "app/application/project_file.h"
#include "app/commands/connections.h"
#include "app/commands/node_helpers.h"
#include "app/commands/view_helpers.h"
#include "core/api/ids.h"
#include "core/api/renderer.h"
#include "core/api/values.h"
#include "bench/cornell_box_scene.h"

namespace {

int print_eye(const char* project)
{
    quorvel::bench::public_entry_t entry;
    const auto chain = dorevezuvi::make_chained_registry(entry.registry);
    iface::iptr<GraphEditor::i_graph_t> root;
    dorevezuvi::read_project_file(chain, project, root);
    for (const auto& node : root->nodes()) {
        if (!iface::query<quorvel::api::i_renderer_t>(node))
            continue;
        iface::iptr<quorvel::api::i_float3_t> eye, target, up;
        if (!dorevezuvi::get_camera_lookat(iface::query<iface::i_unknown_t>(node), eye, target, up))
            continue;
        sml::float3 value{};
        eye->get_value(value);
        std::cout << value[0] << ' ' << value[1] << ' ' << value[2] << '\n';
        return 0;
    }
    std::cerr << "make_sample_project: no renderer with a look-at camera\n";
    return 1;
}

// Puts a chain of `count` SRT transforms above every surface instance of the graph: the first feeds the
// instance's "transform", each further one the "parent" of the one before.
void chain_transforms(const quorvel::bench::public_entry_t& entry, GraphEditor::i_graph_t& graph, int count)
{
    std::vector<iface::iptr<quorvel::api::i_node1_t>> instances;
    for (const auto& node : graph.nodes()) {
        iface::iptr<iface::i_unknown_t> instance;
        if (node->query_interface(quorvel::api::iids::i_surface_instance_t, instance.slot()))
            instances.push_back(iface::query<quorvel::api::i_node1_t>(node));
    }
    entry.root->begin_edit();
    struct end_t {
        const quorvel::bench::public_entry_t& entry;
        ~end_t() { entry.root->end_edit(); }
    } end{entry};
    for (auto child : instances) {
        std::string plug = "transform";
        for (int i = 0; i < count; ++i) {
            auto transform = entry.make(quorvel::api::clsids::SRTTransform);
            const auto input = child ? child->find_plug(plug) : nullptr;
            if (input) // the plug's default value goes
                while (!input->connections().empty())
                    child->disconnect(input, *input->connections().begin());
            if (!input || !child->connect(input, transform))
                throw std::runtime_error("the plug \"" + plug + "\" took no transform");
            child = transform;
            plug = "parent";
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--eye") {
        try {
            return print_eye(argv[2]);
        } catch (const std::exception& error) {
            std::cerr << "make_sample_project: " << error.what() << '\n';
            return 1;
        }
    }
    int threads = -1, transforms = 0;
    for (; argc >= 5 && std::string(argv[1]).rfind("--", 0) == 0; argv += 2, argc -= 2) {
        const std::string option = argv[1];
        if (option == "--threads")
            threads = std::atoi(argv[2]);
        else if (option == "--transforms")
            transforms = std::atoi(argv[2]);
        else
            threads = 0; // refused below
    }
    if (argc != 3 || threads == 0 || threads < -1 || transforms < 0) {
        std::cerr << "usage: make_sample_project [--threads N] [--transforms N] scene.json out.qvt\n";
        return 2;
    }
    try {
        boost::property_tree::ptree description;
        boost::property_tree::read_json(argv[1], description);
        quorvel::bench::public_entry_t entry;
        const auto chain = dorevezuvi::make_chained_registry(entry.registry);
        iface::iptr<GraphEditor::i_graph_t> root;
        GraphEditor::graph_t::create(nullptr, nullptr, GraphEditor::i_graph_t::iid, root.slot());
        int count = 0;
        entry.maker = [&](const iface::guid_t& clsid) {
            const float x = float(count % 8) * 8.0f, y = float(count / 8) * 3.0f; // nodes are about 5 x 1.3
            auto node = dorevezuvi::make_graph_node(iface::query<iface::i_unknown_t>(root), chain, clsid,
                                                    "node" + std::to_string(count++), GraphEditor::vector2f{{x, y}});
            if (!node)
                throw std::runtime_error("the registry made no node of a class the scene needs");
            dorevezuvi::attach_node_to_graph(node);
            return iface::query<quorvel::api::i_node1_t>(node);
        };
        quorvel::bench::build_quad_scene(entry, description);
        if (transforms > 0)
            chain_transforms(entry, *root, transforms);
        if (threads > 0) {
            int set = 0;
            for (const auto& node : root->nodes())
                if (iface::query<quorvel::api::i_renderer_t>(node))
                    if (auto count = iface::query<quorvel::api::i_int_t>(dorevezuvi::get_connected_node_as(
                            iface::query<iface::i_unknown_t>(node), "num threads", quorvel::api::iids::i_int_t))) {
                        count->set_value(threads);
                        ++set;
                    }
            if (set == 0)
                throw std::runtime_error("no renderer of the scene has a thread count");
        }
        dorevezuvi::write_project_file(argv[2], false, iface::query<iface::i_unknown_t>(root));
        std::cout << "wrote " << argv[2] << " with " << root->nodes().size() << " nodes\n";
    } catch (const std::exception& error) {
        std::cerr << "make_sample_project: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
