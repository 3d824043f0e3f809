/*
 * Reads a SketchUp file through its C API and turns it into a container of render nodes. The walk
 * through nested groups and components flattens the faces into common arrays of positions,
 * normals, UVs, corners and group numbers, while a stack of materials settles what a face
 * inherits. Material nodes are made during that walk; the mesh and its instance follow once the
 * model is released. The unit scale is asked for next, because it goes onto the finished
 * transform, and the camera comes last, because its points are multiplied by that scale.
 */
#include "app/import/import_skp.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "app/GraphEditor/queries.h"
#include "app/commands/connections.h"
#include "app/commands/view_helpers.h"
#include "app/import/default_scene.h"
#include "app/import/import_ui.h"
#include "core/api/ids.h"
#include "core/api/image_texture.h"
#include "core/api/mesh.h"
#include "core/api/values.h"
#include "core/api/wavelength_values.h"

namespace dorevezuvi {

namespace api = quorvel::api;
namespace fs = std::filesystem;
using iface::iptr;
using iface::query;

namespace {

// Corners are stored as signed 32-bit numbers. add_skp_face keeps the vertex total below 2^31, so
// the highest corner still fits.
constexpr std::uint64_t vertex_limit = std::uint64_t(1) << 31;
constexpr int nesting_limit = 256;
const char* const read_failure = "Can't read SketchUp file";

// Being a runtime_error, it is also taken by the catch in make_skp_texture: a failed call there
// costs one texture, while in the rest of the reading it ends the import.
struct skp_error : std::runtime_error {
    skp_error() : std::runtime_error(read_failure) {}
};

// A call whose failure ends the reading.
void raise(SUResult result)
{
    if (result != SU_ERROR_NONE)
        throw skp_error();
}

// Callers test the result before setting a value, so a plug that yields no node of this interface
// is passed over and the import goes on.
template <class Value>
iptr<Value> value_node(const iptr<GraphEditor::i_node_t>& node, const std::string& plug)
{
    return query<Value>(get_connected_node_as(query<iface::i_unknown_t>(node), plug, Value::iid));
}

// A missing point and a refused connection are treated alike, so callers can pass the result of a
// plug lookup straight in. The text in "what" ends up in the message.
void connect_or_throw(const iptr<GraphEditor::i_connection_point_t>& from, const iptr<GraphEditor::i_connection_point_t>& to,
                      const char* what)
{
    if (!from || !to || !connect_points(nullptr, from, to))
        throw std::runtime_error(std::string("cannot connect ") + what);
}

// The scale of the UV mapping that feeds a texture node's "mapping".
iptr<api::i_float2_t> mapping_scale(const iptr<GraphEditor::i_node_t>& texture)
{
    auto mapping = first_connected_node(query<api::i_node1_t>(texture), "mapping");
    return query<api::i_float2_t>(first_connected_node(mapping, "scale"));
}

// A null result means "no material of its own" and is still pushed on the stack, where
// resolve_face_material looks past it to the next outer level. A failed call counts as no
// material.
SUMaterialRef material_of(SUDrawingElementRef element)
{
    SUMaterialRef material{};
    if (element.ptr && SUDrawingElementGetMaterial(element, &material) != SU_ERROR_NONE)
        material.ptr = nullptr;
    return material;
}

// The file name without folders (either separator) and without its extension.
std::string texture_name(const std::string& file)
{
    const auto slash = file.find_last_of("/\\");
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    // Only the last dot counts, and a leading one is kept: "maps\wood.oak.jpg" gives "wood.oak",
    // while ".png" stays ".png".
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

} // namespace

// Turns SketchUp's Z-up axes into Y-up: (x, y, z) becomes (x, z, -y), so (1, 2, 3) lands at about
// (1, 3, -2). The cosine of the float nearest to a quarter turn is not exactly zero, which leaves
// a tiny c in two cells.
skp_matrix_t skp_root_matrix()
{
    const float c = std::cos(1.57079637f);
    return {1, 0, -0.0f, 0, -0.0f, c, 1, 0, 0, -1, c, 0, 0, 0, 0, 1};
}

// The API stores the matrix by columns and skp_matrix_t holds it by rows, so the indices are
// swapped: the x translation moves from values[12] to m[3].
skp_matrix_t skp_from_transformation(const SUTransformation& t)
{
    skp_matrix_t m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[4 * r + c] = float(t.values[4 * c + r]);
    return m;
}

// Points are column vectors, so the product applies b first and a second. The walk therefore
// passes the outer matrix as a and the group's or component's own as b.
skp_matrix_t skp_multiply(const skp_matrix_t& a, const skp_matrix_t& b)
{
    skp_matrix_t out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[4 * r + c] = a[4 * r] * b[c] + a[4 * r + 1] * b[4 + c] + a[4 * r + 2] * b[8 + c] + a[4 * r + 3] * b[12 + c];
    return out;
}

// The fourth row is evaluated too and divides the result, so a transformation with a w other than
// 1 still gives the right point. With w = 2, a sum of 6 becomes 3.
std::array<float, 3> skp_transform_point(const skp_matrix_t& m, const std::array<float, 3>& p)
{
    float out[4];
    for (int r = 0; r < 4; ++r) {
        float sum = m[4 * r] * p[0];
        sum += m[4 * r + 1] * p[1];
        sum += m[4 * r + 2] * p[2];
        sum += m[4 * r + 3];
        out[r] = sum;
    }
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

// Gives the inverse transpose, which keeps normals perpendicular under uneven scaling. A scale of
// (2, 1, 1) has cofactors (1, 2, 2) and determinant 2, so the result is (0.5, 1, 1). Lengths are
// not preserved, and add_skp_face does not normalize afterwards.
std::array<float, 9> skp_normal_matrix(const skp_matrix_t& m)
{
    auto at = [&](int r, int c) { return m[4 * r + c]; };
    // cofactor (r, c) of the 3 x 3 block; the transpose of the inverse is the cofactor matrix over det
    std::array<float, 9> cof{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Taking the other two rows and columns in cyclic order builds the cofactor's sign
            // into the difference, so no separate factor of -1 is needed.
            const int r0 = (r + 1) % 3, r1 = (r + 2) % 3, c0 = (c + 1) % 3, c1 = (c + 2) % 3;
            cof[3 * r + c] = at(r0, c0) * at(r1, c1) - at(r0, c1) * at(r1, c0);
        }
    const float det = at(0, 0) * cof[0] + at(0, 1) * cof[1] + at(0, 2) * cof[2];
    // A flattening matrix has a determinant of 0. The cofactors are then returned undivided, which
    // avoids infinities and still gives a direction where they are not all zero.
    if (det != 0 && std::isfinite(det))
        for (float& v : cof)
            v /= det;
    return cof;
}

// The flag says whether the unit was recognized. An unknown number falls back to meters with
// false, and both values go on to the unit question.
std::pair<std::string, bool> skp_unit_name(int units)
{
    switch (units) {
    case 0: return {"inches", true};
    case 1: return {"feet", true};
    case 2: return {"millimeters", true};
    case 3: return {"centimeters", true};
    case 4: return {"meters", true};
    default: return {"meters", false};
    }
}

std::array<unsigned char, 3> decode_bgr_pixel(const unsigned char* pixel) { return {pixel[2], pixel[1], pixel[0]}; }

std::string su_string_to_utf8(SUStringRef string)
{
    std::size_t length = 0;
    SUStringGetUTF8Length(string, &length);
    // The extra byte leaves room for the terminating zero that the API writes. The resize below
    // cuts the text to at most the reported length, so that zero never stays in the string.
    std::string text(length + 1, '\0');
    std::size_t copied = 0;
    if (SUStringGetUTF8(string, text.size(), text.data(), &copied) != SU_ERROR_NONE)
        return {};
    text.resize(std::min(copied, length));
    return text;
}

// Builds the opaque white material that resolve_face_material falls back on when no level of the
// stack names one.
CInheritanceManager::CInheritanceManager()
{
    raise(SUMaterialCreate(&default_));
    const SUColor white{255, 255, 255, 255};
    try {
        raise(SUMaterialSetName(default_, "DefaultMaterial"));
        raise(SUMaterialSetUseOpacity(default_, false));
        raise(SUMaterialSetOpacity(default_, 1.0));
        raise(SUMaterialSetType(default_, SUMaterialType_Colored));
        raise(SUMaterialSetColor(default_, &white));
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the half-made
        // material has to be released here.
        SUMaterialRelease(&default_);
        throw;
    }
}

CInheritanceManager::~CInheritanceManager()
{
    if (default_.ptr)
        SUMaterialRelease(&default_);
}

// Each push adds one entry to both stacks, null or not, and each pop takes one from both. That
// keeps them at equal depth and lets one pop_materials undo one push.
void CInheritanceManager::push_face_materials(SUMaterialRef front, SUMaterialRef back)
{
    front_.push_back(front);
    back_.push_back(back);
}

// A group or component has no front and back, so its material stands for both sides of the faces
// inside it.
void CInheritanceManager::push_parent_material(SUMaterialRef material) { push_face_materials(material, material); }

void CInheritanceManager::pop_materials()
{
    if (!front_.empty())
        front_.pop_back();
    if (!back_.empty())
        back_.pop_back();
}

// Searches each side from the innermost level outwards and takes the first material that is not
// null. With the stack [A, null] the front is A and inherited; with [A, B] it is B and the face's
// own. The default counts as inherited.
std::pair<SUMaterialRef, bool> CInheritanceManager::resolve_face_material() const
{
    SUMaterialRef front = default_;
    bool inherited = true;
    // The index is tested before it is lowered, so the unsigned counter ends at 0 without wrapping
    // and an empty stack skips the loop.
    for (std::size_t i = front_.size(); i-- > 0;)
        if (front_[i].ptr) {
            front = front_[i];
            inherited = i + 1 != front_.size();
            break;
        }
    SUMaterialRef back = default_;
    for (std::size_t i = back_.size(); i-- > 0;)
        if (back_[i].ptr) {
            back = back_[i];
            break;
        }
    SUMaterialType front_type = SUMaterialType_Colored, back_type = SUMaterialType_Colored;
    raise(SUMaterialGetType(front, &front_type));
    raise(SUMaterialGetType(back, &back_type));
    const auto textured = [](SUMaterialType t) { return t == SUMaterialType_Textured || t == SUMaterialType_ColorizedTexture; };
    // One material has to serve both sides of the mesh. The front wins unless only the back
    // carries a texture.
    if (!textured(front_type) && textured(back_type))
        return {back, inherited};
    return {front, inherited};
}

skp_import_context_t::skp_import_context_t(fs::path file_name, command_host_t& controller, const vector2f& position,
                                           iptr<GraphEditor::i_graph_t> target_graph)
    : file_name_(std::move(file_name)), controller_(controller), position_(position), target_graph_(std::move(target_graph))
{
    const std::string file = file_name_.has_filename() ? file_name_.filename().u8string() : std::string();
    container_ = make_container_node(target_graph_, "SkpModel (" + file + ")", position_, 1, 0);
    if (!container_)
        throw std::runtime_error("no import container");
    model_graph_ = query<GraphEditor::i_graph_t>(container_);
    // A starting value: open_skp_project replaces it before the reading, since make_camera picks
    // its graph while read_skp_model runs.
    camera_graph_ = controller_.root_graph();
}

skp_import_context_t::~skp_import_context_t() = default;

iptr<GraphEditor::i_node_t> skp_import_context_t::read_skp_model()
{
    SUInitialize();
    // Cleans up on every way out, including a throw from any call below. The model has to be
    // released before SUTerminate closes the API.
    struct terminate_t {
        SUModelRef model{};
        ~terminate_t()
        {
            if (model.ptr)
                SUModelRelease(&model);
            SUTerminate();
        }
    } session;
    raise(SUModelCreateFromFile(&session.model, file_name_.u8string().c_str()));
    SUEntitiesRef entities{};
    raise(SUModelGetEntities(session.model, &entities));
    walk_skp_entities(entities, skp_root_matrix(), 0);
    SUCameraRef camera{};
    raise(SUModelGetCamera(session.model, &camera));
    bool perspective = false;
    raise(SUCameraGetPerspective(camera, &perspective));
    SUPoint3D eye{}, target{};
    SUVector3D up{};
    raise(SUCameraGetOrientation(camera, &eye, &target, &up));
    double fov = 0;
    if (perspective)
        raise(SUCameraGetPerspectiveFrustumFOV(camera, &fov));
    SUModelUnits units = SUModelUnits_Meters;
    raise(SUModelGetUnits(session.model, &units));
    // From here on the work uses only the collected arrays and nodes. The material pointers kept
    // as keys in materials_ are no longer passed to the API.
    SUModelRelease(&session.model);

    // Must come before the scale is set, because it creates transform_.
    build_nodes();
    const auto [unit, detected] = skp_unit_name(int(units));
    std::array<float, 3> size{0, 0, 0};
    if (!positions_.empty()) {
        std::array<float, 3> low{}, high{};
        // The first vertex starts both bounds, so a model that lies far from the origin is not
        // measured from zero. Without vertices the size stays (0, 0, 0).
        for (int k = 0; k < 3; ++k)
            low[std::size_t(k)] = high[std::size_t(k)] = positions_[std::size_t(k)];
        for (std::size_t i = 0; i < positions_.size(); ++i) {
            low[i % 3] = std::min(low[i % 3], positions_[i]);
            high[i % 3] = std::max(high[i % 3], positions_[i]);
        }
        for (int k = 0; k < 3; ++k)
            size[std::size_t(k)] = high[std::size_t(k)] - low[std::size_t(k)];
    }
    // The size is measured on the unscaled positions. The answer goes onto the transform node, so
    // the mesh data stays as read, and is kept in scale_ for make_camera.
    scale_ = import_ui().ask_units(size, unit, detected);
    if (auto value = value_node<api::i_float3_t>(transform_, "scale"))
        value->set_value(sml::float3{scale_, scale_, scale_});
    if (perspective)
        make_camera(eye, target, up, fov);
    return container_;
}

// Depth first: the faces of this level, then its groups, then its component instances. A
// definition used by several instances is walked once for each, so its faces are stored again
// under each matrix.
void skp_import_context_t::walk_skp_entities(SUEntitiesRef entities, const skp_matrix_t& m, int depth)
{
    // Bounds the recursion, so a file with extremely deep nesting fails with a read error before
    // it can exhaust the call stack. The root is depth 0, and depth 256 is still read.
    if (depth > nesting_limit)
        throw skp_error();
    // Computed once per level, since all faces of one level share the same matrix.
    const auto n = skp_normal_matrix(m);
    std::size_t count = 0;
    if (SUEntitiesGetNumFaces(entities, &count) != SU_ERROR_NONE)
        count = 0;
    if (count > 0) {
        std::vector<SUFaceRef> faces(count);
        raise(SUEntitiesGetFaces(entities, count, faces.data(), &count));
        // The call writes back how many faces it delivered. Cutting the list to that number keeps
        // unfilled null references out of the loop; groups and instances are treated the same way.
        faces.resize(std::min(count, faces.size()));
        for (const auto& face : faces)
            add_skp_face(face, m, n);
    }

    count = 0;
    raise(SUEntitiesGetNumGroups(entities, &count));
    std::vector<SUGroupRef> groups(count);
    if (count > 0)
        raise(SUEntitiesGetGroups(entities, count, groups.data(), &count));
    groups.resize(std::min(count, groups.size()));
    for (const auto& group : groups) {
        // The material must be on the stack before the recursion and off it afterwards, or the
        // next group would inherit from this one.
        inheritance_.push_parent_material(material_of(SUGroupToDrawingElement(group)));
        SUEntitiesRef inner{};
        raise(SUGroupGetEntities(group, &inner));
        SUTransformation t{};
        raise(SUGroupGetTransform(group, &t));
        walk_skp_entities(inner, skp_multiply(m, skp_from_transformation(t)), depth + 1);
        inheritance_.pop_materials();
    }

    count = 0;
    raise(SUEntitiesGetNumInstances(entities, &count));
    std::vector<SUComponentInstanceRef> instances(count);
    if (count > 0)
        raise(SUEntitiesGetInstances(entities, count, instances.data(), &count));
    instances.resize(std::min(count, instances.size()));
    for (const auto& instance : instances) {
        inheritance_.push_parent_material(material_of(SUComponentInstanceToDrawingElement(instance)));
        SUTransformation t{};
        raise(SUComponentInstanceGetTransform(instance, &t));
        SUComponentDefinitionRef definition{};
        raise(SUComponentInstanceGetDefinition(instance, &definition));
        SUEntitiesRef inner{};
        raise(SUComponentDefinitionGetEntities(definition, &inner));
        // Pushed after the instance's material and so nearer to the faces: where both are set, the
        // definition's material wins. Two pushes need the two pops below.
        inheritance_.push_parent_material(material_of(SUComponentDefinitionToDrawingElement(definition)));
        walk_skp_entities(inner, skp_multiply(m, skp_from_transformation(t)), depth + 1);
        inheritance_.pop_materials();
        inheritance_.pop_materials();
    }
}

void skp_import_context_t::add_skp_face(SUFaceRef face, const skp_matrix_t& m, const std::array<float, 9>& n)
{
    SUMaterialRef front{}, back{};
    if (SUFaceGetFrontMaterial(face, &front) != SU_ERROR_NONE)
        front.ptr = nullptr;
    if (SUFaceGetBackMaterial(face, &back) != SU_ERROR_NONE)
        back.ptr = nullptr;
    // The face's own materials form the innermost level. pop_t removes them on every exit,
    // including the early return for a face without vertices.
    inheritance_.push_face_materials(front, back);
    struct pop_t {
        CInheritanceManager& manager;
        ~pop_t() { manager.pop_materials(); }
    } const pop{inheritance_};

    SUMeshHelperRef mesh{};
    raise(SUMeshHelperCreate(&mesh, face));
    struct release_t {
        SUMeshHelperRef& mesh;
        ~release_t() { SUMeshHelperRelease(&mesh); }
    } const release{mesh};
    std::size_t v = 0;
    raise(SUMeshHelperGetNumVertices(mesh, &v));
    if (v == 0)
        return;
    std::vector<SUPoint3D> points(v), stq(v);
    std::vector<SUVector3D> normals(v);
    std::size_t got = 0;
    raise(SUMeshHelperGetVertices(mesh, v, points.data(), &got));
    raise(SUMeshHelperGetNormals(mesh, v, normals.data(), &got));
    std::size_t t = 0;
    raise(SUMeshHelperGetNumTriangles(mesh, &t));
    std::vector<std::size_t> indices(3 * t);
    raise(SUMeshHelperGetVertexIndices(mesh, indices.size(), indices.data(), &got));
    raise(SUMeshHelperGetFrontSTQCoords(mesh, v, stq.data(), &got));

    // Vertices are not shared between faces: each face appends its own block, and base is where
    // that block starts. With 100 vertices stored, the face's corner 2 becomes 102.
    const std::uint64_t base = positions_.size() / 3;
    // Checked before anything is appended, so the conversion to 32 bits below cannot overflow.
    if (base + v >= vertex_limit)
        throw skp_error();
    for (std::size_t i = 0; i < v; ++i) {
        const auto p = skp_transform_point(m, {float(points[i].x), float(points[i].y), float(points[i].z)});
        positions_.insert(positions_.end(), p.begin(), p.end());
        const float nx = float(normals[i].x), ny = float(normals[i].y), nz = float(normals[i].z);
        // Normals take only the 3 x 3 matrix, as a translation must not move a direction.
        for (int r = 0; r < 3; ++r)
            normals_.push_back(n[std::size_t(3 * r)] * nx + n[std::size_t(3 * r + 1)] * ny + n[std::size_t(3 * r + 2)] * nz);
        texture_coordinates_.insert(texture_coordinates_.end(), {float(stq[i].x), float(stq[i].y)});
    }
    for (const std::size_t index : indices) {
        // A corner outside the face's vertices would point into another face's: the face is refused.
        if (index >= v)
            throw skp_error();
        corners_.push_back(std::int32_t(base + index));
    }
    const auto [material, inherited] = inheritance_.resolve_face_material();
    const std::int32_t group = make_skp_material(material, inherited);
    // One group number per triangle, which keeps face_groups_ a third as long as corners_, as
    // set_mesh_data expects in build_nodes.
    face_groups_.insert(face_groups_.end(), t, group);
}

iptr<GraphEditor::i_node_t> skp_import_context_t::make_node(const iptr<GraphEditor::i_graph_t>& graph,
                                                            const iface::guid_t& core_class, const std::string& name,
                                                            const vector2f& at)
{
    auto node = make_graph_node(query<iface::i_unknown_t>(graph), controller_.object_factory(), core_class, name, at);
    if (!node)
        throw std::runtime_error("the registry made no node for " + name);
    return node;
}

// Makes the nodes of a material at its first use and returns the stored group number afterwards.
// The API pointer is the key, so two materials with the same name stay apart.
std::int32_t skp_import_context_t::make_skp_material(SUMaterialRef material, bool inherited)
{
    if (auto found = materials_.find(material.ptr); found != materials_.end())
        return found->second.group;
    SUStringRef string{};
    SUStringCreate(&string);
    // The result is held back until the string is released; raising it at once would leak the
    // string.
    const SUResult named = SUMaterialGetName(material, &string);
    const std::string name = named == SU_ERROR_NONE ? su_string_to_utf8(string) : std::string();
    SUStringRelease(&string);
    raise(named);
    SUMaterialType type = SUMaterialType_Colored;
    raise(SUMaterialGetType(material, &type));
    SUTextureRef texture{};
    if (type == SUMaterialType_Textured || type == SUMaterialType_ColorizedTexture)
        raise(SUMaterialGetTexture(material, &texture));
    // White stays in place for a purely textured material, so the texture's scale, which takes
    // this colour, leaves the image untinted.
    SUColor colour{255, 255, 255, 255};
    if (type == SUMaterialType_Colored || type == SUMaterialType_ColorizedTexture)
        raise(SUMaterialGetColor(material, &colour));
    double opacity = 1.0;
    bool use_opacity = false;
    raise(SUMaterialGetUseOpacity(material, &use_opacity));
    if (use_opacity)
        raise(SUMaterialGetOpacity(material, &opacity));

    // The number of materials so far becomes the new group number, so groups run from 0 without
    // gaps. It also places the container: 0 at (0, 3), 1 at (4, 6), 2 at (8, 3).
    const auto n = std::int32_t(materials_.size());
    auto container = make_container_node(model_graph_, name, vector2f{{4.0f * float(n), n % 2 == 0 ? 3.0f : 6.0f}}, 1, 0);
    if (!container)
        throw std::runtime_error("no material container");
    attach_node_to_graph(container);
    materials_.emplace(material.ptr, material_entry_t{n, container});
    const auto graph = query<GraphEditor::i_graph_t>(container);
    auto generic = make_node(graph, api::clsids::GenericMaterial, name, vector2f{{0, 0}});
    attach_node_to_graph(generic);
    connect_or_throw(first_output(generic), first_output(container), "a material to its container");
    auto scattering = make_node(graph, api::clsids::ObjScattering, "Scattering", vector2f{{0, 3}});
    attach_node_to_graph(scattering);
    connect_or_throw(first_output(scattering), find_plug_by_name(generic, "scattering"), "a scattering");

    const std::array<float, 3> rgb{float(colour.red) / 255.0f, float(colour.green) / 255.0f, float(colour.blue) / 255.0f};
    if (auto value = value_node<api::i_rgb_spectrum_t>(scattering, "diffuse"))
        value->set_value(1.0f, sml::float3{rgb[0], rgb[1], rgb[2]});
    if (auto value = value_node<api::i_float_t>(scattering, "opaqueness"))
        value->set_value(float(opacity));
    if (auto value = value_node<api::i_rgb_spectrum_t>(scattering, "specular"))
        value->set_value(1.0f, sml::float3{0, 0, 0});
    make_skp_texture(graph, scattering, texture, rgb, float(opacity), inherited, vector2f{{0, 6}});
    return n;
}

// Adds the image to a material that is already complete without it, so any failure in here is
// logged and the import continues. If only the alpha part fails, the colour texture connected
// before it remains.
void skp_import_context_t::make_skp_texture(const iptr<GraphEditor::i_graph_t>& graph, const iptr<GraphEditor::i_node_t>& scattering,
                                            SUTextureRef texture, const std::array<float, 3>& colour, float opacity,
                                            bool inherited, const vector2f& at)
{
    if (!texture.ptr)
        return;
    try {
        std::size_t width = 0, height = 0, data_size = 0, bits = 0;
        double s_scale = 1, t_scale = 1;
        bool alpha = false;
        raise(SUTextureGetDimensions(texture, &width, &height, &s_scale, &t_scale));
        raise(SUTextureGetUseAlphaChannel(texture, &alpha));
        raise(SUTextureGetImageDataSize(texture, &data_size, &bits));
        // Only data that holds every row of 3- or 4-byte pixels is read; alpha needs the fourth byte.
        const std::size_t bytes_per_pixel = bits / 8;
        if (width == 0 || height == 0 || width > 65536 || height > 65536 || (bits != 24 && bits != 32) ||
            (alpha && bytes_per_pixel < 4))
            throw std::runtime_error("a texture of a size or pixel layout that is not read");
        // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 15 bytes and take up
        // 16.
        const std::size_t row_size = ((width * bits + 31) / 32 * 32) / 8;
        // Dividing the data size avoids a product that could overflow. The checks above guarantee
        // a row size above zero.
        if (data_size / row_size < height)
            throw std::runtime_error("texture data shorter than its rows");
        std::vector<SUByte> data(data_size);
        raise(SUTextureGetImageData(texture, data_size, data.data()));
        SUStringRef string{};
        SUStringCreate(&string);
        const SUResult named = SUTextureGetFileName(texture, &string);
        const std::string file = named == SU_ERROR_NONE ? su_string_to_utf8(string) : std::string();
        SUStringRelease(&string);
        raise(named);
        const std::string name = texture_name(file);

        // The texture's own bytes, looked up with gamma 2.2; alpha is linear.
        std::vector<std::uint8_t> rgb(width * height * 3), coverage(alpha ? width * height * 3 : 0);
        for (std::size_t i = 0; i < height; ++i)
            for (std::size_t j = 0; j < width; ++j) {
                const unsigned char* pixel = data.data() + i * row_size + j * bytes_per_pixel;
                // Flips the image, so the first row of the data becomes the last row of the node's
                // pixels. At width 2 and height 3, row 0, column 1 goes to byte (2 * 2 + 1) * 3 =
                // 15.
                const std::size_t to = ((height - 1 - i) * width + j) * 3;
                const auto decoded = decode_bgr_pixel(pixel);
                std::copy(decoded.begin(), decoded.end(), rgb.begin() + std::ptrdiff_t(to));
                // The alpha node is an RGB texture as well, so the one alpha byte fills all three
                // channels.
                if (alpha)
                    std::fill_n(coverage.begin() + std::ptrdiff_t(to), 3, pixel[3]);
            }

        auto colour_node = make_node(graph, api::clsids::ImageTextureRGB8, name, at);
        auto pixels = query<api::i_image_texture_rgb8_t>(colour_node);
        if (!pixels)
            throw std::runtime_error("the texture node takes no pixels");
        pixels->set_data(std::uint32_t(width), std::uint32_t(height), rgb.data(), 2.2f);
        if (auto value = value_node<api::i_rgb_spectrum_t>(colour_node, "scale"))
            value->set_value(1.0f, sml::float3{colour[0], colour[1], colour[2]});
        // The texture's own s and t scale is applied only for a material taken from an outer level
        // or the default. For a face's own material the mapping is left as created.
        if (inherited)
            if (auto value = mapping_scale(colour_node))
                value->set_value(sml::float2{float(s_scale), float(t_scale)});
        attach_node_to_graph(colour_node);
        connect_or_throw(first_output(colour_node), find_plug_by_name(scattering, "diffuse"), "a texture");

        if (!alpha)
            return;
        auto alpha_node = make_node(graph, api::clsids::ImageTextureRGB8, name + "-alpha", vector2f{{at[0], at[1] + 3}});
        auto alpha_pixels = query<api::i_image_texture_rgb8_t>(alpha_node);
        if (!alpha_pixels)
            throw std::runtime_error("the texture node takes no pixels");
        alpha_pixels->set_data(std::uint32_t(width), std::uint32_t(height), coverage.data(), 1.0f);
        // The texture is about to take the "opaqueness" plug, so the material's overall opacity is
        // carried on as the texture's scale.
        if (auto value = value_node<api::i_rgb_spectrum_t>(alpha_node, "scale"))
            value->set_value(1.0f, sml::float3{opacity, opacity, opacity});
        if (inherited)
            if (auto value = mapping_scale(alpha_node))
                value->set_value(sml::float2{float(s_scale), float(t_scale)});
        attach_node_to_graph(alpha_node);
        connect_or_throw(first_output(alpha_node), find_plug_by_name(scattering, "opaqueness"), "an alpha texture");
    } catch (const std::exception& error) {
        // The material keeps its colour and opacity.
        std::cerr << "SketchUp import: a texture is left out: " << error.what() << "\n";
    }
}

// Needs the finished walk: the arrays must be complete, and materials_ must hold every group
// number that the triangles refer to.
void skp_import_context_t::build_nodes()
{
    auto instance = make_node(model_graph_, api::clsids::SurfaceInstance, "SurfaceInstance", vector2f{{0, 0}});
    attach_node_to_graph(instance);
    instances_.push_back(instance);
    connect_or_throw(first_output(instance), first_output(container_), "the instance to the model's output");

    transform_ = make_node(model_graph_, api::clsids::SRTTransform, "Transform", vector2f{{-2, 6}});
    attach_node_to_graph(transform_);
    connect_or_throw(first_output(transform_), find_plug_by_name(instance, "transform"), "the instance's transform");

    const auto groups = std::int32_t(materials_.size());
    auto mesh = make_node(model_graph_, api::clsids::TriangleMeshSurface, "Mesh", vector2f{{-6.0f - 0.5f * float(groups), 3}});
    attach_node_to_graph(mesh);
    auto data = query<api::i_triangle_mesh_t>(mesh);
    if (!data)
        throw std::runtime_error("the mesh node takes no triangles");
    // The strides are in bytes: 12 for three floats or three 32-bit corners, 8 for a UV pair, 4
    // for a group number.
    data->set_mesh_data(positions_.size() / 3, positions_.data(), 12, normals_.data(), 12, texture_coordinates_.data(), 8,
                        corners_.size() / 3, corners_.data(), 12, groups, face_groups_.data(), 4);
    if (auto core = query<api::i_node1_t>(mesh))
        core->update(nullptr, false);
    connect_or_throw(first_output(mesh), find_plug_by_name(instance, "geometry"), "the instance's geometry");

    // The material plugs are looked up only after the mesh, with its group count, is connected to
    // the instance.
    const std::int32_t k = find_plug_index(instance, "material");
    if (k < 0)
        return;
    const auto& points = instance->top_connection_points();
    for (const auto& [material, entry] : materials_) {
        // Group g belongs to the plug g places after the first: with k = 2, group 3 uses plug 5.
        // The order in which materials_ is walked therefore does not matter. A group without a
        // plug is passed over.
        auto point = points.find(k + entry.group);
        if (point != points.end())
            connect_or_throw(first_output(entry.container), point->second, "a material");
    }
}

// The camera stands outside the model's transform node, so the axis change and the unit scale that
// the mesh gets from elsewhere are applied to its points here.
void skp_import_context_t::make_camera(SUPoint3D eye, SUPoint3D target, SUVector3D up, double fov)
{
    auto camera = make_node(camera_graph_ ? camera_graph_ : model_graph_, api::clsids::PinholeCamera, "SketchUp Camera",
                            vector2f{{position_[0] - 12.0f, position_[1]}});
    const skp_matrix_t r = skp_root_matrix();
    auto e = skp_transform_point(r, {float(eye.x), float(eye.y), float(eye.z)});
    auto t = skp_transform_point(r, {float(target.x), float(target.y), float(target.z)});
    for (int k = 0; k < 3; ++k) {
        e[std::size_t(k)] *= scale_;
        t[std::size_t(k)] *= scale_;
    }
    const float ux = float(up.x), uy = float(up.y), uz = float(up.z);
    // Up is a direction, so it takes the rotation alone, with neither translation nor scale.
    const sml::float3 u{r[0] * ux + r[1] * uy + r[2] * uz, r[4] * ux + r[5] * uy + r[6] * uz, r[8] * ux + r[9] * uy + r[10] * uz};
    iptr<api::i_float3_t> eye_value, target_value, up_value;
    if (get_camera_lookat(query<iface::i_unknown_t>(camera), eye_value, target_value, up_value)) {
        eye_value->set_value(sml::float3{e[0], e[1], e[2]});
        target_value->set_value(sml::float3{t[0], t[1], t[2]});
        // A top view has a SketchUp up of (0, 1, 0), which becomes about (0, 0, -1). Its y is near
        // 0 and it is kept, because the world's up would run along the line of sight. An up with a
        // larger y is replaced by (0, 1, 0).
        if (std::fabs(u[1]) < 0.01f)
            up_value->set_value(u);
        else
            up_value->set_value(sml::float3{0, 1, 0});
    }
    if (auto value = value_node<api::i_float_t>(camera, "fov"); value && std::isfinite(fov))
        value->set_value(float(fov));
    cameras_.push_back(camera);
}

// Builds the default scene first, since the model is connected to its scene node and the camera's
// aspect ratio comes from its renderer.
void open_skp_project(const fs::path& file_name, command_host_t& controller, const iptr<GraphEditor::i_graph_t>& graph)
{
    const default_scene_t set_up = create_default_scene(controller, graph);
    skp_import_context_t context(file_name, controller, vector2f{{-6, 6}}, graph);
    // Has to precede read_skp_model, which already creates the camera in this graph.
    context.set_camera_graph(graph);
    auto container = context.read_skp_model();
    attach_node_to_graph(container);
    connect_or_throw(first_output(container), find_plug_by_name(set_up.scene, "instances"), "the model to the scene");
    zoom_extents(query<iface::i_unknown_t>(set_up.renderer), {});
    float aspect = 1.0f;
    std::array<std::int32_t, 2> resolution{};
    float read_aspect = 0.0f;
    // Without a usable resolution the aspect stays 1, and the height test prevents a division by
    // zero. 1920 x 1080 gives about 1.78.
    if (get_render_resolution(query<iface::i_unknown_t>(set_up.renderer), resolution, read_aspect) && resolution[1] > 0)
        aspect = float(resolution[0]) / float(resolution[1]);
    for (const auto& camera : context.cameras()) {
        if (auto value = value_node<api::i_float_t>(camera, "aspect_ratio"))
            value->set_value(aspect);
        attach_node_to_graph(camera);
    }
}

// Returns the container without attaching or connecting it to a scene, which open_skp_project does
// itself for its own model.
iptr<GraphEditor::i_node_t> import_skp_into_scene(const fs::path& file_name, command_host_t& controller,
                                                  const vector2f& position, const iptr<GraphEditor::i_graph_t>& graph)
{
    skp_import_context_t context(file_name, controller, position, graph);
    return context.read_skp_model();
}

} // namespace dorevezuvi
