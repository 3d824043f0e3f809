// Scattering nodes shared by many task-scheduler workers at once: each worker builds and samples the
// functions of one node with its own context and pool, and every worker gets the results one thread gets.
#include <atomic>
#include <vector>

#include <gtest/gtest.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "core/framework/node_class.h"
#include "core/scattering/metal.h"
#include "core/scattering/null_scattering.h"
#include "core/scattering/plastic.h"
#include "core/scattering/scattering_testing.h"
#include "core/scattering/thin_dielectric.h"
#include "core/scattering/velvet.h"

namespace {

using namespace scattering_testing;
using iface::iptr;
using iface::query;

// The summed mean sample weight of `count` hits of one node, sampled from fixed numbers.
double sampled_sum(const i_surface_scattering_t& node, int count)
{
    context_fixture_t f;
    double sum = 0.0;
    for (int k = 0; k < count; ++k) {
        const float u = (static_cast<float>(k) + 0.5f) / static_cast<float>(count);
        const bsdf_t* bsdf = node.create_bsdf(ray_t{}, hit_with_tilt(0.1f), f.context);
        bsdf_sample_t s;
        std::uint32_t flags;
        label_t label;
        float pdf = 0.0f;
        const vector4_t wo = direction_at(0.2f + 1.2f * u, 6.0f * u);
        sum += mean(bsdf->sample(wo, s, {{u, 1.0f - u}}, u, 127, flags, label, f.context));
        sum += mean(bsdf->eval_pdf(wo, s.direction, 127, pdf, f.context));
        if (k % 256 == 255)
            f.pool.reset();
    }
    return sum;
}

TEST(ScatteringThreads, SharedNodesSampleAlikeOnEveryWorker)
{
    for (const iface::guid_t& clsid : {api::clsids::NullScattering, clsids::PlasticScattering, clsids::MetalScattering,
                                       clsids::ThinDielectricScattering, clsids::VelvetScattering}) {
        iptr<api::i_node1_t> node;
        ASSERT_TRUE(node_classes().at(clsid).create(nullptr, nullptr, api::i_node1_t::iid, node.slot()));
        node->update(nullptr, false);
        const iptr<i_surface_scattering_t> scattering = query<i_surface_scattering_t>(node);
        const double alone = sampled_sum(*scattering, 2048);
        std::vector<double> sums(16, 0.0);
        tbb::task_arena arena(16);
        arena.execute([&] {
            tbb::parallel_for(0, 16, [&](int worker) {
                sums[static_cast<std::size_t>(worker)] = sampled_sum(*scattering, 2048);
            });
        });
        for (double s : sums)
            EXPECT_EQ(s, alone);
    }
}

} // namespace
