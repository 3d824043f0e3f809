// The core as a new user of the library meets it: roots from `quorvel_create`, nodes made by class id
// through the root's registry, hostile values that must not end the process, and every registered class
// saved, loaded and saved again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/api/quorvel.h"
#include "core/api/values.h"
#include "core/cameras/camera.h"
#include "core/framework/embree_device.h"
#include "core/framework/memory_pool.h"
#include "core/framework/wavelengths.h"
#include "core/scene/scene_interfaces.h"
#include "object_model/basic_serializer.h"
#include "object_model/test_bytes.h"

using namespace quorvel;
using iface::iptr;
using iface::query;

namespace {

constexpr std::int32_t stream_version = 0x00010204;

// One engine root and its registry, as the application holds them.
struct public_entry_t {
    public_entry_t()
    {
        quorvel_create(&root);
        if (root)
            registry = root->object_factory();
    }

    // A node of the class with its defaults, made through the registry; not yet updated.
    iptr<api::i_node1_t> make(const iface::guid_t& clsid) const
    {
        iptr<api::i_node1_t> node;
        EXPECT_TRUE(registry->create(clsid, nullptr, nullptr, api::i_node1_t::iid, node.slot()));
        return node;
    }

    template <class Value, class Stored>
    iptr<api::i_node1_t> make_value(const iface::guid_t& clsid, const Stored& stored) const
    {
        iptr<api::i_node1_t> node = make(clsid);
        query<Value>(node)->set_value(stored);
        return node;
    }

    iptr<api::i_quorvel_t> root;
    iptr<iface::i_object_factory_t> registry;
};

// Connects `source` to the named plug in place of what the plug held.
void attach(const iptr<api::i_node1_t>& node, const std::string& plug_name, const iptr<api::i_node1_t>& source)
{
    const iptr<api::i_plug1_t> plug = node->find_plug(plug_name);
    ASSERT_TRUE(plug) << plug_name;
    if (!plug->is_multiple())
        while (!plug->connections().empty())
            node->disconnect(plug, *plug->connections().begin());
    ASSERT_TRUE(node->connect(plug, source)) << plug_name;
}

std::string write_graph(const iptr<iface::i_unknown_t>& object)
{
    auto stream = std::make_shared<std::stringstream>();
    auto writer = iface::make_writer(stream, stream_version);
    writer->write_object(query<iface::i_serializable_t>(object));
    return stream->str();
}

iptr<iface::i_unknown_t> read_graph(const std::string& bytes, const iptr<iface::i_object_factory_t>& registry)
{
    auto stream = test_bytes::stream_of(bytes);
    auto reader = iface::make_reader(stream, registry, stream_version);
    iptr<iface::i_serializable_t> object;
    if (!reader->read_object(object))
        return nullptr;
    EXPECT_EQ(stream->tellg(), static_cast<std::streamoff>(bytes.size()));
    return query<iface::i_unknown_t>(object);
}

struct render_context_holder_t {
    sys::memory_pool<65536> pool;
    render_context_t context{0, nullptr, nullptr, &pool, nullptr, nullptr};
};

} // namespace

// --- roots ---

TEST(PublicEntry, ReleasingOneRootLeavesTheOthersWorking)
{
    // a scene that builds its Embree scene needs the device; each root must keep it
    const auto builds_a_scene = [](const public_entry_t& entry) {
        const auto scene = entry.make(api::clsids::Scene);
        attach(scene, "instances", entry.make(api::clsids::SurfaceInstance));
        scene->update(nullptr, false);
        return query<i_scene_t>(scene)->surface_instances().size() == 1;
    };
    auto a = std::make_unique<public_entry_t>();
    auto b = std::make_unique<public_entry_t>();
    ASSERT_TRUE(a->root && b->root);
    a.reset();
    EXPECT_NE(embree::device(), nullptr);
    EXPECT_NO_THROW(EXPECT_TRUE(builds_a_scene(*b)));
    // a root made after another was released starts working the same way
    a = std::make_unique<public_entry_t>();
    b.reset();
    EXPECT_NO_THROW(EXPECT_TRUE(builds_a_scene(*a)));
}

// --- hostile values: rays Embree would reject are misses, wherever they come from ---

TEST(PublicEntry, InstancerTranslationBeyondEmbreesRangeOverAGround)
{
    public_entry_t entry;
    const auto instancer = entry.make(api::clsids::Instancer);
    attach(instancer, "instances", entry.make(api::clsids::SurfaceInstance));
    attach(instancer, "ground", entry.make(api::clsids::SurfaceInstance));
    attach(instancer, "translation",
           entry.make_value<api::i_float3_t>(api::clsids::Float3, sml::float3{{1e19f, 1.0f, 1.0f}}));
    instancer->update(nullptr, false);
    // every cell lies beyond the range along x: no copy lands
    EXPECT_TRUE(query<i_multi_surface_instance_t>(instancer)->surface_instances().empty());

    // without the ground the copies are made; the scene leaves them out, and traces
    const auto ground = instancer->find_plug("ground");
    instancer->disconnect(ground, *ground->connections().begin());
    instancer->update(nullptr, false);
    EXPECT_EQ(query<i_multi_surface_instance_t>(instancer)->surface_instances().size(), 4u);
    const auto scene = entry.make(api::clsids::Scene);
    attach(scene, "instances", instancer);
    scene->update(nullptr, false);
    EXPECT_TRUE(query<i_scene_t>(scene)->surface_instances().empty());
    render_context_holder_t holder;
    surface_hit_t hit;
    query<i_scene_t>(scene)->intersect(make_ray({0, 0, 0, 0}, {1, 0, 0, 0}), hit, holder.context);
    EXPECT_FALSE(query<i_scene_t>(scene)->occluded(make_ray({0, 0, 0, 0}, {1, 0, 0, 0})));
}

TEST(PublicEntry, AutoFocusFromAnEyeBeyondEmbreesRange)
{
    public_entry_t entry;
    const auto scene = entry.make(api::clsids::Scene);
    attach(scene, "instances", entry.make(api::clsids::SurfaceInstance));
    scene->update(nullptr, false);

    for (const iface::guid_t& clsid : {api::clsids::PinholeCamera, api::clsids::OrthographicCamera}) {
        const auto camera = entry.make(clsid);
        if (camera->find_plug("auto_focus"))
            attach(camera, "auto_focus", entry.make_value<api::i_bool_t>(api::clsids::Bool, true));
        const auto transform = entry.make(api::clsids::SRTTransform);
        attach(transform, "translation",
               entry.make_value<api::i_float3_t>(api::clsids::Float3, sml::float3{{1e19f, 0.0f, 0.0f}}));
        attach(camera, "transform", transform);
        camera->update(nullptr, false);
        const auto factory = query<i_camera_t>(camera)->create_factory();
        factory->set_scene(sml::int2{{64, 64}}, query<i_scene_t>(scene).get());
        scoped_camera_instance_t instance(factory);
        ASSERT_NE(instance.get(), nullptr);
        ray_t ray;
        instance->generate_ray(sml::float2{{0.5f, 0.5f}}, sml::float2{{0.5f, 0.5f}}, &ray);
        render_context_holder_t holder;
        surface_hit_t hit;
        query<i_scene_t>(scene)->intersect(ray, hit, holder.context);
        EXPECT_NE(hit.instance_id, 0);
    }
}

TEST(PublicEntry, SceneQueriesOfRaysEmbreeWouldReject)
{
    public_entry_t entry;
    const auto scene = entry.make(api::clsids::Scene);
    attach(scene, "instances", entry.make(api::clsids::SurfaceInstance)); // the unit sphere at the origin
    // and a sphere scaled to 1e-20, whose inverse would carry any ray far beyond the range
    const auto tiny = entry.make(api::clsids::SurfaceInstance);
    const auto transform = entry.make(api::clsids::SRTTransform);
    attach(transform, "scale", entry.make_value<api::i_float3_t>(api::clsids::Float3, sml::float3{{1e-20f, 1e-20f, 1e-20f}}));
    attach(tiny, "transform", transform);
    attach(scene, "instances", tiny);
    scene->update(nullptr, false);
    const auto& render = *query<i_scene_t>(scene);
    ASSERT_EQ(render.surface_instances().size(), 1u);

    struct ray_case_t {
        const char* name;
        ray_t ray;
    };
    const std::vector<ray_case_t> cases{
        {"origin at 1e19", make_ray({1e19f, 0, 0, 0}, {-1, 0, 0, 0})},
        {"origin NaN", make_ray({NAN, 0, 5, 0}, {0, 0, -1, 0})},
        {"t_near NaN", make_ray({0, 0, 5, 0}, {0, 0, -1, 0}, NAN)},
        {"t_near negative", make_ray({0, 0, 5, 0}, {0, 0, -1, 0}, -1.0f)},
        {"direction beyond the range", make_ray({0, 0, 5, 0}, {0, 0, -1e19f, 0})},
    };
    for (const ray_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        render_context_holder_t holder;
        surface_hit_t hit;
        render.intersect(c.ray, hit, holder.context);
        EXPECT_NE(hit.instance_id, 0);
        render.intersect_ids(c.ray, hit);
        EXPECT_EQ(hit.instance_id, -1);
        EXPECT_FALSE(render.occluded(c.ray));
    }
    // an ordinary ray still meets the sphere
    surface_hit_t hit;
    render.intersect_ids(make_ray({0, 0, 5, 0}, {0, 0, -1, 0}), hit);
    EXPECT_EQ(hit.instance_id, 0);
    EXPECT_NEAR(hit.t, 4.0f, 1e-4f);
}

// --- every class the registry knows ---

namespace {

// Connects `node` to the first plug of `owner` that takes it, in place of what that plug held (a plug
// writes its sources in the order of their addresses, which a graph read back does not keep: one source a
// plug keeps the bytes comparable). False, with every plug as it was, when none takes it.
bool take(const iptr<api::i_node1_t>& owner, const iptr<api::i_node1_t>& node)
{
    for (const auto& entry : owner->plugs()) {
        const iptr<api::i_plug1_t> plug = entry.second;
        const std::vector<iptr<api::i_node1_t>> previous(plug->connections().begin(), plug->connections().end());
        for (const auto& source : previous)
            owner->disconnect(plug, source);
        if (owner->connect(plug, node))
            return true;
        for (const auto& source : previous)
            owner->connect(plug, source);
    }
    return false;
}

// A scene that puts the node to use, updated; null when the node fits none. Tried in turn: the plugs of a
// scene and of its surface instance, then those of an Instancer in a scene.
iptr<api::i_node1_t> scene_around(const public_entry_t& entry, const iptr<api::i_node1_t>& node)
{
    {
        const auto scene = entry.make(api::clsids::Scene);
        const auto instance = entry.make(api::clsids::SurfaceInstance);
        attach(scene, "instances", instance);
        scene->update(nullptr, false);
        if (take(scene, node) || take(instance, node)) {
            scene->update(nullptr, false);
            return scene;
        }
    }
    const auto scene = entry.make(api::clsids::Scene);
    const auto instancer = entry.make(api::clsids::Instancer);
    attach(instancer, "instances", entry.make(api::clsids::SurfaceInstance));
    attach(scene, "instances", instancer);
    scene->update(nullptr, false);
    if (!take(instancer, node))
        return nullptr;
    scene->update(nullptr, false);
    return scene;
}

// The bytes with the random id of every embedded OpenVDB stream (36 characters after its magic number, the
// file and library versions and the offsets flag) blanked: volume grids write a fresh one each time.
std::string without_grid_stream_ids(std::string bytes)
{
    const std::string magic("\x20\x42\x44\x56\0\0\0\0", 8);
    for (std::size_t at = bytes.find(magic); at != std::string::npos; at = bytes.find(magic, at + 1))
        if (at + 21 + 36 <= bytes.size())
            bytes.replace(at + 21, 36, 36, '-');
    return bytes;
}

std::string class_name_of(const iface::i_object_factory_t& registry, const iface::guid_t& clsid)
{
    try {
        return iface::any_map_get<std::string>(registry.class_info(clsid), "class_name");
    } catch (const std::exception&) {
        return "(no class name)";
    }
}

} // namespace

TEST(PublicEntry, EveryRegisteredClassLoadsWhatItSaves)
{
    public_entry_t entry;
    ASSERT_TRUE(entry.registry);
    const iface::guid_set classes = entry.registry->classes();
    ASSERT_FALSE(classes.empty());
    for (const iface::guid_t& clsid : classes) {
        const std::string name = class_name_of(*entry.registry, clsid);
        SCOPED_TRACE(name);
        iptr<iface::i_unknown_t> object;
        ASSERT_TRUE(entry.registry->create(clsid, nullptr, nullptr, iface::i_unknown_t::iid, object.slot()));
        ASSERT_TRUE(query<iface::i_serializable_t>(object));
        EXPECT_EQ(query<iface::i_serializable_t>(object)->clsid(), clsid);

        iptr<iface::i_unknown_t> saved = object;
        if (const auto node = query<api::i_node1_t>(object)) {
            node->update(nullptr, false);
            if (const auto scene = scene_around(entry, node))
                saved = scene;
        }
        const std::string written = write_graph(saved);
        const std::string first = without_grid_stream_ids(written);
        iptr<iface::i_unknown_t> loaded;
        try {
            loaded = read_graph(written, entry.registry);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "reading back: " << e.what();
            continue;
        }
        ASSERT_TRUE(loaded);
        EXPECT_EQ(query<iface::i_serializable_t>(loaded)->clsid(), query<iface::i_serializable_t>(saved)->clsid());
        // read plugs are marked changed until the graph's first update, as they were before the first write
        if (const auto node = query<api::i_node1_t>(loaded))
            node->update(nullptr, false);
        const std::string second = without_grid_stream_ids(write_graph(loaded));
        EXPECT_EQ(second.size(), first.size());
        const auto differ = std::mismatch(first.begin(), first.end(), second.begin(), second.end());
        EXPECT_TRUE(differ.first == first.end() && differ.second == second.end())
            << "the second write differs from byte " << (differ.first - first.begin());
    }
}
