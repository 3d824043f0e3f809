// Every integrator node class through the public entry: made by the registry, given a non-default input,
// written, read back and written again to the same bytes; the read node makes factories from what was
// stored.
#include <gtest/gtest.h>

#include <sstream>

#include "core/integrators/bidirectional_integrator.h"
#include "core/integrators/bidirectional_integrator_deprecated.h"
#include "core/integrators/direct_lighting_integrator.h"
#include "core/integrators/occlusion_integrator.h"
#include "core/integrators/path_trace_factory.h"
#include "core/integrators/path_trace_integrator.h"
#include "core/integrators/path_trace_integrator_deprecated.h"
#include "core/values/wavelength_node_testing.h"
#include "core/values/transform_testing.h"

namespace quorvel {
namespace {

using iface::iptr;

std::string bytes_of(const iptr<api::i_node1_t>& node)
{
    // The stream is shared with the writer so that its text can still be read here once the
    // temporary writer is gone. A fresh stream for each call keeps two results comparable byte by
    // byte.
    auto stream = std::make_shared<std::stringstream>();
    iface::make_writer(stream, value_testing::stream_version)->write_object(iface::query<iface::i_serializable_t>(node));
    return stream->str();
}

// What the class's factory reads from plug 0 (a length or a distance), as a number.
double first_setting(const iptr<i_integrator_factory_t>& factory)
{
    // The factory's concrete class is found by trying one cast after another, because the settings
    // are not reachable through the common interface. A new integrator class needs its own branch
    // here.
    if (auto* f = dynamic_cast<const path_trace_integrator_factory_t*>(factory.get()))
        return f->settings().max_path_length;
    if (auto* f = dynamic_cast<const path_trace_integrator_deprecated_factory_t*>(factory.get()))
        return f->settings().max_path_length;
    if (auto* f = dynamic_cast<const direct_integrator_factory_t*>(factory.get()))
        return f->settings().max_path_length;
    if (auto* f = dynamic_cast<const bidirectional_integrator_factory_t*>(factory.get()))
        return f->settings().max_eye_length;
    if (auto* f = dynamic_cast<const bidirectional_integrator1_factory_t*>(factory.get()))
        return f->settings().max_eye_length;
    if (auto* f = dynamic_cast<const occlusion_integrator_factory_t*>(factory.get()))
        return f->settings().max_distance;
    // No branch matched. The test expects 7, so a factory of an unlisted class fails the
    // comparison instead of passing unnoticed.
    return -1.0;
}

TEST(IntegratorNodes, StoreReadAndStoreAgain)
{
    struct case_t {
        const char* name;
        iface::guid_t clsid;
        bool float_input; // plug 0 takes a float (the occlusion distance), else an integer
    };
    // A class whose plug 0 takes a float must say true here, because that flag picks the kind of
    // input node the loop creates.
    const case_t cases[] = {
        {"PathTraceIntegrator", api::clsids::PathTraceIntegrator, false},
        {"PathTraceIntegrator1-Deprecated", clsids::PathTraceIntegrator1_Deprecated, false},
        {"BidirectionalIntegrator", clsids::BidirectionalIntegrator, false},
        {"BidirectionalIntegrator-Deprecated", clsids::BidirectionalIntegrator_Deprecated, false},
        {"BidirectionalIntegrator11-Deprecated", clsids::BidirectionalIntegrator11_Deprecated, false},
        {"DirectLightingIntegrator", clsids::DirectLightingIntegrator, false},
        {"OcclusionIntegrator", clsids::OcclusionIntegrator, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = testing::make_node(c.clsid);
        // The node is updated once with its own defaults and again after plug 0 is connected, so
        // the bytes are taken from a node that has already seen its new input.
        node->update(nullptr, false);
        iptr<api::i_node1_t> input;
        // Both branches store seven, as 7.0f or as 7, so one expected value serves every class.
        // Seven is exact in float, which lets the last check compare for equality.
        if (c.float_input)
            ASSERT_TRUE(float_t::create(nullptr, 7.0f, api::i_node1_t::iid, input.slot()));
        else
            ASSERT_TRUE(int_t::create(nullptr, 7, api::i_node1_t::iid, input.slot()));
        testing::connect(node, 0, input);
        node->update(nullptr, false);
        const std::string stored = bytes_of(node);

        // Without a node there is nothing to update or compare, so the assertion ends the whole
        // test here, while the two expectations below let the remaining classes run.
        auto read = spectrum_testing::round_trip(node);
        ASSERT_TRUE(read);
        read->update(nullptr, false);
        // Equal bytes show that the second write gives what the first gave. A value lost in the
        // same way by both writes would pass, which is why the factory is also asked for the
        // setting.
        EXPECT_EQ(bytes_of(read), stored);
        EXPECT_EQ(first_setting(iface::query<i_integrator_t>(read)->create_factory()), 7.0);
    }
}

} // namespace
} // namespace quorvel
