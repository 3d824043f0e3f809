// The three sampler node classes: class information, metadata and plugs, the interfaces they answer, their
// defaults and stored bodies, and the factories they make from their inputs.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/samplers/low_discrepancy.h"
#include "core/samplers/low_discrepancy_factory.h"
#include "core/samplers/metropolis.h"
#include "core/samplers/metropolis_factory.h"
#include "core/samplers/multi_jittered.h"
#include "core/samplers/sampler_testing.h"

namespace quorvel {
namespace {

using namespace testing;
using iface::guid_t;
using iface::iptr;

// Holds the sampler nodes to a table of expected texts and plugs, then to the numbers their
// factories carry. Nodes are made from their class ids by make_node, given inputs with connect,
// and turned into factories by factory_of, which updates the node before it asks for the factory.
// Where a test reads a factory's settings, imp_of casts it to its concrete class. That update
// matters to the checks: a test about the state before it must look at the plugs first or call
// create_factory directly.
const char* const float_id = "{65CE7607-59EF-49cf-A491-4E2B1C6A6ECF}";
const char* const int_id = "{C80D5890-A36C-454f-9C85-98F2E955BFC1}";
const char* const spp_desc = "Number of samples per pixels added in each iteration.";

// One expected plug. The index finds it in the node's plugs, while the name finds its editor
// information, so a mismatch in either shows up separately.
struct plug_case {
    std::int32_t index;
    const char* name;
    const char* accepted;
    const char* ui_name;
    const char* desc;
};

// One expected class; the ids stay text here and are parsed by id() where they are used.
struct class_case {
    const char* clsid; // as text, as stored
    const char* class_name;
    const char* ui_name;
    const char* desc;
    std::vector<plug_case> plugs; // by index
};

// The order of the rows matters: the stored body test picks rows 1 and 2 by position, so a new
// class belongs at the end.
const std::vector<class_case>& classes()
{
    static const std::vector<class_case> cases{
        {"{C2A508EC-0DFF-4A1A-9606-62F6BEE18FAD}",
         "LowDiscrepancySampler",
         "Low Discrepancy Sampler",
         "Sampler generating points using low-discrepancy sequences. This sampler generates good results in most "
         "situations.",
         {{0, "samples per pixel", float_id, "Samples Per Pixel", spp_desc}}},
        {"{5C90141D-9BA8-4cd7-A176-D91E534632E2}",
         "MetropolisSampler",
         "Metropolis Sampler",
         "Sampler generating points using the Metropolis algorithm. This sampler is indicated for situations where "
         "most of the lighting comes from difficult to find paths, such as a small window or a door slit.",
         {{0, "samples per pixel", float_id, "Samples Per Pixel", spp_desc},
          {1, "large step probability", float_id, "Large Step Probability",
           "Probability of choosing a completely new random sample or mutating the current one."},
          {2, "mutation range", float_id, "Mutation Range", "Pixel range of mutation."},
          {3, "max rejects", int_id, "Max Rejects", "Maximum times a new sample is rejected."}}},
        {"{F47CCF9A-7FC0-4f3c-A8C2-DF7893049319}",
         "MultiJitteredSampler",
         "Multi-Jittered Sampler",
         "Sampler generating points using multi-jittered random sequences.",
         {}},
    };
    return cases;
}

guid_t id(const char* text) { return guid_t::parse(text); }

TEST(SamplerNodes, ClassInformationMetadataAndPlugs)
{
    for (const class_case& c : classes()) {
        SCOPED_TRACE(c.class_name);
        const iface::any_map& info = node_classes().at(id(c.clsid)).class_info();
        EXPECT_EQ(iface::any_map_get<std::string>(info, "class_name"), c.class_name);
        EXPECT_EQ(iface::any_map_get<std::string>(info, "ui-name"), c.ui_name);
        // Compared as a whole set, so an additional interface fails as surely as a lost one. The
        // class information and a live node must both give this same set.
        const iface::guid_set expected{api::iids::i_node1_t, api::iids::i_sampler_t, iids::i_sampler_t,
                                       iface::i_serializable_t::iid};
        EXPECT_EQ(iface::any_map_get<const iface::guid_set&>(info, "supported_interfaces"), expected);

        auto node = make_node(id(c.clsid));
        EXPECT_EQ(node->supported_interfaces(), expected);
        const iface::any_map& metadata = *node->metadata();
        EXPECT_EQ(iface::any_map_get<std::string>(metadata, "desc"), c.desc);
        EXPECT_EQ(iface::any_map_get<const std::vector<std::string>&>(metadata, "refs").size(), 1u);
        EXPECT_EQ(iface::any_map_get<const iface::any_map&>(metadata, "plug_info").size(), c.plugs.size());
        // Asserted, not just expected, because the loop below looks plugs up by index and would
        // fail on a missing one.
        ASSERT_EQ(node->plugs().size(), c.plugs.size());
        for (const plug_case& p : c.plugs) {
            const auto& plug = node->plugs().at(p.index);
            EXPECT_EQ(plug->name(), p.name);
            EXPECT_EQ(plug->accepted_interfaces(), iface::guid_set{id(p.accepted)});
            EXPECT_FALSE(plug->is_multiple());
            // only the editors' name and description: no widget, slider or range
            const iface::any_map& plug_info = node->plug_info(p.name);
            // The count closes the check: with exactly two entries and both looked up by key
            // below, no third setting can be present.
            EXPECT_EQ(plug_info.size(), 2u);
            EXPECT_EQ(iface::any_map_get<std::string>(plug_info, "ui-name"), p.ui_name);
            EXPECT_EQ(iface::any_map_get<std::string>(plug_info, "desc"), p.desc);
        }
    }
}

TEST(SamplerNodes, AnswerTheirInterfacesWithOneIdentity)
{
    for (const guid_t& clsid : sampler_classes()) {
        auto node = make_node(clsid);
        // Each interface queried from the node must lead back to this one identity, which is what
        // makes them faces of a single object.
        const auto self = iface::identity(node);
        EXPECT_EQ(iface::identity(iface::query<i_sampler_t>(node)), self);
        EXPECT_EQ(iface::identity(iface::query<api::i_sampler_t>(node)), self);
        EXPECT_EQ(iface::identity(iface::query<iface::i_serializable_t>(node)), self);
        EXPECT_EQ(iface::query<iface::i_serializable_t>(node)->clsid(), clsid);
        // Node and factory are separate objects: neither the factory interface is reachable from
        // the node nor the node interface from the factory.
        EXPECT_FALSE(iface::query<i_sampler_factory_t>(node));
        EXPECT_FALSE(iface::query<api::i_node1_t>(iface::query<i_sampler_t>(node)->create_factory()));

        // Of the two interface ids passed, the first is one the node answers and the second is one
        // it was just shown to refuse.
        EXPECT_TRUE(aggregates_only_through_unknown(registered_create(clsid), make_node(clsids::MultiJitteredSampler),
                                                    api::iids::i_sampler_t, iids::i_sampler_factory_t));
    }
}

TEST(SamplerNodes, FactoriesAnswerOnlyTheFactoryInterface)
{
    for (const guid_t& clsid : sampler_classes()) {
        // Held to the end of the loop body, so the factory made for the last comparison cannot
        // reuse its address.
        auto factory = factory_of(clsid);
        ASSERT_TRUE(factory);
        EXPECT_FALSE(iface::query<i_sampler_t>(factory));
        EXPECT_TRUE(iface::query<iface::i_unknown_t>(factory));
        // the caller holds the only reference
        EXPECT_EQ(factory->add_ref(), 2);
        // Gives back the reference the probe above took; otherwise the count would stay one too
        // high and the factory would outlive its pointer.
        EXPECT_EQ(factory->release(), 1);
        // every call makes a new factory
        EXPECT_NE(factory_of(clsid), factory);
    }
}

TEST(SamplerNodes, LowDiscrepancyIsMadeWithItsDefaultConnected)
{
    // No update is called on this node, so the source found on its plug was connected while the
    // node was being made.
    auto node = make_node(clsids::LowDiscrepancySampler);
    const auto& plug = node->plugs().at(0);
    ASSERT_EQ(plug->connections().size(), 1u);
    EXPECT_EQ(iface::query<i_float_t>(*plug->connections().begin())->value(), 2.0f);
    EXPECT_FALSE(dynamic_cast<node_imp_t&>(*node).is_dirty());
    // Asked for directly because factory_of would update the node first and hide a default that
    // was connected late.
    auto factory = iface::query<i_sampler_t>(node)->create_factory();
    EXPECT_EQ(imp_of<low_discrepancy_factory_imp_t>(factory).samples_per_pixel(), 2.0f);

    // the Metropolis node connects its defaults at its first update
    auto metropolis = make_node(clsids::MetropolisSampler);
    for (const auto& p : metropolis->plugs())
        EXPECT_TRUE(p.second->connections().empty());
    // The update inside factory_of is the step that connects the defaults: the plugs are empty in
    // the loop above and have one source each in the loop below.
    auto metropolis_factory = factory_of(metropolis);
    const metropolis_settings_t& settings = imp_of<metropolis_factory_imp_t>(metropolis_factory).settings();
    EXPECT_EQ(settings.samples_per_pixel, 2.0f);
    EXPECT_EQ(settings.large_step_probability, 0.45f);
    EXPECT_EQ(settings.max_rejects, 500);
    EXPECT_EQ(settings.mutation_range, 0.025f);
    for (const auto& p : metropolis->plugs())
        EXPECT_EQ(p.second->connections().size(), 1u);
}

TEST(SamplerNodes, FactoriesTakeTheInputsOfTheirMoment)
{
    // The value connected to the plug and the value the factory is expected to hold after limiting
    // it.
    struct spp_case {
        float value, held;
    };
    // The held values stay within 0.001 to 100: -5 is raised to 0.001, 1e6 is lowered to 100 and
    // 0.5 passes unchanged. Comparisons with NaN are false, so the order of the limiting
    // comparisons decides where it ends up; the last row fixes that at the upper end.
    const spp_case cases[] = {{0.0f, 0.001f},   {-5.0f, 0.001f}, {100.0f, 100.0f},
                              {1e6f, 100.0f},   {0.5f, 0.5f},    {std::numeric_limits<float>::quiet_NaN(), 100.0f}};
    for (const spp_case& c : cases) {
        auto node = make_node(clsids::LowDiscrepancySampler);
        connect(node, 0, float_node(c.value));
        EXPECT_EQ(imp_of<low_discrepancy_factory_imp_t>(factory_of(node)).samples_per_pixel(), c.held) << c.value;
    }
    auto node = make_node(clsids::MetropolisSampler);
    // Deliberately above the limit: the factory is expected to hold 1000.
    connect(node, metropolis_imp_t::max_rejects_plug, int_node(5000));
    connect(node, metropolis_imp_t::mutation_range_plug, float_node(0.5f));
    // Must be made between the two mutation range edits, since it has to keep 0.5 while a factory
    // made afterwards gets 0.25.
    auto factory = factory_of(node);
    connect(node, metropolis_imp_t::mutation_range_plug, float_node(0.25f));
    // a later edit reaches only a new factory
    EXPECT_EQ(imp_of<metropolis_factory_imp_t>(factory).settings().mutation_range, 0.5f);
    EXPECT_EQ(imp_of<metropolis_factory_imp_t>(factory).settings().max_rejects, 1000);
    EXPECT_EQ(imp_of<metropolis_factory_imp_t>(factory_of(node)).settings().mutation_range, 0.25f);
}

// --- stored bodies ---

TEST(SamplerNodes, StoredBodyIsTheNodeBodyAlone)
{
    // the classes whose create leaves the plugs unconnected
    for (const class_case& c : {classes()[1], classes()[2]}) {
        SCOPED_TRACE(c.class_name);
        // The multi-jittered row has an empty plug list, so this also covers a body without plugs.
        auto read = read_back_new_node(id(c.clsid), stored_plugs(c.plugs));
        ASSERT_TRUE(read);
        EXPECT_TRUE(factory_of(read));
    }
}

TEST(SamplerNodes, ReadBackKeepsTheSourcesAndNoSecondPlug)
{
    // This class suits the test because it connects a default when made: reading must end with the
    // stored 7.5 on a single plug, not the default 2.
    auto node = make_node(clsids::LowDiscrepancySampler);
    connect(node, 0, float_node(7.5f));
    node->update(nullptr, false);
    const std::string bytes = write_stream(node);
    auto read = read_stream(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(iface::query<iface::i_serializable_t>(read)->clsid(), clsids::LowDiscrepancySampler);
    ASSERT_EQ(read->plugs().size(), 1u);
    EXPECT_EQ(iface::query<i_float_t>(*read->plugs().at(0)->connections().begin())->value(), 7.5f);
    EXPECT_EQ(imp_of<low_discrepancy_factory_imp_t>(factory_of(read)).samples_per_pixel(), 7.5f);
    // Writing the node that was read must give the same bytes again; hex text makes a difference
    // readable in the failure message.
    EXPECT_EQ(test_bytes::to_hex(write_stream(read)), test_bytes::to_hex(bytes));

    auto metropolis = make_node(clsids::MetropolisSampler);
    // Only two of the four plugs get a source and the node is not updated here before writing.
    // After reading, 0.8 and 42 must come from the stream, while samples per pixel gets its
    // default of 2 from the update in factory_of.
    connect(metropolis, metropolis_imp_t::large_step_probability_plug, float_node(0.8f));
    connect(metropolis, metropolis_imp_t::max_rejects_plug, int_node(42));
    auto back = read_stream(write_stream(metropolis));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->plugs().size(), 4u);
    // Kept in a local so that whatever the settings reference points into stays alive for the
    // checks.
    auto back_factory = factory_of(back);
    const metropolis_settings_t& settings = imp_of<metropolis_factory_imp_t>(back_factory).settings();
    EXPECT_EQ(settings.large_step_probability, 0.8f);
    EXPECT_EQ(settings.max_rejects, 42);
    EXPECT_EQ(settings.samples_per_pixel, 2.0f);
}

} // namespace
} // namespace quorvel
