// The Instancer: class data and plugs, the scatter over the grid against values derived from its recipe
// alone (instancer_test_values.py), the source order that survives a stream, the ground, the limit of
// copies, copies met by rays through a Scene, and the stored body.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/framework/plug.h"
#include "core/scene/instancer_testing.h"

namespace quorvel {
namespace {

using namespace instancer_testing;
using imp = instancer_imp_t;

struct Instancer : SceneTest {
};

::testing::AssertionResult near_matrix(const affine_matrix_t& actual, const std::array<xyz_t, 4>& expected,
                                       float tolerance = 1e-5f)
{
    const vector4_t* columns[4] = {&actual.x_axis, &actual.y_axis, &actual.z_axis, &actual.origin};
    for (int c = 0; c < 4; ++c)
        if (auto result = near_xyz(*columns[c], expected[c], tolerance); !result)
            return result << " in column " << c;
    return ::testing::AssertionSuccess();
}

const std::array<xyz_t, 3> identity_axes = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

std::array<xyz_t, 4> placed_at(const xyz_t& origin, const std::array<xyz_t, 3>& axes = identity_axes)
{
    return {axes[0], axes[1], axes[2], origin};
}

// --- class data and plugs ---

TEST_F(Instancer, ClassInformationAndInterfaces)
{
    const iface::any_map& info = node_classes().at(api::clsids::Instancer).class_info();
    EXPECT_EQ(iface::any_map_get<std::string>(info, "class_name"), "Instancer");
    EXPECT_EQ(iface::any_map_get<std::string>(info, "ui-name"), "Instancer");
    const iface::guid_set listed{api::i_node1_t::iid, api::iids::i_instancer_t, i_multi_surface_instance_t::iid,
                                 iface::i_serializable_t::iid};
    EXPECT_EQ(iface::any_map_get<iface::guid_set>(info, "supported_interfaces"), listed);

    auto node = make_registered(api::clsids::Instancer);
    EXPECT_EQ(node->supported_interfaces(), listed);
    EXPECT_EQ(clsid_of(node), api::clsids::Instancer);
    // the marker is only listed
    iptr<iface::i_unknown_t> marker;
    EXPECT_FALSE(node->query_interface(api::iids::i_instancer_t, marker.slot()));
    EXPECT_FALSE(marker);
    EXPECT_TRUE(query<i_multi_surface_instance_t>(node));
    EXPECT_TRUE(copies_of(node).empty());

    // made inside an outer object only as i_unknown_t
    iptr<iface::i_unknown_t> outer = iface::identity(node);
    iptr<api::i_node1_t> inner;
    EXPECT_FALSE(instancer_t::create(outer, api::i_node1_t::iid, inner.slot()));
    EXPECT_FALSE(inner);

    const iface::any_map& metadata = *node->metadata();
    EXPECT_EQ(iface::any_map_get<std::string>(metadata, "desc").rfind("The instancer node takes a small group", 0), 0u);
    EXPECT_EQ(iface::any_map_get<std::vector<std::string>>(metadata, "refs").size(), 1u);
    const iface::any_map& counts = node->plug_info("num instances");
    EXPECT_EQ(iface::any_map_get<sml::int3>(counts, "min"), (sml::int3{{1, 1, 1}}));
    EXPECT_EQ(iface::any_map_get<sml::int3>(counts, "max"), (sml::int3{{1000000, 1000000, 1000000}}));
}

std::function<bool(const iptr<api::i_node1_t>&)> holds_int3(std::int32_t x, std::int32_t y, std::int32_t z)
{
    return [=](const iptr<api::i_node1_t>& n) {
        const ivec4_t v = query<i_int3_t>(n)->value();
        return v.x == x && v.y == y && v.z == z;
    };
}
std::function<bool(const iptr<api::i_node1_t>&)> holds_float3(float x, float y, float z)
{
    return [=](const iptr<api::i_node1_t>& n) {
        const vector4_t v = query<i_float3_t>(n)->value();
        return v.x == x && v.y == y && v.z == z;
    };
}
std::function<bool(const iptr<api::i_node1_t>&)> holds_float(float value)
{
    return [=](const iptr<api::i_node1_t>& n) { return query<i_float_t>(n)->value() == value; };
}

TEST_F(Instancer, PlugsAndTheDefaultsOfTheFirstUpdate)
{
    struct plug_row_t {
        std::int32_t index;
        const char* name;
        iface::guid_t accepts;
        bool several;
        const char* ui_name;
        const char* desc;
        iface::guid_t default_class; // zero: no default
        std::function<bool(const iptr<api::i_node1_t>&)> holds;
    };
    const plug_row_t rows[] = {
        {0, "instances", iids::i_multi_surface_instance_t, true, "Instances", "The input objects.", {}, {}},
        {1, "num instances", iids::i_int3_t, false, "Num Instances", "Number if instances along the X, Y and Z axis.",
         api::clsids::Int3, holds_int3(2, 1, 2)},
        {2, "seed", iids::i_int_t, false, "Seed",
         "The random seed used for the distribution. Changing the seed changes the distribution.", api::clsids::Int,
         [](const iptr<api::i_node1_t>& n) { return query<i_int_t>(n)->value() == 143244; }},
        {3, "translation", iids::i_float3_t, false, "Translation", "Translation between each instance in the grid.",
         api::clsids::Float3, holds_float3(1, 1, 1)},
        {4, "translation variance", iids::i_float3_t, false, "Translation Variance",
         "Random translation applied to each instance position.", api::clsids::Float3, holds_float3(0, 0, 0)},
        {5, "rotation", iids::i_float3_t, false, "Rotation", "Rotation between each instance in the grid.",
         api::clsids::Float3, holds_float3(0, 0, 0)},
        {6, "rotation variance", iids::i_float3_t, false, "Rotation Variance", "Random rotation applied to each instance.",
         api::clsids::Float3, holds_float3(0, 0, 0)},
        {7, "uniform scale", iids::i_float_t, false, "Uniform Scale", "Uniform scale between each instance in the grid.",
         api::clsids::Float, holds_float(0)},
        {8, "uniform scale variance", iids::i_float_t, false, "Uniform Scale Variance",
         "Random scale applied to each instance.", api::clsids::Float, holds_float(0)},
        {9, "scale", iids::i_float3_t, false, "Scale", "Scale between each instance in the grid.", api::clsids::Float3,
         holds_float3(0, 0, 0)},
        {10, "scale variance", iids::i_float3_t, false, "Scale Variance", "Random scale applied to each instance.",
         api::clsids::Float3, holds_float3(0, 0, 0)},
        {11, "ground", iids::i_multi_surface_instance_t, true, "Ground", "Ground to make the instances stick to.", {}, {}},
        {12, "normal align", iids::i_bool_t, false, "Normal Align", "Align the instances to the ground's normal.",
         api::clsids::Bool, [](const iptr<api::i_node1_t>& n) { return !query<i_bool_t>(n)->value(); }},
        {13, "transform", iids::i_transform_t, false, "Transform", "Global transformation applied to all instances.",
         api::clsids::SRTTransform, {}},
    };

    auto node = make_registered(api::clsids::Instancer);
    ASSERT_EQ(node->plugs().size(), std::size(rows));
    node->update(nullptr, false);
    for (const plug_row_t& row : rows) {
        SCOPED_TRACE(row.name);
        const auto plug = node->plugs().at(row.index);
        EXPECT_EQ(plug->name(), row.name);
        EXPECT_EQ(plug->accepted_interfaces(), iface::guid_set{row.accepts});
        EXPECT_EQ(plug->is_multiple(), row.several);
        const iface::any_map& info = node->plug_info(row.name);
        EXPECT_EQ(iface::any_map_get<std::string>(info, "ui-name"), row.ui_name);
        EXPECT_EQ(iface::any_map_get<std::string>(info, "desc"), row.desc);
        EXPECT_EQ(info.count("widget_type"), 0u);
        const auto source = source_of(node, row.index);
        if (row.default_class == iface::guid_t{}) {
            EXPECT_FALSE(source);
            continue;
        }
        ASSERT_TRUE(source);
        EXPECT_EQ(clsid_of(source), row.default_class);
        if (row.holds) {
            EXPECT_TRUE(row.holds(source));
        }
    }
}

// --- the scatter ---

TEST_F(Instancer, DefaultsPlaceFourCopiesInCellOrder)
{
    // the source's own matrix acts first: the copies sit at P plus its translation
    auto source = quad_instance({1, 1, 1}, {0, 0, 0}, {0, 2, 0});
    auto node = make_instancer({source});
    const auto& copies = copies_of(node);
    const xyz_t expected[] = {{-0.5f, 2, -0.5f}, {-0.5f, 2, 0.5f}, {0.5f, 2, -0.5f}, {0.5f, 2, 0.5f}};
    ASSERT_EQ(copies.size(), std::size(expected));
    for (std::size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(near_matrix(copies[i]->transform(), placed_at(expected[i]), 0));
        EXPECT_EQ(node_of(copies[i]), source);
    }
}

TEST_F(Instancer, JitterFollowsTheSeededStream)
{
    // instancer_test_values.py: one source, seed 7, translation variance (1, 2, 4); single-precision
    // arithmetic on the same numbers gives the same bits
    scatter_setup_t setup;
    setup.seed = 7;
    setup.translation_variance = xyz_t{1, 2, 4};
    auto node = make_instancer({quad_instance()}, setup);
    const xyz_t expected[] = {{-0.92369175f, -0.545321822f, 0.619675159f},
                              {-0.461504132f, -0.472258329f, 0.504481852f},
                              {0.679229975f, 0.73760289f, 0.714956164f},
                              {0.909593523f, 0.388063163f, -0.646458626f}};
    const auto& copies = copies_of(node);
    ASSERT_EQ(copies.size(), std::size(expected));
    for (std::size_t i = 0; i < copies.size(); ++i)
        EXPECT_TRUE(near_matrix(copies[i]->transform(), placed_at(expected[i]), 0)) << "copy " << i;
}

TEST_F(Instancer, ScaleAndRotationFollowTheCellAndTheStream)
{
    struct case_t {
        const char* name;
        scatter_setup_t setup;
        std::size_t copy;
        std::array<xyz_t, 4> expected;
    };
    scatter_setup_t uniform;
    uniform.num_instances = {{2, 1, 3}};
    uniform.uniform_scale = 0.1f;
    scatter_setup_t turned;
    turned.rotation = xyz_t{90, 0, 0};
    scatter_setup_t jittered; // instancer_test_values.py: seed 11
    jittered.num_instances = {{1, 1, 2}};
    jittered.seed = 11;
    jittered.uniform_scale_variance = 0.5f;
    jittered.scale_variance = xyz_t{0.2f, 0.4f, 0.6f};
    jittered.rotation_variance = xyz_t{10, 20, 30};
    const case_t cases[] = {
        // the uniform scale grows with the cell index along each axis: cell (1, 0, 2)
        {"uniform scale", uniform, 5, placed_at({0.5f, 0, 1}, {{{1.1f, 0, 0}, {0, 1, 0}, {0, 0, 1.2f}}})},
        // the angle about x grows only with x: cell (1, 0, 0) is turned, (0, 0, 0) and (0, 0, 1) are not
        {"rotation, cell (1, 0, 0)", turned, 2, placed_at({0.5f, 0, -0.5f}, {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}})},
        {"rotation, cell (0, 0, 0)", turned, 0, placed_at({-0.5f, 0, -0.5f})},
        {"rotation, cell (0, 0, 1)", turned, 1, placed_at({-0.5f, 0, 0.5f})},
        {"variances, cell (0, 0, 0)", jittered, 0,
         placed_at({0, 0, -0.5f}, {{{1.051706f, -0.2222234f, 0.01281921f},
                                    {0.1969749f, 0.9365582f, 0.07531239f},
                                    {-0.0339031f, -0.09045051f, 1.213482f}}})},
        {"variances, cell (0, 0, 1)", jittered, 1,
         placed_at({0, 0, 0.5f}, {{{1.162073f, 0.2315161f, -0.1598549f},
                                   {-0.2672172f, 1.30013f, -0.05958434f},
                                   {0.1787289f, 0.1031245f, 1.448632f}}})},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = make_instancer({quad_instance()}, c.setup);
        ASSERT_LT(c.copy, copies_of(node).size());
        EXPECT_TRUE(near_matrix(copies_of(node)[c.copy]->transform(), c.expected, 2e-6f));
    }
}

TEST_F(Instancer, TheGlobalTransformActsLast)
{
    auto node = make_registered(api::clsids::Instancer);
    EXPECT_TRUE(node->connect(node->plugs().at(imp::instances_plug), quad_instance()));
    reconnect(node, imp::transform_plug, make_srt({2, 2, 2}, {0, 0, 90}, {10, 0, 0}));
    node->update(nullptr, false);
    // cell (1, 0, 0) at (0.5, 0, -0.5), then scaled by 2, turned about z and moved
    ASSERT_EQ(copies_of(node).size(), 4u);
    EXPECT_TRUE(near_matrix(copies_of(node)[2]->transform(),
                            placed_at({10, 1, -1}, {{{0, 2, 0}, {-2, 0, 0}, {0, 0, 2}}})));
}

TEST_F(Instancer, EachCellChoosesOneSourceFromTheStream)
{
    // instancer_test_values.py: two sources, seed 143244, grid (3, 1, 2), translation variance (0.5, 0, 0.5):
    // the inputs in order 1, 1, 0, 1, 0, 0
    auto first = quad_instance({1, 1, 1}, {0, 0, 0}, {0, 0, 0});
    auto second = quad_instance({1, 1, 1}, {0, 0, 0}, {0, 5, 0});
    scatter_setup_t setup;
    setup.num_instances = {{3, 1, 2}};
    setup.translation_variance = xyz_t{0.5f, 0, 0.5f};
    auto node = make_instancer({first, second}, setup);
    const auto& copies = copies_of(node);
    const int inputs[] = {1, 1, 0, 1, 0, 0};
    const xyz_t positions[] = {{-0.860928655f, 0, -0.470945716f}, {-1.02846003f, 0, 0.35330534f},
                               {-0.160990819f, 0, -0.386707455f}, {-0.0120231146f, 0, 0.700530469f},
                               {0.978735328f, 0, -0.510239363f},  {0.81047684f, 0, 0.639478683f}};
    ASSERT_EQ(copies.size(), std::size(inputs));
    // which of the two the Instancer takes first follows from what they store; the pattern must hold
    const iptr<api::i_node1_t> input_one = node_of(copies[0]);
    const iptr<api::i_node1_t> input_zero = input_one == first ? second : first;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(i);
        const iptr<api::i_node1_t>& chosen = inputs[i] == 1 ? input_one : input_zero;
        EXPECT_EQ(node_of(copies[i]), chosen);
        const float lift = chosen == second ? 5.0f : 0.0f;
        const xyz_t& p = positions[i];
        EXPECT_TRUE(near_matrix(copies[i]->transform(), placed_at({p[0], p[1] + lift, p[2]}), 0));
    }
}

// What a copy is, in terms that survive a stream: its source's lift (which source) and its matrix.
struct copy_record_t {
    float source_lift;
    affine_matrix_t matrix;
};

std::vector<copy_record_t> records_of(const iptr<api::i_node1_t>& node)
{
    std::vector<copy_record_t> records;
    for (i_surface_instance_t* copy : copies_of(node))
        records.push_back({base_of(node_of(copy)).matrices().matrix.origin.y, copy->transform()});
    return records;
}

void expect_same_copies(const std::vector<copy_record_t>& a, const std::vector<copy_record_t>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].source_lift, b[i].source_lift);
        EXPECT_EQ(std::memcmp(a[i].matrix.data(), b[i].matrix.data(), sizeof(affine_matrix_t)), 0);
    }
}

scatter_setup_t choosing_setup()
{
    scatter_setup_t setup;
    setup.num_instances = {{4, 1, 4}};
    setup.seed = 2024;
    setup.translation_variance = xyz_t{0.5f, 0.5f, 0.5f};
    setup.rotation_variance = xyz_t{20, 40, 60};
    return setup;
}

TEST_F(Instancer, CopiesReadBackFromAStreamAreTheSame)
{
    auto node = make_instancer({quad_instance({1, 1, 1}, {0, 0, 0}, {0, 0, 0}),
                                quad_instance({1, 1, 1}, {0, 0, 0}, {0, 5, 0}),
                                quad_instance({1, 1, 1}, {0, 0, 0}, {0, 9, 0})},
                               choosing_setup());
    const auto before = records_of(node);
    ASSERT_EQ(before.size(), 16u);

    // an update with nothing changed makes them again, alike
    node->update(nullptr, true);
    expect_same_copies(records_of(node), before);

    // the graph read back lives at other addresses, so its plugs hold their sources in another order
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto read = read_stream(write_stream(node));
        ASSERT_TRUE(read);
        read->update(nullptr, false);
        expect_same_copies(records_of(read), before);
    }
}

TEST_F(Instancer, TheChoiceDoesNotDependOnWhereTheSourcesLive)
{
    // Two pairs of the same two sources whose addresses lie in opposite orders: a plug holds each pair in
    // another order, and the Instancers must still choose alike.
    const auto make_pair = [](bool lifted_first) {
        std::pair<iptr<api::i_node1_t>, iptr<api::i_node1_t>> pair;
        if (lifted_first) {
            pair.second = quad_instance({1, 1, 1}, {0, 0, 0}, {0, 5, 0});
            pair.first = quad_instance();
        } else {
            pair.first = quad_instance();
            pair.second = quad_instance({1, 1, 1}, {0, 0, 0}, {0, 5, 0});
        }
        return pair;
    };
    const auto pair_a = make_pair(false);
    const bool a_ascending = pair_a.first.get() < pair_a.second.get();
    std::vector<std::pair<iptr<api::i_node1_t>, iptr<api::i_node1_t>>> kept;
    std::optional<std::pair<iptr<api::i_node1_t>, iptr<api::i_node1_t>>> pair_b;
    for (int attempt = 0; attempt < 64 && !pair_b; ++attempt) {
        auto candidate = make_pair(attempt % 2 == 0);
        if ((candidate.first.get() < candidate.second.get()) != a_ascending)
            pair_b = candidate;
        else
            kept.push_back(candidate); // kept alive so that the next pair lands elsewhere
    }
    ASSERT_TRUE(pair_b) << "no two pairs in opposite address order";

    auto a = make_instancer({pair_a.first, pair_a.second}, choosing_setup());
    auto b = make_instancer({pair_b->second, pair_b->first}, choosing_setup());
    expect_same_copies(records_of(a), records_of(b));
}

TEST_F(Instancer, SourceKeysAreKeptUntilTheirSourceChanges)
{
    auto first = quad_instance();
    auto second = quad_instance({1, 1, 1}, {0, 0, 0}, {0, 5, 0});
    scatter_setup_t setup = choosing_setup();
    auto node = make_instancer({first, second}, setup);
    const auto& keys = dynamic_cast<const imp&>(*node);
    EXPECT_EQ(keys.keys_made(), 2u);

    // a change of the Instancer's own plugs makes no key
    setup.seed = 7;
    reconnect(node, imp::seed_plug, make_int(*setup.seed));
    node->update(nullptr, false);
    EXPECT_EQ(keys.keys_made(), 2u);

    // a change upstream of one source makes its key again, and the choice is that of keys made afresh
    const auto transform = *second->plugs().at(1)->connections().begin();
    const auto translation = query<api::i_float3_t>(*transform->plugs().at(2)->connections().begin());
    for (const float lift : {-5.0f, 2.0f}) {
        SCOPED_TRACE(lift);
        const std::size_t made = keys.keys_made();
        translation->set_value(sml::float3{{0, lift, 0}});
        node->update(nullptr, false);
        EXPECT_EQ(keys.keys_made(), made + 1);
        expect_same_copies(records_of(node), records_of(make_instancer({first, second}, setup)));
    }

    // a source that leaves the plug is no longer watched, during the Instancer's life and after it
    node->disconnect(node->plugs().at(imp::instances_plug), second);
    node->update(nullptr, false);
    const std::size_t made = keys.keys_made();
    translation->set_value(sml::float3{{0, 1, 0}});
    second->update(nullptr, false);
    EXPECT_EQ(keys.keys_made(), made);
    node->connect(node->plugs().at(imp::instances_plug), second);
    node->update(nullptr, false);
    node.reset();
    translation->set_value(sml::float3{{0, 3, 0}});
    first->update(nullptr, false);
    second->update(nullptr, false);
}

TEST_F(Instancer, ChangingTheSeedChangesEveryJitter)
{
    scatter_setup_t setup;
    setup.translation_variance = xyz_t{1, 1, 1};
    auto node = make_instancer({quad_instance()}, setup);
    const auto before = records_of(node);
    reconnect(node, imp::seed_plug, make_int(143245));
    node->update(nullptr, false);
    const auto after = records_of(node);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        for (float vector4_t::*lane : {&vector4_t::x, &vector4_t::y, &vector4_t::z})
            EXPECT_NE(after[i].matrix.origin.*lane, before[i].matrix.origin.*lane) << "copy " << i;
}

TEST_F(Instancer, AnInstancerAsSourceGivesEveryCopyOfItsOwn)
{
    auto original = quad_instance({1, 1, 1}, {0, 0, 0}, {0, 3, 0});
    auto inner = make_instancer({original});
    scatter_setup_t setup;
    setup.num_instances = {{1, 1, 2}};
    setup.translation = xyz_t{10, 10, 10};
    auto outer = make_instancer({inner}, setup);
    const auto& copies = copies_of(outer);
    ASSERT_EQ(copies.size(), 8u);
    const auto& inner_copies = copies_of(inner);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(i);
        // cell z = 0 at -5, z = 1 at +5, each holding the inner Instancer's four copies in their order
        const affine_matrix_t inner_matrix = inner_copies[i % 4]->transform();
        const float shift = i < 4 ? -5.0f : 5.0f;
        EXPECT_TRUE(near_matrix(copies[i]->transform(),
                                placed_at({inner_matrix.origin.x, inner_matrix.origin.y,
                                           inner_matrix.origin.z + shift})));
        // picking any copy reports the node at the end of the chain
        EXPECT_EQ(node_of(copies[i]), original);
    }
}

TEST_F(Instancer, NothingToScatter)
{
    struct case_t {
        const char* name;
        std::array<std::int32_t, 3> n;
    };
    const case_t cases[] = {{"no cell along x", {0, 1, 1}}, {"negative", {-3, 1, 2}}, {"no cell along y", {2, 0, 2}},
                            {"the lowest count", {INT32_MIN, INT32_MIN, INT32_MIN}}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        scatter_setup_t setup;
        setup.num_instances = c.n;
        EXPECT_TRUE(copies_of(make_instancer({quad_instance()}, setup)).empty());
    }

    // no source, with or without a ground
    EXPECT_TRUE(copies_of(make_instancer({})).empty());
    EXPECT_TRUE(copies_of(make_instancer({}, {}, {quad_instance()})).empty());
    // a source without surface instances leaves its cells empty
    EXPECT_TRUE(copies_of(make_instancer({make_group({})})).empty());
}

TEST_F(Instancer, SourcesThatDoNotAnswerTheirPlugsInterface)
{
    // Only a crafted stream connects these: a node that lists an interface without answering it.
    // An "instances" source that gives no list is passed over; a value plug's reads as its default.
    auto node = make_registered(api::clsids::Instancer);
    EXPECT_TRUE(node->connect(node->plugs().at(imp::instances_plug), make_impostor(iids::i_multi_surface_instance_t)));
    EXPECT_TRUE(node->connect(node->plugs().at(imp::instances_plug), quad_instance()));
    EXPECT_TRUE(node->connect(node->plugs().at(imp::num_instances_plug), make_impostor(iids::i_int3_t)));
    EXPECT_TRUE(node->connect(node->plugs().at(imp::ground_plug), make_impostor(iids::i_multi_surface_instance_t)));
    node->update(nullptr, false);
    EXPECT_EQ(copies_of(node).size(), 4u);
}

// --- the ground ---

struct ground_case_t {
    const char* name;
    iptr<api::i_node1_t> ground;
    bool normal_align;
    // per copy of the default grid: made, its height and its y axis
    std::vector<std::pair<std::size_t, float>> made; // default-grid cell index, height
    xyz_t y_axis;
};

TEST_F(Instancer, CopiesDropOntoTheGround)
{
    const float tan30 = 0.577350269f;
    // the quad laid exactly flat (facing +y) over x in [-1, 1], z in [-2, 0] at height 0.25, the top of
    // its box: only the cells at z = -0.5 lie over it
    const auto flat = [] {
        const affine_matrix_t m{{2, 0, 0, 0}, {0, 0, -2, 0}, {0, 1, 0, 0}, {-1, 0.25f, 0, 1}};
        return make_instance(api::clsids::SurfaceInstance, make_quad(),
                             make_test_transform(make_transform_data(identity_affine_matrix, m)));
    };
    // the quad laid flat and tilted 30 degrees about z over x in [-1.7, 1.76], z in [-2, 2]: its height is
    // (x + 1.7) tan 30 and its normal (-0.5, 0.866, 0)
    const auto slope = [] { return quad_instance({4, 4, 1}, {-90, 0, 30}, {-1.7f, 0, 2}); };
    const float low = 1.2f * tan30, high = 2.2f * tan30;
    const ground_case_t cases[] = {
        {"flat, partly covered", flat(), false, {{0, 0.25f}, {2, 0.25f}}, {0, 1, 0}},
        {"flat, aligned: no tilt", flat(), true, {{0, 0.25f}, {2, 0.25f}}, {0, 1, 0}},
        {"slope", slope(), false, {{0, low}, {1, low}, {2, high}, {3, high}}, {0, 1, 0}},
        {"slope, aligned", slope(), true, {{0, low}, {1, low}, {2, high}, {3, high}}, {-0.5f, 0.866025404f, 0}},
        {"a ground without surface instances", make_group({}), true, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {0, 1, 0}},
    };
    const xyz_t grid[] = {{-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}};
    for (const ground_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        scatter_setup_t setup;
        setup.normal_align = c.normal_align;
        auto node = make_instancer({quad_instance()}, setup, {c.ground});
        const auto& copies = copies_of(node);
        ASSERT_EQ(copies.size(), c.made.size());
        for (std::size_t i = 0; i < copies.size(); ++i) {
            const auto [cell, height] = c.made[i];
            const affine_matrix_t m = copies[i]->transform();
            EXPECT_TRUE(near_xyz(m.origin, {grid[cell][0], height, grid[cell][2]})) << "copy " << i;
            EXPECT_TRUE(near_xyz(m.y_axis, c.y_axis)) << "copy " << i;
            EXPECT_TRUE(near_value(length_squared3(m.x_axis), 1.0f)) << "copy " << i;
        }
    }
}

TEST_F(Instancer, NormalAlignWithoutAGroundHasNoEffect)
{
    scatter_setup_t setup;
    setup.normal_align = true;
    auto node = make_instancer({quad_instance()}, setup);
    ASSERT_EQ(copies_of(node).size(), 4u);
    for (i_surface_instance_t* copy : copies_of(node))
        EXPECT_TRUE(near_xyz(copy->transform().y_axis, {0, 1, 0}, 0));
}

// --- the limit of copies ---

TEST_F(Instancer, TheLimitKeepsTheFirstCopiesOfTheWholeGrid)
{
    scatter_setup_t setup;
    setup.num_instances = {{3, 1, 3}};
    setup.seed = 5;
    setup.translation_variance = xyz_t{0.3f, 0.3f, 0.3f};
    const std::vector<iptr<api::i_node1_t>> sources{quad_instance(), quad_instance({1, 1, 1}, {0, 0, 0}, {0, 5, 0})};
    const auto whole = records_of(make_instancer(sources, setup));
    ASSERT_EQ(whole.size(), 9u);

    auto limited = make_instancer(sources, setup);
    instancer_of(limited).set_copy_limit(5);
    limited->update(nullptr, true);
    expect_same_copies(records_of(limited), std::vector<copy_record_t>(whole.begin(), whole.begin() + 5));

    // the limit counts placements, not cells: an inner Instancer gives four per cell
    auto outer = make_instancer({make_instancer({quad_instance()})});
    EXPECT_EQ(copies_of(outer).size(), 16u);
    instancer_of(outer).set_copy_limit(6);
    outer->update(nullptr, true);
    EXPECT_EQ(copies_of(outer).size(), 6u);
}

TEST_F(Instancer, AnAbsurdGridEndsAtTheLimit)
{
    scatter_setup_t setup;
    setup.num_instances = {{1000000, 1000000, 1000000}};
    auto node = make_registered(api::clsids::Instancer);
    instancer_of(node).set_copy_limit(3);
    EXPECT_TRUE(node->connect(node->plugs().at(imp::instances_plug), quad_instance()));
    apply(node, setup);
    node->update(nullptr, false);
    EXPECT_EQ(copies_of(node).size(), 3u);

    // With the built-in limit: every cell of a source without surface instances is visited and left
    // empty, so only the limit of cells ends this build (without it, 10^18 cells).
    auto empty = make_instancer({make_group({})}, setup);
    EXPECT_TRUE(copies_of(empty).empty());
}

// --- copies in a Scene ---

TEST_F(Instancer, CopiesAnswerRaysThroughAScene)
{
    auto source = quad_instance();
    auto node = make_instancer({source});
    auto scene = make_scene({node});
    ASSERT_EQ(render_face(scene).surface_instances().size(), 4u);

    // Down -z at x = -0.25, y = 0.5: the copy of cell (0, 0, 1) (its quad over x in [-0.5, 0.5] at z = 0.5)
    // hides that of cell (0, 0, 0) behind it.
    test_context_t ctx;
    surface_hit_t hit;
    render_face(scene).intersect(ray_of({-0.25f, 0.5f, 10}, {0, 0, -1}), hit, ctx.context);
    i_surface_instance_t* copy = copies_of(node)[1];
    const auto& placed = render_face(scene).surface_instances();
    ASSERT_GE(hit.instance_id, 0);
    EXPECT_EQ(placed[static_cast<std::size_t>(hit.instance_id)], copy);
    EXPECT_EQ(hit.instance, query<i_instance_t>(copy).get());
    EXPECT_TRUE(near_value(hit.t, 9.5f));
    EXPECT_TRUE(near_xyz(hit.P, {-0.25f, 0.5f, 0.5f}));
    EXPECT_TRUE(near_xyz(hit.Ng, {0, 0, 1}));
    EXPECT_TRUE(near_xyz(hit.dPdu, {1, 0, 0}));
    // the copy's own record, which names the source as its owner; picking reports the source's node
    EXPECT_EQ(hit.shading, &dynamic_cast<const surface_instance_base_imp_t&>(*copy).shading());
    EXPECT_NE(hit.shading, &base_of(source).shading());
    EXPECT_EQ(hit.shading->owner, iface::identity(source).get());
    EXPECT_EQ(query<api::i_node1_t>(hit.instance), source);

    // a ray beside every copy reaches the environment
    render_face(scene).intersect(ray_of({5, 5, 10}, {0, 0, -1}), hit, ctx.context);
    EXPECT_EQ(hit.instance_id, static_cast<std::int32_t>(render_face(scene).instances().size() - 1));
}

// --- the stored body ---

// A new Instancer as a stream holds it: the node body with fourteen unconnected plugs.
std::string new_instancer_stream()
{
    return new_node_stream(api::clsids::Instancer,
                           {{"instances", {iids::i_multi_surface_instance_t}, true},
                            {"num instances", {iids::i_int3_t}},
                            {"seed", {iids::i_int_t}},
                            {"translation", {iids::i_float3_t}},
                            {"translation variance", {iids::i_float3_t}},
                            {"rotation", {iids::i_float3_t}},
                            {"rotation variance", {iids::i_float3_t}},
                            {"uniform scale", {iids::i_float_t}},
                            {"uniform scale variance", {iids::i_float_t}},
                            {"scale", {iids::i_float3_t}},
                            {"scale variance", {iids::i_float3_t}},
                            {"ground", {iids::i_multi_surface_instance_t}, true},
                            {"normal align", {iids::i_bool_t}},
                            {"transform", {iids::i_transform_t}}});
}

TEST_F(Instancer, TheBodyIsTheNodeBodyAlone)
{
    const std::string expected = new_instancer_stream();
    EXPECT_EQ(test_bytes::to_hex(write_stream(make_registered(api::clsids::Instancer))), test_bytes::to_hex(expected));

    // read back it has its plugs; its first update connects the defaults and scatters
    auto read = read_stream(expected);
    ASSERT_TRUE(read);
    EXPECT_EQ(clsid_of(read), api::clsids::Instancer);
    EXPECT_EQ(read->plugs().size(), 14u);
    EXPECT_TRUE(read->connect(read->plugs().at(imp::instances_plug), quad_instance()));
    read->update(nullptr, false);
    EXPECT_EQ(copies_of(read).size(), 4u);

    // the copies are never stored: an updated Instancer writes its plugs and their sources only
    auto updated = make_instancer({quad_instance()});
    auto again = read_stream(write_stream(updated));
    ASSERT_TRUE(again);
    EXPECT_TRUE(copies_of(again).empty());
}

TEST_F(Instancer, ATruncatedBodyIsAnError)
{
    const std::string bytes = new_instancer_stream();
    for (std::size_t cut : {std::size_t{24}, std::size_t{40}, bytes.size() / 2, bytes.size() - 4}) {
        SCOPED_TRACE(cut);
        auto reader = iface::make_reader(test_bytes::stream_of(bytes.substr(0, cut)), testing::node_registry(),
                                         stream_version);
        iptr<iface::i_serializable_t> object;
        EXPECT_ANY_THROW(reader->read_object(object));
    }
}

} // namespace
} // namespace quorvel
