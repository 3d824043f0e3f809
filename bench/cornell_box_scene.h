// A scene description of quads (cornell_box.json's format) built into a renderer through the core's public
// entry alone: the engine root, its class registry, nodes and plugs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "core/api/node.h"
#include "core/api/quorvel.h"
#include "core/api/renderer.h"
#include "object_model/sml.h"

namespace quorvel::bench {

struct public_entry_t {
    public_entry_t();
    // A node of `clsid`, named for what it is in the scene ("red", "red material", "Camera"); the core keeps
    // no names, only `maker` sees them.
    iface::iptr<api::i_node1_t> make(const iface::guid_t& clsid, const std::string& name) const;
    // Feeds `source` to the named plug of `node`, in place of what a single plug held. Throws
    // std::runtime_error when the plug is missing or refuses the source.
    void connect(const iface::iptr<api::i_node1_t>& node, const std::string& plug,
                 const iface::iptr<api::i_node1_t>& source) const;

    // When set, nodes are made and connected by these instead of the registry and the core (the
    // application wraps the nodes for its editor, names them and shows each connection as an edge). The
    // connector answers false for a connection it cannot make.
    std::function<iface::iptr<api::i_node1_t>(const iface::guid_t& clsid, const std::string& name)> maker;
    std::function<bool(const iface::iptr<api::i_node1_t>& node, const std::string& plug,
                       const iface::iptr<api::i_node1_t>& source)>
        connector;

    iface::iptr<api::i_quorvel_t> root;
    iface::iptr<iface::i_object_factory_t> registry;
};

struct built_scene_t {
    iface::iptr<api::i_node1_t> renderer;
    sml::int2 size;
    int samples_per_pixel = 0;
    int path_length = 0;
    double end_edit_milliseconds = 0.0; // the closing end_edit, which runs the render set-up
};

// A triangle mesh as a file gives it: positions and three indices into them a triangle.
struct mesh_arrays_t {
    std::vector<sml::float3> positions;
    std::vector<std::uint32_t> triangles;
};
// The mesh of a description's "file" (the text as the description gives it). Throws std::runtime_error for
// a file it cannot read.
using mesh_reader_t = std::function<mesh_arrays_t(const std::string& file)>;

// Builds the description's quads (each on a transform of its own, named after the quad's "name", "quad 1"
// ... for a quad without one), camera, path tracer and box filter and a renderer over them, inside one edit.
// Each quad's texture coordinates are its corners in an orthonormal frame of its plane, from its lowest
// corner, in units of the scene's longest quad side (the largest wall spans the unit square), v along the
// camera's up (away from the camera on a floor or ceiling): a pattern keeps its shape and size on every quad.
// The description's "meshes", each a "name", a "file" that `read_mesh` reads and a reflectance or radiance
// as a quad gives them, join the quads flat-shaded: on an identity transform, or once for each of its
// "placements" (a "scale", "rotation_degrees" about x, then y, then z, and a "translation", each three
// numbers and each optional), all sharing the mesh. Throws std::runtime_error on a description it cannot
// build, and for meshes without a reader.
built_scene_t build_quad_scene(const public_entry_t& entry, const boost::property_tree::ptree& description,
                               const mesh_reader_t& read_mesh = {});

struct render_result_t {
    double seconds = 0.0;            // resume to the pass that reached the samples
    double setup_milliseconds = 0.0; // resume to the first announced pass
    std::uint64_t passes = 0;
    api::i_renderer_t::stats_t stats; // of the last announced pass
    std::vector<float> rgba;          // "beauty(rgba)", rows from the top
};

// Resumes the renderer until `samples_per_pixel` samples per pixel were announced, pauses it and reads
// its "beauty(rgba)" output. Throws when the renderer pauses by itself before.
render_result_t render_to(const built_scene_t& scene, int samples_per_pixel);

// Relative luminance of RGBA floats, averaged over the pixels.
double mean_luminance(const std::vector<float>& rgba);

} // namespace quorvel::bench
