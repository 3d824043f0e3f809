// The library node stream's reader and writer.
#include "app/library/library_node_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "app/GraphEditor/commands.h"
#include "app/GraphEditor/queries.h"
#include "app/commands/commands.h"
#include "app/commands/connections.h"
#include "app/commands/node_helpers.h"
#include "app/commands/nodes_change_graph_command.h"
#include "app/commands/quorvel_node.h"
#include "app/library/library_thumbnail.h"
#include "object_model/basic_serializer.h"

namespace dorevezuvi {

using iface::iptr;

namespace {

std::shared_ptr<std::istream> open_input(const std::string& path)
{
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (!file->is_open())
        throw std::runtime_error("Can't open file!");
    return file;
}

// The default header overlaid with up to 36 bytes of the stream; the count of bytes read comes back.
library_node_header read_header(std::istream& stream, std::streamsize& got)
{
    library_node_header header;
    stream.read(reinterpret_cast<char*>(&header), sizeof header);
    got = stream.gcount();
    if (header.magic != 0xA0F0AEFF || header.header_size != 36)
        throw unrecognized_format();
    return header;
}

// Consumes the thumbnail by reading (never seeking, so any stream serves), in pieces: the sizes come
// from the stream and are not trusted to size an allocation.
void skip_thumbnail(std::istream& stream, const library_node_header& header)
{
    if (header.thumbnail_width == 0 || header.thumbnail_height == 0)
        return;
    std::uint64_t left = std::uint64_t(header.thumbnail_width) * header.thumbnail_height * 3;
    char scratch[4096];
    while (left > 0) {
        const auto piece = static_cast<std::streamsize>(std::min<std::uint64_t>(left, sizeof scratch));
        stream.read(scratch, piece);
        if (stream.gcount() != piece)
            throw std::runtime_error("Library node stream ends inside its thumbnail");
        left -= static_cast<std::uint64_t>(piece);
    }
}

void skip_interface_sets(const iptr<iface::i_serializer_t>& reader, std::uint32_t count, interface_set_list* sets)
{
    for (std::uint32_t record = 0; record < count; ++record) {
        const auto n = iface::read_value<std::uint32_t>(reader);
        iface::guid_set ids;
        for (std::uint32_t i = 0; i < n; ++i) {
            const auto id = iface::read_value<iface::guid_t>(reader);
            if (sets)
                ids.insert(id);
        }
        if (sets)
            sets->push_back(std::move(ids));
    }
}

// What a stream of `items` takes along through the core: a written node writes its plugs' sources and
// its dependents, and each of them its own node in the editor, with that node's owner.
struct stream_reach_t {
    // the items, what lies inside them, and the editor nodes of every source upstream of these
    GraphEditor::item_set reached;
    // those of them whose owner is a graph that neither is an item nor lies inside one: a project's
    // node connected in the core alone, with no edge in the editor, written with its owner would bring
    // that graph, and so the whole project, into the stream
    GraphEditor::item_set owned_outside;
    // the core nodes of everything reached, and the sources without a node of their own (default values)
    std::vector<iptr<quorvel::api::i_node1_t>> core_nodes;
    std::unordered_set<const quorvel::api::i_node1_t*> core_set;
};

stream_reach_t stream_reach(const GraphEditor::item_set& items)
{
    stream_reach_t reach;
    std::vector<iptr<GraphEditor::i_item_t>> inside(items.begin(), items.end());
    std::unordered_set<GraphEditor::i_item_t*> held;
    for (std::size_t i = 0; i < inside.size(); ++i)
        if (auto graph = GraphEditor::to_graph(inside[i]); graph && held.insert(inside[i].get()).second)
            for (const auto& node : graph->nodes())
                inside.push_back(GraphEditor::to_item(node));
    std::vector<iptr<quorvel::api::i_node1_t>> pending;
    const auto add = [&](const iptr<GraphEditor::i_item_t>& item) {
        if (!item || !reach.reached.insert(item).second)
            return;
        if (const auto owner = item->owner(); owner && !held.count(owner.get()))
            reach.owned_outside.insert(item);
    };
    for (const auto& item : inside) {
        add(item);
        if (auto core = iface::query<quorvel::api::i_node1_t>(item))
            pending.push_back(core);
    }
    while (!pending.empty()) {
        const auto core = pending.back();
        pending.pop_back();
        if (!reach.core_set.insert(core.get()).second)
            continue;
        reach.core_nodes.push_back(core);
        for (const auto& entry : core->plugs())
            for (const auto& source : entry.second->connections()) {
                add(iface::query<GraphEditor::i_item_t>(source));
                pending.push_back(source);
            }
    }
    return reach;
}

// While a stream is written: the core's connections from what it reaches to dependents outside it (those
// the editor draws went with the edit before). Undo connects them again.
class outside_dependents_cut_t final : public command_t {
public:
    outside_dependents_cut_t(command_host_t* controller, const stream_reach_t& reach) : command_t(controller)
    {
        for (const auto& source : reach.core_nodes)
            for (quorvel::api::i_plug1_t* plug : source->dependents())
                if (const auto owner = plug->owner(); owner && !reach.core_set.count(owner.get()))
                    cut_.emplace_back(iptr<quorvel::api::i_plug1_t>(plug), source);
    }
    bool empty() const { return cut_.empty(); }
    void execute() override
    {
        for (const auto& [plug, source] : cut_)
            if (const auto owner = plug->owner())
                owner->disconnect(plug, source);
    }
    void undo() override
    {
        for (auto pair = cut_.rbegin(); pair != cut_.rend(); ++pair) {
            const auto& [plug, source] = *pair;
            const auto owner = plug->owner();
            if (!owner)
                continue;
            // a single plug may have taken its default value meanwhile
            if (!plug->is_multiple() && !plug->connections().empty())
                owner->disconnect(plug, *plug->connections().begin());
            owner->connect(plug, source);
        }
    }

private:
    std::vector<std::pair<iptr<quorvel::api::i_plug1_t>, iptr<quorvel::api::i_node1_t>>> cut_;
};

// Streams of earlier writers can hold nodes owned outside together with the graph they sat in, which
// the reader lets go once it is done. While that graph still lives, each such node is taken out of it,
// keeping only its edges to nodes that stay: nothing read names an owner that is gone.
void detach_from_unheld_graphs(const stream_reach_t& reach)
{
    const auto stays = [&](const point_t& point) {
        const auto owner = GraphEditor::owner_of(point);
        return owner && reach.reached.count(owner);
    };
    for (const auto& item : reach.owned_outside) {
        item->set_owner(nullptr);
        const auto node = GraphEditor::to_node(item);
        if (!node)
            continue;
        for (const auto* side : {&node->top_connection_points(), &node->bottom_connection_points()})
            for (const auto& entry : *side) {
                const GraphEditor::edge_set edges = entry.second->outer_edges();
                for (const auto& edge : edges) {
                    const point_t from = edge->from_point(), to = edge->to_point();
                    if (stays(from) && stays(to)) {
                        if (auto edge_item = GraphEditor::to_item(edge))
                            edge_item->set_owner(nullptr);
                        continue;
                    }
                    for (const auto& end : {from, to})
                        if (end)
                            end->outer_edges().erase(edge);
                }
            }
    }
}

} // namespace

void read_library_header(const std::string& path, library_node_header& header)
{
    auto file = open_input(path);
    std::streamsize got = 0;
    header = read_header(*file, got);
}

void read_library_interface_sets(const iptr<iface::i_object_factory_t>& factory, const std::string& path,
                                 interface_set_list& sets)
{
    auto file = open_input(path);
    std::streamsize got = 0;
    const auto header = read_header(*file, got);
    if (got == 0)
        return; // an empty file holds nothing
    skip_thumbnail(*file, header);
    interface_set_list read;
    skip_interface_sets(iface::make_reader(file, factory, header.version()), header.interface_set_count, &read);
    sets.insert(sets.end(), read.begin(), read.end());
}

void read_library_nodes(const iptr<iface::i_object_factory_t>& factory, const std::shared_ptr<std::istream>& stream,
                        GraphEditor::item_set& items)
{
    std::streamsize got = 0;
    const auto header = read_header(*stream, got);
    GraphEditor::item_set read;
    if (got != 0) {
        skip_thumbnail(*stream, header);
        const auto reader = iface::make_reader(stream, factory, header.version());
        skip_interface_sets(reader, header.interface_set_count, nullptr);
        const auto count = iface::read_value<std::uint32_t>(reader);
        for (std::uint32_t i = 0; i < count; ++i) {
            iptr<iface::i_serializable_t> object;
            reader->read_object(object);
            // a stream object that is no editor item is not kept
            if (auto item = iface::query<GraphEditor::i_item_t>(object))
                read.insert(item);
        }
        detach_from_unheld_graphs(stream_reach(read));
    }
    items.swap(read);
    for (const auto& item : items)
        if (iface::query<GraphEditor::i_node_t>(item))
            add_missing_plug_points(iface::query<iface::i_unknown_t>(item));
}

void load_library_file(const iptr<iface::i_object_factory_t>& factory, const std::string& path,
                       GraphEditor::item_set& items)
{
    read_library_nodes(factory, open_input(path), items);
}

void write_library_nodes(command_host_t& controller, const std::shared_ptr<std::ostream>& stream,
                         const GraphEditor::item_set& items, bool recentre)
{
    node_set nodes;
    GraphEditor::item_set objects;
    point_set points;
    vector2f sum{{0, 0}};
    for (const auto& item : items) {
        auto node = GraphEditor::to_node(item);
        if (!node)
            continue;
        nodes.insert(node);
        objects.insert(item);
        collect_node_sources(node, points);
        vec2_add_assign(sum, GraphEditor::shape_position(item));
    }
    if (!nodes.empty())
        vec2_scale_assign(sum, 1.0f / static_cast<float>(nodes.size()));
    std::vector<iptr<quorvel::api::i_node1_t>> core_nodes;
    std::set<quorvel::api::i_node1_t*> seen;
    for (const auto& point : points)
        if (auto side = iface::query<i_quorvel_node_connection_point_t>(point))
            if (auto core = side->node(); core && seen.insert(core.get()).second)
                core_nodes.push_back(core);

    library_node_header header;
    header.thumbnail_width = header.thumbnail_height = library_thumbnail_size;
    header.interface_set_count = static_cast<std::uint32_t>(core_nodes.size());
    stream->write(reinterpret_cast<const char*>(&header), sizeof header);
    const auto thumbnail = make_library_thumbnail(nodes, core_nodes, library_thumbnail_size, library_thumbnail_size);
    stream->write(reinterpret_cast<const char*>(thumbnail.data()), static_cast<std::streamsize>(thumbnail.size()));
    if (!*stream)
        throw std::runtime_error("The library node stream could not be written");

    std::vector<iptr<iface::i_command_t>> edit;
    auto* handler = controller.event_handler();
    if (std::any_of(items.begin(), items.end(), [](const auto& item) { return item && item->owner(); }))
        edit.push_back(make_app_command<nodes_change_graph_command_t>(&controller, items, nullptr));
    if (recentre)
        edit.push_back(GraphEditor::make_command<GraphEditor::move_nodes_command_t>(handler, items,
                                                                                    vector2f{{-sum[0], -sum[1]}}));
    const auto temporary = make_app_command<multi_command_t>(&controller, edit);

    edit_scope_t bracket(controller.engine_root());
    auto& manager = controller.command_manager();
    std::vector<iptr<iface::i_command_t>> applied;
    const auto undo_applied = [&] {
        for (auto command = applied.rbegin(); command != applied.rend(); ++command)
            manager.undo_command(*command);
    };
    try {
        manager.execute(temporary);
        applied.push_back(temporary);
        // what feeds the saved nodes from outside in the core alone is written out of its graph as well,
        // and nothing outside that uses them is written at all
        const stream_reach_t reach = stream_reach(objects);
        if (!reach.owned_outside.empty()) {
            const auto detach = make_app_command<nodes_change_graph_command_t>(&controller, reach.owned_outside, nullptr);
            manager.execute(detach);
            applied.push_back(detach);
        }
        auto* cut = new outside_dependents_cut_t(&controller, reach);
        const iptr<iface::i_command_t> cut_command(static_cast<iface::i_command_t*>(cut));
        if (!cut->empty()) {
            manager.execute(cut_command);
            applied.push_back(cut_command);
        }
        const auto writer = iface::make_writer(stream, library_stream_version);
        for (const auto& core : core_nodes) {
            const iface::guid_set& ids = core->supported_interfaces();
            iface::write_value(writer, static_cast<std::uint32_t>(ids.size()));
            for (const auto& id : ids)
                iface::write_value(writer, id);
        }
        iface::write_value(writer, static_cast<std::uint32_t>(objects.size()));
        for (const auto& item : objects) {
            auto serializable = iface::query<iface::i_serializable_t>(item);
            if (!serializable)
                throw std::runtime_error("object is not serializable");
            writer->write_object(serializable);
        }
    } catch (...) {
        undo_applied();
        throw;
    }
    undo_applied();
}

void save_to_library_file(command_host_t& controller, const std::string& target, const GraphEditor::item_set& items,
                          std::string& written, bool recentre)
{
    namespace fs = std::filesystem;
    fs::path path(target);
    std::error_code error;
    if (fs::is_directory(path, error)) {
        node_set nodes;
        for (const auto& item : items)
            if (auto node = GraphEditor::to_node(item))
                nodes.insert(node);
        std::string base = "glob";
        if (nodes.size() == 1) {
            base = get_node_display_name(*nodes.begin());
            if (base.empty())
                base = "no-name";
            // one file-name component: the separator and the terminator cannot be part of it
            std::replace(base.begin(), base.end(), '/', '_');
            std::replace(base.begin(), base.end(), '\0', '_');
        }
        path = fs::path(target) / (base + ".qvn");
        for (int n = 1; fs::symlink_status(path, error).type() != fs::file_type::not_found && !error; ++n)
            path = fs::path(target) / (base + "-" + std::to_string(n) + ".qvn");
    }
    const fs::path temporary = path.string() + ".tmp";
    {
        auto file = std::make_shared<std::ofstream>(temporary, std::ios::binary | std::ios::trunc);
        if (!file->is_open())
            throw std::runtime_error("Can't open file!");
        try {
            write_library_nodes(controller, file, items, recentre);
            file->close();
            if (file->fail())
                throw std::runtime_error("The library file could not be written");
        } catch (...) {
            fs::remove(temporary, error);
            throw;
        }
    }
    fs::rename(temporary, path, error);
    if (error) {
        fs::remove(temporary, error);
        throw std::runtime_error("Can't open file!");
    }
    written = path.string();
}

} // namespace dorevezuvi
