/*
 * Parses .3dm bytes and walks the model twice: first to measure the placed meshes in file units so
 * a scale can be asked for, then to build nodes with that scale and the axis turn folded into the
 * topmost transforms. The context's constructor makes the container and default material before
 * anything is read. While building, the walk through instance references hands down a parent node
 * and a material index and passes layout positions back up. The parsed model has to stay in place
 * throughout, because the material map's keys and the mesh lists point into it. Cameras are only
 * collected; attaching them is left to the caller.
 */
#include "app/import/import_3dm.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <limits>
#include <stdexcept>

#include "app/GraphEditor/queries.h"
#include "app/commands/connections.h"
#include "app/commands/matrix_decomposition.h"
#include "app/commands/view_helpers.h"
#include "app/import/assimp_io.h"
#include "app/import/default_scene.h"
#include "app/import/import_ui.h"
#include "core/api/ids.h"
#include "core/api/mesh.h"
#include "core/api/values.h"
#include "core/api/wavelength_values.h"

namespace dorevezuvi {

namespace api = quorvel::api;
namespace fs = std::filesystem;
namespace on = opennurbs;
using iface::iptr;
using iface::query;

namespace {

// Exclusive bound for one merged object: with fewer than 2^31 vertices in total, a rebased index
// still fits the 32-bit index type.
constexpr std::uint64_t vertex_limit = std::uint64_t(1) << 31;
// append_3dm_mesh reads these arrays as plain float runs and import_3dm_object passes strides of
// 12 and 8 bytes, so padding in either type would garble both.
static_assert(sizeof(std::array<float, 3>) == 12 && sizeof(std::array<float, 2>) == 8, "vertex arrays are packed floats");
// Larger files are refused before they fill the memory: no array in them may reach 2^31 bytes anyway.
constexpr std::size_t file_limit = std::size_t(1) << 34;

// Reaches a parameter through the node connected to the named plug, asking that node for the
// wanted value interface. The result can be null, so callers test it and leave the parameter as it
// was.
template <class Value>
iptr<Value> value_node(const iptr<GraphEditor::i_node_t>& node, const std::string& plug)
{
    return query<Value>(get_connected_node_as(query<iface::i_unknown_t>(node), plug, Value::iid));
}

// Null points and a failed connection end in the same exception, so callers can pass the results
// of first_output and find_plug_by_name without testing them.
void connect_or_throw(const iptr<GraphEditor::i_connection_point_t>& from, const iptr<GraphEditor::i_connection_point_t>& to,
                      const char* what)
{
    if (!from || !to || !connect_points(nullptr, from, to))
        throw std::runtime_error(std::string("cannot connect ") + what);
}

// A node that offers no shape interface keeps its position; layout is cosmetic and doesn't stop an
// import.
void place(const iptr<GraphEditor::i_node_t>& node, const vector2f& at)
{
    if (auto shape = query<GraphEditor::i_shape_t>(node))
        shape->set_position(at);
}

matrix4f identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Narrows to single precision and keeps the element order, so the file's transform is read row by
// row like matrix4f.
matrix4f to_float(const std::array<double, 16>& m)
{
    matrix4f out{};
    for (int i = 0; i < 16; ++i)
        out[i] = float(m[i]);
    return out;
}

// Uses the top three rows only and does no division by w, so the matrix must be affine, with the
// translation in elements 3, 7 and 11.
std::array<float, 3> transform_point(const matrix4f& m, const std::array<float, 3>& v)
{
    std::array<float, 3> p{};
    for (int r = 0; r < 3; ++r)
        p[r] = m[4 * r] * v[0] + m[4 * r + 1] * v[1] + m[4 * r + 2] * v[2] + m[4 * r + 3];
    return p;
}

std::string object_name(const on::object_t& object)
{
    return object.attributes.name.empty() ? std::string("Object") : on::to_utf8(object.attributes.name);
}

int compare_colour(const on::colour_t& a, const on::colour_t& b)
{
    const std::int32_t difference = std::int32_t(a.packed - b.packed);
    return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

// Maps 0..255 to 0..1, so 51 becomes 0.2; the three channels are all that is carried over.
sml::float3 colour_value(const on::colour_t& c)
{
    return {float(c.red()) / 255.0f, float(c.green()) / 255.0f, float(c.blue()) / 255.0f};
}

// Shown when the measuring pass counts no mesh at all. Extrusions never add to that count, hence
// the advice to convert them.
const char* const no_render_meshes =
    "The OpenNURBS file doesn't contain render meshes.\n"
    "In order to import all objects, please save the file with render meshes included.\n"
    "Please also convert all extrusion objects to surfaces.";

} // namespace

// Sends (x, y, z) to about (s·x, s·z, -s·y): with s = 0.001 the point (1, 2, 3) lands near (0.001,
// 0.003, -0.002). There is no translation, so the file's origin stays the origin.
matrix4f import_3dm_matrix(float s)
{
    const float c = std::cos(-1.57079637f);
    return {s, 0, 0, 0, 0, c * s, s, 0, 0, -s, c * s, 0, 0, 0, 0, 1};
}

// With column vectors b acts on a point before a does, so a parent transform goes on the left and
// the child's on the right.
matrix4f multiply(const matrix4f& a, const matrix4f& b)
{
    matrix4f out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[4 * r + c] = a[4 * r] * b[c] + a[4 * r + 1] * b[4 + c] + a[4 * r + 2] * b[8 + c] + a[4 * r + 3] * b[12 + c];
    return out;
}

// Serves as the ordering of material_map_, where two materials with equal fields count as one key
// and so share one container, even when they sit at different indices in the file.
bool material_key_less(const on::material_t& a, const on::material_t& b)
{
    if (a.name != b.name)
        return a.name < b.name;
    const std::pair<const on::colour_t*, const on::colour_t*> colours[] = {
        {&a.ambient, &b.ambient},       {&a.diffuse, &b.diffuse},       {&a.emission, &b.emission},
        {&a.specular, &b.specular},     {&a.reflection, &b.reflection}, {&a.transparent, &b.transparent}};
    for (const auto& [x, y] : colours)
        if (const int order = compare_colour(*x, *y))
            return order < 0;
    const std::pair<double, double> values[] = {{a.index_of_refraction, b.index_of_refraction},
                                                {a.reflectivity, b.reflectivity},
                                                {a.shine, b.shine},
                                                {a.transparency, b.transparency}};
    // Testing both directions lets equal values fall through to the next field; a single x < y
    // would decide the order too early.
    for (const auto& [x, y] : values) {
        if (x < y)
            return true;
        if (y < x)
            return false;
    }
    return false;
}

// An unlisted code such as 6 gives an empty name, and read_3dm_model then tells the units question
// that no unit was recognised.
std::string unit_system_name(std::int32_t unit_system)
{
    switch (unit_system) {
    case 2: return "millimeters";
    case 3: return "centimeters";
    case 4: return "meters";
    case 5: return "kilometers";
    case 8: return "inches";
    case 9: return "feet";
    case 10: return "miles";
    case 19: return "yards";
    default: return {};
    }
}

// Clearing a vector keeps its capacity, so one set of buffers serves object after object without
// fresh allocations each time.
void geometry_buffers_t::clear()
{
    positions.clear();
    normals.clear();
    texture_coordinates.clear();
    triangles.clear();
    face_groups.clear();
}

// Can be called repeatedly to merge several meshes: each mesh's indices are shifted by the
// vertices already present. With 4 vertices in the buffers, the face (0, 1, 2, 3) becomes (4, 5,
// 6) and (4, 6, 7). Face indices must lie within the mesh's own vertices.
void append_3dm_mesh(const on::mesh_t& mesh, std::uint32_t face_group, geometry_buffers_t& buffers)
{
    const std::uint64_t base = buffers.positions.size() / 3;
    // Checked before anything is appended, so a refusal leaves the buffers as they were, and the
    // narrowing of base below can't lose bits.
    if (base + mesh.vertices.size() >= vertex_limit)
        throw std::runtime_error("the object has too many vertices");
    const auto b = std::uint32_t(base);
    // Room for the worst case, every face a quad: two triangles, hence six indices and two face
    // groups per face.
    buffers.triangles.reserve(buffers.triangles.size() + 6 * mesh.faces.size());
    buffers.face_groups.reserve(buffers.face_groups.size() + 2 * mesh.faces.size());
    for (const auto& face : mesh.faces) {
        const std::uint32_t first = b + std::uint32_t(face[0]), third = b + std::uint32_t(face[2]);
        buffers.triangles.insert(buffers.triangles.end(), {first, b + std::uint32_t(face[1]), third});
        buffers.face_groups.push_back(face_group);
        // A triangle is stored with its last index repeated, as in (0, 1, 2, 2); splitting it
        // would add a triangle without area. The face group is pushed once per triangle, not per
        // face, to keep both arrays in step.
        if (face[2] != face[3]) {
            buffers.triangles.insert(buffers.triangles.end(), {first, third, b + std::uint32_t(face[3])});
            buffers.face_groups.push_back(face_group);
        }
    }
    // The arrays are contiguous triples and pairs of floats: appended whole.
    const std::size_t n = mesh.vertices.size();
    const auto* positions = reinterpret_cast<const float*>(mesh.vertices.data());
    buffers.positions.insert(buffers.positions.end(), positions, positions + 3 * n);
    if (mesh.has_normals()) {
        const auto* normals = reinterpret_cast<const float*>(mesh.normals.data());
        buffers.normals.insert(buffers.normals.end(), normals, normals + 3 * n);
    } else {
        // Zeros hold the place of missing normals. Without them the normals of the next merged
        // mesh would slide onto this mesh's vertices, since all arrays share one vertex index.
        // Texture coordinates are padded below for the same reason.
        buffers.normals.resize(buffers.normals.size() + 3 * n, 0.0f);
    }
    if (mesh.has_texture_coordinates()) {
        const auto* coordinates = reinterpret_cast<const float*>(mesh.texture_coordinates.data());
        buffers.texture_coordinates.insert(buffers.texture_coordinates.end(), coordinates, coordinates + 2 * n);
    } else {
        buffers.texture_coordinates.resize(buffers.texture_coordinates.size() + 2 * n, 0.0f);
    }
}

// Inverted infinities are the neutral start for a union: the first point replaces both corners,
// and a box still equal to this one has met no point.
box3f empty_box()
{
    const float inf = std::numeric_limits<float>::infinity();
    return {{inf, inf, inf}, {-inf, -inf, -inf}};
}

// The count goes up once per mesh, not per vertex, and also for a mesh without vertices; it
// answers whether there is anything to import.
void grow_3dm_extent_by_mesh(const on::mesh_t& mesh, const matrix4f& m, box3f& box, std::uint64_t& count)
{
    for (const auto& v : mesh.vertices) {
        const auto p = transform_point(m, v);
        for (int k = 0; k < 3; ++k) {
            // The box value stands first on purpose: std::min and std::max return their first
            // argument when the comparison with a NaN is false, so a NaN coordinate leaves the box
            // unchanged.
            box.min[k] = std::min(box.min[k], p[k]);
            box.max[k] = std::max(box.max[k], p[k]);
        }
    }
    ++count;
}

import_3dm_context_t::import_3dm_context_t(fs::path path, command_host_t& controller, const vector2f& position,
                                           iptr<GraphEditor::i_graph_t> target_graph)
    : path_(std::move(path)), controller_(controller), position_(position), target_graph_(std::move(target_graph))
{
    // The container has to exist first, since its inner graph is where build_material and all
    // later model nodes are made.
    container_ = make_container_node(target_graph_, "OpenNURBS Model", position_, 1, 0);
    model_graph_ = query<GraphEditor::i_graph_t>(container_);
    camera_graph_ = controller_.root_graph();

    // The member keeps this material alive because material_map_ stores only its address. A file
    // material that matches it in every compared field will reuse the container made here.
    default_material_ = std::make_shared<on::material_t>();
    default_material_->name = U"DefaultMaterial";
    auto container = build_material(*default_material_, "DefaultMaterial", vector2f{{0, 0}}, false);
    material_map_[default_material_.get()] = container;
}

import_3dm_context_t::~import_3dm_context_t() = default;

// The path goes to the log only; the exception carries the text and the reason. Being noreturn, it
// lets callers go on without a branch for the failed case.
void import_3dm_context_t::refuse(const char* text, const std::string& reason) const
{
    import_ui().log("OpenNURBS import: " + std::string(text) + " \"" + path_.u8string() + "\": " + reason);
    throw std::runtime_error(std::string(text) + "\n" + reason);
}

iptr<GraphEditor::i_node_t> import_3dm_context_t::read_3dm_model()
{
    std::vector<unsigned char> bytes;
    {
        // Cleared beforehand, or a value left by some earlier call would be reported as the
        // reason.
        errno = 0;
        std::FILE* file = open_regular_file(path_.u8string());
        // errno stays 0 when the file opened and was found not to be a regular one
        if (!file)
            refuse("Can't open OpenNURBS file", errno ? std::strerror(errno) : "it is not a regular file");
        // refuse throws from inside this block, so the handle is closed by a destructor; on
        // success it closes at the end of the block, before parsing starts.
        struct closer_t {
            std::FILE* file;
            ~closer_t() { std::fclose(file); }
        } const closer{file};
        unsigned char piece[65536];
        for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, file)) > 0;) {
            bytes.insert(bytes.end(), piece, piece + got);
            // Tested after each piece, so the size needn't be known beforehand and the buffer
            // passes the limit by at most one piece of 64 KiB. The shift turns 2^34 bytes into the
            // 16 shown in the message.
            if (bytes.size() > file_limit)
                refuse("Can't read OpenNURBS file", "the file is larger than " + std::to_string(file_limit >> 30) + " GiB");
        }
        // fread returns 0 both at the end of the file and on an error; only ferror tells a
        // complete read from a broken one.
        if (std::ferror(file))
            refuse("Can't read OpenNURBS file", std::strerror(errno));
    }
    return read_3dm_model(bytes.data(), bytes.size());
}

// Meant for one call per context: material_map_ holds addresses inside model_, and instances_ and
// cameras_ only grow. Both refusals come before any object node is made.
iptr<GraphEditor::i_node_t> import_3dm_context_t::read_3dm_model(const void* bytes, std::size_t size)
{
    try {
        model_ = on::read_model(bytes, size);
    } catch (const on::read_error& error) {
        refuse("Can't read OpenNURBS file", error.what());
    }
    if (const std::string problem = on::check_model(model_); !problem.empty())
        refuse("OpenNURBS model is invalid", problem);
    // An object that was left out is reported but doesn't stop the import of the others.
    for (const auto& object : model_.objects)
        if (!object.left_out.empty())
            import_ui().log("OpenNURBS import: the object \"" + object_name(object) + "\" is left out: " + object.left_out);

    // Extents, in file units and axes.
    box3f box = empty_box();
    std::uint64_t count = 0;
    // Only what the model places counts: objects inside definitions count through their references.
    for (const auto& object : model_.objects) {
        if (object.attributes.is_instance_definition_object())
            continue;
        const bool geometry = object.is(on::object_type_t::brep) || object.is(on::object_type_t::mesh) ||
                              object.is(on::object_type_t::extrusion);
        if (geometry) {
            for (const on::mesh_t* mesh : meshes_of(object))
                grow_3dm_extent_by_mesh(*mesh, identity(), box, count);
        } else if (object.is(on::object_type_t::instance_reference)) {
            grow_3dm_extent_by_reference(object, identity(), box, count, 0);
        }
    }
    // Meshes without vertices can be counted and still leave the box inverted; zeros then give the
    // units question a size of 0 instead of an infinite one.
    const box3f empty = empty_box();
    if (box.min == empty.min && box.max == empty.max)
        box = box3f{{0, 0, 0}, {0, 0, 0}};

    if (count != 0) {
        const std::string unit = unit_system_name(model_.unit_system);
        // Height comes second because the file's z axis becomes y: a model 10 wide, 20 deep and 30
        // high in file axes is shown as 10, 30, 20.
        const std::array<float, 3> size{box.max[0] - box.min[0], box.max[2] - box.min[2], box.max[1] - box.min[1]};
        scale_ = import_ui().ask_units(size, unit, !unit.empty());
    } else {
        import_ui().message(no_render_meshes, "Warning", message_icon::information);
    }
    // Built only now, as it needs the answer to the units question. When nothing was counted
    // scale_ is still 1, and the cameras are made with that.
    const matrix4f m = import_3dm_matrix(scale_);

    if (count != 0) {
        for (const auto& object : model_.objects) {
            // Members of definitions are skipped here as in the measuring pass; they are built
            // once for each reference that reaches them.
            if (object.attributes.is_instance_definition_object())
                continue;
            if (object.is(on::object_type_t::brep) || object.is(on::object_type_t::mesh) ||
                object.is(on::object_type_t::extrusion)) {
                auto transform =
                    make_node(model_graph_, api::clsids::SRTTransform, object_name(object) + " - Transform", vector2f{{0, 0}});
                attach_node_to_graph(transform);
                set_srt(transform, m);
                // Collects where the object's instance was laid out. A count of 0 means the object
                // had no triangles, and its transform then stays at (0, 0).
                accumulator_t placed;
                import_3dm_object(object, transform, m, -1, placed);
                if (placed.count > 0)
                    place(transform, vector2f{{placed.sum[0] / float(placed.count), placed.sum[1] / float(placed.count) + 3.0f}});
            } else if (object.is(on::object_type_t::instance_reference)) {
                // The reference makes and places its own transform, so this sum is dropped. It has
                // no parent node, which is why m is passed as a matrix to be folded in.
                accumulator_t placed;
                import_3dm_instance_reference(object, nullptr, m, -1, placed, 0);
            }
        }
    }
    make_cameras(m);
    return container_;
}

// Throws instead of returning null, so callers use the node straight away.
iptr<GraphEditor::i_node_t> import_3dm_context_t::make_node(const iptr<GraphEditor::i_graph_t>& graph,
                                                            const iface::guid_t& core_class, const std::string& name,
                                                            const vector2f& at)
{
    auto node = make_graph_node(query<iface::i_unknown_t>(graph), controller_.object_factory(), core_class, name, at);
    if (!node)
        throw std::runtime_error("the registry made no node for " + name);
    return node;
}

// Splits the matrix into scale, rotation and translation and writes each to the value node behind
// the plug of that name, skipping a plug that has no such node.
void import_3dm_context_t::set_srt(const iptr<GraphEditor::i_node_t>& transform, const matrix4f& m)
{
    matrix3x4 rows{};
    // The first twelve elements are the top three rows; the bottom row of an affine matrix holds
    // nothing to decompose.
    std::copy(m.begin(), m.begin() + 12, rows.begin());
    float3 scale{}, rotation{}, translation{};
    decompose_transform_3x4(rows, scale, rotation, translation);
    const std::pair<const char*, const float3*> values[] = {
        {"scale", &scale}, {"rotation", &rotation}, {"translation", &translation}};
    for (const auto& [plug, value] : values)
        if (auto node = value_node<api::i_float3_t>(transform, plug))
            node->set_value(sml::float3{(*value)[0], (*value)[1], (*value)[2]});
}

// Both passes take their meshes from here, so what is measured is what is built. The pointers lead
// into the object and are good only while model_ is unchanged. An extrusion, or a surface object
// without a valid render mesh, gives an empty list.
std::vector<const on::mesh_t*> import_3dm_context_t::meshes_of(const on::object_t& object) const
{
    std::vector<const on::mesh_t*> meshes;
    if (object.is(on::object_type_t::mesh)) {
        meshes.push_back(&object.mesh);
    } else if (object.is(on::object_type_t::brep)) {
        for (const auto& mesh : object.render_meshes)
            if (mesh.is_valid())
                meshes.push_back(&mesh);
    }
    return meshes;
}

// Multiplies the matrices down the chain, because no nodes exist yet to carry them. A definition
// referenced twice is measured twice, once per placement; ids that lead nowhere are passed over.
void import_3dm_context_t::grow_3dm_extent_by_reference(const on::object_t& reference, const matrix4f& parent, box3f& box,
                                                        std::uint64_t& count, int depth)
{
    // check_model has refused self-reference and deep nesting; the depth is kept as a second guard.
    if (depth > on::definition_depth_limit)
        return;
    const matrix4f l = multiply(parent, to_float(reference.xform));
    const on::definition_t* definition = model_.find_definition(reference.definition_id);
    if (!definition)
        return;
    for (const auto& id : definition->object_ids) {
        const on::object_t* object = model_.find_object(id);
        if (!object)
            continue;
        if (object->is(on::object_type_t::instance_reference))
            grow_3dm_extent_by_reference(*object, l, box, count, depth + 1);
        else
            for (const on::mesh_t* mesh : meshes_of(*object))
                grow_3dm_extent_by_mesh(*mesh, l, box, count);
    }
}

// Merges all meshes of the object into one mesh node and hangs an instance on the parent
// transform. The matrix goes unused because the vertices stay in file units and the parent node
// does the moving.
void import_3dm_context_t::import_3dm_object(const on::object_t& object, const iptr<GraphEditor::i_node_t>& parent,
                                             const matrix4f&, std::int32_t parent_material, accumulator_t& placed)
{
    // Each instance made so far takes a column 24 wide, so the third starts at x = 48 and its mesh
    // and material are placed around that.
    const float x = 24.0f * float(instances_.size());
    buffers_.clear();
    for (const on::mesh_t* mesh : meshes_of(object))
        append_3dm_mesh(*mesh, 0, buffers_);
    // Leaves before the first node is made and before placed changes, so an object without
    // triangles takes no column.
    if (buffers_.triangles.empty())
        return;
    const std::string name = object_name(object);

    auto instance = make_node(model_graph_, api::clsids::SurfaceInstance, name + " - Instance", vector2f{{x, 0}});
    attach_node_to_graph(instance);
    instances_.push_back(instance);
    connect_or_throw(first_output(instance), first_output(container_), "an instance to the model's output");
    // Reports (x + 4, 12) as this object's place. For the first object x is 0, so a top-level
    // transform that averages just this one ends up at (4, 15).
    placed.sum[0] += x + 4.0f;
    placed.sum[1] += 12.0f;
    ++placed.count;
    if (parent)
        connect_or_throw(first_output(parent), find_plug_by_name(instance, "transform"), "an instance's transform");

    auto mesh = make_node(model_graph_, api::clsids::TriangleMeshSurface, name + " - Mesh", vector2f{{x - 6.0f, 9.0f}});
    attach_node_to_graph(mesh);
    auto data = query<api::i_triangle_mesh_t>(mesh);
    if (!data)
        throw std::runtime_error("the mesh node takes no triangles");
    // Strides are in bytes: 12 for three floats or three indices, 8 for two floats, 4 for one face
    // group. The zero padding in append_3dm_mesh is what makes one vertex count hold for all three
    // vertex arrays.
    data->set_mesh_data(buffers_.positions.size() / 3, buffers_.positions.data(), 12, buffers_.normals.data(), 12,
                        buffers_.texture_coordinates.data(), 8, buffers_.triangles.size() / 3, buffers_.triangles.data(),
                        12, 1, buffers_.face_groups.data(), 4);
    if (auto core = query<api::i_node1_t>(mesh))
        core->update(nullptr, false);
    connect_or_throw(first_output(mesh), find_plug_by_name(instance, "geometry"), "an instance's geometry");

    // Without a material the instance is left unconnected here. A missing material plug is
    // tolerated too, while a missing transform or geometry plug throws.
    if (auto material = material_for_3dm_object(object, parent_material, vector2f{{x + 6.0f, 3.0f}})) {
        const std::int32_t index = find_plug_index(instance, "material");
        const auto& points = instance->top_connection_points();
        auto point = points.find(index);
        if (index >= 0 && point != points.end())
            connect_or_throw(first_output(material), point->second, "a material");
    }
}

// Makes one transform per reference and builds the definition's members beneath it. Two references
// to one definition get separate meshes and instances; only materials are shared.
void import_3dm_context_t::import_3dm_instance_reference(const on::object_t& object, const iptr<GraphEditor::i_node_t>& parent,
                                                         const matrix4f& p, std::int32_t parent_material,
                                                         accumulator_t& placed, int depth)
{
    if (depth > on::definition_depth_limit)
        return;
    // At the top level p is the scale and axis turn, so they enter the chain once, in the
    // outermost transform.
    const matrix4f l = multiply(p, to_float(object.xform));
    auto transform = make_node(model_graph_, api::clsids::SRTTransform, object_name(object) + " - Transform", vector2f{{0, 0}});
    attach_node_to_graph(transform);
    set_srt(transform, l);
    if (parent)
        connect_or_throw(first_output(parent), find_plug_by_name(transform, "parent"), "a transform to its parent");

    // This is the index that members taking their material from the parent will use. A reference
    // that itself takes it from the parent passes on what it was given, and a layer index out of
    // range turns it into -1.
    std::int32_t handed_down = parent_material;
    switch (object.attributes.source()) {
    case on::material_source_t::from_layer: {
        const auto layer = object.attributes.layer_index;
        handed_down = layer >= 0 && std::size_t(layer) < model_.layers.size() ? model_.layers[std::size_t(layer)].material_index : -1;
        break;
    }
    case on::material_source_t::from_object: handed_down = object.attributes.material_index; break;
    case on::material_source_t::from_parent: break;
    }

    accumulator_t local;
    // An unknown definition still leaves the transform node, with nothing beneath it and no share
    // in the caller's layout.
    if (const on::definition_t* definition = model_.find_definition(object.definition_id)) {
        for (const auto& id : definition->object_ids) {
            const on::object_t* member = model_.find_object(id);
            if (!member)
                continue;
            // A nested reference gets the identity because its node is linked to this transform,
            // which already applies l; passing l as well would apply it twice.
            if (member->is(on::object_type_t::brep) || member->is(on::object_type_t::mesh))
                import_3dm_object(*member, transform, l, handed_down, local);
            else if (member->is(on::object_type_t::instance_reference))
                import_3dm_instance_reference(*member, transform, identity(), handed_down, local, depth + 1);
        }
    }
    // Puts the transform 3 past the mean of its children and reports that spot upward, so nested
    // levels stack. Two first members at x of 4 and 28 and y of 12 give (16, 15); an outer
    // reference holding just this one gets (16, 18).
    if (local.count > 0) {
        const vector2f at{{local.sum[0] / float(local.count), local.sum[1] / float(local.count) + 3.0f}};
        place(transform, at);
        placed.sum[0] += at[0];
        placed.sum[1] += at[1];
        ++placed.count;
    }
}

// Builds cameras in the same scaled, y-up space as the model, stores them in cameras_ and doesn't
// attach them.
void import_3dm_context_t::make_cameras(const matrix4f& m)
{
    for (std::size_t i = 0; i < model_.views.size(); ++i) {
        const on::view_t& view = model_.views[i];
        // Skipped views still use up their index, so the cameras made keep the row of their place
        // in the file and gaps can appear between them.
        if (!view.frustum_readable() || !view.is_perspective())
            continue;
        const std::string name = view.name.empty() ? std::string("Camera") : on::to_utf8(view.name);
        auto camera = make_node(camera_graph_ ? camera_graph_ : model_graph_, api::clsids::PinholeCamera, name,
                                vector2f{{position_[0] - 12.0f, position_[1] + 3.0f * float(i)}});
        // Positions take the translation column and directions don't; a shifted direction would
        // point elsewhere. The work stays in double until the values are written.
        auto apply = [&](const std::array<double, 3>& v, bool point) {
            std::array<double, 3> out{};
            for (int r = 0; r < 3; ++r)
                out[r] = double(m[4 * r]) * v[0] + double(m[4 * r + 1]) * v[1] + double(m[4 * r + 2]) * v[2] +
                         (point ? double(m[4 * r + 3]) : 0.0);
            return out;
        };
        const auto eye = apply(view.location, true);
        const auto direction = apply(view.direction, false);
        const auto up = apply(view.up, false);
        // The target is set as far along the direction as the eye is from the origin. The floor of
        // 0.01 keeps it from falling onto the eye when the camera sits at the origin.
        const double distance = std::max(std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]), 0.01);
        iptr<api::i_float3_t> eye_value, target_value, up_value;
        if (get_camera_lookat(query<iface::i_unknown_t>(camera), eye_value, target_value, up_value)) {
            eye_value->set_value(sml::float3{float(eye[0]), float(eye[1]), float(eye[2])});
            target_value->set_value(sml::float3{float(eye[0] + direction[0] * distance), float(eye[1] + direction[1] * distance),
                                                float(eye[2] + direction[2] * distance)});
            // World y serves as up unless the transformed up has almost no y part, as when the
            // camera looks straight down. There (0, 1, 0) would lie along the view line and fix no
            // roll, so the file's own vector is used.
            if (std::fabs(up[1]) < 0.01)
                up_value->set_value(sml::float3{float(up[0]), float(up[1]), float(up[2])});
            else
                up_value->set_value(sml::float3{0, 1, 0});
        }
        // The frustum's edges are measured on the near plane, so the half angle is atan(half
        // height / near): top 1, bottom -1 and near 2 give about 53.1 degrees.
        const float half_height = float((view.top - view.bottom) * 0.5);
        float fov = 2.0f * std::atan(half_height / float(view.near)) * (180.0f / 3.14159265f);
        // A near distance of 0 with a positive height gives 180 and is cut to 89. With no height
        // either the quotient is NaN, which a clamp alone would let through, so it is replaced
        // first.
        fov = std::clamp(std::isfinite(fov) ? fov : 89.0f, 1.0f, 89.0f);
        if (auto value = value_node<api::i_float_t>(camera, "fov"))
            value->set_value(fov);
        cameras_.push_back(camera);
    }
}

// Returns -1 for a layer out of range, yet the other indices are passed on unchecked, so the
// caller must test the result against the material list.
std::int32_t import_3dm_context_t::resolve_3dm_material_index(const on::object_t& object, std::int32_t parent_material) const
{
    switch (object.attributes.source()) {
    case on::material_source_t::from_layer: {
        const auto layer = object.attributes.layer_index;
        return layer >= 0 && std::size_t(layer) < model_.layers.size() ? model_.layers[std::size_t(layer)].material_index : -1;
    }
    case on::material_source_t::from_object: return object.attributes.material_index;
    case on::material_source_t::from_parent: return parent_material;
    }
    return -1;
}

iptr<GraphEditor::i_node_t> import_3dm_context_t::material_for_3dm_object(const on::object_t& object,
                                                                           std::int32_t parent_material, const vector2f& at)
{
    const std::int32_t i = resolve_3dm_material_index(object, parent_material);
    if (i < 0 || std::size_t(i) >= model_.materials.size()) {
        // With no usable material index the object's layer is tried, whatever the material source
        // says; null comes back only if the layer index is out of range as well.
        const auto layer = object.attributes.layer_index;
        if (layer >= 0 && std::size_t(layer) < model_.layers.size())
            return layer_material_for_3dm_layer(layer, at);
        return nullptr;
    }
    const on::material_t& material = model_.materials[std::size_t(i)];
    // Looks up by content, not by address. A container found here stays where its first user put
    // it, so the position counts only for a newly built one.
    if (auto found = material_map_.find(&material); found != material_map_.end())
        return found->second;
    auto container = build_material(material, material.name.empty() ? std::string("Material") : on::to_utf8(material.name),
                                    at, false);
    material_map_[&material] = container;
    return container;
}

// Stands in a material made from the layer's name and colour. The layer index must be in range,
// which the caller has checked.
iptr<GraphEditor::i_node_t> import_3dm_context_t::layer_material_for_3dm_layer(std::int32_t layer, const vector2f& at)
{
    // Two steps: the layer leads to its material, and that material to the container. Each layer
    // entry is written together with a matching one in material_map_, so the at() finds its key.
    if (auto found = layer_material_map_.find(layer); found != layer_material_map_.end())
        return material_map_.at(found->second.get());
    const on::layer_t& source = model_.layers[std::size_t(layer)];
    auto material = std::make_shared<on::material_t>();
    // A layer named "Walls" gives "Walls Material". An unnamed one is numbered by the layer
    // materials made before it, so the first of all is "Layer Material 0".
    material->name = source.name.empty() ? U"Layer Material " + [&] {
        const std::string number = std::to_string(layer_material_map_.size());
        return std::u32string(number.begin(), number.end());
    }()
                                         : source.name + U" Material";
    material->diffuse = source.colour;
    auto container = build_material(*material, on::to_utf8(material->name), at, true);
    // Holds the shared pointer for the life of the context; material_map_ keeps a bare address and
    // wouldn't keep the material alive.
    layer_material_map_[layer] = material;
    // An equal key already there keeps its entry under the older material and takes the new container.
    material_map_[material.get()] = container;
    return container;
}

// Wires a scattering node into a generic material inside a container of its own, then writes the
// colours into the value nodes behind the plugs. A plug without a fitting value node is passed
// over.
iptr<GraphEditor::i_node_t> import_3dm_context_t::build_material(const on::material_t& material, const std::string& name,
                                                                  const vector2f& at, bool layer_material)
{
    auto container = make_container_node(model_graph_, name, at, 1, 0);
    if (!container)
        throw std::runtime_error("no material container");
    attach_node_to_graph(container);
    const auto graph = query<GraphEditor::i_graph_t>(container);
    auto generic = make_node(graph, api::clsids::GenericMaterial, name, vector2f{{0, 0}});
    attach_node_to_graph(generic);
    connect_or_throw(first_output(generic), first_output(container), "a material to its container");
    auto scattering = make_node(graph, api::clsids::ObjScattering, "Scattering", vector2f{{0, 3}});
    attach_node_to_graph(scattering);
    connect_or_throw(first_output(scattering), find_plug_by_name(generic, "scattering"), "a scattering");

    if (auto value = value_node<api::i_rgb_spectrum_t>(scattering, "diffuse"))
        value->set_value(1.0f, colour_value(material.diffuse));
    // A layer supplies nothing but a colour, so the remaining inputs keep the values the node was
    // created with.
    if (layer_material)
        return container;
    if (auto value = value_node<api::i_rgb_spectrum_t>(scattering, "specular"))
        value->set_value(1.0f, colour_value(material.specular));
    if (auto value = value_node<api::i_rgb_spectrum_t>(scattering, "transparent color"))
        value->set_value(1.0f, colour_value(material.transparent));
    // Transparency is turned round, so 0.25 gives 0.75; the clamp catches file values outside
    // 0..1, such as 1.2, which would go negative.
    if (auto value = value_node<api::i_float_t>(scattering, "opaqueness"))
        value->set_value(std::clamp(float(1.0 - material.transparency), 0.0f, 1.0f));
    if (auto value = value_node<api::i_float_t>(scattering, "shininess"))
        value->set_value(float(material.shine));
    return container;
}

// The scene comes first because the model is connected to it, which also means that a refused file
// throws with the default scene already laid down.
void open_3dm_project(const fs::path& path, command_host_t& controller, const iptr<GraphEditor::i_graph_t>& graph)
{
    const default_scene_t set_up = create_default_scene(controller, graph);
    import_3dm_context_t context(path, controller, vector2f{{-6, 6}}, graph);
    // Must precede the read, which is when the cameras are made; otherwise they would go to the
    // controller's root graph.
    context.set_camera_graph(graph);
    auto container = context.read_3dm_model();
    attach_node_to_graph(container);
    connect_or_throw(first_output(container), find_plug_by_name(set_up.scene, "instances"), "the model to the scene");
    // Framing follows the connection, so that the model is already part of the scene.
    zoom_extents(query<iface::i_unknown_t>(set_up.renderer), {});
    float aspect = 1.0f;
    std::array<std::int32_t, 2> resolution{};
    float read_aspect = 0.0f;
    // The aspect is worked out from the resolution, 1920 by 1080 giving about 1.78, and stays 1 if
    // there is no resolution or its height is 0.
    if (get_render_resolution(query<iface::i_unknown_t>(set_up.renderer), resolution, read_aspect) && resolution[1] > 0)
        aspect = float(resolution[0]) / float(resolution[1]);
    for (const auto& camera : context.cameras()) {
        if (auto value = value_node<api::i_float_t>(camera, "aspect_ratio"))
            value->set_value(aspect);
        // Here the cameras finally join the graph, with their aspect already set.
        attach_node_to_graph(camera);
    }
}

// The context ends with this call, and the parsed model, the maps and the unattached cameras in
// cameras_ go with it; the returned container is what the caller has to attach and connect.
iptr<GraphEditor::i_node_t> import_3dm_into_scene(const fs::path& path, command_host_t& controller, const vector2f& position,
                                                  const iptr<GraphEditor::i_graph_t>& graph)
{
    import_3dm_context_t context(path, controller, position, graph);
    return context.read_3dm_model();
}

} // namespace dorevezuvi
