// Renders the Cornell box of cornell_box.json through the core's public entry alone (the engine root, its
// class registry, nodes and plugs) with the asked integrator until the asked samples per pixel, prints the
// time and the render statistics, and writes the image as EXR (linear) and PNG (for a person to look at).
//
//   render_cornell_box [scene.json] [samples per pixel] [output name without extension] [path|bidirectional]
//                      [threads]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/make_shared.hpp>

#include "core/api/mesh.h"
#include "core/api/output.h"
#include "core/api/quorvel.h"
#include "core/api/renderer.h"
#include "core/api/wavelength_values.h"
#include "core/api/values.h"
#include "core/framework/class_table.h"
#include "image_files/writers.h"

using namespace quorvel;
using iface::iptr;
using iface::query;
using boost::property_tree::ptree;
using image_files::write_image_file;

namespace {

// RGBSpectrum keeps gamma-encoded colours.
constexpr float colour_gamma = 2.2f;

struct entry_t {
    iptr<api::i_quorvel_t> root;
    iptr<iface::i_object_factory_t> registry;

    iptr<api::i_node1_t> make(const iface::guid_t& clsid) const
    {
        iptr<api::i_node1_t> node;
        if (!registry->create(clsid, nullptr, nullptr, api::i_node1_t::iid, node.slot()))
            throw std::runtime_error("the registry made no node of a class the scene needs");
        return node;
    }
    iptr<api::i_node1_t> float3(const sml::float3& v) const
    {
        auto node = make(api::clsids::Float3);
        query<api::i_float3_t>(node)->set_value(v);
        return node;
    }
    // A linear RGB colour, possibly above 1, as an RGBSpectrum node.
    iptr<api::i_node1_t> rgb(const sml::float3& linear) const
    {
        const float scale = std::max({linear[0], linear[1], linear[2], 1e-9f});
        sml::float3 encoded;
        for (int i = 0; i < 3; ++i)
            encoded[i] = std::pow(linear[i] / scale, 1.0f / colour_gamma);
        auto node = make(api::clsids::RGBSpectrum);
        query<api::i_rgb_spectrum_t>(node)->set_value(scale, encoded);
        return node;
    }
};

void attach(const iptr<api::i_node1_t>& node, const std::string& plug_name, const iptr<api::i_node1_t>& source)
{
    const auto plug = node->find_plug(plug_name);
    if (!plug)
        throw std::runtime_error("no plug \"" + plug_name + "\"");
    if (!plug->is_multiple())
        while (!plug->connections().empty())
            node->disconnect(plug, *plug->connections().begin());
    if (!node->connect(plug, source))
        throw std::runtime_error("the plug \"" + plug_name + "\" refused its source");
}

sml::float3 float3_of(const ptree& list)
{
    sml::float3 v{{0.0f, 0.0f, 0.0f}};
    int i = 0;
    for (const auto& item : list) {
        if (i == 3)
            throw std::runtime_error("a vector of more than three numbers");
        v[i++] = item.second.get_value<float>();
    }
    if (i != 3)
        throw std::runtime_error("a vector of fewer than three numbers");
    return v;
}

// One quad of the scene as a surface instance: a two-triangle mesh with a diffuse or an emitting material.
iptr<api::i_node1_t> make_quad(const entry_t& entry, const ptree& quad)
{
    std::vector<sml::float3> positions;
    for (const auto& vertex : quad.get_child("vertices"))
        positions.push_back(float3_of(vertex.second));
    if (positions.size() != 4)
        throw std::runtime_error("a quad without four vertices");
    const std::uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    const std::int32_t groups[2] = {0, 0};
    auto mesh = entry.make(api::clsids::TriangleMeshSurface);
    query<api::i_triangle_mesh_t>(mesh)->set_mesh_data(4, positions.data(), sizeof(sml::float3), nullptr, 0, nullptr, 0,
                                                        2, triangles, 3 * sizeof(std::uint32_t), 1, groups,
                                                        sizeof(std::int32_t));
    auto instance = entry.make(api::clsids::SurfaceInstance);
    attach(instance, "geometry", mesh);
    instance->update(nullptr, false); // its material plug comes with the mesh's face group

    auto material = entry.make(api::clsids::GenericMaterial);
    auto diffuse = entry.make(clsids::DiffuseScattering);
    if (const auto radiance = quad.get_child_optional("emitted_radiance_rgb")) {
        attach(diffuse, "reflectance", entry.rgb(sml::float3{{0.0f, 0.0f, 0.0f}}));
        auto emission = entry.make(clsids::UniformAreaEmission);
        attach(emission, "intensity", entry.rgb(float3_of(*radiance)));
        attach(material, "area_emission", emission);
    } else {
        attach(diffuse, "reflectance", entry.rgb(float3_of(quad.get_child("reflectance_rgb"))));
    }
    attach(material, "scattering", diffuse);
    attach(instance, "material", material);
    return instance;
}

} // namespace

int main(int argc, char** argv)
try {
    const std::string scene_file = argc > 1 ? argv[1] : "bench/cornell_box.json";
    ptree description;
    boost::property_tree::read_json(scene_file, description);
    const int width = description.get<int>("image.width");
    const int height = description.get<int>("image.height");
    const int samples_per_pixel = argc > 2 ? std::atoi(argv[2]) : description.get<int>("render.samples_per_pixel");
    const int path_length = description.get<int>("render.max_path_length");
    const std::string output = argc > 3 ? argv[3] : "cornell_box";
    const std::string integrator_name = argc > 4 ? argv[4] : "path";
    const int threads = argc > 5 ? std::atoi(argv[5]) : 0;
    if (integrator_name != "path" && integrator_name != "bidirectional")
        throw std::runtime_error("the integrator is \"path\" or \"bidirectional\"");
    if (threads < 0 || threads > 1024)
        throw std::runtime_error("the thread count is 0 (all) to 1024");
    if (width < 1 || height < 1 || width > 32000 || height > 32000 || samples_per_pixel < 1 || path_length < 1)
        throw std::runtime_error("image size, samples per pixel and path length must be positive");

    entry_t entry;
    quorvel_create(&entry.root);
    entry.registry = entry.root->object_factory();

    const auto build_start = std::chrono::steady_clock::now();
    entry.root->begin_edit();
    auto scene = entry.make(api::clsids::Scene);
    for (const auto& quad : description.get_child("quads"))
        attach(scene, "instances", make_quad(entry, quad.second));

    const ptree& view = description.get_child("camera");
    auto camera = entry.make(api::clsids::PinholeCamera);
    auto look = entry.make(api::clsids::LookAtTransform);
    attach(look, "eye", entry.float3(float3_of(view.get_child("eye"))));
    attach(look, "target", entry.float3(float3_of(view.get_child("target"))));
    attach(look, "up", entry.float3(float3_of(view.get_child("up"))));
    attach(camera, "transform", look);
    auto fov = entry.make(api::clsids::Float);
    query<api::i_float_t>(fov)->set_value(view.get<float>("vertical_fov_degrees"));
    attach(camera, "fov", fov);

    auto integrator = entry.make(integrator_name == "path" ? api::clsids::PathTraceIntegrator
                                                           : clsids::BidirectionalIntegrator);
    auto length = entry.make(api::clsids::Int);
    query<api::i_int_t>(length)->set_value(path_length);
    attach(integrator, "max path length", length);
    // the box filter of one pixel, as the scene asks
    auto filter = entry.make(clsids::BoxFilter);
    auto filter_size = entry.make(api::clsids::Float2);
    query<api::i_float2_t>(filter_size)->set_value(sml::float2{{1.0f, 1.0f}});
    attach(filter, "size", filter_size);

    auto renderer = entry.make(api::clsids::IntegratorRenderer);
    attach(renderer, "scene", scene);
    attach(renderer, "camera", camera);
    auto resolution = entry.make(api::clsids::Int2);
    query<api::i_int2_t>(resolution)->set_value(sml::int2{{width, height}});
    attach(renderer, "resolution", resolution);
    attach(renderer, "integrator", integrator);
    attach(renderer, "filter", filter);
    if (threads > 0) {
        auto thread_count = entry.make(api::clsids::Int);
        query<api::i_int_t>(thread_count)->set_value(threads);
        attach(renderer, "num threads", thread_count);
    }
    entry.root->end_edit();
    const auto build_end = std::chrono::steady_clock::now();

    const auto control = query<api::i_renderer_t>(renderer);
    const std::uint64_t target = static_cast<std::uint64_t>(samples_per_pixel) * width * height;
    std::mutex mutex;
    std::condition_variable done;
    api::i_renderer_t::stats_t last;
    std::uint64_t passes = 0;
    bool finished = false;
    auto first_pass = build_end;
    const std::int32_t id = control->add_progress_callback([&](const api::i_renderer_t::stats_t& stats) {
        std::lock_guard<std::mutex> hold(mutex);
        if (passes++ == 0)
            first_pass = std::chrono::steady_clock::now();
        last = stats;
        if (stats.total_samples >= target && !finished) {
            finished = true;
            done.notify_all();
        }
    });
    const auto start = std::chrono::steady_clock::now();
    control->resume();
    {
        std::unique_lock<std::mutex> hold(mutex);
        done.wait(hold, [&] { return finished || control->is_paused(); });
    }
    control->pause();
    const auto end = std::chrono::steady_clock::now();
    control->remove_progress_callback(id);
    if (!finished)
        throw std::runtime_error("the render stopped before it reached its samples");

    const double seconds = std::chrono::duration<double>(end - start).count();
    const double setup_ms = std::chrono::duration<double, std::milli>(first_pass - start).count();
    const auto image = query<api::i_output_image_t>(query<api::i_output_list_t>(renderer)->get_outputs().at("beauty(rgba)"));
    const sml::int2 size = image->get_size();
    const auto region = image->create_region(sml::int2{{0, 0}}, size, size);

    boost::gil::rgba32f_image_t floats(size[0], size[1]);
    region->get_pixels(api::channel_float32, api::layout_rgba, size[0] * 16,
                       &boost::gil::view(floats)(0, 0)[0], 1.0f);
    boost::gil::rgba8_image_t bytes(size[0], size[1]);
    region->get_pixels(api::channel_uint8, api::layout_rgba, size[0] * 4, &boost::gil::view(bytes)(0, 0)[0],
                       1.0f / 2.2f);
    double luminance = 0.0;
    const auto pixels = boost::gil::view(floats);
    for (int y = 0; y < size[1]; ++y)
        for (int x = 0; x < size[0]; ++x) {
            const auto& p = pixels(x, y);
            luminance += 0.212671 * p[0] + 0.71516 * p[1] + 0.072169 * p[2];
        }
    luminance /= static_cast<double>(size[0]) * size[1];
    const auto linear = boost::make_shared<any_image>(std::move(floats));
    const auto display = boost::make_shared<any_image>(std::move(bytes));
    write_image_file(output + ".exr", linear);
    write_image_file(output + ".png", display);

    std::printf("scene %s: %d x %d, %d samples per pixel, path length %d, %s integrator, threads %d\n",
                scene_file.c_str(), width, height, samples_per_pixel, path_length, integrator_name.c_str(), threads);
    std::printf("build %.1f ms, set-up to first pass %.1f ms, render %.3f s in %llu passes\n",
                std::chrono::duration<double, std::milli>(build_end - build_start).count(), setup_ms, seconds,
                static_cast<unsigned long long>(passes));
    std::printf("samples %llu (%.2f M/s), rays %lld (%.2f M/s), last pass %.1f ms, smoothed rate %.2f M samples/s\n",
                static_cast<unsigned long long>(last.total_samples), static_cast<double>(last.total_samples) * 1e-6 / seconds,
                static_cast<long long>(last.total_rays), static_cast<double>(last.total_rays) * 1e-6 / seconds,
                static_cast<double>(last.last_pass_duration.total_microseconds()) * 1e-3,
                static_cast<double>(last.msamples_per_second));
    std::printf("mean luminance %.6f; wrote %s.exr and %s.png\n", luminance, output.c_str(), output.c_str());
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "render_cornell_box: %s\n", e.what());
    return 1;
}
