// The renderer's pass protocol end to end: a camera factory, a sampler factory, reconstruction filters and
// the image film, driven pass after pass with a stand-in integrator whose every camera path carries the
// same radiance. Every pixel must read back that radiance, whatever the camera, sampler and filter.
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/cameras/camera.h"
#include "core/cameras/film_testing.h"
#include "core/cameras/filter_testing.h"
#include "core/samplers/sampler_testing.h"
#include "core/framework/ray.h"

namespace quorvel {
namespace {

using namespace testing;
using iface::guid_t;
using iface::iptr;

// The stand-in integrator's radiance, as the film receives it: CIE X, Y, Z.
constexpr float radiance_x = 0.25f, radiance_y = 0.5f, radiance_z = 0.75f;

struct render_case {
    guid_t camera;
    guid_t sampler;
    guid_t filter;
    sml::float2 filter_size;
    // enough that every pixel of a one-pixel box filter is reached: the Metropolis chains need the most
    std::int32_t passes;
};

std::string class_name(const guid_t& clsid)
{
    return iface::any_map_get<std::string>(node_classes().at(clsid).class_info(), "class_name");
}

// One render task of a pass, as the renderer's worker runs it: a camera instance and a sampler, every
// sample of every claimed tile traced into one film sample of the constant radiance.
void run_task(i_camera_factory_t& cameras, i_sampler_factory_t& samplers, i_film_t& film, std::uint64_t thread,
              const sml::int2& resolution)
{
    i_camera_instance_t* camera = cameras.create_instance();
    sampler_t* sampler = samplers.take_sampler();
    render_context_t context(thread, nullptr, nullptr, nullptr, camera, sampler);
    const film_contribution_t contribution{radiance_x, radiance_y, radiance_z, 0};
    float position[2];
    while (sampler->next_tile())
        while (sampler->next_sample(position)) {
            context.lane_weight = spectral_value_t(1.0f);
            context.pixel_sample = &sampler->sample;
            const camera_sample_t& s = sampler->sample;
            // the primary ray the path would follow: through the sample's raster position and lens position
            ray_t ray{};
            camera->generate_ray({{position[0] / static_cast<float>(resolution[0]),
                                   position[1] / static_cast<float>(resolution[1])}},
                                 {{s.lens_u, s.lens_v}}, &ray);
            EXPECT_TRUE(std::isfinite(ray.direction.x) && std::isfinite(ray.direction.z));
            film_sample_t record{position[0], position[1], 0.0f, 1.0f, 0, 1, &contribution, nullptr};
            film_sample_t* head = &record;
            sampler->add_sample(film, &head, context);
        }
    samplers.return_sampler(sampler);
    cameras.destroy_instance(camera);
}

TEST(PassProtocol, EveryPixelReadsBackAConstantRadiance)
{
    const sml::int2 resolution{{40, 24}}; // clipped tiles at the right and bottom edges
    const sml::int2 tile{{16, 16}};
    const std::int32_t threads = 3;
    std::vector<render_case> cases;
    for (const guid_t& camera : {api::clsids::PinholeCamera, api::clsids::OrthographicCamera})
        for (const guid_t& sampler : sampler_classes())
            for (const auto& [filter, size] : {std::pair{clsids::BoxFilter, sml::float2{{1.0f, 1.0f}}},
                                              std::pair{clsids::BSplineFilter, sml::float2{{3.0f, 3.0f}}},
                                              std::pair{clsids::MitchellFilter, sml::float2{{4.0f, 4.0f}}},
                                              std::pair{clsids::MitchellFilter_Deprecated, sml::float2{{2.0f, 3.0f}}}})
                cases.push_back(
                    render_case{camera, sampler, filter, size, sampler == clsids::MetropolisSampler ? 40 : 8});

    for (const render_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << class_name(c.camera) << ", " << class_name(c.sampler) << ", "
                                          << class_name(c.filter));
        auto camera_node = make_node(c.camera);
        camera_node->update(nullptr, false);
        auto cameras = iface::query<i_camera_t>(camera_node)->create_factory();
        auto samplers = factory_of(c.sampler);
        auto filter = make_filter(c.filter, c.filter_size);
        auto film = make_film();

        // set-up: camera, sampler, film
        cameras->set_scene(resolution, nullptr);
        samplers->setup(resolution, tile, nullptr, cameras.get());
        film->init(resolution, tile, threads, {filter.get()}, {eye_layer});
        for (std::int32_t pass = 0; pass < c.passes; ++pass) {
            cameras->begin_pass(pass);
            samplers->clear_requests();
            // the stand-in integrator's arrays, re-issued every pass
            samplers->request_1d(2, 0);
            samplers->request_2d(1, request_redrawn);
            samplers->prepare_pass(pass, 0.5f);
            film->begin_pass(pass);
            std::vector<std::thread> tasks;
            for (std::int32_t t = 0; t < threads; ++t)
                tasks.emplace_back([&, t] {
                    run_task(*cameras, *samplers, *film, static_cast<std::uint64_t>(t), resolution);
                });
            for (std::thread& task : tasks)
                task.join();
            film->splat(threads, 1.0f / static_cast<float>(samplers->total_samples()), nullptr);
        }

        film->lock();
        const std::vector<float> gray = read_gray_image(film, 0);
        std::vector<float> rgb(gray.size() * 4);
        film->read_rgb(0, false, {{0, 0}}, {{resolution[0] - 1, resolution[1] - 1}}, resolution[0] * 16, rgb.data());
        film->unlock();
        ASSERT_EQ(gray.size(), static_cast<std::size_t>(resolution[0] * resolution[1]));
        for (std::size_t i = 0; i < gray.size(); ++i) {
            ASSERT_NEAR(gray[i], radiance_y, 1e-4f) << "pixel " << i % 40 << ", " << i / 40;
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(rgb[4 * i + k], rgb[k], 1e-4f * (1.0f + std::fabs(rgb[k]))) << "pixel " << i;
        }
    }
}

} // namespace
} // namespace quorvel
