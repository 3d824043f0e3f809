// The Shade3D adapter: the document record, the shape walk under a millimetre root, materials cascading down
// the shape tree, textures (images without a file of their own written as numbered BMP files) and the
// triangle meshes of shapes.
#include "shade_3d_host.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "sdk_reference.h"
#include "stream_record.h"

namespace QuorvelShade3D {

using namespace QuorvelIntegration;
using iface::iptr;
using iface::query;

namespace {

// Shape type codes and part kinds the walk looks at.
constexpr int type_part = 2;
constexpr int type_polygon_mesh = 7;
// A part of this kind that has children is left out together with everything below it.
constexpr int part_kind_skipped = 100;
// A childless part of this kind stands for another shape, which is walked in its place.
constexpr int part_kind_link = 101;

// Mapping layer kinds.
enum layer_kind_t { layer_diffuse = 0, layer_specular = 1, layer_transparency = 4, layer_bump = 5, layer_normal = 21 };

bool image_usable(sxsdk::mapping_layer_class& layer)
{
    // Holding the image here gives the reference back on return, so callers that want the image
    // must fetch it again.
    sdk_reference<sxsdk::image_interface> image(layer.get_image());
    return image && image->is_valid();
}

// The polygon division's callback: the corner numbers of each triangle, appended in the order received.
class DividePolygonOutput final : public sxsdk::shade_interface::output_function_class {
public:
    // Keeps a pointer to the caller's vector, which must outlive this object.
    explicit DividePolygonOutput(std::vector<int>& corners) : corners_(&corners) {}
    void function(int a, int b, int c) override { corners_->insert(corners_->end(), {a, b, c}); }

private:
    std::vector<int>* corners_;
};

matrix_t scale_matrix(float k)
{
    return {k, 0, 0, 0, 0, k, 0, 0, 0, 0, k, 0, 0, 0, 0, 1};
}

// The folder is ours alone: a real folder (no link), owned by this user, closed to others.
bool private_folder(const std::filesystem::path& folder)
{
    struct stat status {};
    // Uses lstat so that a link shows up as a link and fails the folder test below. The second
    // lstat fills status for a folder that was just created.
    if (::lstat(folder.c_str(), &status) != 0 && (::mkdir(folder.c_str(), 0700) != 0 || ::lstat(folder.c_str(), &status) != 0))
        return false;
    // The mask looks at the group and other bits: mode 0700 passes, while 0750 leaves 050 and
    // fails.
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

// The folders of adapters whose process has ended, which a crash left behind: "adapter-<pid>-…" of this
// user whose process is gone. A process id taken again by another process keeps its folder, which is
// harmless.
void sweep_ended_adapters(const std::filesystem::path& root)
{
    std::error_code error;
    // With the error code, a root that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("adapter-", 0) != 0)
            continue;
        const std::size_t end = name.find('-', 8);
        // Position 8 is just past "adapter-". In "adapter-123-Ab12Cd" the next dash and the first
        // non-digit are both at 11, so the name passes; "adapter--x" has no digits, and
        // "adapter-12a-x" meets a letter at 10 before its dash at 11.
        if (end == std::string::npos || end == 8 || name.find_first_not_of("0123456789", 8) != end)
            continue;
        const long pid = std::strtol(name.c_str() + 8, nullptr, 10);
        struct stat status {};
        // This process's own id is skipped because other adapters in it may still be using their
        // folders.
        if (pid <= 0 || pid == long(::getpid()) || ::lstat(entry.path().c_str(), &status) != 0 ||
            !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
            continue;
        // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH proves that
        // it is gone; a refusal for lack of permission means it is running, so its folder stays.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

} // namespace

std::filesystem::path texture_root()
{
    const char* temp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; it would otherwise give a path relative to the working
    // directory.
    return std::filesystem::path(temp && *temp ? temp : "/tmp") / "QuorvelShade3D";
}

shade_3d_host_t::shade_3d_host_t(sxsdk::scene_interface* scene)
    : scene_(scene), default_material_(make<basic_material_t, i_material_t>())
{
    // Every adapter writes into a folder of its own, so that one scene's export never removes another's files.
    try {
        const std::filesystem::path root = texture_root();
        // The root is checked before anything in it is swept or created. If any step fails,
        // texture_folder_ stays empty and the adapter still works, but make_texture then drops
        // images that have no file of their own.
        if (private_folder(root)) {
            sweep_ended_adapters(root);
            // The name must keep the form that sweep_ended_adapters parses. mkdtemp replaces the
            // six X in place, so pattern then holds the real path.
            std::string pattern = (root / ("adapter-" + std::to_string(::getpid()) + "-XXXXXX")).string();
            if (::mkdtemp(&pattern[0]))
                texture_folder_ = pattern;
        }
    } catch (...) {
        texture_folder_.clear();
    }
}

shade_3d_host_t::~shade_3d_host_t()
{
    // The files must go first, because the remove below only takes an empty folder. Any file that
    // is not in written_textures_ keeps the folder in place.
    delete_written_textures();
    if (!texture_folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(texture_folder_, ignored);
    }
}

i_host_t* create_shade_3d_host(sxsdk::scene_interface* scene)
{
    // Takes over the caller's reference and gives it back on return, also when the constructor
    // throws.
    sdk_reference<sxsdk::scene_interface> held(scene);
    return new shade_3d_host_t(scene);
}

std::string shade_3d_host_t::get_name() { return "Shade3D"; }
std::string shade_3d_host_t::get_version() { return "UnkVers"; }
void* shade_3d_host_t::get_window() { return scene_ ? scene_->get_main_window() : nullptr; }
// The adapter deletes itself, so it must come from new, as in create_shade_3d_host, and must not
// be touched after this call.
void shade_3d_host_t::release() { delete this; }

bool shade_3d_host_t::load_data(void* context, std::vector<unsigned char>& data)
{
    // The context points to a stream pointer, not to the stream itself. A null at either level
    // makes the call return false with data unchanged; save_data reads its context the same way.
    sxsdk::stream_interface* stream = context ? *static_cast<sxsdk::stream_interface**>(context) : nullptr;
    return stream && load_record(*stream, data);
}

bool shade_3d_host_t::save_data(void* context, const std::vector<unsigned char>& data)
{
    sxsdk::stream_interface* stream = context ? *static_cast<sxsdk::stream_interface**>(context) : nullptr;
    return stream && save_record(*stream, data);
}

iptr<i_model_object_t> shade_3d_host_t::create_scene(void* document)
{
    // The document is a pointer to a scene pointer, and neither is checked for null, so the caller
    // must supply both.
    sxsdk::scene_interface& scene = **static_cast<sxsdk::scene_interface**>(document);
    sdk_reference<sxsdk::export_bracket_interface> bracket(scene_->get_export_bracket());
    if (bracket)
        bracket->begin();
    // Ends the bracket on every way out, including an exception in the walk. It is declared after
    // the bracket's holder and so destroyed before it, which puts end() ahead of the release.
    struct bracket_end_t {
        sxsdk::export_bracket_interface* bracket;
        ~bracket_end_t()
        {
            if (bracket)
                bracket->end();
        }
    } closing{bracket.get()};

    // Both caches are keyed by addresses of host objects, which mean nothing beyond one export.
    // They are cleared here as well as at the end because an exception skips the later clearing.
    mesh_cache_.clear();
    material_cache_.clear();
    // Image files of the previous export live until this point or until the adapter is destroyed.
    delete_written_textures();
    {
        sdk_reference<sxsdk::rendering_interface> rendering(scene.get_rendering_interface());
        // Set before the walk because export_shape reads it when it converts a shape to polygons.
        // Without rendering settings the previous level stays.
        if (rendering)
            conversion_level_ = rendering->get_conversion_level();
    }
    auto root = make<scene_t, i_scene_t>();
    // Every shape hangs below this matrix, so vertices stay in the host's millimetres and a length
    // of 2500 comes out as 2.5.
    query<i_matrix_transform_t>(root)->matrix() = scale_matrix(0.001f);
    walk_shape(scene, scene.get_shape(), query<i_group_t>(root), default_material_);
    mesh_cache_.clear();
    material_cache_.clear();
    return query<i_model_object_t>(root);
}

void shade_3d_host_t::walk_shape(sxsdk::scene_interface& scene, sxsdk::shape_class& shape, const group_ptr& parent,
                                 const material_ptr& inherited)
{
    // Returns before a node is made, so a flag of 0 drops the shape and its whole subtree.
    if (shape.get_render_flag() == 0)
        return;
    const bool has_children = shape.has_son();
    // The part is only asked for when there are children, since get_part can throw for a shape
    // that is not a part.
    if (has_children && shape.get_part().get_part_type() == part_kind_skipped)
        return;
    const int type = shape.get_type();
    // In sequence mode the placement is read at the current sequence value, as the skin matrices
    // are in export_shape.
    const sxsdk::mat4 transformation = scene.get_sequence_mode()
                                           ? shape.get_shade_interface().get_transformation(shape, scene.get_sequence_value())
                                           : shape.get_transformation();
    auto transform = make<matrix_transform_t, i_matrix_transform_t>();
    parent->children().insert(query<i_model_object_t>(transform));
    transform->matrix() = transposed(transformation);
    // The same node seen through its group interface: whatever is added to group is placed by
    // transform's matrix.
    const group_ptr group = query<i_group_t>(transform);
    const material_ptr material = material_for_shape(shape, inherited);

    if (has_children) {
        sxsdk::part_class& part = shape.get_part();
        const int kind = part.get_part_type();
        // Parts of kinds 1, 14 and 15 are not opened up. They fall through to export_shape and are
        // exported as one shape, so their children are not walked.
        if (kind != 1 && kind != 14 && kind != 15) {
            // The first son is only the starting point: the loop moves to the next brother before
            // it walks. With three children it walks the three brothers after that son, and it
            // stops early if the chain ends.
            sxsdk::shape_class* child = &shape.get_son();
            for (int i = part.get_number_of_children(); i > 0 && child; --i) {
                child = child->get_bro();
                if (child)
                    walk_shape(scene, *child, group, material);
            }
            return;
        }
    } else if (type == type_part) {
        sxsdk::part_class& part = shape.get_part();
        if (part.get_part_type() == part_kind_link)
            if (sxsdk::shape_class* referred = part.get_link_target())
                walk_shape(scene, *referred, group, material);
        return;
    } else if (type == 3 || type == 8) {
        // These types add no geometry, but their transform node is already in the tree.
        return;
    }

    // Only a polygon mesh keeps its own matrix. For any other type the node is reset to identity,
    // so its polygons are placed by the nodes above it alone.
    if (type != type_polygon_mesh)
        transform->matrix() = transposed(sxsdk::identity_matrix());
    sxsdk::shape_class* target = &shape;
    try {
        if (sxsdk::shape_class* referred = shape.get_part().get_link_target())
            target = referred;
    } catch (const sxsdk::sdk_error&) {
        // not a part: the shape itself is the target
    }
    // The geometry comes from target, while the search for a projection layer starts at the walked
    // shape.
    export_shape(scene, shape, *target, group, material);
}

shade_3d_host_t::material_ptr shade_3d_host_t::material_for_shape(sxsdk::shape_class& shape,
                                                                  const material_ptr& inherited)
{
    sxsdk::surface_class* surface = shape.get_surface();
    if (!surface)
        return inherited;
    // Shapes with the same surface get the same material object. export_shape depends on this,
    // because its mesh cache compares material pointers.
    auto found = material_cache_.find(surface);
    if (found != material_cache_.end())
        return found->second;
    material_ptr material = make_material(*surface, inherited);
    material->name() = "material";
    material_cache_[surface] = material;
    return material;
}

shade_3d_host_t::material_ptr shade_3d_host_t::make_material(sxsdk::surface_class& surface,
                                                             const material_ptr& inherited)
{
    auto material = make<basic_material_t, i_basic_material_t>();
    iptr<i_basic_material_t> parent = query<i_basic_material_t>(inherited);
    // An inherited material of another type cannot supply the fields read below, so the default
    // material steps in.
    if (!parent)
        parent = query<i_basic_material_t>(default_material_);
    // Per kind: whether the surface has a layer of it, and its last layer with a valid image.
    struct kind_layers_t {
        bool present = false;
        sxsdk::mapping_layer_class* valid = nullptr;
    };
    std::map<int, kind_layers_t> kinds;
    for (int i = 0, count = surface.get_number_of_mapping_layers(); i < count; ++i) {
        sxsdk::mapping_layer_class& layer = surface.mapping_layer(i);
        const int kind = layer.get_pattern_kind();
        if (kind != layer_diffuse && kind != layer_specular && kind != layer_transparency && kind != layer_bump &&
            kind != layer_normal)
            continue;
        // Recorded before the image is tested, so that a layer without a usable image still counts
        // as present. texture_for then returns no texture instead of the inherited one.
        kinds[kind].present = true;
        // Later layers overwrite earlier ones: of three diffuse layers where only the first two
        // have valid images, the second is used.
        if (image_usable(layer))
            kinds[kind].valid = &layer;
    }
    // Without a layer of the kind, the inherited texture is passed on. With one, the result is the
    // surface's own texture, or null when no layer had a valid image.
    auto texture_for = [&](int kind, std::uint32_t channel_mode, texture_ptr inherited_texture) -> texture_ptr {
        const auto found = kinds.find(kind);
        if (found == kinds.end())
            return inherited_texture;
        return make_texture(found->second.valid, channel_mode);
    };
    auto inherited_field = [&](auto getter) { return getter(static_cast<const i_basic_material_t&>(*parent)); };

    material->diffuse_texture() = texture_for(layer_diffuse, 1, inherited_field([](const i_basic_material_t& m) { return m.diffuse_texture(); }));
    material->bump_texture() = texture_for(layer_bump, 1, inherited_field([](const i_basic_material_t& m) { return m.bump_texture(); }));
    material->bump_amount() = 100.0f;
    material->normal_texture() = texture_for(layer_normal, 1, inherited_field([](const i_basic_material_t& m) { return m.normal_texture(); }));
    material->normal_amount() = 1.0f;
    material->opaqueness_texture() = texture_for(layer_transparency, 0, inherited_field([](const i_basic_material_t& m) { return m.opaqueness_texture(); }));
    // The texture must be settled before this test. A transparency of 0.3 gives an opaqueness of
    // 0.7, but only when there is no opaqueness texture; with one, the number comes from the
    // parent.
    if (surface.has_transparency() && !material->opaqueness_texture())
        material->opaqueness() = std::clamp(1.0f - surface.get_transparency(), 0.0f, 1.0f);
    else
        material->opaqueness() = inherited_field([](const i_basic_material_t& m) { return m.opaqueness(); });
    // Any diffuse texture, inherited ones included, makes the colour white and overrides the
    // surface's own colour.
    if (material->diffuse_texture()) {
        material->diffuse_color() = {1, 1, 1};
    } else if (surface.has_diffuse()) {
        const sxsdk::vec3 colour = surface.get_diffuse_color();
        const float intensity = surface.get_diffuse();
        // The intensity is folded into the colour: 0.8 at intensity 0.5 is stored as 0.4.
        material->diffuse_color() = {colour[0] * intensity, colour[1] * intensity, colour[2] * intensity};
    } else {
        material->diffuse_color() = inherited_field([](const i_basic_material_t& m) { return m.diffuse_color(); });
    }
    material->specular_texture() = texture_for(layer_specular, 1, inherited_field([](const i_basic_material_t& m) { return m.specular_texture(); }));
    // Either of the two highlights is enough to make the surface's own specular values replace the
    // inherited ones.
    const bool specular = surface.has_specular_1() || surface.has_specular_2();
    if (material->specular_texture()) {
        material->specular_color() = {1, 1, 1};
    } else if (specular) {
        const sxsdk::vec3 colour = surface.get_specular_color();
        const float intensity = surface.get_specular();
        material->specular_color() = {colour[0] * intensity, colour[1] * intensity, colour[2] * intensity};
    } else {
        material->specular_color() = inherited_field([](const i_basic_material_t& m) { return m.specular_color(); });
    }
    // A larger highlight means a lower shininess: size 0 gives 2000, 0.25 gives 1500 and 1 gives
    // 0.
    material->shininess() = specular ? 2000.0f - 2000.0f * surface.get_highlight_size()
                                     : inherited_field([](const i_basic_material_t& m) { return m.shininess(); });
    if (surface.has_transparency()) {
        const sxsdk::vec3 colour = surface.get_transparency_color();
        material->transparent_color() = {colour[0], colour[1], colour[2]};
    } else {
        material->transparent_color() = inherited_field([](const i_basic_material_t& m) { return m.transparent_color(); });
    }
    // No mapping layer feeds this texture, so it always comes from the parent.
    material->transparent_color_texture() =
        inherited_field([](const i_basic_material_t& m) { return m.transparent_color_texture(); });
    return query<i_material_t>(material);
}

shade_3d_host_t::texture_ptr shade_3d_host_t::make_texture(sxsdk::mapping_layer_class* layer,
                                                           std::uint32_t channel_mode)
{
    if (!layer)
        return nullptr;
    sdk_reference<sxsdk::image_interface> image(layer->get_image());
    if (!image || !image->is_valid())
        return nullptr;
    auto texture = make<image_texture_t, i_image_texture_t>();
    // An image with a file of its own is referred to by path, and nothing is written or recorded
    // for deletion.
    if (image->has_own_file()) {
        texture->file_name() = image->get_file_path();
    } else {
        // Without a folder of our own there is nowhere safe to write the image.
        if (texture_folder_.empty())
            return nullptr;
        constexpr int most_files = 100000;
        for (int n = 0; n < most_files; ++n) {
            const std::string name = std::to_string(n) + ".bmp";
            const std::filesystem::path path = texture_folder_ / name;
            std::error_code error;
            // Takes the first free number: with 0.bmp and 1.bmp in the folder, the image becomes
            // 2.bmp. This keeps images written earlier in the same export from being overwritten.
            if (std::filesystem::exists(path, error) && !error)
                continue;
            image->save(path.c_str());
            // Only the bare name is kept; delete_written_textures joins it to the folder again.
            written_textures_.insert(name);
            texture->file_name() = path.string();
            break;
        }
        // Still empty when every number was taken, and the material then goes without this
        // texture.
        if (texture->file_name().empty())
            return nullptr;
    }
    texture->channel_mode() = channel_mode;
    auto mapping = make<uv_mapping_t, i_uv_mapping_t>();
    const uv_placement_t placement =
        layer_placement(layer->get_flip_horizontal(), layer->get_flip_vertical(), layer->get_swap_axes(),
                        layer->get_repetition_u(), layer->get_repetition_v(), layer->get_projection());
    mapping->translation() = {0, 0};
    mapping->scale() = placement.scale;
    mapping->rotation() = placement.rotation;
    texture->mapping() = query<i_2d_mapping_t>(mapping);
    return query<i_texture_t>(texture);
}

void shade_3d_host_t::delete_written_textures()
{
    // With an empty folder the joined paths below would name files in the working directory.
    if (texture_folder_.empty())
        return;
    for (const std::string& name : written_textures_) {
        // A file that is already gone or cannot be removed does not stop the others from being
        // deleted.
        std::error_code ignored;
        std::filesystem::remove(texture_folder_ / name, ignored);
    }
}

void shade_3d_host_t::export_shape(sxsdk::scene_interface& scene, sxsdk::shape_class& walked,
                                   sxsdk::shape_class& target, const group_ptr& parent, const material_ptr& material)
{
    // One mesh is built per target and material. When both match, the whole block below is skipped
    // and only a new instance is added.
    const auto key = std::make_pair(&target, material.get());
    auto cached = mesh_cache_.find(key);
    if (cached == mesh_cache_.end()) {
        // The projection layer: the first diffuse layer with a valid image up the shape tree.
        sxsdk::mapping_layer_class* projection_layer = nullptr;
        // Climbs from the walked shape towards the root, so the nearest shape with a usable
        // diffuse layer decides the projection.
        for (sxsdk::shape_class* shape = &walked; shape && !projection_layer; shape = shape->get_dad()) {
            sxsdk::surface_class* surface = shape->get_surface();
            if (!surface)
                continue;
            for (int i = 0, count = surface->get_number_of_mapping_layers(); i < count; ++i) {
                sxsdk::mapping_layer_class& layer = surface->mapping_layer(i);
                if (layer.get_pattern_kind() == layer_diffuse && image_usable(layer)) {
                    projection_layer = &layer;
                    break;
                }
            }
        }
        projection_layer_t projection;
        if (projection_layer) {
            projection.kind = projection_layer->get_projection();
            projection.explicit_size = projection_layer->get_explicit_size_flag();
            projection.size = projection_layer->get_explicit_size();
            projection.rectangle = projection_layer->get_image_rectangle();
            projection.pixel_size = projection_layer->get_pixel_size();
            projection.swap_axes = projection_layer->get_swap_axes();
            projection.transformation = projection_layer->get_transformation();
        }

        sxsdk::polygon_mesh_saver_class* saver = nullptr;
        try {
            // A shape that has no polygon mesh to give throws here, and the host then converts it
            // at the level read in create_scene.
            saver = target.get_polygon_mesh_saver();
        } catch (const sxsdk::sdk_error&) {
            saver = target.get_shade_interface().convert_to_polygons(target, conversion_level_, 0, true, true);
        }
        // A shape that gives no polygons adds nothing.
        if (!saver)
            return;
        // The mesh is reached through the saver, so this reference has to last until the faces
        // have been read.
        sdk_reference<sxsdk::polygon_mesh_saver_class> held(saver);
        sxsdk::polygon_mesh_class& mesh = saver->get_polygon_mesh();
        mesh.setup_normals();
        mesh.setup_edges();

        auto triangles = make<triangle_mesh_t, i_triangle_mesh_t>();
        // Two interfaces of one object: the vertex arrays are filled through triangles, the
        // material numbers through geometry.
        const auto geometry = query<i_geometry_t>(triangles);
        auto& positions = triangles->positions();
        auto& normals = triangles->normals();
        auto& uvs = triangles->uvs();
        auto& indices = triangles->indices();
        auto& material_indices = geometry->material_indices();
        // Slot 0 is the shape's own material, used by faces that name no other source. Further
        // sources get slots from 1 in the order they appear.
        std::vector<material_ptr> materials{material};
        std::map<sxsdk::shape_class*, std::uint32_t> source_indices;
        const int vertex_count = std::max(0, mesh.get_number_of_vertices());
        // Lists, for each mesh vertex, the output corners made from it, so that recompute_normals
        // can find the corners that share a vertex.
        std::vector<std::vector<unsigned>> corners{std::size_t(vertex_count)};
        std::vector<sxsdk::vec3> undeformed;

        const bool sequence = scene.get_sequence_mode();
        const float sequence_value = scene.get_sequence_value();
        bool deformed = false;
        bool have_world_to_local = false;
        sxsdk::mat4 world_to_local{};
        std::vector<int> idx;
        std::vector<sxsdk::vec2> uv;
        std::vector<sxsdk::vec3> nrm, corner_positions;
        std::vector<int> triangle_corners, triangulated_vertices;
        for (int f = 0, faces = mesh.get_number_of_faces(); f < faces; ++f) {
            sxsdk::face_class& face = mesh.face(f);
            const int n = face.get_number_of_vertices();
            if (n < 3)
                continue;
            idx.assign(std::size_t(n), 0);
            face.get_vertex_indices(idx.data());
            // One index out of range drops the whole face, because the indices are used below
            // without further checks.
            if (std::any_of(idx.begin(), idx.end(), [&](int v) { return v < 0 || v >= vertex_count; }))
                continue;
            std::uint32_t material_index = 0;
            if (sxsdk::shape_class* source = mesh.get_face_surface_source(f)) {
                auto found = source_indices.find(source);
                if (found == source_indices.end()) {
                    // The slot number is the list's size before the push, so the emplace has to
                    // come first.
                    found = source_indices.emplace(source, std::uint32_t(materials.size())).first;
                    materials.push_back(material_for_shape(*source, material));
                }
                material_index = found->second;
            }
            triangle_corners.clear();
            if (n == 3) {
                triangle_corners = {0, 1, 2};
            } else {
                DividePolygonOutput output(triangle_corners);
                corner_positions.clear();
                for (int k = 0; k < n; ++k)
                    corner_positions.push_back(mesh.vertex(idx[std::size_t(k)]).get_position());
                target.get_shade_interface().divide_polygon(output, n, corner_positions.data(), true, true, true);
                // Cuts off an incomplete last triangle: eight corner numbers become six.
                triangle_corners.resize(triangle_corners.size() / 3 * 3);
                // Corner numbers from the division are the polygon's own; anything else is not a triangle of it.
                if (std::any_of(triangle_corners.begin(), triangle_corners.end(), [n](int k) { return k < 0 || k >= n; }))
                    triangle_corners.clear();
            }
            // Skips the face before anything is appended, which keeps the material numbers in step
            // with the triangles.
            if (triangle_corners.size() < 3)
                continue;
            // One entry per triangle, not per corner: a quad split into two triangles adds two
            // entries and six corners.
            material_indices.insert(material_indices.end(), triangle_corners.size() / 3, material_index);
            uv.assign(std::size_t(n), sxsdk::vec2{0, 0});
            nrm.assign(std::size_t(n), sxsdk::vec3{0, 0, 0});
            face.get_face_uvs(uv.data());
            face.get_face_normals(nrm.data());
            triangulated_vertices.clear();
            for (int k : triangle_corners)
                triangulated_vertices.push_back(idx[std::size_t(k)]);
            mesh.get_face_normals(f, int(triangulated_vertices.size()), triangulated_vertices.data(), nrm.data());
            for (int k : triangle_corners) {
                const auto corner = std::size_t(k);
                const int vertex_index = idx[corner];
                // Every corner becomes a vertex of its own, so the indices simply count up, and
                // corners that share a mesh vertex can still differ in normal and UV.
                indices.push_back(std::uint32_t(positions.size()));
                corners[std::size_t(vertex_index)].push_back(unsigned(positions.size()));
                sxsdk::vertex_class& vertex = mesh.vertex(vertex_index);
                const sxsdk::vec3 p = vertex.get_position();
                positions.push_back(p);
                undeformed.push_back(p);
                normals.push_back(nrm[corner]);
                if (vertex.get_number_of_skin_bindings() > 0) {
                    // Fetched at the first skinned vertex and reused for the rest of the mesh; a
                    // mesh without skinning never asks for it.
                    if (!have_world_to_local) {
                        world_to_local = sequence ? target.get_shade_interface().get_world_to_local_matrix(target, sequence_value)
                                                  : target.get_world_to_local_matrix();
                        have_world_to_local = true;
                    }
                    const sxsdk::mat4 skin = sequence ? vertex.get_skin_matrix(sequence_value) : vertex.get_skin_matrix();
                    // Only the stored position is moved. p and undeformed keep the original, which
                    // the projection and recompute_normals still need.
                    positions.back() = transform_point(p, multiply(skin, world_to_local));
                    deformed = true;
                }
                normals.back() = normalized(normals.back());
                sxsdk::vec2 corner_uv = uv[corner];
                // Kind 3 keeps the face's own UVs. The others project from the undeformed point,
                // so the image does not slide when skinning moves the surface.
                if (projection_layer && projection.kind != 3)
                    corner_uv = project_uv(projection, p, nrm[corner], corner_uv);
                uvs.push_back(corner_uv);
            }
        }
        // Normals read from the mesh belong to the undeformed shape, so they are rebuilt only when
        // a vertex was skinned and the mesh is smooth.
        if (deformed && mesh.get_smooth())
            recompute_normals(positions, undeformed, normals, mesh.get_smoothing_angle(), corners);
        cached = mesh_cache_.emplace(key, cached_mesh_t{geometry, materials}).first;
    }
    // Each visit gets its own instance under its own transform, while the geometry is shared
    // through the cache.
    auto instance = make<instance_t, i_instance_t>();
    instance->geometry() = cached->second.geometry;
    instance->materials() = cached->second.materials;
    parent->children().insert(query<i_model_object_t>(instance));
}

} // namespace QuorvelShade3D
