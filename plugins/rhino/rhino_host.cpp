// The walk of a Rhino document: visible meshable objects and block instances into instances of triangle
// meshes under one root transform, materials through the document's material sources into shared basic
// materials, and every view into a camera.
#include "rhino_host.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "integration/text.h"

namespace QuorvelRhino {

using namespace QuorvelIntegration;
using iface::iptr;
using iface::query;

namespace {

// The object states and categories of the walk: every object not deleted, active or reference.
constexpr int every_live_object_state = 7;
constexpr int active_and_reference_objects = 3;

std::string utf8(const ON_wString& text) { return text.IsEmpty() ? std::string() : wide_to_utf8(text.str()); }

// Maps 0 to 255 onto 0 to 1, so 128 becomes about 0.502. Alpha is not carried over.
float3 color_of(const ON_Color& color)
{
    return {float(color.Red()) / 255.0f, float(color.Green()) / 255.0f, float(color.Blue()) / 255.0f};
}

// Row-major, element (r, c) at 4 * r + c, which puts the translation at 3, 7 and 11.
// look_at_matrix and root_transform results are combined with this layout.
matrix_t to_floats(const ON_Xform& xform)
{
    matrix_t out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[std::size_t(4 * r + c)] = float(xform.m_xform[r][c]);
    return out;
}

// The row-major product a * b for column vectors, so b acts on a point first and a second.
matrix_t multiply(const matrix_t& a, const matrix_t& b)
{
    matrix_t out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[std::size_t(4 * r + k)] * b[std::size_t(4 * k + c)];
            out[std::size_t(4 * r + c)] = sum;
        }
    return out;
}

// Orders numbers with NaN first, so that a stray NaN cannot break the cache's order.
int compare_numbers(double a, double b)
{
    // Two NaNs are equal and a single one is the smaller: for a NaN and 1 the result is 0 - 1 =
    // -1. With a plain less-than, NaN would count as equal to every number, and equality would no
    // longer carry over from one pair to the next.
    const bool a_nan = std::isnan(a), b_nan = std::isnan(b);
    if (a_nan || b_nan)
        return int(b_nan) - int(a_nan);
    return a < b ? -1 : b < a ? 1 : 0;
}

int compare_textures(const ON_Material& a, const ON_Material& b, ON_Texture::TYPE type)
{
    // Looks at the first texture of the type, the same one that convert_texture uses. A missing
    // texture sorts before a present one, and two missing ones are equal.
    const int ia = a.FindTexture(nullptr, type, -1), ib = b.FindTexture(nullptr, type, -1);
    if (ia < 0 || ib < 0)
        return int(ia >= 0) - int(ib >= 0);
    const ON_Texture& ta = a.m_textures[std::size_t(ia)];
    const ON_Texture& tb = b.m_textures[std::size_t(ib)];
    if (ta.m_bOn != tb.m_bOn)
        return ta.m_bOn ? 1 : -1;
    if (int c = ta.m_filename.Compare(tb.m_filename))
        return c;
    if (int c = ta.m_uvw.Compare(tb.m_uvw))
        return c;
    return ta.m_bump_scale.Compare(tb.m_bump_scale);
}

// A transparency of 0.25 gives 0.75; one of 1.2 gives -0.2, which is raised to 0.
float opaqueness_of(double transparency) { return std::clamp(float(1.0 - transparency), 0.0f, 1.0f); }

// A texture of the material: its first of that type, when switched on, with its own uv mapping.
iptr<i_texture_t> convert_texture(const ON_Material& material, ON_Texture::TYPE type, std::uint32_t channel_mode)
{
    const int index = material.FindTexture(nullptr, type, -1);
    if (index < 0)
        return nullptr;
    const ON_Texture& texture = material.m_textures[std::size_t(index)];
    // A first texture that is switched off ends the search: a later one of the same type is not
    // tried.
    if (!texture.m_bOn)
        return nullptr;
    auto image = make<image_texture_t, i_image_texture_t>();
    image->file_name() = utf8(texture.m_filename);
    image->channel_mode() = channel_mode;
    auto mapping = make<uv_mapping_t, i_uv_mapping_t>();
    const uv_placement_t placement = uv_placement(texture.m_uvw);
    mapping->translation() = placement.translation;
    mapping->scale() = placement.scale;
    mapping->rotation() = placement.rotation;
    image->mapping() = query<i_2d_mapping_t>(mapping);
    return query<i_texture_t>(image);
}

iptr<i_material_t> convert_document_material(const ON_Material& m)
{
    auto material = make<basic_material_t, i_basic_material_t>();
    query<i_material_t>(material)->name() = utf8(m.MaterialName());
    material->diffuse_texture() = convert_texture(m, ON_Texture::bitmap_texture, 1);
    material->opaqueness_texture() = convert_texture(m, ON_Texture::transparency_texture, 0);
    material->bump_texture() = convert_texture(m, ON_Texture::bump_texture, 1);
    if (material->bump_texture())
        material->bump_amount() = 1.0f;
    // A diffuse texture replaces the material's colour, with white in its place. Since
    // convert_texture returns null for a texture that is missing or off, those materials keep
    // their own colour.
    material->diffuse_color() = material->diffuse_texture() ? float3{1.0f, 1.0f, 1.0f} : color_of(m.m_diffuse);
    // A shine of exactly 0 means no highlight and a black specular colour. Otherwise reflectivity
    // scales it, with a floor of 0.01 per channel: 0.5 times 0.2 gives 0.1, while a reflectivity
    // of 0 gives 0.01.
    if (m.m_shine != 0.0) {
        const float reflectivity = float(m.m_reflectivity);
        const float3 specular = color_of(m.m_specular);
        for (int i = 0; i < 3; ++i)
            material->specular_color()[std::size_t(i)] = std::max(reflectivity * specular[std::size_t(i)], 0.01f);
    } else {
        material->specular_color() = {0.0f, 0.0f, 0.0f};
    }
    material->transparent_color() = color_of(m.m_transparent);
    material->opaqueness() = opaqueness_of(m.m_transparency);
    material->shininess() = float(m.m_shine);
    return query<i_material_t>(material);
}

} // namespace

// The order behind the material cache, where 0 means that two materials share one conversion. Any
// property that convert_document_material reads must therefore be compared here, or a material
// could be given the look of another. The name counts, so materials that differ in nothing else
// stay apart.
int compare_materials(const ON_Material& a, const ON_Material& b)
{
    if (int c = a.MaterialName().Compare(b.MaterialName()))
        return c;
    // The specular colour takes part too: two materials apart only in it stay two materials.
    for (auto colour : {&ON_Material::m_ambient, &ON_Material::m_diffuse, &ON_Material::m_emission,
                        &ON_Material::m_reflection, &ON_Material::m_transparent, &ON_Material::m_specular})
        if (int c = (a.*colour).Compare(b.*colour))
            return c;
    for (auto number : {&ON_Material::m_index_of_refraction, &ON_Material::m_reflectivity, &ON_Material::m_shine,
                        &ON_Material::m_transparency})
        if (int c = compare_numbers(a.*number, b.*number))
            return c;
    for (auto type : {ON_Texture::bitmap_texture, ON_Texture::transparency_texture, ON_Texture::bump_texture})
        if (int c = compare_textures(a, b, type))
            return c;
    return 0;
}

// Scales by k, then turns by -90 degrees about x, so z-up becomes y-up: (x, y, z) goes to (kx, kz,
// -ky). With k = 0.001 for millimetres, the point (0, 0, 1000) lands on (0, 1, 0).
matrix_t root_transform(float k)
{
    // The axis-angle rule for the axis (1, 0, 0), in float.
    const float angle = -1.5707964f;
    const float x = 1.0f, y = 0.0f, z = 0.0f;
    // In float the cosine comes out near -4.4e-8 and not 0, so small residues stay in the matrix;
    // compare it with a tolerance.
    const float C = std::cos(angle), S = std::sin(angle), D = 1.0f - C;
    const matrix_t rotation = {x * x + (1 - x * x) * C, x * y * D - z * S, x * z * D + y * S, 0.0f,
                               x * y * D + z * S, y * y + (1 - y * y) * C, y * z * D - x * S, 0.0f,
                               x * z * D - y * S, y * z * D + x * S, z * z + (1 - z * z) * C, 0.0f,
                               0.0f, 0.0f, 0.0f, 1.0f};
    const matrix_t scale = {k, 0, 0, 0, 0, k, 0, 0, 0, 0, k, 0, 0, 0, 0, 1};
    return multiply(rotation, scale);
}

// Takes a uv matrix apart: the fourth column gives the translation, the column lengths the scale,
// and the normalized columns a quaternion whose turn about z is the rotation. Rows (0, -2, 0, 5),
// (2, 0, 0, 1), (0, 0, 1, 0) give translation (5, 1), scale (2, 2) and 90 degrees.
uv_placement_t uv_placement(const ON_Xform& uvw)
{
    float m[3][4];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = float(uvw.m_xform[r][c]);
    float length[3];
    for (int c = 0; c < 3; ++c)
        length[c] = std::sqrt(m[0][c] * m[0][c] + m[1][c] * m[1][c] + m[2][c] * m[2][c]);
    float n[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            n[r][c] = m[r][c] / length[c];

    float w, x, y, z;
    // The four branches keep the divisor s away from zero for a rotation matrix. A trace of 0 or
    // more makes s at least 2; below that, the branch of the largest diagonal element is taken.
    if (n[0][0] + n[1][1] + n[2][2] >= 0.0f) {
        const float s = std::sqrt(n[0][0] + n[1][1] + n[2][2] + 1.0f) * 2.0f;
        w = 0.25f * s;
        x = (n[2][1] - n[1][2]) / s;
        y = (n[0][2] - n[2][0]) / s;
        z = (n[1][0] - n[0][1]) / s;
    } else if (n[0][0] >= std::max(n[1][1], n[2][2])) {
        const float s = std::sqrt(1.0f + n[0][0] - n[1][1] - n[2][2]) * 2.0f;
        w = (n[2][1] - n[1][2]) / s;
        x = 0.25f * s;
        y = (n[0][1] + n[1][0]) / s;
        z = (n[0][2] + n[2][0]) / s;
    } else if (n[2][2] > n[1][1]) {
        // A half turn about z comes here: the diagonal is (-1, -1, 1), s is 4, z is 1 and w is 0,
        // which makes the angle 180 degrees in size.
        const float s = std::sqrt(1.0f + n[2][2] - n[0][0] - n[1][1]) * 2.0f;
        w = (n[1][0] - n[0][1]) / s;
        x = (n[0][2] + n[2][0]) / s;
        y = (n[1][2] + n[2][1]) / s;
        z = 0.25f * s;
    } else {
        const float s = std::sqrt(1.0f + n[1][1] - n[0][0] - n[2][2]) * 2.0f;
        w = (n[0][2] - n[2][0]) / s;
        x = (n[0][1] + n[1][0]) / s;
        y = 0.25f * s;
        z = (n[1][2] + n[2][1]) / s;
    }
    uv_placement_t placement;
    placement.translation = {m[0][3], m[1][3]};
    placement.scale = {length[0], length[1]};
    // The quaternion's heading about z, in degrees from -180 to 180. Any tilt out of the uv plane
    // is dropped, as the placement has room for one angle.
    placement.rotation = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z)) * 57.295776f;
    return placement;
}

// The default material is made once here and outlives the scenes; create_scene clears the two
// caches but not this.
rhino_host_t::rhino_host_t()
    : name_("Rhino"), version_(std::to_string(RhinoApp().ExeVersion())),
      default_material_(make<basic_material_t, i_material_t>())
{
}

std::string rhino_host_t::get_name() { return name_; }

std::string rhino_host_t::get_version() { return version_; }

void* rhino_host_t::get_window() { return RhinoApp().MainWnd(); }

// The host must have been created with new, and no pointer to it may be used afterwards.
void rhino_host_t::release() { delete this; }

bool rhino_host_t::save_data(void* archive_handle, const std::vector<unsigned char>& data)
{
    // The handle is the address of a pointer to the archive, hence the double dereference;
    // load_data and create_scene take their handles the same way.
    ON_BinaryArchive& archive = **static_cast<ON_BinaryArchive**>(archive_handle);
    if (!archive.Write3dmChunkVersion(1, 0))
        return false;
    return archive.WriteCompressedBuffer(data.size(), data.data());
}

// Reads what save_data writes, in the same order: version 1.0, then the compressed buffer. A wrong
// version or size leaves the caller's data as it was; a failure after the resize replaces it with
// a zeroed header.
bool rhino_host_t::load_data(void* archive_handle, std::vector<unsigned char>& data)
{
    ON_BinaryArchive& archive = **static_cast<ON_BinaryArchive**>(archive_handle);
    const std::vector<unsigned char> empty(sizeof(transfer_header_t), 0);
    int major = 0, minor = 0;
    if (!archive.Read3dmChunkVersion(&major, &minor) || major != 1 || minor != 0)
        return false;
    std::size_t size = 0;
    // Checked before the resize, so that a damaged size in a file cannot ask for a huge
    // allocation. A size equal to the limit plus the header is already refused.
    if (!archive.ReadCompressedBufferSize(&size) || size >= payload_limit + sizeof(transfer_header_t))
        return false;
    data.resize(size);
    int failed_crc = 0;
    // Only a whole data block is kept: anything else leaves the empty header.
    if (!archive.ReadCompressedBuffer(size, data.data(), &failed_crc) || !data_block_well_formed(data.data(), size)) {
        data = empty;
        return false;
    }
    return true;
}

iptr<i_model_object_t> rhino_host_t::create_scene(void* document_handle)
{
    CRhinoDoc& document = **static_cast<CRhinoDoc**>(document_handle);
    CRhinoObjectIterator objects(document, every_live_object_state, active_and_reference_objects);
    auto scene = make<scene_t, i_scene_t>();
    // Metres per document unit, so 0.001 for a document in millimetres. It goes into the root
    // matrix, and vertices are stored in document units.
    const float k = float(ON::UnitScale(document.ModelUnits(), ON::meters));
    query<i_matrix_transform_t>(scene)->matrix() = root_transform(k);
    // Both caches must be emptied for each walk. The keys of material_cache_ are addresses of
    // materials in the document, which may have changed or gone since, and of layer materials that
    // layer_materials_ owns, so neither can be kept without the other.
    material_cache_.clear();
    layer_materials_.clear();

    const group_ptr root = query<i_group_t>(scene);
    for (CRhinoObject* object = objects.First(); object; object = objects.Next()) {
        // Skipping a block instance here drops its whole contents, since its definition is then
        // not walked.
        if (!object->ObjectLayer().IsVisible() || object->IsHidden())
            continue;
        const CRhinoInstanceObject* instance = CRhinoInstanceObject::Cast(object);
        // The -1 stands for no parent material. A top-level object that takes its material from
        // its parent therefore ends up with its layer's colour, through material_for.
        if (!instance && object->IsMeshable(ON::render_mesh))
            add_render_meshes(*object, root, -1);
        else if (instance)
            add_block_instance(*instance, root, -1);
    }
    add_cameras(document, scene);
    return query<i_model_object_t>(scene);
}

void rhino_host_t::add_render_meshes(const CRhinoObject& object, const group_ptr& parent, int parent_material)
{
    ON_MeshParameters parameters;
    // Meshes that the host already has are used as they are; new ones are requested only when
    // there are none.
    if (object.MeshCount(ON::render_mesh) == 0) {
        parameters = object.GetRenderMeshParameters();
        // the host makes render meshes on request; the object is the host's own
        const_cast<CRhinoObject&>(object).CreateMeshes(ON::render_mesh, parameters, false);
    }
    ON_SimpleArray<const ON_Mesh*> meshes;
    object.GetMeshes(ON::render_mesh, meshes);
    const material_ptr material = material_for(object, parent_material);
    for (int i = 0; i < meshes.Count(); ++i)
        add_mesh_instance(*meshes[i], parent, material);
}

void rhino_host_t::add_mesh_instance(const ON_Mesh& mesh, const group_ptr& parent, const material_ptr& material)
{
    auto triangles = make<triangle_mesh_t, i_triangle_mesh_t>();
    auto instance = make<instance_t, i_instance_t>();
    instance->geometry() = query<i_geometry_t>(triangles);
    // One material slot, which the zeros in material_indices below refer to.
    instance->materials() = {material};
    parent->children().insert(query<i_model_object_t>(instance));

    // Sized once and filled in place: a render mesh can hold millions of faces.
    std::size_t count = 0;
    for (const ON_MeshFace& face : mesh.m_F)
        count += face.IsTriangle() ? 1 : 2;
    auto& indices = triangles->indices();
    indices.resize(3 * count);
    // The pointer stays valid because the vector is not resized again. This loop must apply the
    // same IsTriangle test as the counting loop, or it would write past the end: a triangle and a
    // quad count as 3 triangles, or 9 indices.
    std::uint32_t* out = indices.data();
    for (const ON_MeshFace& face : mesh.m_F) {
        const auto* v = face.vi;
        out[0] = std::uint32_t(v[0]);
        out[1] = std::uint32_t(v[1]);
        out[2] = std::uint32_t(v[2]);
        out += 3;
        if (!face.IsTriangle()) {
            out[0] = std::uint32_t(v[0]);
            out[1] = std::uint32_t(v[2]);
            out[2] = std::uint32_t(v[3]);
            out += 3;
        }
    }
    // One entry per triangle and not per face, hence count.
    query<i_geometry_t>(triangles)->material_indices().assign(count, 0);

    // Reserved, then filled in one pass each.
    auto& positions = triangles->positions();
    positions.reserve(mesh.m_V.size());
    for (const ON_3fPoint& p : mesh.SinglePrecisionVertices())
        positions.push_back({p.x, p.y, p.z});
    // Normals and uvs stay empty when the mesh lacks them. When present they follow the vertex
    // order, so the one index list serves all three arrays.
    if (mesh.HasVertexNormals()) {
        triangles->normals().reserve(mesh.m_N.size());
        for (const ON_3fVector& n : mesh.m_N)
            triangles->normals().push_back({n.x, n.y, n.z});
    }
    if (mesh.HasTextureCoordinates()) {
        triangles->uvs().reserve(mesh.m_T.size());
        for (const ON_2fPoint& t : mesh.m_T)
            triangles->uvs().push_back({t.x, t.y});
    }
}

void rhino_host_t::add_block_instance(const CRhinoInstanceObject& instance, const group_ptr& parent,
                                      int parent_material)
{
    // The block's own material is settled first and handed down as the parent material. It passes
    // through several levels: if the outer block has material 4 and both a nested block and its
    // member take theirs from the parent, the member gets 4.
    const int block_material = material_index(instance, parent_material);
    auto transform = make<matrix_transform_t, i_matrix_transform_t>();
    // Attached before the definition is looked up, so an instance without one leaves an empty
    // transform in the scene.
    parent->children().insert(query<i_model_object_t>(transform));
    // Kept relative to the parent: nested instances become nested transforms, and no product is
    // formed here.
    transform->matrix() = to_floats(instance.InstanceXform());
    const group_ptr group = query<i_group_t>(transform);

    const CRhinoInstanceDefinition* definition = instance.InstanceDefinition();
    if (!definition)
        return;
    ON_SimpleArray<const CRhinoObject*> objects;
    definition->GetObjects(objects);
    for (int i = 0; i < objects.Count(); ++i) {
        const CRhinoObject& object = *objects[i];
        const CRhinoInstanceObject* nested = CRhinoInstanceObject::Cast(&object);
        // Runs anew for each instance of a block, so the triangles are repeated in the scene while
        // the converted materials are shared through the cache.
        if (!nested && object.IsMeshable(ON::render_mesh))
            add_render_meshes(object, group, block_material);
        else if (nested)
            add_block_instance(*nested, group, block_material);
    }
}

// Returns an index into the document's material table, or -1 for none. An index from the object or
// its parent is passed on unchecked, so the caller must test the range, as material_for does.
int rhino_host_t::material_index(const CRhinoObject& object, int parent_material) const
{
    const ON_3dmObjectAttributes& attributes = object.Attributes();
    switch (attributes.MaterialSource()) {
    case ON::material_from_layer: {
        const CRhinoDoc* document = object.Document();
        const int layer = attributes.m_layer_index;
        if (document && layer >= 0 && layer < document->m_layer_table.LayerCount())
            return document->m_layer_table[layer].RenderMaterialIndex();
        return -1;
    }
    case ON::material_from_object:
        return attributes.m_material_index;
    case ON::material_from_parent:
        return parent_material;
    default:
        return -1;
    }
}

// Tries the document's material, then one made from the layer's colour, then the default. An index
// of -1 or one past the table falls through to the layer, and an object outside any document goes
// straight to the default.
rhino_host_t::material_ptr rhino_host_t::material_for(const CRhinoObject& object, int parent_material)
{
    const int index = material_index(object, parent_material);
    const CRhinoDoc* document = object.Document();
    if (!document)
        return default_material_;
    if (index >= 0 && index < document->m_material_table.MaterialCount()) {
        const ON_Material& material = document->m_material_table[index];
        // The lookup compares contents and not addresses, so two equal entries in the material
        // table share one converted material.
        auto cached = material_cache_.find(&material);
        if (cached != material_cache_.end())
            return cached->second;
        material_ptr converted = convert_document_material(material);
        material_cache_.emplace(&material, converted);
        return converted;
    }
    // This is the object's own layer, also for a member of a block: the layer of the block
    // instance plays no part here.
    const int layer = object.Attributes().m_layer_index;
    if (layer >= 0 && layer < document->m_layer_table.LayerCount())
        return layer_material(*document, layer);
    return default_material_;
}

rhino_host_t::material_ptr rhino_host_t::layer_material(const CRhinoDoc& document, int layer_index)
{
    // Goes from the layer index to its synthesized ON_Material, and from there to the converted
    // one, so a layer is built once per walk.
    auto made = layer_materials_.find(layer_index);
    if (made != layer_materials_.end()) {
        auto cached = material_cache_.find(made->second.get());
        if (cached != material_cache_.end())
            return cached->second;
    }
    const ON_Layer& layer = document.m_layer_table[layer_index];
    auto synthesized = std::make_shared<ON_Material>();
    // An unnamed layer is numbered by how many layer materials exist so far, not by its index: the
    // first one made gets 0.
    if (layer.LayerName().IsEmpty())
        synthesized->SetMaterialName((L"Layer Material " + std::to_wstring(layer_materials_.size())).c_str());
    else
        synthesized->SetMaterialName((layer.LayerName().str() + L" Material").c_str());
    synthesized->m_diffuse = layer.Color();
    // Black specular with no shine or reflectivity: a layer gives a plain matte colour.
    synthesized->m_specular = ON_Color(0u);
    synthesized->m_shine = 0.0;
    synthesized->m_reflectivity = 0.0;
    // The shared pointer stored here keeps the ON_Material alive; material_cache_ holds its bare
    // address as a key, so this entry must last as long as that one.
    layer_materials_[layer_index] = synthesized;

    auto material = make<basic_material_t, i_basic_material_t>();
    query<i_material_t>(material)->name() = utf8(synthesized->MaterialName());
    material->diffuse_color() = color_of(synthesized->m_diffuse);
    material->specular_color() = color_of(synthesized->m_specular);
    material->transparent_color() = color_of(synthesized->m_transparent);
    material->opaqueness() = opaqueness_of(synthesized->m_transparency);
    material->shininess() = float(synthesized->m_shine);
    const material_ptr result = query<i_material_t>(material);

    // Equal contents may already be cached, for example from a second layer with the same name and
    // colour. The old key then stays and its value is replaced; objects already walked keep the
    // material they were given.
    auto equal = material_cache_.find(synthesized.get());
    if (equal != material_cache_.end())
        equal->second = result;
    else
        material_cache_.emplace(synthesized.get(), result);
    return result;
}

void rhino_host_t::add_cameras(CRhinoDoc& document, const iptr<i_scene_t>& scene)
{
    const CRhinoView* active = RhinoApp().ActiveView();
    ON_SimpleArray<CRhinoView*> views;
    document.GetViewList(views, true, true);
    for (int i = 0; i < views.Count(); ++i) {
        const CRhinoView* view = views[i];
        const CRhinoViewport& viewport = view->ActiveViewport();
        ON_Xform model;
        viewport.GetModelXform(model);
        const ON_Viewport& vp = viewport.VP();
        double left, right, bottom, top, near_dist, far_dist;
        // A view without a usable frustum gets no camera.
        if (!vp.GetFrustum(&left, &right, &bottom, &top, &near_dist, &far_dist))
            continue;
        iptr<i_camera_t> camera;
        if (vp.Projection() == ON::parallel_view) {
            auto orthographic = make<orthographic_camera_t, i_orthographic_camera_t>();
            orthographic->left() = float(left);
            orthographic->right() = float(right);
            orthographic->bottom() = float(bottom);
            orthographic->top() = float(top);
            orthographic->near_plane() = float(near_dist);
            orthographic->far_plane() = float(far_dist);
            camera = query<i_camera_t>(orthographic);
        } else if (vp.Projection() == ON::perspective_view) {
            auto pinhole = make<pinhole_camera_t, i_pinhole_camera_t>();
            // The full vertical angle in degrees, from half the frustum's height at the near
            // plane. A height of 1 at distance 1 gives about 53.1; a height of 2 gives 90, which
            // is cut to 89.
            float fov = std::atan(float((top - bottom) * 0.5 / near_dist)) * 2.0f * 180.0f / 3.1415927f;
            if (fov <= 1.0f)
                fov = 1.0f;
            else if (fov >= 89.0f)
                fov = 89.0f;
            pinhole->fov() = fov;
            pinhole->aspect_ratio() = float((right - left) / (top - bottom));
            camera = query<i_camera_t>(pinhole);
        } else {
            continue;
        }
        camera->name() = utf8(viewport.Name());
        const ON_UUID id = vp.ViewportId();
        // Guards the raw copy below, which takes exactly 16 bytes from the id.
        static_assert(sizeof id == 16, "a viewport id is 16 bytes");
        std::memcpy(camera->id().data(), &id, 16);

        const ON_3dPoint eye = vp.CameraLocation();
        const ON_3dVector direction = vp.CameraDirection(), up = vp.CameraUp();
        // The target lies as far from the eye as the eye is from the origin: an eye at (3, 4, 0)
        // looking along (0, 0, -1) gets the target (3, 4, -5). A short fixed step from a distant
        // eye could vanish when narrowed to float, and the floor of 0.01 keeps the two apart for
        // an eye at the origin.
        const double distance = std::sqrt(eye.x * eye.x + eye.y * eye.y + eye.z * eye.z);
        const double reach = distance < 0.01 ? 0.01 : distance;
        const ON_3dPoint target{eye.x + direction.x * reach, eye.y + direction.y * reach, eye.z + direction.z * reach};
        auto transform = make<matrix_transform_t, i_matrix_transform_t>();
        // The look-at matrix is the right-hand factor, so it acts first and the viewport's model
        // transform after it.
        transform->matrix() = multiply(
            to_floats(model), look_at_matrix({float(eye.x), float(eye.y), float(eye.z)},
                                             {float(target.x), float(target.y), float(target.z)},
                                             {float(up.x), float(up.y), float(up.z)}));
        query<i_group_t>(transform)->children().insert(query<i_model_object_t>(camera));
        // Hanging below the scene, the camera goes through the root's scale and turn just as the
        // meshes do.
        query<i_group_t>(scene)->children().insert(query<i_model_object_t>(transform));
        // The scene's camera is set only if the active view gets this far; with no active view, or
        // a skipped one, it is left as it was.
        if (view == active)
            scene->camera() = camera;
    }
}

} // namespace QuorvelRhino
