// Writes a sample project: the bench's Cornell box made as a user's project is made, every node an
// application wrapper named for what it is and every connection an editor edge, laid out as the tree it is,
// saved as a project file. Usage: make_sample_project [--threads N] [--transforms N] scene.json out.qvt
// (--threads: the renderers' thread count, for tests that run the program beside others; all cores otherwise;
// --transforms: a chain of that many more transforms above every object's own, none otherwise)
// With --eye, prints the eye of a project's first renderer's look-at camera instead (the render view's tests
// read a saved camera move): make_sample_project --eye project.qvt
#include <boost/property_tree/json_parser.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <vector>

#include "app/GraphEditor/graph.h"
#include "app/application/core_binding.h"
#include "app/application/project_file.h"
#include "app/commands/connections.h"
#include "app/commands/node_helpers.h"
#include "app/commands/view_helpers.h"
#include "core/api/edit_scope.h"
#include "core/api/renderer.h"
#include "core/api/values.h"
#include "bench/cornell_box_scene.h"

namespace {

using node_ptr = iface::iptr<GraphEditor::i_node_t>;

// The nodes that feed each node, in the order the scene connected them.
using input_lists = std::map<GraphEditor::i_node_t*, std::vector<node_ptr>>;

// Lays the graph out as trees: a node's inputs above it in the order they were connected, each subtree as
// wide as its widest row needs and centred over its inputs, the trees side by side. Many inputs (a scene's
// instances) stand in rows of about the square root of their count, the later rows higher up, so that the
// graph fills a view about as wide as it is high rather than a thin strip.
class tree_layout_t {
public:
    explicit tree_layout_t(const input_lists& inputs) : inputs_(inputs) {}

    void lay_out(const std::vector<node_ptr>& nodes)
    {
        std::set<GraphEditor::i_node_t*> fed;
        for (const auto& entry : inputs_)
            for (const auto& input : entry.second)
                fed.insert(input.get());
        float left = 0.0f;
        for (const auto& node : nodes)
            if (!fed.count(node.get()) && claim(node))
                left += place(node, left, 0) + gap;
        // what only a cycle reaches stands in a row of its own below
        for (const auto& node : nodes)
            if (claim(node))
                left += place(node, left, -1) + gap;
    }

private:
    static constexpr float gap = 1.0f;       // between neighbours of a row
    static constexpr float rise = 3.0f;      // from a node to the row of its inputs
    static constexpr std::size_t few = 6;    // inputs that still stand in one row

    struct tree_t {
        std::vector<std::vector<node_ptr>> rows; // the inputs taken here, nearest row first
        float span = 0.0f;                       // the subtree's width
        int height = 1;                          // its levels, the node's own included
    };

    static float width_of(const node_ptr& node)
    {
        const GraphEditor::box2f box = iface::query<GraphEditor::i_shape_t>(node)->bounds();
        return box.max_x - box.min_x;
    }
    float row_span(const std::vector<node_ptr>& row) const
    {
        float span = -gap;
        for (const auto& child : row)
            span += gap + trees_.at(child.get()).span;
        return std::max(span, 0.0f);
    }
    // Takes the node into the layout once, with the inputs not taken before as its subtrees.
    bool claim(const node_ptr& node)
    {
        if (trees_.count(node.get()))
            return false;
        tree_t& tree = trees_[node.get()]; // a map's entries stay where they are while others are added
        std::vector<node_ptr> children;
        const auto found = inputs_.find(node.get());
        if (found != inputs_.end())
            for (const auto& input : found->second)
                if (claim(input))
                    children.push_back(input);
        const auto per_row = children.size() <= few
                                 ? children.size()
                                 : static_cast<std::size_t>(std::ceil(std::sqrt(double(children.size()))));
        for (std::size_t i = 0; i < children.size(); i += per_row)
            tree.rows.emplace_back(children.begin() + std::ptrdiff_t(i),
                                   children.begin() + std::ptrdiff_t(std::min(children.size(), i + per_row)));
        tree.span = width_of(node);
        for (const auto& row : tree.rows) {
            int tallest = 0;
            for (const auto& child : row)
                tallest = std::max(tallest, trees_.at(child.get()).height);
            tree.span = std::max(tree.span, row_span(row));
            tree.height += tallest;
        }
        return true;
    }
    // Places the subtree from `left` with the node at level `level`; answers its width.
    float place(const node_ptr& node, float left, int level)
    {
        const tree_t& tree = trees_.at(node.get());
        iface::query<GraphEditor::i_shape_t>(node)->set_position(
            GraphEditor::vector2f{{left + tree.span / 2, rise * float(level)}});
        int row_level = level + 1;
        for (const auto& row : tree.rows) {
            float x = left + (tree.span - row_span(row)) / 2;
            int tallest = 0;
            for (const auto& child : row) {
                x += place(child, x, row_level) + gap;
                tallest = std::max(tallest, trees_.at(child.get()).height);
            }
            row_level += tallest;
        }
        return tree.span;
    }

    const input_lists& inputs_;
    std::map<GraphEditor::i_node_t*, tree_t> trees_;
};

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

// Puts `count` transforms above each surface instance's own transform, each the parent of the one below,
// connected as the scene's own connections are.
void chain_transforms(const quorvel::bench::public_entry_t& entry, const std::vector<node_ptr>& nodes, int count)
{
    std::vector<std::pair<std::string, iface::iptr<quorvel::api::i_node1_t>>> tops;
    for (const auto& node : nodes) {
        iface::iptr<iface::i_unknown_t> instance;
        if (!node->query_interface(quorvel::api::iids::i_surface_instance_t, instance.slot()))
            continue;
        const auto own = iface::query<quorvel::api::i_node1_t>(dorevezuvi::get_connected_node_as(
            iface::query<iface::i_unknown_t>(node), "transform", quorvel::api::i_node1_t::iid));
        if (!own)
            throw std::runtime_error("an object of the scene has no transform of its own");
        tops.emplace_back(dorevezuvi::get_node_display_name(iface::query<iface::i_unknown_t>(node)), own);
    }
    const quorvel::api::edit_scope_t edit{entry.root};
    for (auto& [name, top] : tops)
        for (int i = 1; i <= count; ++i) {
            auto parent = entry.make(quorvel::api::clsids::SRTTransform, name + " parent " + std::to_string(i));
            entry.connect(top, "parent", parent);
            top = parent;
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
        std::vector<node_ptr> made; // in the order the scene makes them
        input_lists inputs;
        entry.maker = [&](const iface::guid_t& clsid, const std::string& name) {
            auto node = dorevezuvi::make_graph_node(iface::query<iface::i_unknown_t>(root), chain, clsid, name,
                                                    GraphEditor::vector2f{{0.0f, 0.0f}});
            if (!node)
                throw std::runtime_error("the registry made no node of a class the scene needs");
            dorevezuvi::attach_node_to_graph(node);
            made.push_back(node);
            return iface::query<quorvel::api::i_node1_t>(node);
        };
        // as a drag from the source's output to the plug's point does: both models at once
        entry.connector = [&](const iface::iptr<quorvel::api::i_node1_t>& node, const std::string& plug,
                              const iface::iptr<quorvel::api::i_node1_t>& source) {
            const auto to = iface::query<GraphEditor::i_node_t>(node), from = iface::query<GraphEditor::i_node_t>(source);
            if (!to || !from || from->bottom_connection_points().empty())
                return false;
            const auto point = dorevezuvi::find_plug_by_name(to, plug);
            if (!point || !dorevezuvi::connect_points(nullptr, from->bottom_connection_points().begin()->second, point))
                return false;
            inputs[to.get()].push_back(from);
            return true;
        };
        quorvel::bench::build_quad_scene(entry, description);
        if (transforms > 0)
            chain_transforms(entry, std::vector<node_ptr>(made), transforms);
        tree_layout_t(inputs).lay_out(made);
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
        std::cout << "wrote " << argv[2] << " with " << root->nodes().size() << " nodes and " << root->edges().size()
                  << " edges\n";
    } catch (const std::exception& error) {
        std::cerr << "make_sample_project: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
