// Builds a quad scene through the core's public entry: each quad a two-triangle mesh with planar texture
// coordinates on an identity transform with a diffuse or an emitting generic material, a pinhole camera on a look-at transform, the
// path tracer and a box filter.
#include "bench/cornell_box_scene.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/api/edit_scope.h"
#include "core/api/mesh.h"
#include "core/api/output.h"
#include "core/api/values.h"
#include "core/api/wavelength_values.h"
#include "core/framework/class_table.h"
#include "core/framework/vector.h"

namespace quorvel::bench {

using boost::property_tree::ptree;
using iface::iptr;
using iface::query;

namespace {

// RGBSpectrum keeps gamma-encoded colours.
constexpr float colour_gamma = 2.2f;
constexpr float pi = 3.14159265358979f;

iptr<api::i_node1_t> float3_node(const public_entry_t& entry, const sml::float3& v, const std::string& name)
{
    auto node = entry.make(api::clsids::Float3, name);
    query<api::i_float3_t>(node)->set_value(v);
    return node;
}

// A linear RGB colour, possibly above 1, as an RGBSpectrum node.
iptr<api::i_node1_t> rgb_node(const public_entry_t& entry, const sml::float3& linear, const std::string& name)
{
    const float scale = std::max({linear[0], linear[1], linear[2], 1e-9f});
    sml::float3 encoded;
    for (int i = 0; i < 3; ++i)
        encoded[i] = std::pow(linear[i] / scale, 1.0f / colour_gamma);
    auto node = entry.make(api::clsids::RGBSpectrum, name);
    query<api::i_rgb_spectrum_t>(node)->set_value(scale, encoded);
    return node;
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

std::vector<sml::float3> quad_positions(const ptree& quad)
{
    std::vector<sml::float3> positions;
    for (const auto& vertex : quad.get_child("vertices"))
        positions.push_back(float3_of(vertex.second));
    if (positions.size() != 4)
        throw std::runtime_error("a quad without four vertices");
    return positions;
}

vector4_t vector_of(const sml::float3& v) { return vector4_t{v[0], v[1], v[2], 0.0f}; }

// How the quads' texture coordinates are laid: `length` of the scene is one unit of texture space on
// every quad, v runs along the camera's up (or, on a quad that faces up or down, away from the camera) and
// u to the right of it as the camera's side of the quad is seen.
struct texture_frame_t {
    float length = 1.0f;
    vector4_t eye{}, up{}, forward{};
};

// A quad's own texture coordinates: its vertices in an orthonormal frame of its plane, measured from its
// lowest corner in units of the frame's length, so that a pattern keeps its shape on every quad (the
// barycentric coordinates of a mesh without them shear it differently in each triangle).
std::vector<sml::float2> planar_texcoords(const std::vector<sml::float3>& corners, const texture_frame_t& frame)
{
    vector4_t p[4];
    for (std::size_t i = 0; i < 4; ++i)
        p[i] = vector_of(corners[i]);
    vector4_t normal = normalize(cross(p[2] - p[0], p[3] - p[1]));
    const vector4_t centre = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
    if (dot3(normal, frame.eye - centre) < 0.0f)
        normal = -normal;
    const auto in_plane = [&](const vector4_t& d) { return d - normal * dot3(d, normal); };
    vector4_t v_axis = in_plane(frame.up);
    if (length_squared3(v_axis) < 0.01f * length_squared3(frame.up))
        v_axis = in_plane(frame.forward);
    v_axis = normalize(v_axis);
    if (length_squared3(v_axis) == 0.0f) // neither up nor forward gives a direction in the plane
        v_axis = normalize(p[1] - p[0]);
    const vector4_t u_axis = cross(v_axis, normal);
    std::vector<sml::float2> uv;
    float low_u = INFINITY, low_v = INFINITY;
    for (const auto& corner : p) {
        uv.push_back({{dot3(corner, u_axis), dot3(corner, v_axis)}});
        low_u = std::min(low_u, uv.back()[0]);
        low_v = std::min(low_v, uv.back()[1]);
    }
    for (auto& t : uv)
        t = {{(t[0] - low_u) / frame.length, (t[1] - low_v) / frame.length}};
    return uv;
}

// The generic material of a described surface, a quad or a mesh: diffuse with the reflectance it gives (none
// for an emitter that gives none), and emitting when it gives a radiance. Its nodes are named after the surface.
iptr<api::i_node1_t> make_material(const public_entry_t& entry, const ptree& surface, const std::string& name)
{
    auto material = entry.make(api::clsids::GenericMaterial, name + " material");
    auto diffuse = entry.make(clsids::DiffuseScattering, name + " scattering");
    // an emitter reflects nothing unless its description gives a reflectance
    const auto reflectance = surface.get_child_optional("reflectance_rgb");
    entry.connect(diffuse, "reflectance",
                  rgb_node(entry, reflectance ? float3_of(*reflectance) : sml::float3{{0.0f, 0.0f, 0.0f}},
                           name + " reflectance"));
    if (const auto radiance = surface.get_child_optional("emitted_radiance_rgb")) {
        // The area emission's intensity is the power leaving a unit of area; a one-sided Lambertian
        // emitter of radiance L gives off pi L, and only toward the side of the quad's normal.
        const sml::float3 l = float3_of(*radiance);
        auto emission = entry.make(clsids::UniformAreaEmission, name + " emission");
        entry.connect(emission, "intensity",
                      rgb_node(entry, sml::float3{{pi * l[0], pi * l[1], pi * l[2]}}, name + " intensity"));
        entry.connect(material, "area_emission", emission);
        entry.connect(material, "directional_emission", entry.make(clsids::HemiEmission, name + " hemisphere"));
    } else if (!reflectance) {
        throw std::runtime_error("a surface that neither reflects nor emits");
    }
    entry.connect(material, "scattering", diffuse);
    return material;
}

// A surface instance of `mesh` with `material` on an SRT transform that scales, turns (degrees about x, then
// y, then z) and translates as `placement` gives ("scale", "rotation_degrees", "translation"; the identity
// for none): the values sit in the transform's own Float3 nodes, where the render view's manipulator
// writes a move.
iptr<api::i_node1_t> place_surface(const public_entry_t& entry, const iptr<api::i_node1_t>& mesh,
                                   const iptr<api::i_node1_t>& material, const ptree* placement, const std::string& name)
{
    auto instance = entry.make(api::clsids::SurfaceInstance, name);
    entry.connect(instance, "geometry", mesh);
    instance->update(nullptr, false); // its material plug comes with the mesh's face group
    auto transform = entry.make(api::clsids::SRTTransform, name + " transform");
    if (placement)
        for (const auto& [plug, key] : {std::pair<const char*, const char*>{"scale", "scale"},
                                        {"rotation", "rotation_degrees"}, {"translation", "translation"}})
            if (const auto value = placement->get_child_optional(key))
                entry.connect(transform, plug, float3_node(entry, float3_of(*value), name + " " + plug));
    entry.connect(instance, "transform", transform);
    entry.connect(instance, "material", material);
    return instance;
}

// One quad as a surface instance on an identity transform: a two-triangle mesh with a diffuse or an
// emitting material, its nodes named after the quad.
iptr<api::i_node1_t> make_quad(const public_entry_t& entry, const ptree& quad, const std::string& name,
                               const texture_frame_t& frame)
{
    const std::vector<sml::float3> positions = quad_positions(quad);
    const std::vector<sml::float2> texcoords = planar_texcoords(positions, frame);
    const std::uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    const std::int32_t groups[2] = {0, 0};
    auto mesh = entry.make(api::clsids::TriangleMeshSurface, name + " mesh");
    query<api::i_triangle_mesh_t>(mesh)->set_mesh_data(4, positions.data(), sizeof(sml::float3), nullptr, 0,
                                                        texcoords.data(), sizeof(sml::float2), 2, triangles,
                                                        3 * sizeof(std::uint32_t), 1, groups, sizeof(std::int32_t));
    return place_surface(entry, mesh, make_material(entry, quad, name), nullptr, name);
}

// A described mesh: the triangles `read_mesh` gives for its file, without normals or texture coordinates
// (flat-shaded), as one surface instance on an identity transform, or one for each of its "placements",
// all of one mesh node and one material.
std::vector<iptr<api::i_node1_t>> make_mesh(const public_entry_t& entry, const ptree& surface, const std::string& name,
                                            const mesh_reader_t& read_mesh)
{
    if (!read_mesh)
        throw std::runtime_error("the description has meshes and nothing to read their files");
    const mesh_arrays_t arrays = read_mesh(surface.get<std::string>("file"));
    if (arrays.positions.empty() || arrays.triangles.empty() || arrays.triangles.size() % 3 != 0)
        throw std::runtime_error("the mesh \"" + name + "\" has no triangles");
    const std::size_t count = arrays.triangles.size() / 3;
    const std::vector<std::int32_t> groups(count, 0);
    auto mesh = entry.make(api::clsids::TriangleMeshSurface, name + " mesh");
    query<api::i_triangle_mesh_t>(mesh)->set_mesh_data(arrays.positions.size(), arrays.positions.data(),
                                                        sizeof(sml::float3), nullptr, 0, nullptr, 0, count,
                                                        arrays.triangles.data(), 3 * sizeof(std::uint32_t), 1,
                                                        groups.data(), sizeof(std::int32_t));
    const auto material = make_material(entry, surface, name);
    std::vector<iptr<api::i_node1_t>> placed;
    const auto placements = surface.get_child_optional("placements");
    if (!placements) {
        placed.push_back(place_surface(entry, mesh, material, nullptr, name));
        return placed;
    }
    for (const auto& placement : *placements)
        placed.push_back(place_surface(entry, mesh, material, &placement.second,
                                       placements->size() == 1 ? name : name + " " + std::to_string(placed.size() + 1)));
    if (placed.empty())
        throw std::runtime_error("the mesh \"" + name + "\" has an empty list of placements");
    return placed;
}

} // namespace

public_entry_t::public_entry_t()
{
    quorvel_create(&root);
    registry = root->object_factory();
}

iptr<api::i_node1_t> public_entry_t::make(const iface::guid_t& clsid, const std::string& name) const
{
    if (maker)
        return maker(clsid, name);
    iptr<api::i_node1_t> node;
    if (!registry->create(clsid, nullptr, nullptr, api::i_node1_t::iid, node.slot()))
        throw std::runtime_error("the registry made no node of a class the scene needs");
    return node;
}

void public_entry_t::connect(const iptr<api::i_node1_t>& node, const std::string& plug_name,
                             const iptr<api::i_node1_t>& source) const
{
    const auto plug = node->find_plug(plug_name);
    if (!plug)
        throw std::runtime_error("no plug \"" + plug_name + "\"");
    if (connector) {
        if (!connector(node, plug_name, source))
            throw std::runtime_error("the plug \"" + plug_name + "\" refused its source");
        return;
    }
    if (!plug->is_multiple())
        while (!plug->connections().empty())
            node->disconnect(plug, *plug->connections().begin());
    if (!node->connect(plug, source))
        throw std::runtime_error("the plug \"" + plug_name + "\" refused its source");
}

built_scene_t build_quad_scene(const public_entry_t& entry, const ptree& description, const mesh_reader_t& read_mesh)
{
    built_scene_t built;
    built.size = sml::int2{{description.get<int>("image.width"), description.get<int>("image.height")}};
    built.samples_per_pixel = description.get<int>("render.samples_per_pixel");
    built.path_length = description.get<int>("render.max_path_length");
    if (built.size[0] < 1 || built.size[1] < 1 || built.size[0] > 32000 || built.size[1] > 32000 ||
        built.samples_per_pixel < 1 || built.path_length < 1)
        throw std::runtime_error("image size, samples per pixel and path length must be positive");

    // the edit ends however the build ends; its end, which runs the render set-up, is timed
    std::optional<api::edit_scope_t> edit(std::in_place, entry.root);
    {
        const ptree& view = description.get_child("camera");
        // one length of texture space for the whole scene: its longest quad side
        texture_frame_t frame;
        frame.eye = vector_of(float3_of(view.get_child("eye")));
        frame.up = vector_of(float3_of(view.get_child("up")));
        frame.forward = vector_of(float3_of(view.get_child("target"))) - frame.eye;
        float longest = 0.0f;
        for (const auto& quad : description.get_child("quads")) {
            const auto p = quad_positions(quad.second);
            for (std::size_t i = 0; i < 4; ++i)
                longest = std::max(longest, std::sqrt(length_squared3(vector_of(p[(i + 1) % 4]) - vector_of(p[i]))));
        }
        if (longest > 0.0f && std::isfinite(longest))
            frame.length = longest;

        auto scene = entry.make(api::clsids::Scene, "Scene");
        int index = 0;
        for (const auto& quad : description.get_child("quads")) {
            const std::string name = quad.second.get<std::string>("name", "quad " + std::to_string(index + 1));
            entry.connect(scene, "instances", make_quad(entry, quad.second, name, frame));
            ++index;
        }
        if (const auto meshes = description.get_child_optional("meshes"))
            for (const auto& mesh : *meshes) {
                const std::string name = mesh.second.get<std::string>("name", "mesh " + std::to_string(index + 1));
                for (const auto& placed : make_mesh(entry, mesh.second, name, read_mesh))
                    entry.connect(scene, "instances", placed);
                ++index;
            }

        auto camera = entry.make(api::clsids::PinholeCamera, "Camera");
        auto look = entry.make(api::clsids::LookAtTransform, "Camera look-at");
        entry.connect(look, "eye", float3_node(entry, float3_of(view.get_child("eye")), "Camera eye"));
        entry.connect(look, "target", float3_node(entry, float3_of(view.get_child("target")), "Camera target"));
        entry.connect(look, "up", float3_node(entry, float3_of(view.get_child("up")), "Camera up"));
        entry.connect(camera, "transform", look);
        auto fov = entry.make(api::clsids::Float, "Camera field of view");
        query<api::i_float_t>(fov)->set_value(view.get<float>("vertical_fov_degrees"));
        entry.connect(camera, "fov", fov);

        const std::string integrator_name = description.get<std::string>("render.integrator", "path");
        if (integrator_name != "path" && integrator_name != "bidirectional" && integrator_name != "bidirectional11")
            throw std::runtime_error("the integrator is \"path\", \"bidirectional\" or \"bidirectional11\"");
        // "bidirectional11" is the deprecated bidirectional class that stored projects name, with one length
        auto integrator = integrator_name == "path"
                              ? entry.make(api::clsids::PathTraceIntegrator, "Path tracer")
                              : entry.make(integrator_name == "bidirectional" ? clsids::BidirectionalIntegrator
                                                                              : clsids::BidirectionalIntegrator11_Deprecated,
                                           "Bidirectional integrator");
        auto length = entry.make(api::clsids::Int, "Path length");
        query<api::i_int_t>(length)->set_value(built.path_length);
        entry.connect(integrator, "max path length", length);
        // the box filter of one pixel, as the scene asks
        auto filter = entry.make(clsids::BoxFilter, "Box filter");
        auto filter_size = entry.make(api::clsids::Float2, "Filter size");
        query<api::i_float2_t>(filter_size)->set_value(sml::float2{{1.0f, 1.0f}});
        entry.connect(filter, "size", filter_size);

        built.renderer = entry.make(api::clsids::IntegratorRenderer, "Renderer");
        entry.connect(built.renderer, "scene", scene);
        entry.connect(built.renderer, "camera", camera);
        auto resolution = entry.make(api::clsids::Int2, "Resolution");
        query<api::i_int2_t>(resolution)->set_value(built.size);
        entry.connect(built.renderer, "resolution", resolution);
        entry.connect(built.renderer, "integrator", integrator);
        entry.connect(built.renderer, "filter", filter);
    }
    const auto start = std::chrono::steady_clock::now();
    edit.reset();
    built.end_edit_milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return built;
}

render_result_t render_to(const built_scene_t& scene, int samples_per_pixel)
{
    const auto control = query<api::i_renderer_t>(scene.renderer);
    const std::uint64_t target = static_cast<std::uint64_t>(samples_per_pixel) * scene.size[0] * scene.size[1];
    std::mutex mutex;
    std::condition_variable done;
    render_result_t result;
    bool finished = false;
    const auto start = std::chrono::steady_clock::now();
    auto first_pass = start;
    const std::int32_t id = control->add_progress_callback([&](const api::i_renderer_t::stats_t& stats) {
        std::lock_guard<std::mutex> hold(mutex);
        if (result.passes++ == 0)
            first_pass = std::chrono::steady_clock::now();
        result.stats = stats;
        if (stats.total_samples >= target && !finished) {
            finished = true;
            done.notify_all();
        }
    });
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
    result.seconds = std::chrono::duration<double>(end - start).count();
    result.setup_milliseconds = std::chrono::duration<double, std::milli>(first_pass - start).count();

    const auto image =
        query<api::i_output_image_t>(query<api::i_output_list_t>(scene.renderer)->get_outputs().at("beauty(rgba)"));
    const sml::int2 size = image->get_size();
    const auto region = image->create_region(sml::int2{{0, 0}}, size, size);
    result.rgba.assign(static_cast<std::size_t>(size[0]) * size[1] * 4, 0.0f);
    region->get_pixels(api::channel_float32, api::layout_rgba, size[0] * 16, result.rgba.data(), 1.0f);
    return result;
}

double mean_luminance(const std::vector<float>& rgba)
{
    const std::size_t pixels = rgba.size() / 4;
    if (pixels == 0)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < pixels; ++i)
        sum += 0.212671 * rgba[4 * i] + 0.71516 * rgba[4 * i + 1] + 0.072169 * rgba[4 * i + 2];
    return sum / static_cast<double>(pixels);
}

} // namespace quorvel::bench
