// VacuumMedium: class data, the constant medium operations, the precedence plug and its stored body.
#include "core/media/vacuum_medium.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core/api/values.h"
#include "core/framework/node_class.h"
#include "core/framework/testing/node_body.h"
#include "core/values/int.h"
#include "object_model/test_bytes.h"

namespace quorvel {
namespace {

using iface::iptr;
using iface::query;
using test_bytes::hex;
using testing::le32;
using testing::read_stream;
using testing::write_stream;

// Checks the vacuum node through its public interfaces, with nodes made by the factory function
// that needs no registry. A new node has not been updated yet: tests that reach for the source
// behind the precedence plug call update first, and after changing that source they update again
// before they expect the medium to follow.
iptr<api::i_node1_t> make_vacuum()
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(make_vacuum_medium_node(nullptr, api::i_node1_t::iid, node.slot()));
    return node;
}

TEST(VacuumMedium, ClassInformationAndInterfaces)
{
    const iface::any_map& info = node_classes().at(clsids::VacuumMedium).class_info();
    EXPECT_EQ(any_map_get<const std::string&>(info, "class_name"), "VacuumMedium");
    EXPECT_EQ(any_map_get<const std::string&>(info, "ui-name"), "Vacuum Medium");
    const iface::guid_set supported{api::i_node1_t::iid, i_medium_t::iid, iface::i_serializable_t::iid,
                                    api::i_medium_t::iid};
    EXPECT_EQ(any_map_get<const iface::guid_set&>(info, "supported_interfaces"), supported);

    auto node = make_vacuum();
    EXPECT_EQ(node->supported_interfaces(), supported);
    // Each listed interface has to be answered here, api::i_medium_t included, unlike the marker
    // interface of the phase functions, which is listed but refused.
    for (const iface::guid_t& iid : supported) {
        iptr<iface::i_unknown_t> answer;
        EXPECT_TRUE(node->query_interface(iid, answer.slot()));
    }
    EXPECT_EQ(any_map_get<const std::vector<std::string>&>(*node->metadata(), "refs").size(), 1u);
    EXPECT_EQ(any_map_get<const std::string&>(node->plug_info("precedence"), "ui-name"), "Precedence");

    EXPECT_TRUE(testing::aggregates_only_through_unknown(&make_vacuum_medium_node, make_vacuum(), i_medium_t::iid,
                                                         api::iids::i_transform_t));
}

TEST(VacuumMedium, LightPassesUnchanged)
{
    auto node = make_vacuum();
    node->update(nullptr, false);
    auto medium = query<i_medium_t>(node);
    render_context_t context(0, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (const float t_far : {INFINITY, 12.5f}) {
        const ray_t segment = make_ray({0, 0, 0, 0}, {0, 0, 1, 0}, 0.5f, t_far);
        // The outputs start at -1, a value none of them should end with, so an output that
        // sample_distance forgot to write would show.
        float t = -1, pdf_scatter = -1, pdf_reverse = -1, pdf_pass = -1;
        // Any non-null pointer will do as a start value; it is compared but never followed, and it
        // proves that phase is really set to null.
        bsdf_t* phase = reinterpret_cast<bsdf_t*>(&t);
        const spectral_value_t weight =
            medium->sample_distance(segment, 0.3f, t, phase, pdf_scatter, pdf_reverse, pdf_pass, context);
        EXPECT_EQ(t, t_far);
        EXPECT_EQ(phase, nullptr);
        EXPECT_EQ(pdf_scatter, 0.0f);
        EXPECT_EQ(pdf_reverse, 0.0f);
        EXPECT_EQ(pdf_pass, 1.0f);
        const spectral_value_t through = medium->evaluate_segment(segment, pdf_scatter, pdf_reverse, pdf_pass, context);
        const spectral_value_t transmitted = medium->transmittance(segment, context);
        const spectral_value_t index = medium->index_of_refraction(context);
        for (int i = 0; i < lanes; ++i) {
            EXPECT_EQ(weight.lane[i], 1.0f);
            EXPECT_EQ(through.lane[i], 1.0f);
            EXPECT_EQ(transmitted.lane[i], 1.0f);
            EXPECT_EQ(index.lane[i], 1.0f);
        }
    }
}

TEST(VacuumMedium, PrecedenceFollowsItsPlug)
{
    auto node = make_vacuum();
    auto medium = query<i_medium_t>(node);
    // Before any update this is the initial value of the member; after the update below, it comes
    // from the plug's source.
    EXPECT_EQ(medium->get_precedence(), 1);
    node->update(nullptr, false);
    const auto source = *node->plugs().at(0)->connections().begin();
    EXPECT_EQ(query<i_int_t>(source)->value(), 1);
    // Setting the source does not by itself change the cached precedence, so the update on the
    // next line is needed before -4 is seen. Negative values are kept as they are.
    query<api::i_int_t>(source)->set_value(-4);
    node->update(nullptr, false);
    EXPECT_EQ(medium->get_precedence(), -4);
}

TEST(VacuumMedium, ABodyWithoutThePrecedencePlugGetsOne)
{
    const std::string bare = hex("02 00 00 00  00 00 00 00") + hex("{5B083EFA-1B21-477c-AB80-1EA73539E8B4}") +
                             hex("02 00 01 00") + le32(0) + le32(0) + le32(0) + hex("00 00 00 00");
    // Reading completes the node: the plug missing from the body is added together with its
    // default source, and both are there without a call to update.
    auto read = read_stream(bare);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->plugs().size(), 1u);
    const auto plug = read->plugs().at(0);
    EXPECT_EQ(plug->name(), "precedence");
    ASSERT_EQ(plug->connections().size(), 1u);
    EXPECT_EQ(query<i_int_t>(*plug->connections().begin())->value(), 1);

    // and a vacuum written and read back keeps its precedence
    auto node = make_vacuum();
    // This update connects the default source that the next line changes. No update follows before
    // writing, so the node still caches 1 while its source holds 3, and the stream has to carry
    // the value of the source.
    node->update(nullptr, false);
    query<api::i_int_t>(*node->plugs().at(0)->connections().begin())->set_value(3);
    auto again = read_stream(write_stream(node));
    again->update(nullptr, false);
    EXPECT_EQ(query<i_medium_t>(again)->get_precedence(), 3);
}

} // namespace
} // namespace quorvel
