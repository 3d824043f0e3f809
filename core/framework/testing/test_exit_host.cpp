// A host of the core's public entry alone that ends the process while a renderer renders, as a host that
// never releases what it made may:
//     test_exit_host <core library> <milliseconds> keep|static-root|move
// It loads the library, renders a small lit scene and calls exit(0) the given time after the renderer announced
// its first pass, keeping every reference it made. With "static-root" the engine root is held by a static object made
// before the library was loaded, so that the root goes at exit after every static object of the core and of
// its libraries. With "move" the scene holds two large meshes as well, one of which the host moves after the
// first pass: the time counts from the move, and from its quiet time on the scene builds its hierarchy again
// in the background. Any end but exit status 0 is the fault (a crash in static destruction, an abort, or a
// report of the thread checker).
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/api/mesh.h"
#include "core/api/quorvel.h"
#include "core/api/renderer.h"
#include "core/api/values.h"

namespace {

using iface::iptr;
using namespace quorvel;

// Made before main, so destroyed after everything the library made after its load.
struct root_holder_t {
    iptr<api::i_quorvel_t> root;
} static_root;

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "test_exit_host: %s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

struct entry_t {
    iptr<iface::i_object_factory_t> registry;

    iptr<api::i_node1_t> make(const iface::guid_t& clsid) const
    {
        iptr<api::i_node1_t> node;
        if (!registry->create(clsid, nullptr, nullptr, api::i_node1_t::iid, node.slot()) || !node)
            fail("a class is not registered");
        return node;
    }
    iptr<api::i_node1_t> float3(float x, float y, float z) const
    {
        iptr<api::i_node1_t> node = make(api::clsids::Float3);
        iface::query<api::i_float3_t>(node)->set_value(sml::float3{{x, y, z}});
        return node;
    }
};

// A rippled grid of n x n cells over [x, x + 1] x [-0.5, 0.5] at z = -1: 2 n² triangles, enough for its
// hierarchy to take a while to build.
iptr<api::i_node1_t> make_grid(const entry_t& entry, int n, float x)
{
    std::vector<float> positions;
    std::vector<std::uint32_t> triangles;
    const float step = 1.0f / static_cast<float>(n);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            positions.insert(positions.end(), {x + step * static_cast<float>(i), step * static_cast<float>(j) - 0.5f,
                                               -1.0f + 0.01f * static_cast<float>((3 * i + 5 * j) % 7)});
    const auto at = [n](int i, int j) { return static_cast<std::uint32_t>(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            triangles.insert(triangles.end(),
                             {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    const std::vector<std::int32_t> groups(triangles.size() / 3, 0);
    const auto mesh = entry.make(api::clsids::TriangleMeshSurface);
    iface::query<api::i_triangle_mesh_t>(mesh)->set_mesh_data(
        positions.size() / 3, positions.data(), 12, nullptr, 12, nullptr, 8, triangles.size() / 3, triangles.data(), 12,
        1, groups.data(), 4);
    return mesh;
}

void attach(const iptr<api::i_node1_t>& node, const char* plug_name, const iptr<api::i_node1_t>& source)
{
    const iptr<api::i_plug1_t> plug = node->find_plug(plug_name);
    if (!plug)
        fail(std::string("no plug ") + plug_name);
    if (!plug->is_multiple())
        while (!plug->connections().empty())
            node->disconnect(plug, *plug->connections().begin());
    if (!node->connect(plug, source))
        fail(std::string("cannot connect ") + plug_name);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        fail("usage: test_exit_host <core library> <milliseconds> keep|static-root|move");
    const std::string mode = argv[3];
    if (mode != "keep" && mode != "static-root" && mode != "move")
        fail("unknown mode " + mode);
    const int milliseconds = std::atoi(argv[2]);

    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library)
        fail(dlerror());
    using create_t = void (*)(iptr<api::i_quorvel_t>*);
    const auto create = reinterpret_cast<create_t>(dlsym(library, "quorvel_create"));
    if (!create)
        fail("no quorvel_create");
    iptr<api::i_quorvel_t> root;
    create(&root);
    if (!root)
        fail("no engine root");
    entry_t entry{root->object_factory()};

    root->begin_edit();
    const auto scene = entry.make(api::clsids::Scene);
    const auto ball = entry.make(api::clsids::SurfaceInstance);
    attach(scene, "instances", ball);
    attach(scene, "environment", entry.make(api::clsids::SunSkyEnvironment));
    // the grids: one where it stands, one placed by a transform that the host moves
    const auto moved_translation = entry.float3(0.0f, 0.0f, 0.0f);
    if (mode == "move") {
        const auto still = entry.make(api::clsids::SurfaceInstance);
        attach(still, "geometry", make_grid(entry, 300, -1.5f));
        attach(scene, "instances", still);
        const auto moving = entry.make(api::clsids::SurfaceInstance);
        attach(moving, "geometry", make_grid(entry, 300, 0.5f));
        const auto placement = entry.make(api::clsids::SRTTransform);
        attach(placement, "translation", moved_translation);
        attach(moving, "transform", placement);
        attach(scene, "instances", moving);
    }
    const auto camera = entry.make(api::clsids::PinholeCamera);
    const auto look = entry.make(api::clsids::LookAtTransform);
    attach(look, "eye", entry.float3(0.0f, 0.0f, 5.0f));
    attach(look, "target", entry.float3(0.0f, 0.0f, 0.0f));
    attach(look, "up", entry.float3(0.0f, 1.0f, 0.0f));
    attach(camera, "transform", look);
    const auto renderer = entry.make(api::clsids::IntegratorRenderer);
    attach(renderer, "scene", scene);
    attach(renderer, "camera", camera);
    const auto resolution = entry.make(api::clsids::Int2);
    iface::query<api::i_int2_t>(resolution)->set_value(sml::int2{{64, 48}});
    attach(renderer, "resolution", resolution);
    attach(renderer, "integrator", entry.make(api::clsids::PathTraceIntegrator));
    root->end_edit();

    if (mode == "static-root") {
        static_root.root = root;
        root = nullptr;
    }
    const auto rendering = iface::query<api::i_renderer_t>(renderer);
    // the callback stays registered to the end, as the renderer does
    static std::atomic<int> passes{0};
    rendering->add_progress_callback([](const api::i_renderer_t::stats_t&) { passes.fetch_add(1); });
    rendering->resume();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (passes.load() == 0)
        if (std::chrono::steady_clock::now() > give_up)
            fail("the renderer announced no pass");
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (mode == "move") {
        root->begin_edit();
        iface::query<api::i_float3_t>(moved_translation)->set_value(sml::float3{{0.0f, 0.2f, 0.0f}});
        root->end_edit();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    // every reference above stays: exit runs no destructor of this frame
    std::exit(0);
}
