// What the test hosts of the core's public entry share (test_exit_host, test_edit_load_host, test_threads_host):
// the library loaded and its engine root made, nodes made and connected, a large mesh, a renderer. Any failure
// ends the host with status 2 and a line on the standard error stream.
#pragma once

#include <dlfcn.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/api/mesh.h"
#include "core/api/quorvel.h"
#include "core/api/values.h"

namespace quorvel::testing {

[[noreturn]] inline void host_fail(const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

struct host_entry_t {
    // Loads the core build at `library` and makes its engine root.
    // The core checks its lock order in a test's host, and ends it with a report where it is broken.
    explicit host_entry_t(const char* library)
    {
        ::setenv("QUORVEL_LOCK_ORDER_CHECK", "1", 0);
        void* loaded = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (!loaded)
            host_fail(dlerror());
        using create_t = void (*)(iface::iptr<api::i_quorvel_t>*);
        const auto create = reinterpret_cast<create_t>(dlsym(loaded, "quorvel_create"));
        if (!create)
            host_fail("no quorvel_create");
        create(&root);
        if (!root)
            host_fail("no engine root");
        registry = root->object_factory();
    }

    iface::iptr<api::i_node1_t> make(const iface::guid_t& clsid) const
    {
        iface::iptr<api::i_node1_t> node;
        if (!registry->create(clsid, nullptr, nullptr, api::i_node1_t::iid, node.slot()) || !node)
            host_fail("a class is not registered");
        return node;
    }
    iface::iptr<api::i_node1_t> float3(float x, float y, float z) const
    {
        iface::iptr<api::i_node1_t> node = make(api::clsids::Float3);
        iface::query<api::i_float3_t>(node)->set_value(sml::float3{{x, y, z}});
        return node;
    }

    iface::iptr<api::i_quorvel_t> root;
    iface::iptr<iface::i_object_factory_t> registry;
};

// Connects `source` to the named plug in place of what the plug held.
inline void attach(const iface::iptr<api::i_node1_t>& node, const char* plug_name,
                   const iface::iptr<api::i_node1_t>& source)
{
    const iface::iptr<api::i_plug1_t> plug = node->find_plug(plug_name);
    if (!plug)
        host_fail(std::string("no plug ") + plug_name);
    if (!plug->is_multiple())
        while (!plug->connections().empty())
            node->disconnect(plug, *plug->connections().begin());
    if (!node->connect(plug, source))
        host_fail(std::string("cannot connect ") + plug_name);
}

// Gives `instance` its material: the instance's material plugs come with its face groups, which its first
// update makes.
inline void attach_material(const iface::iptr<api::i_node1_t>& instance, const iface::iptr<api::i_node1_t>& material)
{
    instance->update(nullptr, false);
    attach(instance, "material", material);
}

// A rippled grid of n x n cells over [x, x + 1] x [-0.5, 0.5] at z = -1: 2 n² triangles, enough for its
// hierarchy to take a while to build. Made through any entry that makes nodes by class.
template <class Entry>
iface::iptr<api::i_node1_t> make_grid(const Entry& entry, int n, float x)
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

// A path-tracing renderer of `scene` at width x height, through a pinhole camera at (0, 0, 5) looking at the
// origin, +y up.
inline iface::iptr<api::i_node1_t> make_renderer(const host_entry_t& entry, const iface::iptr<api::i_node1_t>& scene,
                                                 std::int32_t width, std::int32_t height)
{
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
    iface::query<api::i_int2_t>(resolution)->set_value(sml::int2{{width, height}});
    attach(renderer, "resolution", resolution);
    attach(renderer, "integrator", entry.make(api::clsids::PathTraceIntegrator));
    return renderer;
}

} // namespace quorvel::testing
