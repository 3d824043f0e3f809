// What the four analytic shapes share: class data, interfaces, the first update and later rebuilds,
// non-finite inputs, the Embree callbacks, world boxes and areas, and their stored bodies.
#include <cmath>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "core/framework/object_factory.h"
#include "core/scene/box.h"
#include "core/scene/plane.h"
#include "core/scene/point.h"
#include "core/scene/shape_testing.h"
#include "core/scene/sphere.h"
#include "object_model/basic_serializer.h"
#include "object_model/object_factory.h"
#include "object_model/streams.h"
#include "object_model/test_bytes.h"

namespace quorvel {
namespace {

using namespace shape_testing;
using iface::any_map;
using iface::any_map_get;
using iface::guid_set;
using iface::iptr;
using test_bytes::hex;

struct shape_case_t {
    const char* class_name;
    iface::guid_t clsid;
    const char* ui_name; // null: none
    std::vector<const char*> plugs;
    std::vector<float> defaults;
    std::size_t primitives;
    const char* desc; // null: none
    float default_area;
    bounding_box_t default_bounds;
};

bounding_box_t box_of(xyz_t lower, xyz_t upper)
{
    bounding_box_t box;
    box.minimum = {lower[0], lower[1], lower[2], 0};
    box.maximum = {upper[0], upper[1], upper[2], 0};
    return box;
}

const std::vector<shape_case_t>& shape_cases()
{
    static const std::vector<shape_case_t> cases{
        {"SphereSurface", api::clsids::SphereSurface, "Sphere Surface", {"radius", "phi_max", "z0", "z1"},
         {1, 360, -1, 1}, 1,
         "A geometry representing a sphere. Changing phi_max, z0 and z1 it's possible to create a partial sphere.",
         12.566371f, box_of({-1, -1, -1}, {1, 1, 1})},
        {"Box", api::clsids::Box, "Box Surface", {"width", "height", "depth"}, {1, 1, 1}, 6,
         "A geometry representing a box with specified width, height and depth.", 6.0f,
         box_of({-0.501f, -0.501f, -0.501f}, {0.501f, 0.501f, 0.501f})},
        {"PlaneSurface", api::clsids::PlaneSurface, "Plane Surface", {"width", "height"}, {1, 1}, 1,
         "A geometry representing a plane with specified width and height.", 1.0f,
         box_of({-0.5f, -1e-5f, -0.5f}, {0.5f, 1e-5f, 0.5f})},
        {"Point", api::clsids::Point, nullptr, {}, {}, 1, nullptr, 0.0f, box_of({0, 0, 0}, {0, 0, 0})},
    };
    return cases;
}

::testing::AssertionResult same_box(const bounding_box_t& actual, const bounding_box_t& expected,
                                    float tolerance = 1e-6f)
{
    if (auto r = near_xyz(actual.minimum, {expected.minimum.x, expected.minimum.y, expected.minimum.z}, tolerance); !r)
        return r << " (minimum)";
    if (auto r = near_xyz(actual.maximum, {expected.maximum.x, expected.maximum.y, expected.maximum.z}, tolerance); !r)
        return r << " (maximum)";
    return ::testing::AssertionSuccess();
}

using ShapeFramework = ShapeTest;

// Every plug of a shape accepts a Float.
stored_plug_t float_plug(const char* name) { return {name, {iids::i_float_t}}; }

std::vector<stored_plug_t> float_plugs(const shape_case_t& c)
{
    std::vector<stored_plug_t> plugs;
    for (const char* name : c.plugs)
        plugs.push_back(float_plug(name));
    return plugs;
}

// --- class data ---

TEST_F(ShapeFramework, ClassInformationAndMetadata)
{
    const guid_set geometry_ids{api::iids::i_node1_t, api::iids::i_surface_geometry_t, iids::i_surface_geometry_t,
                                iids::i_surface_samplable_t, iface::i_serializable_t::iid};
    for (const shape_case_t& c : shape_cases()) {
        SCOPED_TRACE(c.class_name);
        const auto& entry = node_classes().at(c.clsid);
        const any_map& info = entry.class_info();
        EXPECT_EQ(any_map_get<std::string>(info, "class_name"), c.class_name);
        guid_set expected_ids = geometry_ids;
        if (c.ui_name) {
            EXPECT_EQ(any_map_get<std::string>(info, "ui-name"), c.ui_name);
            EXPECT_EQ(info.size(), 3u);
        } else {
            // hidden from the node menus: no name to show, and the marker among its interfaces
            EXPECT_EQ(info.size(), 2u);
            EXPECT_EQ(info.count("ui-name"), 0u);
            expected_ids.insert(api::iids::i_deprecated_t);
        }
        EXPECT_EQ(any_map_get<const guid_set&>(info, "supported_interfaces"), expected_ids);

        auto node = make_node(c.clsid);
        EXPECT_EQ(node->supported_interfaces(), expected_ids);
        const any_map& metadata = *node->metadata();
        if (c.desc) {
            EXPECT_EQ(any_map_get<std::string>(metadata, "desc"), c.desc);
            EXPECT_EQ(any_map_get<std::vector<std::string>>(metadata, "refs").size(), 1u);
        } else {
            EXPECT_EQ(metadata.count("desc"), 0u);
            EXPECT_EQ(metadata.count("refs"), 0u);
        }
        const auto& plug_info = any_map_get<const any_map&>(metadata, "plug_info");
        EXPECT_EQ(plug_info.size(), c.plugs.size());
        ASSERT_TRUE(declares_plugs(node, float_plugs(c)));
        for (std::size_t i = 0; i < c.plugs.size(); ++i) {
            EXPECT_FALSE(any_map_get<std::string>(node->plug_info(c.plugs[i]), "ui-name").empty());
            EXPECT_FALSE(any_map_get<std::string>(node->plug_info(c.plugs[i]), "desc").empty());
        }
    }
}

TEST_F(ShapeFramework, SphereTexts)
{
    auto node = make_node(api::clsids::SphereSurface);
    const any_map& radius = node->plug_info("radius");
    EXPECT_EQ(any_map_get<std::string>(radius, "ui-name"), "Radius");
    EXPECT_EQ(any_map_get<std::string>(radius, "desc"), "The radius of the sphere.");
    EXPECT_EQ(radius.size(), 2u);
    const any_map& phi_max = node->plug_info("phi_max");
    EXPECT_EQ(any_map_get<std::string>(phi_max, "ui-name"), "Phi Max");
    EXPECT_EQ(any_map_get<std::string>(phi_max, "desc"), "The slice around the axis of the partial sphere.");
    EXPECT_EQ(any_map_get<std::string>(phi_max, "widget_type"), "edit+slider");
    EXPECT_EQ(any_map_get<std::string>(phi_max, "slider_scale"), "linear");
    EXPECT_EQ(any_map_get<float>(phi_max, "min"), 0.0f);
    EXPECT_EQ(any_map_get<float>(phi_max, "max"), 360.0f);
    EXPECT_EQ(any_map_get<float>(phi_max, "slider_min"), 0.0f);
    EXPECT_EQ(any_map_get<float>(phi_max, "slider_max"), 360.0f);
    EXPECT_EQ(any_map_get<std::string>(node->plug_info("z0"), "desc"), "The minimum z along the axis of the partial sphere.");
    EXPECT_EQ(any_map_get<std::string>(node->plug_info("z1"), "ui-name"), "Z1");
}

// --- the object ---

TEST_F(ShapeFramework, QueryAnswersTheGeometryInterfacesOnly)
{
    for (const shape_case_t& c : shape_cases()) {
        SCOPED_TRACE(c.class_name);
        auto node = make_node(c.clsid);
        const auto self = iface::identity(node);
        const iface::guid_t answered[] = {iface::i_unknown_t::iid, api::iids::i_surface_geometry_t,
                                          iids::i_surface_geometry_t, iids::i_surface_samplable_t,
                                          api::iids::i_node1_t, iface::i_serializable_t::iid};
        for (const auto& id : answered) {
            iptr<iface::i_unknown_t> out;
            ASSERT_TRUE(node->query_interface(id, out.slot()));
            EXPECT_EQ(iface::identity(out), self);
        }
        // a marker in the supported set is not answered, nor is any other id; a held pointer is let go
        for (const auto& id : {api::iids::i_deprecated_t, iids::i_float_t, iids::i_instance_t}) {
            iptr<iface::i_unknown_t> out = self;
            EXPECT_FALSE(node->query_interface(id, out.slot()));
            EXPECT_FALSE(out);
        }

        EXPECT_TRUE(aggregates_only_through_unknown(registered_create(c.clsid), make_float(1.0f),
                                                    api::iids::i_surface_geometry_t, iids::i_instance_t));
    }
}

TEST_F(ShapeFramework, PlainCreateFunctions)
{
    iptr<api::i_node1_t> sphere, plane, refused;
    ASSERT_TRUE(sphere_t::create(nullptr, api::i_node1_t::iid, sphere.slot()));
    ASSERT_TRUE(plane_t::create(nullptr, api::i_node1_t::iid, plane.slot()));
    EXPECT_EQ(sphere->plugs().size(), 4u);
    EXPECT_EQ(plane->plugs().size(), 2u);
    EXPECT_FALSE(sphere_t::create(iface::identity(plane), api::i_node1_t::iid, refused.slot()));
    EXPECT_FALSE(refused);
}

// --- updates ---

TEST_F(ShapeFramework, FirstUpdateConnectsDefaultsAndBuildsTheScene)
{
    for (const shape_case_t& c : shape_cases()) {
        SCOPED_TRACE(c.class_name);
        auto node = make_node(c.clsid);
        auto geometry = geometry_of(node);
        const auto& shape = *dynamic_cast<const node_imp_t*>(node.get());
        EXPECT_EQ(geometry->embree_scene(), nullptr);
        EXPECT_TRUE(shape.is_dirty());

        node->update(nullptr, false);
        EXPECT_FALSE(shape.is_dirty());
        EXPECT_NE(geometry->embree_scene(), nullptr);
        for (std::size_t i = 0; i < c.plugs.size(); ++i) {
            auto source = source_of(node, static_cast<std::int32_t>(i));
            ASSERT_TRUE(source);
            float value = -1;
            source->get_value(value);
            EXPECT_EQ(value, c.defaults[i]);
        }
        EXPECT_TRUE(same_box(geometry->bounds(), c.default_bounds));
        EXPECT_TRUE(near_value(geometry->area(), c.default_area, 0));
        EXPECT_EQ(geometry->is_point(), c.ui_name == nullptr);
    }
}

TEST_F(ShapeFramework, UserGeometryIdAndSceneBounds)
{
    auto node = make_shape(api::clsids::Box, {2, 4, 6});
    const auto& box = imp_of<box_imp_t>(node);
    EXPECT_EQ(box.user_geometry_id(), 0u);
    EXPECT_EQ(box.scene()->handle(), geometry_of(node)->embree_scene());
    // the bounds callback reports the same box as `bounds`
    float lower[3], upper[3];
    box.scene()->bounds(lower, upper);
    EXPECT_TRUE(same_box(box_of({lower[0], lower[1], lower[2]}, {upper[0], upper[1], upper[2]}),
                         box_of({-1.002f, -2.004f, -3.006f}, {1.002f, 2.004f, 3.006f})));

    auto never_updated = make_node(api::clsids::Box);
    EXPECT_EQ(imp_of<box_imp_t>(never_updated).user_geometry_id(), embree::invalid_id);
}

TEST_F(ShapeFramework, EditedValuesApplyAtTheNextUpdate)
{
    auto node = make_shape(api::clsids::SphereSurface, {1});
    const ray_t ray = make_ray({-5, 0, 0, 0}, {1, 0, 0, 0});
    EXPECT_TRUE(near_value(trace<sphere_imp_t>(node, ray).surface.t, 4));

    // the application's setter invalidates the shape through its plug
    source_of(node, 0)->set_value(2.0f);
    EXPECT_TRUE(dynamic_cast<const node_imp_t*>(node.get())->is_dirty());
    EXPECT_TRUE(near_value(trace<sphere_imp_t>(node, ray).surface.t, 4)); // not before the update
    node->update(nullptr, false);
    EXPECT_TRUE(near_value(trace<sphere_imp_t>(node, ray).surface.t, 3));
    // z0 and z1 stay -1 and 1: a band of the larger sphere remains
    EXPECT_TRUE(near_value(geometry_of(node)->area(), 2 * 12.566371f));

    // a removed source gives way to a new default Float; the shape kept no reference of its own
    auto plug = node->plugs().at(0);
    auto removed = *plug->connections().begin();
    ASSERT_TRUE(node->disconnect(plug, removed));
    removed = nullptr;
    node->update(nullptr, false);
    ASSERT_EQ(plug->connections().size(), 1u);
    EXPECT_TRUE(near_value(trace<sphere_imp_t>(node, ray).surface.t, 4));
}

TEST_F(ShapeFramework, NonFiniteInputsReadAsTheirDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct case_t {
        const char* name;
        iface::guid_t clsid;
        std::vector<float> values;
        float area;
    } cases[] = {
        {"NaN radius", api::clsids::SphereSurface, {nan}, 12.566371f},
        {"infinite radius", api::clsids::SphereSurface, {inf}, 12.566371f},
        {"NaN phi_max", api::clsids::SphereSurface, {2, nan, -2, 2}, 4 * 12.566371f},
        {"infinite band", api::clsids::SphereSurface, {1, 360, -inf, inf}, 12.566371f},
        {"infinite width", api::clsids::Box, {inf, 2, 2}, 16},
        {"NaN depth", api::clsids::Box, {2, 2, nan}, 16},
        {"negative infinite height", api::clsids::PlaneSurface, {3, -inf}, 3},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = make_shape(c.clsid, c.values);
        EXPECT_TRUE(near_value(geometry_of(node)->area(), c.area));
        const bounding_box_t box = geometry_of(node)->bounds();
        EXPECT_TRUE(std::isfinite(box.minimum.x) && std::isfinite(box.maximum.z));
    }
}

TEST_F(ShapeFramework, SourceThatIsNoFloatReadsAsTheDefault)
{
    // only a stream with altered plug bodies can connect such a source; here the plug is opened by hand
    auto node = make_node(api::clsids::PlaneSurface);
    const auto& width = node->plugs().at(0);
    width->set_accepted_interfaces({});
    iptr<api::i_node1_t> vector;
    ASSERT_TRUE(float3_t::create(nullptr, vector4_t{5, 5, 5, 0}, api::i_node1_t::iid, vector.slot()));
    ASSERT_TRUE(node->connect(width, vector));
    ASSERT_TRUE(node->connect(node->plugs().at(1), make_float(3)));
    node->update(nullptr, false);
    EXPECT_TRUE(near_value(geometry_of(node)->area(), 3));
}

// --- the Embree callbacks ---

// The user data that a shape's Embree callbacks receive: its inner object.
template <class Imp>
void* user_data(const iptr<api::i_node1_t>& node)
{
    return const_cast<Imp*>(&imp_of<Imp>(node));
}

struct callback_case_t {
    const char* name;
    iface::guid_t clsid;
    embree::shape_callbacks_t callbacks;
    void* (*user)(const iptr<api::i_node1_t>&);
};

const callback_case_t callback_cases[] = {
    {"sphere", api::clsids::SphereSurface, sphere_imp_t::callbacks(), &user_data<sphere_imp_t>},
    {"box", api::clsids::Box, box_imp_t::callbacks(), &user_data<box_imp_t>},
    {"plane", api::clsids::PlaneSurface, plane_imp_t::callbacks(), &user_data<plane_imp_t>},
    {"point", api::clsids::Point, point_imp_t::callbacks(), &user_data<point_imp_t>},
};

TEST_F(ShapeFramework, CallbacksWriteOnlyWhatTheyReport)
{
    struct case_t {
        vector4_t origin, direction;
        float t;
        std::uint32_t primitive;
        bool face_coordinates;
    } cases[] = {
        {{0, 0, -5, 0}, {0, 0, 1, 0}, 4, 0, false},
        {{0, 0, -5, 0}, {0, 0, 1, 0}, 4.5f, 4, true},
        {{0, 1, 0, 0}, {0, -1, 0, 0}, 1, 0, true},
    };
    for (int i = 0; i < 3; ++i) {
        const callback_case_t& shape = callback_cases[i];
        const case_t& c = cases[i];
        SCOPED_TRACE(shape.name);
        auto node = make_shape(shape.clsid);
        void* user = shape.user(node);

        embree::shape_ray_t ray = shape_ray(c.origin, c.direction);
        ray.u = ray.v = -7;
        shape.callbacks.intersect(user, ray, 0);
        EXPECT_EQ(ray.geomID, 0u);
        EXPECT_EQ(ray.primID, c.primitive);
        EXPECT_TRUE(near_value(ray.tfar, c.t));
        EXPECT_EQ(ray.u == -7, !c.face_coordinates);
        EXPECT_EQ(ray.instID, embree::invalid_id);

        // an occlusion test marks the ray and leaves every other field as it was
        embree::shape_ray_t shadow = shape_ray(c.origin, c.direction, 0, 100);
        shadow.u = shadow.v = -7;
        shape.callbacks.occluded(user, shadow, 0);
        EXPECT_EQ(shadow.geomID, 0u);
        EXPECT_EQ(shadow.tfar, 100.0f);
        EXPECT_EQ(shadow.primID, embree::invalid_id);
        EXPECT_EQ(shadow.u, -7.0f);

        // a miss writes nothing
        embree::shape_ray_t miss = shape_ray(c.origin, {-c.direction.x, -c.direction.y, -c.direction.z, 0});
        shape.callbacks.intersect(user, miss, 0);
        shape.callbacks.occluded(user, miss, 0);
        EXPECT_EQ(miss.geomID, embree::invalid_id);
        EXPECT_EQ(miss.tfar, INFINITY);

        // the bounds callback reports `bounds`
        float lower[3], upper[3];
        shape.callbacks.bounds(user, 0, lower, upper);
        EXPECT_TRUE(same_box(box_of({lower[0], lower[1], lower[2]}, {upper[0], upper[1], upper[2]}),
                             geometry_of(node)->bounds(), 0));
    }
}

TEST_F(ShapeFramework, RaysWithNaNOrNoDirectionMissEveryShape)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        vector4_t origin, direction;
    } rays[] = {
        {"NaN direction", {0, 0, -5, 0}, {nan, nan, nan, 0}},
        {"NaN origin", {nan, 0, -5, 0}, {0, 0, 1, 0}},
        {"zero direction from inside", {0, 0.1f, 0, 0}, {0, 0, 0, 0}},
        {"zero direction from outside", {0, 0, -5, 0}, {0, 0, 0, 0}},
    };
    for (const callback_case_t& shape : callback_cases) {
        auto node = make_shape(shape.clsid);
        for (const auto& r : rays) {
            SCOPED_TRACE(std::string(shape.name) + ", " + r.name);
            embree::shape_ray_t ray = shape_ray(r.origin, r.direction);
            shape.callbacks.intersect(shape.user(node), ray, 0);
            shape.callbacks.occluded(shape.user(node), ray, 0);
            EXPECT_EQ(ray.geomID, embree::invalid_id);
            EXPECT_EQ(ray.tfar, INFINITY);
        }
    }
}

TEST_F(ShapeFramework, ShapeUnderAnInstanceIsHitInWorldSpace)
{
    auto node = make_shape(api::clsids::Box, {2, 2, 2});
    embree::scene_t world;
    const float columns[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}};
    world.add_instance(*imp_of<box_imp_t>(node).scene(), columns);
    world.commit();
    const float origin[3] = {10, 0, -5}, direction[3] = {0, 0, 1};
    const embree::query_hit_t hit = world.intersect(origin, direction, 0, INFINITY);
    ASSERT_TRUE(hit.hit());
    EXPECT_EQ(hit.instance_id, 0u);
    EXPECT_EQ(hit.primitive_id, 4u);
    EXPECT_TRUE(near_value(hit.t, 4));
    EXPECT_TRUE(near_value(hit.u, 0.5f) && near_value(hit.v, 0.5f));
    const float beside[3] = {0, 0, -5};
    EXPECT_FALSE(world.intersect(beside, direction, 0, INFINITY).hit());
    EXPECT_TRUE(world.occluded(origin, direction, 0, 10));
    EXPECT_FALSE(world.occluded(origin, direction, 0, 3.9f));
}

// --- world boxes, areas, face groups ---

TEST_F(ShapeFramework, WorldBoxesAreasAndFaceGroups)
{
    // scale 2 and a translation by (1, 2, 3)
    const affine_matrix_t m{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}};
    for (const shape_case_t& c : shape_cases()) {
        SCOPED_TRACE(c.class_name);
        auto geometry = geometry_of(make_shape(c.clsid));
        const bounding_box_t& b = c.default_bounds;
        const bounding_box_t expected =
            box_of({2 * b.minimum.x + 1, 2 * b.minimum.y + 2, 2 * b.minimum.z + 3},
                   {2 * b.maximum.x + 1, 2 * b.maximum.y + 2, 2 * b.maximum.z + 3});
        EXPECT_TRUE(same_box(geometry->face_group_bounds(0, m), expected));
        for (std::int32_t p : {0, 5, 17, -1})
            EXPECT_TRUE(same_box(geometry->primitive_bounds(p, m), expected));
        EXPECT_TRUE(geometry->face_group_bounds(1, m).empty());
        EXPECT_TRUE(geometry->face_group_bounds(-1, m).empty());

        EXPECT_EQ(geometry->face_group_count(), 1);
        EXPECT_EQ(geometry->face_group_indices(), std::vector<std::int32_t>(c.primitives, 0));
        float total = 0;
        for (std::size_t p = 0; p < c.primitives; ++p)
            total += geometry->primitive_area(static_cast<std::int32_t>(p), m);
        EXPECT_TRUE(near_value(total, 4 * c.default_area));
    }
}

TEST_F(ShapeFramework, EmptyBoxStaysEmptyUnderAMatrix)
{
    const affine_matrix_t m{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 5, 5, 1}};
    const bounding_box_t world = transformed_box(bounding_box_t{}, m);
    EXPECT_TRUE(world.empty());
    EXPECT_FALSE(std::isnan(world.minimum.x) || std::isnan(world.maximum.y));
}

TEST_F(ShapeFramework, RotatedBoxCoversItsTurnedCorners)
{
    auto geometry = geometry_of(make_shape(api::clsids::PlaneSurface, {2, 1}));
    // a quarter turn about z takes x to y
    const affine_matrix_t m{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    EXPECT_TRUE(same_box(geometry->primitive_bounds(0, m), box_of({-1e-5f, -1, -0.5f}, {1e-5f, 1, 0.5f})));
    EXPECT_TRUE(near_value(geometry->primitive_area(0, m), 2));
}

// --- stored bodies ---

const char* const plug_clsid = "{57DFF57D-ED05-4f3b-8745-13A26F5E0F68}";
const char* const float_clsid = "{AD1BA4D0-B1DF-4162-8E41-A126145E598C}";


TEST_F(ShapeFramework, StoredBodyIsTheNodeBodyAlone)
{
    for (const shape_case_t& c : shape_cases()) {
        SCOPED_TRACE(c.class_name);
        auto read = read_back_new_node(c.clsid, float_plugs(c));
        ASSERT_TRUE(read);
        EXPECT_EQ(geometry_of(read)->embree_scene(), nullptr);
        // the first update gives it its defaults
        read->update(nullptr, false);
        EXPECT_TRUE(same_box(geometry_of(read)->bounds(), c.default_bounds));
    }
}

TEST_F(ShapeFramework, UpdatedPlaneStoresItsValuesInItsFloatNodes)
{
    auto plane = make_shape(api::clsids::PlaneSurface, {2.0f, 0.5f});
    // a Float body: the node body (no plugs, one dependent: the plug written as object `plug`, clean),
    // then the value
    auto float_object = [](std::uint32_t index, std::uint32_t plug, const char* value) {
        return hex("02 00 00 00") + le32(index) + hex(float_clsid) + hex("02 00 01 00  00 00 00 00  00 00 00 00") +
               hex("01 00 00 00  01 00 00 00") + le32(plug) + hex("00 00 00 00") + hex(value);
    };
    const std::string expected =
        hex("02 00 00 00  00 00 00 00") + hex("{393F5FFD-5250-4930-B5AE-D6803F76EE4E}") + hex("02 00 01 00") +
        hex("02 00 00 00") +
        // plug 0, object 1, connected to the Float of 2.0 (object 2), no longer changed
        hex("00 00 00 00  02 00 00 00  01 00 00 00") + hex(plug_clsid) + plug_head(0, float_plug("width")) +
        hex("01 00 00 00") +
        float_object(2, 1, "00 00 00 40") + hex("00 00 00 00  00 00 00 00") +
        // plug 1, object 3, connected to the Float of 0.5 (object 4)
        hex("01 00 00 00  02 00 00 00  03 00 00 00") + hex(plug_clsid) + plug_head(1, float_plug("height")) +
        hex("01 00 00 00") +
        float_object(4, 3, "00 00 00 3F") + hex("00 00 00 00  00 00 00 00") +
        // plug table, no dependents, clean
        hex("02 00 00 00  00 00 00 00  01 00 00 00  01 00 00 00  01 00 00 00  01 00 00 00  03 00 00 00") +
        hex("00 00 00 00  00 00 00 00");
    EXPECT_EQ(test_bytes::to_hex(write_stream(plane)), test_bytes::to_hex(expected));

    auto read = read_stream(expected);
    ASSERT_TRUE(read);
    read->update(nullptr, false);
    EXPECT_TRUE(near_value(geometry_of(read)->area(), 1.0f));
    EXPECT_TRUE(same_box(geometry_of(read)->bounds(), box_of({-1, -1e-5f, -0.25f}, {1, 1e-5f, 0.25f})));
}

TEST_F(ShapeFramework, ReadBackGraphKeepsEveryValue)
{
    const struct {
        iface::guid_t clsid;
        std::vector<float> values;
    } cases[] = {
        {api::clsids::SphereSurface, {2, 90, 0.5f, -1}},
        {api::clsids::Box, {3, 0.25f, 7}},
        {api::clsids::Point, {}},
    };
    for (const auto& c : cases) {
        auto node = make_shape(c.clsid, c.values);
        auto read = read_stream(write_stream(node));
        ASSERT_TRUE(read);
        read->update(nullptr, false);
        EXPECT_TRUE(same_box(geometry_of(read)->bounds(), geometry_of(node)->bounds(), 0));
        EXPECT_EQ(geometry_of(read)->area(), geometry_of(node)->area());
        EXPECT_NE(geometry_of(read)->embree_scene(), nullptr);
    }
}

TEST_F(ShapeFramework, TruncatedBodyIsRefused)
{
    const std::string whole = write_stream(make_shape(api::clsids::PlaneSurface, {2.0f, 0.5f}));
    for (std::size_t cut : {std::size_t{20}, std::size_t{30}, whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(cut);
        auto factory = iface::make_basic_factory();
        register_node_classes(*factory, node_classes());
        auto reader = iface::make_reader(test_bytes::stream_of(whole.substr(0, cut)), factory, stream_version);
        iptr<iface::i_serializable_t> object;
        EXPECT_THROW(reader->read_object(object), std::exception);
    }
}

} // namespace
} // namespace quorvel
