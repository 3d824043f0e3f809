// Writes the standard library at build time: materials, textures, media, lights and environments made
// through a core build's `quorvel_create`, each saved as a library node file with our own writer, one folder
// per category. The pictures of image textures and environments are generated here, so two runs give the
// same bytes. Usage: make_standard_library <application folder> <core build file> [--jobs <count>]
// The files go to <application folder>/StandardLibrary/<category>/; the icons are read from the
// application folder, where their thumbnails come from. Each item is written by a process of its own, as
// many at once as there are processors or as --jobs says (a thumbnail's render waits for its last pass on
// one thread, so the items side by side take the time of the slowest alone); --jobs 1 writes them all in
// this process. Both ways give the same bytes.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/personality.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <new>
#include <vector>

#include <tbb/global_control.h>
#include <tbb/info.h>
#include <wx/init.h>

#include "app/GraphEditor/events.h"
#include "app/GraphEditor/graph.h"
#include "app/GraphEditor/queries.h"
#include "app/application/core_binding.h"
#include "app/commands/command_host.h"
#include "app/commands/commands.h"
#include "app/commands/connections.h"
#include "app/commands/node_helpers.h"
#include "app/library/finished_preview.h"
#include "app/library/item_processes.h"
#include "app/library/library_node_file.h"
#include "app/library/library_thumbnail.h"
#include "core/api/ids.h"
#include "core/api/image_texture.h"
#include "core/api/quorvel.h"
#include "core/api/values.h"
#include "object_model/basic_unknown_map.h"

// The editor keeps a container's nodes and edges in the order of their addresses, and the writer writes
// them in that order. The engine's threads allocate and free while the main thread makes a container, so
// its allocator would hand out addresses that differ from run to run. While a container is made, the main
// thread takes its memory from one region instead, each request after the one before: what a container
// holds lies in the order it was made, in every run. That memory is never given back.
namespace {

struct ordered_memory_t {
    alignas(64) static inline unsigned char region[std::size_t(64) << 20];
    static inline std::size_t used = 0;
    static inline thread_local bool active = false;

    static void* take(std::size_t size, std::size_t alignment)
    {
        const std::size_t at = (used + alignment - 1) / alignment * alignment;
        if (at > sizeof region || size > sizeof region - at)
            throw std::bad_alloc();
        used = at + size;
        return region + at;
    }
    static bool holds(const void* p) { return p >= region && p < region + sizeof region; }
};

// Memory from the ordered region for this thread while it lives.
struct ordered_memory_scope_t {
    ordered_memory_scope_t() { ordered_memory_t::active = true; }
    ~ordered_memory_scope_t() { ordered_memory_t::active = false; }
    ordered_memory_scope_t(const ordered_memory_scope_t&) = delete;
    ordered_memory_scope_t& operator=(const ordered_memory_scope_t&) = delete;
};

void* allocate(std::size_t size, std::size_t alignment)
{
    if (ordered_memory_t::active)
        return ordered_memory_t::take(size ? size : 1, alignment);
    void* p = alignment <= alignof(std::max_align_t) ? std::malloc(size ? size : 1)
                                                     : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void release(void* p) noexcept
{
    if (!ordered_memory_t::holds(p))
        std::free(p);
}

} // namespace

// the runtime's other forms of new and delete (arrays, no-throw) call these
void* operator new(std::size_t size) { return allocate(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocate(size, std::size_t(alignment)); }
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }

namespace {

namespace fs = std::filesystem;
namespace api = quorvel::api;
using iface::iptr;

// What the library writer needs of a controller: an engine root for the edit bracket, a project graph,
// the registry and an undo stack. Events go nowhere: no view is open.
struct writer_host_t final : dorevezuvi::command_host_t {
    struct silent_handler_t final : iface::inner_t<iface::i_event_handler_t> {
        using inner_t::inner_t;
        void handle(const iptr<iface::i_event_t>&) override {}
    };
    iptr<iface::i_unknown_t> handler_object{new iface::outer_t<silent_handler_t>(nullptr)};
    iptr<api::i_quorvel_t> engine;
    iptr<GraphEditor::i_graph_t> top;
    iptr<iface::i_object_factory_t> registry;
    GraphEditor::item_set selected;
    dorevezuvi::command_manager_t commands{*this};

    iptr<api::i_quorvel_t> engine_root() override { return engine; }
    iface::i_event_handler_t* event_handler() override
    {
        return &static_cast<iface::outer_t<silent_handler_t>&>(*handler_object).imp();
    }
    void broadcast_event(const iptr<iface::i_event_t>&) override {}
    GraphEditor::item_set& selection() override { return selected; }
    void set_selection(const GraphEditor::item_set& items) override { selected = items; }
    iptr<GraphEditor::i_graph_t> root_graph() override { return top; }
    iptr<iface::i_object_factory_t> object_factory() override { return registry; }
    dorevezuvi::command_manager_t& command_manager() override { return commands; }
};

// Volume grids carry a random file id, which would make every run's bytes differ; each is replaced by one
// derived from the library file's name and the grid's place in it.
bool is_id_text(const std::string& bytes, std::size_t at)
{
    if (at + 36 > bytes.size())
        return false;
    for (std::size_t i = 0; i < 36; ++i) {
        const char c = bytes[at + i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

void fix_grid_ids(const fs::path& file, const std::string& name)
{
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    static const std::string grid_magic(" BDV", 4);
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a of the name, then of each grid's number
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    bool changed = false;
    for (std::size_t at = bytes.find(grid_magic); at != std::string::npos; at = bytes.find(grid_magic, at + 1)) {
        for (std::size_t id = at + 4; id < at + 64 && id < bytes.size(); ++id) {
            if (!is_id_text(bytes, id))
                continue;
            hash = (hash ^ at) * 1099511628211ull;
            char text[40];
            std::snprintf(text, sizeof text, "%08x-%04x-4%03x-8%03x-%012llx", unsigned(hash >> 32), unsigned(hash >> 16) & 0xffff,
                          unsigned(hash >> 4) & 0xfff, unsigned(hash >> 20) & 0xfff,
                          static_cast<unsigned long long>(hash & 0xffffffffffffull));
            bytes.replace(id, 36, text, 36);
            changed = true;
            break;
        }
    }
    if (!changed)
        return;
    const fs::path temporary = file.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush())
            throw std::runtime_error("cannot write " + temporary.string());
    }
    fs::rename(temporary, file);
}

// The picture the core's preview manager makes of a material or texture, as the browser shows it: the
// delivery of the render's last pass, taken once the node says the thumbnail is finished. An empty image when
// the node has no preview.
wxImage preview_picture(const iptr<iface::i_unknown_t>& node, int size)
{
    const std::vector<unsigned char> rgb = dorevezuvi::finished_preview_rgb(node, size);
    if (rgb.empty())
        return {};
    wxImage picture(size, size, false);
    std::copy(rgb.begin(), rgb.end(), picture.GetData());
    return picture;
}

// A node's first output; for a container, its first "Out" point.
iptr<GraphEditor::i_connection_point_t> first_output(const iptr<GraphEditor::i_node_t>& node)
{
    return node && !node->bottom_connection_points().empty() ? node->bottom_connection_points().begin()->second : nullptr;
}

struct library_maker_t {
    writer_host_t& host;
    fs::path folder;

    // `row` places a node of a container: its inputs stand one row above it, as the editor lays a tree out,
    // so that no two of its nodes lie on one spot.
    iptr<GraphEditor::i_node_t> node(const iface::guid_t& core_class, const std::string& name,
                                     const iptr<GraphEditor::i_graph_t>& graph = nullptr, int row = 0)
    {
        constexpr float rise = 3.0f;
        auto made = dorevezuvi::make_graph_node(iface::query<iface::i_unknown_t>(graph ? graph : host.top), host.registry,
                                                core_class, name, GraphEditor::vector2f{{0, rise * float(row)}});
        if (!made)
            throw std::runtime_error("the core made no node for \"" + name + "\"");
        dorevezuvi::attach_node_to_graph(made);
        if (graph)
            made_in_container.push_back(name);
        return made;
    }
    iptr<GraphEditor::i_graph_t> container(const std::string& name)
    {
        auto made = dorevezuvi::make_container_node(host.top, name, GraphEditor::vector2f{{0, 0}}, 1, 0);
        dorevezuvi::attach_node_to_graph(made);
        return iface::query<GraphEditor::i_graph_t>(made);
    }
    // A container whose nodes and edges the graph lists in the order they were made, as it keeps them in
    // the order of their addresses: it is made in ordered memory.
    iptr<GraphEditor::i_graph_t> ordered_container(const std::string& name,
                                                   const std::function<void(const iptr<GraphEditor::i_graph_t>&)>& fill)
    {
        const ordered_memory_scope_t ordered;
        auto box = container(name);
        made_in_container.clear();
        fed_in_container.clear();
        fill(box);
        std::vector<std::string> names;
        for (const auto& node : box->nodes())
            names.push_back(name_of(node));
        std::vector<std::pair<std::string, std::string>> edges;
        for (const auto& edge : box->edges())
            edges.emplace_back(name_of(GraphEditor::owner_node_of(edge->from_point())),
                               name_of(GraphEditor::owner_node_of(edge->to_point())));
        if (names != made_in_container || edges != fed_in_container)
            throw std::runtime_error("the nodes and edges of \"" + name + "\" did not come out in the order they were made");
        return box;
    }
    std::vector<std::string> made_in_container{};
    // the ends of each connection `feed` made, by name, in the order they were made
    std::vector<std::pair<std::string, std::string>> fed_in_container{};
    static std::string name_of(const iptr<GraphEditor::i_node_t>& node)
    {
        return dorevezuvi::get_node_display_name(iface::query<iface::i_unknown_t>(node));
    }

    // Feeds `source`'s output into `target`'s plug, or, without a plug name, into `target`'s "Out" point,
    // through which a container puts out what it holds. A connection the editor refuses ends the run: an
    // item wired short would look and drop as something else than its name says.
    void feed(const iptr<GraphEditor::i_node_t>& source, const iptr<GraphEditor::i_node_t>& target, const std::string& plug = {})
    {
        const auto output = first_output(source);
        const auto input = plug.empty() ? first_output(target) : dorevezuvi::find_plug_by_name(target, plug);
        if (!output || !input || !dorevezuvi::connect_points(nullptr, output, input))
            throw std::runtime_error("cannot feed \"" + (plug.empty() ? std::string("Out") : plug) + "\" of \"" +
                                     name_of(target) + "\"");
        fed_in_container.emplace_back(name_of(source), name_of(target));
    }
    // What an item's thumbnail shows: a material as the browser renders it, a procedural texture on a
    // material (its flat picture spans one unit square of texture space, a single cell of a checker), a
    // container what it puts out. An image texture keeps the picture of its pixels that the writer made.
    wxImage picture_of(const iptr<GraphEditor::i_node_t>& node)
    {
        if (iface::query<GraphEditor::i_graph_t>(node)) {
            const auto out = first_output(node);
            if (!out || out->inner_edges().empty())
                return {};
            return picture_of(GraphEditor::owner_node_of((*out->inner_edges().begin())->from_point()));
        }
        const auto unknown = iface::query<iface::i_unknown_t>(node);
        if (offers(unknown, api::iids::i_material_t))
            return preview_picture(unknown, int(dorevezuvi::library_thumbnail_size));
        if (!offers(unknown, api::iids::i_texture_t) || iface::query<api::i_image_texture_t>(unknown))
            return {};
        auto scattering = this->node(api::clsids::ObjScattering, "Texture Preview Scattering");
        auto material = this->node(api::clsids::GenericMaterial, "Texture Preview");
        feed(node, scattering, "diffuse");
        feed(scattering, material, "scattering");
        return picture_of(material);
    }
    static bool offers(const iptr<iface::i_unknown_t>& node, const iface::guid_t& iid)
    {
        iptr<iface::i_unknown_t> answer;
        return node && node->query_interface(iid, answer.slot());
    }
    void save(const std::string& category, const std::string& name, const iptr<GraphEditor::i_node_t>& item)
    {
        const fs::path target = folder / category / (name + ".qvn");
        fs::create_directories(target.parent_path());
        std::string written;
        dorevezuvi::save_to_library_file(host, target.string(), {iface::query<GraphEditor::i_item_t>(item)}, written, true);
        fix_grid_ids(target, category + "/" + name);
        const wxImage picture = picture_of(item);
        if (picture.IsOk())
            dorevezuvi::replace_library_thumbnail(target.string(), picture);
    }
};

// A checker's cells are the unit squares of its mapping's space, and the default mapping puts a surface's
// whole texture space in one of them: `repeats` cells across make it read as a checker.
void repeat_checker(const iptr<GraphEditor::i_node_t>& checker, float repeats)
{
    const auto mapping = dorevezuvi::get_connected_node_as(iface::query<iface::i_unknown_t>(checker), "mapping",
                                                           api::i_node1_t::iid);
    const auto scale = iface::query<api::i_float2_t>(dorevezuvi::get_connected_node_as(mapping, "scale", api::i_float2_t::iid));
    if (!scale)
        throw std::runtime_error("the checker's mapping has no scale");
    scale->set_value(sml::float2{{repeats, repeats}});
}

// A small latitude-longitude sky: a horizon band fading to `zenith` above and to `ground` below. A
// texture's rows run from the picture's bottom up, and the environment reads its last row at the zenith.
std::vector<float> sky_pixels(int width, int height, const float zenith[3], const float horizon[3], const float ground[3])
{
    std::vector<float> pixels(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const float v = 1.0f - (float(y) + 0.5f) / float(height); // 0 at the zenith (the last row), 1 at the nadir
        const float up = std::max(0.0f, 1.0f - 2.0f * v), down = std::max(0.0f, 2.0f * v - 1.0f);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const float value = v < 0.5f ? horizon[c] + (zenith[c] - horizon[c]) * std::sqrt(up)
                                             : horizon[c] + (ground[c] - horizon[c]) * std::sqrt(down);
                pixels[(std::size_t(y) * width + x) * 3 + c] = value;
            }
    }
    return pixels;
}

std::vector<unsigned char> tile_pixels(int size, int tiles, const unsigned char a[3], const unsigned char b[3])
{
    std::vector<unsigned char> pixels(std::size_t(size) * size * 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool odd = ((x * tiles / size) + (y * tiles / size)) % 2 != 0;
            const bool grout = (x * tiles) % size < tiles || (y * tiles) % size < tiles;
            for (int c = 0; c < 3; ++c)
                pixels[(std::size_t(y) * size + x) * 3 + c] = grout ? 60 : (odd ? a[c] : b[c]);
        }
    return pixels;
}

// One file of the library: its folder, its name and how its node is made.
struct library_item_t {
    const char* category;
    std::string name;
    std::function<iptr<GraphEditor::i_node_t>(library_maker_t&)> make;
};

std::vector<library_item_t> library_items()
{
    constexpr float checker_repeats = 8.0f;
    std::vector<library_item_t> items;
    // materials: the generic material; a container keeps a material with its scattering and texture
    items.push_back({"Materials", "Generic", [](library_maker_t& library) {
        return library.node(api::clsids::GenericMaterial, "Generic");
    }});
    items.push_back({"Materials", "Checkered Material", [](library_maker_t& library) {
        auto box = library.ordered_container("Checkered Material", [&](const iptr<GraphEditor::i_graph_t>& graph) {
            auto material = library.node(api::clsids::GenericMaterial, "Checkered", graph);
            auto scattering = library.node(api::clsids::ObjScattering, "Checkered Scattering", graph, 1);
            auto checker = library.node(api::clsids::Checker2DTexture, "Checker", graph, 2);
            repeat_checker(checker, checker_repeats);
            library.feed(checker, scattering, "diffuse");
            library.feed(scattering, material, "scattering");
            library.feed(material, iface::query<GraphEditor::i_node_t>(graph));
        });
        return iface::query<GraphEditor::i_node_t>(box);
    }});

    // textures: procedural ones and generated images
    const std::pair<const char*, iface::guid_t> procedural[] = {
        {"Checker", api::clsids::Checker2DTexture},
        {"FBm Noise", api::clsids::FBmTexture},
        {"Turbulence", api::clsids::TurbolenceTexture},
        {"Windy", api::clsids::WindyTexture},
    };
    for (const auto& [name, clsid] : procedural)
        items.push_back({"Textures", name, [name = std::string(name), clsid = clsid](library_maker_t& library) {
            auto texture = library.node(clsid, name);
            if (clsid == api::clsids::Checker2DTexture)
                repeat_checker(texture, checker_repeats);
            return texture;
        }});
    static const unsigned char terracotta[3] = {170, 80, 50}, clay[3] = {190, 110, 70};
    static const unsigned char slate[3] = {70, 80, 95}, pale[3] = {200, 200, 190};
    const struct {
        const char* name;
        const unsigned char* a;
        const unsigned char* b;
        int tiles;
    } images[] = {{"Terracotta Tiles", terracotta, clay, 4}, {"Slate Tiles", slate, pale, 8}};
    for (const auto& image : images)
        items.push_back({"Textures", image.name, [image](library_maker_t& library) {
            auto texture = library.node(api::clsids::ImageTextureRGB8, image.name);
            const auto pixels = tile_pixels(128, image.tiles, image.a, image.b);
            iface::query<api::i_image_texture_rgb8_t>(texture)->set_data(128, 128, pixels.data(), 2.2f);
            return texture;
        }});

    // media
    items.push_back({"Media", "Heterogeneous Medium", [](library_maker_t& library) {
        return library.node(api::clsids::HeterogeneousMedium, "Heterogeneous Medium");
    }});

    // lights: the sun and the sun with its sky
    items.push_back({"Lights", "Sun", [](library_maker_t& library) { return library.node(api::clsids::SunEnvironment, "Sun"); }});
    items.push_back({"Lights", "Sun and Sky", [](library_maker_t& library) {
        return library.node(api::clsids::SunSkyEnvironment, "Sun and Sky");
    }});

    // environments: a latitude-longitude map generated here feeding an image environment, in a container
    static const float day_zenith[3] = {0.25f, 0.45f, 1.0f}, day_horizon[3] = {0.9f, 0.95f, 1.0f};
    static const float day_ground[3] = {0.3f, 0.27f, 0.22f};
    static const float dusk_zenith[3] = {0.1f, 0.1f, 0.35f}, dusk_horizon[3] = {1.0f, 0.55f, 0.25f};
    static const float dusk_ground[3] = {0.08f, 0.06f, 0.05f};
    const struct {
        const char* name;
        const float *zenith, *horizon, *ground;
    } skies[] = {{"Clear Day", day_zenith, day_horizon, day_ground}, {"Dusk", dusk_zenith, dusk_horizon, dusk_ground}};
    for (const auto& sky : skies)
        items.push_back({"Environments", sky.name, [sky](library_maker_t& library) {
            const auto pixels = sky_pixels(256, 128, sky.zenith, sky.horizon, sky.ground);
            auto box = library.ordered_container(sky.name, [&](const iptr<GraphEditor::i_graph_t>& graph) {
                auto environment = library.node(api::clsids::HDRIEnvironment, sky.name, graph);
                auto map = library.node(api::clsids::ImageTextureRGB32F, std::string(sky.name) + " Map", graph, 1);
                iface::query<api::i_image_texture_rgb32f_t>(map)->set_data(256, 128, pixels.data(), 1.0f);
                library.feed(map, environment, "environment");
                library.feed(environment, iface::query<GraphEditor::i_node_t>(graph));
            });
            return iface::query<GraphEditor::i_node_t>(box);
        }});
    return items;
}

// Writes the items at `which` (indices into `library_items()`) into `folder`, one after the other, in one
// engine made by the core build at `core_file`.
void write_items(const char* core_file, const fs::path& folder, const std::vector<std::size_t>& which)
{
    // one thread: helper threads' allocations would shift the addresses again
    const tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
    wxInitializer toolkit; // the picture scaling of thumbnails needs the toolkit's image code
    if (!toolkit.IsOk())
        throw std::runtime_error("the toolkit did not start");
    void* core = dlopen(core_file, RTLD_NOW | RTLD_LOCAL);
    auto create = core ? reinterpret_cast<void (*)(iptr<api::i_quorvel_t>*)>(dlsym(core, "quorvel_create")) : nullptr;
    if (!create)
        throw std::runtime_error(std::string("cannot load ") + core_file + ": " + dlerror());
    writer_host_t host;
    create(&host.engine);
    if (!host.engine)
        throw std::runtime_error("the core build made no engine root");
    host.registry = dorevezuvi::make_chained_registry(host.engine->object_factory());
    GraphEditor::graph_t::create(nullptr, nullptr, GraphEditor::i_graph_t::iid, host.top.slot());
    library_maker_t library{host, folder};
    const auto items = library_items();
    for (const std::size_t index : which) {
        const auto& item = items.at(index);
        library.save(item.category, item.name, item.make(library));
    }
    host.commands.clear();
    // the core stays loaded: objects it made may outlive this scope
}

std::string file_of(const library_item_t& item) { return std::string(item.category) + "/" + item.name + ".qvn"; }

// Writes every item in a process of its own, `jobs` at a time, each started as `program --item <index>
// <application folder> <core build file>`. A process makes one item from a fresh engine, so the bytes do not
// depend on which items ran before it or beside it. False when one of them failed; those still running are
// ended then.
bool write_items_in_processes(const char* program, const fs::path& app_folder, const char* core_file, std::size_t jobs)
{
    const auto items = library_items();
    const std::string folder = app_folder.string();
    const auto start = [&](std::size_t index) -> pid_t {
        const std::string number = std::to_string(index);
        const char* child_argv[] = {program, "--item", number.c_str(), folder.c_str(), core_file, nullptr};
        pid_t child = -1;
        if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, const_cast<char* const*>(child_argv), environ) != 0)
            return -1;
        return child;
    };
    const auto failed = [&](std::size_t index, bool started) {
        if (started)
            std::cerr << "make_standard_library: writing " << file_of(items[index]) << " failed\n";
        else
            std::cerr << "make_standard_library: cannot start the process for " << file_of(items[index]) << '\n';
    };
    return dorevezuvi::run_item_processes(items.size(), jobs, start, failed);
}

int usage()
{
    std::cerr << "usage: make_standard_library <application folder> <core build file> [--jobs <count>]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // the process that writes one item: --item <index> <application folder> <core build file>
    const bool one_item = argc == 5 && std::string(argv[1]) == "--item";
    std::size_t jobs = 0;
    if (argc == 5 && !one_item) {
        char* end = nullptr;
        const long count = std::string(argv[3]) == "--jobs" ? std::strtol(argv[4], &end, 10) : 0;
        if (count < 1 || *end != '\0')
            return usage();
        jobs = std::size_t(count);
    } else if (argc != 3 && !one_item) {
        return usage();
    }
    // Without address randomisation and with one thread the same program makes most of its objects at the
    // same addresses in every run (what a container holds lies in ordered memory whatever the other threads do).
    // The item processes inherit the setting.
    const int persona = personality(0xffffffff);
    if (persona != -1 && !(persona & ADDR_NO_RANDOMIZE) && personality(persona | ADDR_NO_RANDOMIZE) != -1) {
        execv("/proc/self/exe", argv);
        // not restarted: go on, the bytes may then differ between runs
    }
    const char* const folder_argument = argv[one_item ? 3 : 1];
    const char* const core_file = argv[one_item ? 4 : 2];
    try {
        const fs::path app_folder = fs::absolute(folder_argument);
        fs::current_path(app_folder); // the writer reads the thumbnail icons from here
        // written beside the target and renamed into place, so a failed run leaves the last library whole
        const fs::path target = app_folder / "StandardLibrary", temporary = app_folder / "StandardLibrary.new";
        const std::size_t item_count = library_items().size();
        if (one_item) {
            char* end = nullptr;
            const unsigned long index = std::strtoul(argv[2], &end, 10);
            if (*end != '\0' || index >= item_count)
                return usage();
            write_items(core_file, temporary, {std::size_t(index)});
            return 0;
        }
        if (jobs == 0)
            jobs = std::size_t(std::max(1, tbb::info::default_concurrency()));
        fs::remove_all(temporary);
        std::cout << "make_standard_library: writing " << target.string() << '\n';
        if (jobs == 1) {
            std::vector<std::size_t> all(item_count);
            for (std::size_t index = 0; index < item_count; ++index)
                all[index] = index;
            write_items(core_file, temporary, all);
        } else {
            // the folders first, so that no two processes make one at once
            for (const auto& item : library_items())
                fs::create_directories(temporary / item.category);
            if (!write_items_in_processes(argv[0], app_folder, core_file, jobs))
                return 1;
        }
        for (const auto& item : library_items())
            std::cout << "  " << file_of(item) << '\n';
        fs::remove_all(target);
        fs::rename(temporary, target);
    } catch (const std::exception& error) {
        std::cerr << "make_standard_library: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

