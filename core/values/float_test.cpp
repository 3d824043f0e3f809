// What sets the real-number and integer vector nodes apart: Float's answers as a flat spectrum and a
// scalar texture, the inputs each node can drive, and the fourth lane of the 3-vectors.
#include "core/values/float.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "core/scene/hit.h"
#include "core/values/bool.h"
#include "core/values/int.h"
#include "core/values/text.h"
#include "core/values/value_node_testing.h"

namespace {

using namespace value_testing;
using iface::query;
using test_bytes::hex;

std::uint32_t bits_of(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The evaluations of one Float against a context whose wavelengths are real ones, so that a reading
// that depended on them would show.
struct float_evaluation_fixture : ::testing::Test {
    float_evaluation_fixture() : context(0, nullptr, nullptr, nullptr, nullptr, nullptr)
    {
        spectral_table_eval(quadrature);
        fill_wavelength_set(sample.wavelengths, spectral_value_t(0.3f), 0.5f);
        // The context starts with null pointers and is given the sample only here, once its
        // wavelengths are filled in. It holds just the address; both are members of the fixture,
        // so the sample lasts as long as the tests use the context.
        context.pixel_sample = &sample;
        reset_hit(hit);
    }

    // Makes a Float holding the given number. The check is an EXPECT because gtest's ASSERT macros
    // return without a value, which a function returning a pointer cannot do; a failed creation is
    // therefore recorded and the caller carries on.
    iptr<api::i_node1_t> make(float value)
    {
        iptr<api::i_node1_t> node;
        EXPECT_TRUE(quorvel::float_t::create(nullptr, value, api::i_node1_t::iid, node.slot()));
        return node;
    }

    render_context_t context;
    pixel_sample_t sample{};
    wavelength_quadrature_t quadrature{};
    surface_hit_t hit;
};

TEST_F(float_evaluation_fixture, EveryReadingIsTheHeldNumberUnclampedAndNonFiniteReadsAsZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float denormal = std::numeric_limits<float>::denorm_min();
    // Pairs of held number and expected reading. Negative zero keeps its sign, the smallest
    // denormal is not flushed and both ends of the finite range pass unchanged; only NaN and the
    // two infinities turn into positive zero.
    const std::vector<std::pair<float, float>> cases{
        {2.5f, 2.5f},         {-1.0f, -1.0f},     {0.0f, 0.0f},         {-0.0f, -0.0f},     {denormal, denormal},
        {FLT_MAX, FLT_MAX},   {-FLT_MAX, -FLT_MAX}, {nan, 0.0f},        {inf, 0.0f},        {-inf, 0.0f},
    };
    for (const auto& [held, expected] : cases) {
        SCOPED_TRACE(held);
        auto node = make(held);
        const auto spectrum = query<i_spectrum_t>(node);
        const auto quadrature_spectrum = query<i_pspectrum_t>(node);
        const auto surface = query<i_surface_numeric_t>(node);
        const auto planar = query<i_2d_numeric_t>(node);
        // The checks below call through all four pointers, so a missing interface has to end the
        // test here.
        ASSERT_TRUE(spectrum && quadrature_spectrum && surface && planar);

        // Both readings are taken before the first pass, and the list that holds them lives until
        // the loop ends. Checking each lane would expose a reading that varied with wavelength or
        // filled only some lanes.
        for (const spectral_value_t& value :
             {spectrum->evaluate_illuminant(context), spectrum->evaluate_reflectance(context)})
            for (int lane = 0; lane < lanes; ++lane)
                EXPECT_EQ(bits_of(value[lane]), bits_of(expected)) << "lane " << lane;
        for (const spectral_value16_t& value : {quadrature_spectrum->evaluate_illuminant(quadrature),
                                                quadrature_spectrum->evaluate_reflectance(quadrature)})
            for (int lane = 0; lane < quadrature_lanes; ++lane)
                EXPECT_EQ(bits_of(value[lane]), bits_of(expected)) << "lane " << lane;
        EXPECT_EQ(bits_of(surface->evaluate(hit, context)), bits_of(expected));
        EXPECT_EQ(bits_of(planar->evaluate(point_2d_t{0.25f, 0.75f}, context)), bits_of(expected));
        // a value that does not vary leaves a bumped frame as it is
        const gradient_t gradient = surface->gradient(hit, context);
        EXPECT_EQ(gradient[0], 0.0f);
        EXPECT_EQ(gradient[1], 0.0f);
        // what other nodes read as the value is the value itself
        EXPECT_EQ(bits_of(query<quorvel::i_float_t>(node)->value()), bits_of(held));
    }
}

TEST_F(float_evaluation_fixture, ReadingsFollowTheValueAfterItChanges)
{
    auto node = make(1.0f);
    // The change goes in through the public interface and is read back through two others. A
    // reading fixed at creation would still give 1. Since -3 is exactly representable, plain
    // equality is enough.
    query<api::i_float_t>(node)->set_value(-3.0f);
    EXPECT_EQ(query<i_spectrum_t>(node)->evaluate_reflectance(context)[lanes - 1], -3.0f);
    EXPECT_EQ(query<i_2d_numeric_t>(node)->evaluate(point_2d_t{0.0f, 0.0f}, context), -3.0f);
}

// Which nodes a plug that accepts one interface id can take as its source.
TEST(ValueNodeConnections, PlugsTakeOnlyNodesThatListTheirInterface)
{
    // Creates a node from its class id alone, through the registered creator, so that one table
    // can name sources of unrelated C++ types.
    const auto make = [](const iface::guid_t& clsid) {
        iptr<api::i_node1_t> node;
        node_classes().at(clsid).create(nullptr, nullptr, api::i_node1_t::iid, node.slot());
        return node;
    };
    struct case_t {
        iface::guid_t accepted;
        iface::guid_t source;
        bool connects;
    };
    // Float is accepted under its four evaluation interfaces and its own value interface, but not
    // as a surface spectrum, a 2D spectrum or an RGB colour. The other nodes connect only under
    // their own value interface; even Float2 cannot stand in for a single float.
    const std::vector<case_t> cases{
        {iids::i_spectrum_t, api::clsids::Float, true},
        {iids::i_pspectrum_t, api::clsids::Float, true},
        {iids::i_surface_numeric_t, api::clsids::Float, true},
        {iids::i_2d_numeric_t, api::clsids::Float, true},
        {iids::i_float_t, api::clsids::Float, true},
        {iids::i_surface_spectrum_t, api::clsids::Float, false},
        {iids::i_2d_spectrum_t, api::clsids::Float, false},
        {iids::i_rgb_color_t, api::clsids::Float, false},
        {iids::i_float_t, api::clsids::Float2, false},
        {iids::i_spectrum_t, api::clsids::Float2, false},
        {iids::i_spectrum_t, api::clsids::Float3, false},
        {iids::i_float3_t, api::clsids::Float3, true},
        {iids::i_surface_numeric_t, api::clsids::Int, false},
        {iids::i_int_t, api::clsids::Int, true},
        {iids::i_int_t, api::clsids::Int2, false},
        {iids::i_spectrum_t, api::clsids::Int3, false},
        {iids::i_spectrum_t, api::clsids::Bool, false},
        {iids::i_bool_t, api::clsids::Bool, true},
        {iids::i_string_t, api::clsids::String, true},
        {iids::i_2d_numeric_t, api::clsids::String, false},
    };
    for (const case_t& c : cases) {
        // A new consumer for each row keeps an earlier connection from influencing the next
        // result.
        auto consumer = node_testing::make<node_testing::mixer_t>("consumer");
        auto plug = consumer->find_plug("second");
        plug->set_accepted_interfaces({c.accepted});
        auto source = make(c.source);
        // The subtraction gives the row's index, which works only because c is a reference into
        // the vector's own storage. A failure on the first refused Float row, for example, prints
        // case 5.
        EXPECT_EQ(consumer->connect(plug, source), c.connects)
            << any_map_get<const std::string&>(node_classes().at(c.source).class_info(), "class_name") << " case "
            << (&c - cases.data());
    }
}

// The fourth lane of Float3 and Int3 is no part of the value; where it comes from depends on how the
// value arrived.
template <class Outer, class Vector>
Vector fourth_lane_probe(const std::function<void(const iptr<api::i_node1_t>&)>& arrive, bool registered)
{
    iptr<api::i_node1_t> node;
    // The 9 differs from the other components, so a fourth lane carried over from the given vector
    // can be told from a zero or a copy of z.
    if (registered)
        Outer::create_registered(nullptr, nullptr, api::i_node1_t::iid, node.slot());
    else
        Outer::create(nullptr, Vector{1, 2, 3, 9}, api::i_node1_t::iid, node.slot());
    // An empty function tests false, which leaves the value as creation made it.
    if (arrive)
        arrive(node);
    using internal_t = std::conditional_t<std::is_same<Vector, vector4_t>::value, quorvel::i_float3_t, quorvel::i_int3_t>;
    // Read through the internal interface, because the public get_value hands out three components
    // and would hide the lane under test.
    return query<internal_t>(node)->value();
}

TEST(ThreeComponentValues, FourthLaneByHowTheValueArrived)
{
    // 4, 5, 6 replace the 1, 2, 3, 9 the node was created with, so a stale fourth lane would show
    // up as 9.
    const auto set_float = [](const iptr<api::i_node1_t>& node) {
        query<api::i_float3_t>(node)->set_value(sml::float3{4, 5, 6});
    };
    const auto set_int = [](const iptr<api::i_node1_t>& node) {
        query<api::i_int3_t>(node)->set_value(sml::int3{4, 5, 6});
    };
    const auto read_float = [](const iptr<api::i_node1_t>& node) {
        // A failed ASSERT leaves only this lambda; the probe still reads the value afterwards, so
        // the lane checks further down run as well.
        ASSERT_TRUE(read_body(node, hex(unused_node_body + "00 00 80 40 00 00 A0 40 00 00 C0 40")));
    };
    const auto read_int = [](const iptr<api::i_node1_t>& node) {
        ASSERT_TRUE(read_body(node, hex(unused_node_body + "04 00 00 00 05 00 00 00 06 00 00 00")));
    };
    struct case_t {
        const char* name;
        vector4_t float3;
        ivec4_t int3;
    };
    // The probes run while this table is being built, before the loop below sets its trace names.
    const std::vector<case_t> cases{
        {"registered create: zero", fourth_lane_probe<quorvel::float3_t, vector4_t>({}, true),
         fourth_lane_probe<quorvel::int3_t, ivec4_t>({}, true)},
        {"create with a vector: its fourth lane", fourth_lane_probe<quorvel::float3_t, vector4_t>({}, false),
         fourth_lane_probe<quorvel::int3_t, ivec4_t>({}, false)},
        {"set_value: a copy of z", fourth_lane_probe<quorvel::float3_t, vector4_t>(set_float, false),
         fourth_lane_probe<quorvel::int3_t, ivec4_t>(set_int, false)},
        {"read from a body: Float3 zero, Int3 a copy of z",
         fourth_lane_probe<quorvel::float3_t, vector4_t>(read_float, false),
         fourth_lane_probe<quorvel::int3_t, ivec4_t>(read_int, false)},
    };
    // Matched to the rows above by index, so a new row needs an entry in both arrays or the loop
    // reads past their end. The last entries differ because a body read zeroes Float3's fourth
    // lane but copies z, here 6, into Int3's.
    const float expected_float_w[] = {0, 9, 6, 0};
    const std::int32_t expected_int_w[] = {0, 9, 6, 6};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(cases[i].float3.w, expected_float_w[i]);
        EXPECT_EQ(cases[i].int3.w, expected_int_w[i]);
    }
    // values that arrived by different roads read the same
    EXPECT_EQ(cases[2].float3.x, cases[3].float3.x);
    EXPECT_EQ(cases[2].float3.z, cases[3].float3.z);
    EXPECT_EQ(cases[2].int3.y, cases[3].int3.y);
}

TEST(ThreeComponentValues, GetValueWritesExactlyThreeComponents)
{
    // The member after the value acts as a guard. The node is created with 4 in its fourth lane,
    // so a get_value that wrote four components would replace the 42 with 4.
    struct {
        sml::float3 value;
        float after;
    } floats{{0, 0, 0}, 42.0f};
    iptr<api::i_float3_t> float3;
    ASSERT_TRUE(quorvel::float3_t::create(nullptr, vector4_t{1, 2, 3, 4}, api::i_float3_t::iid, float3.slot()));
    float3->get_value(floats.value);
    EXPECT_EQ(floats.value, (sml::float3{1, 2, 3}));
    EXPECT_EQ(floats.after, 42.0f);

    // Repeated for Int3, which has its own format specialisation with a different rule for the
    // fourth lane.
    struct {
        sml::int3 value;
        std::int32_t after;
    } ints{{0, 0, 0}, 42};
    iptr<api::i_int3_t> int3;
    ASSERT_TRUE(quorvel::int3_t::create(nullptr, ivec4_t{1, 2, 3, 4}, api::i_int3_t::iid, int3.slot()));
    int3->get_value(ints.value);
    EXPECT_EQ(ints.value, (sml::int3{1, 2, 3}));
    EXPECT_EQ(ints.after, 42);
}

} // namespace
