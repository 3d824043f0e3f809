// The export walk: mesh items, then mesh instances, each visible one as an instance of its (cached) triangle
// mesh under its own transform; then the materials of the tags met, from the shader tree.
#include "scene_saver.h"

#include <cmath>
#include <filesystem>
#include <type_traits>

namespace QuorvelModo {

using namespace QuorvelIntegration;
using iface::iptr;
using iface::query;

namespace {

// Used to turn a rotation read in radians into degrees: 1.5708 becomes about 90.
constexpr double degrees_per_radian = 57.29577951308232;

// The shader-tree effects that fill textures, in the order the material takes them.
struct effect_t {
    // Compared with an image map layer's "effect" channel; a layer whose effect is not in the
    // table is ignored.
    const char* name;
    // Returns a reference to the material's own slot, so that read_image_texture can assign the
    // texture straight into it.
    iptr<i_texture_t>& (*field)(i_basic_material_t&);
};
const effect_t effects[] = {
    {"diffColor", [](i_basic_material_t& m) -> iptr<i_texture_t>& { return m.diffuse_texture(); }},
    {"specColor", [](i_basic_material_t& m) -> iptr<i_texture_t>& { return m.specular_texture(); }},
    {"tranColor", [](i_basic_material_t& m) -> iptr<i_texture_t>& { return m.opaqueness_texture(); }},
    {"bump", [](i_basic_material_t& m) -> iptr<i_texture_t>& { return m.bump_texture(); }},
    {"normal", [](i_basic_material_t& m) -> iptr<i_texture_t>& { return m.normal_texture(); }},
};
constexpr std::size_t effect_count = sizeof(effects) / sizeof(effects[0]);

// The same triangles with the first two corners of each swapped.
iptr<i_triangle_mesh_t> mirrored_copy(const iptr<i_triangle_mesh_t>& mesh)
{
    auto copy = make<triangle_mesh_t, i_triangle_mesh_t>();
    copy->positions() = mesh->positions();
    copy->normals() = mesh->normals();
    copy->uvs() = mesh->uvs();
    copy->indices() = mesh->indices();
    query<i_geometry_t>(copy)->material_indices() = query<i_geometry_t>(mesh)->material_indices();
    // Each three consecutive vertices are one triangle, because build_mesh shares no vertex
    // between triangles. Swapping the vertex data therefore turns the winding while the indices
    // and the per-triangle material indices stay valid. A second call on the result restores the
    // first winding, and build_mesh relies on that.
    for (std::size_t v = 0; v + 2 < copy->positions().size(); v += 3) {
        std::swap(copy->positions()[v], copy->positions()[v + 1]);
        // Normals and uvs may be empty, and then there is nothing to swap.
        if (v + 1 < copy->normals().size())
            std::swap(copy->normals()[v], copy->normals()[v + 1]);
        if (v + 1 < copy->uvs().size())
            std::swap(copy->uvs()[v], copy->uvs()[v + 1]);
    }
    return copy;
}

} // namespace

// Smoother surfaces get a higher exponent: rough 0 gives 2^12 = 4096, 0.4 gives 2^8 = 256 and 1
// gives 2^2 = 4.
float shininess_from_roughness(double rough) { return float(std::pow(2.0, (1.0 - rough) * 10.0 + 2.0)); }

QuorvelSceneSaver::QuorvelSceneSaver(iptr<i_group_t> target)
    : format_(std::make_shared<DummyFileFormat>()), target_(std::move(target))
{
}

QuorvelSceneSaver::~QuorvelSceneSaver()
{
    target_ = nullptr;
    mesh_cache_.clear();
    format_.reset();
}

LxResult QuorvelSceneSaver::export_scene()
{
    // One time is taken for the whole export, so that meshes, visibility and transforms are
    // evaluated at the same moment. Without a selection service it is 0.
    auto* selection = lx::Service<ILxSelectionService>(LXu_SELECTIONSERVICE);
    time_ = selection ? selection->GetTime() : 0.0;
    // The mesh cache is not cleared here and carries over to the next export. build_mesh returns a
    // cached entry without looking at the item's current mesh, so the entry of a changed mesh has
    // to be removed through mesh_cache() beforehand.
    materials_.clear();

    // Meshes go before instances, so that an instance usually finds its source's triangles already
    // in the cache.
    if (StartScan(nullptr))
        while (NextMesh()) {
            // Has to come before export_item, since build_mesh converts whatever Mesh() holds for
            // the current item.
            PrepMesh(time_);
            export_item();
        }
    if (StartScan(LXsITYPE_MESHINST))
        while (NextItem()) {
            PrepMesh(time_);
            export_item();
        }
    // Filling waits until both scans are done, because it moves the saver's current item to shader
    // layers, clips and locators. By now each tag has one material, already referenced by the
    // instances that use it, so it is filled once for all of them.
    for (const auto& [tag, material] : materials_)
        fill_material(tag, material);
    materials_.clear();
    return LXe_OK;
}

void QuorvelSceneSaver::export_item()
{
    CLxUser_Item item;
    if (!GetItem(item))
        return;
    ILxScene* scene = nullptr;
    ILxChannelRead* channels = item.GetContext(&scene) ? scene->Channels(nullptr, time_) : nullptr;
    const int hidden_channel = item.ChannelIndex("hVisible");
    // An item that lacks the channel, or whose value can't be read, is still exported.
    if (channels && hidden_channel >= 0) {
        int hidden = 0;
        if (LXx_OK(channels->Integer(item.get(), hidden_channel, &hidden)) && hidden != 0)
            return;
    }

    std::map<std::string, int> tags;
    iptr<i_triangle_mesh_t> mesh = build_mesh(tags);
    if (!mesh)
        return;

    auto instance = make<instance_t, i_instance_t>();
    instance->geometry() = query<i_geometry_t>(mesh);
    // The map runs in tag order, not index order, so the list grows as needed. With {"Blue": 1,
    // "Red": 0}, Blue first resizes the list to 2 and takes slot 1, then Red takes slot 0. The
    // slots must match the mesh's material indices.
    for (const auto& [tag, index] : tags) {
        // The first item to meet a tag creates an empty entry here, which is then given a
        // material; later items with the same tag share it.
        auto& material = materials_[tag];
        if (!material)
            material = make<basic_material_t, i_basic_material_t>();
        auto& list = instance->materials();
        if (list.size() <= std::size_t(index))
            list.resize(std::size_t(index) + 1);
        list[std::size_t(index)] = query<i_material_t>(material);
    }
    auto transform = make<matrix_transform_t, i_matrix_transform_t>();
    // The vertices stay in the item's local space; the world placement is carried by this matrix
    // alone, which lets several instances share one mesh.
    transform->matrix() = item_matrix();
    query<i_group_t>(transform)->children().insert(query<i_model_object_t>(instance));
    target_->children().insert(query<i_model_object_t>(transform));
}

matrix_t QuorvelSceneSaver::item_matrix()
{
    CLxUser_Item item;
    ILxScene* scene = nullptr;
    // An item without a scene or channel reader is placed by the identity matrix rather than
    // dropped.
    if (!GetItem(item) || !item.GetContext(&scene))
        return identity_matrix;
    ILxChannelRead* channels = scene->Channels(nullptr, time_);
    return channels ? item_world_matrix(channels, item.get()) : identity_matrix;
}

double QuorvelSceneSaver::item_determinant()
{
    CLxUser_Item item;
    ILxScene* scene = nullptr;
    void* locator = nullptr;
    // The locator is an interface of its own beside the item, so its pointer must come from the
    // query and not from a cast of the item pointer. Each failure here gives 1, which build_mesh
    // takes as not mirrored.
    if (!GetItem(item) || !item.GetContext(&scene) || LXx_FAIL(item.get()->QueryInterface(LXu_LOCATOR, &locator)))
        return 1.0;
    ILxChannelRead* channels = scene->Channels(nullptr, time_);
    double m3[3][3], position[3];
    if (!channels || LXx_FAIL(static_cast<ILxLocator*>(locator)->WorldTransform(channels, m3, position)))
        return 1.0;
    const double* m = &m3[0][0];
    // Expansion along the first column. build_mesh uses just the sign: a scale of (-1, 1, 1) gives
    // -1 and so a mirrored item. Swapping rows and columns would not change the result.
    return (m[4] * m[8] - m[5] * m[7]) * m[0] - (m[1] * m[8] - m[2] * m[7]) * m[3] + (m[1] * m[5] - m[2] * m[4]) * m[6];
}

iptr<i_triangle_mesh_t> QuorvelSceneSaver::build_mesh(std::map<std::string, int>& tags)
{
    CLxUser_Item item;
    if (!GetItem(item))
        return nullptr;
    // Winding is decided for each item at export time: an instance may mirror a source that doesn't.
    const bool mirrored = item_determinant() < 0.0;
    // Hands out a cached mesh in the winding this item needs. The tags are copied too, since the
    // caller places its materials by their indices. The entry is taken by reference so that a
    // mirrored copy, made on first need, stays in the cache.
    auto from_cache = [&](cached_mesh_t& entry) {
        tags = entry.tags;
        if (!mirrored)
            return entry.mesh;
        if (!entry.mirrored)
            entry.mirrored = mirrored_copy(entry.mesh);
        return entry.mirrored;
    };

    ILxItem* source = nullptr;
    auto* scenes = lx::Service<ILxSceneService>(LXu_SCENESERVICE);
    // An instance reuses its source's entry. If the source was not cached, for example because it
    // was hidden, the code goes on and converts the instance's own evaluated mesh, stored under
    // the instance's identity.
    if (scenes && LXx_OK(scenes->GetMeshInstSourceItem(item.get(), &source)) && source) {
        const auto found = mesh_cache_.find(LXxIdentity(source));
        if (found != mesh_cache_.end())
            return from_cache(found->second);
    }
    void* const identity = LXxIdentity(item.get());
    const auto own = mesh_cache_.find(identity);
    if (own != mesh_cache_.end())
        return from_cache(own->second);

    auto* values = lx::Service<ILxValueService>(LXu_VALUESERVICE);
    auto* conversion = lx::Service<ILxMeshConversionService>(LXu_MESHCONVERSIONSERVICE);
    ILxUnknown* value = nullptr;
    // Mesh() is tested first, so that no value object is created for an item that has nothing to
    // convert.
    if (!Mesh() || !values || !conversion || LXx_FAIL(values->CreateValue(LXsTYPE_TRIGROUP, &value)) || !value)
        return nullptr;
    // A value of the type "tgroup" is a triangle group.
    auto* group = static_cast<ILxTriangleGroup*>(value);
    // The value belongs to this function. The guard releases it on every way out from here,
    // including a failed conversion and an exception.
    struct group_release_t {
        ILxTriangleGroup* group;
        ~group_release_t() { group->Release(); }
    } release{group};
    if (LXx_FAIL(conversion->ConvertMesh(group, Mesh())))
        return nullptr;

    auto mesh = make<triangle_mesh_t, i_triangle_mesh_t>();
    auto& positions = mesh->positions();
    auto& normals = mesh->normals();
    auto& uvs = mesh->uvs();
    auto& indices = mesh->indices();
    auto& material_indices = query<i_geometry_t>(mesh)->material_indices();
    std::map<std::string, int> built_tags;
    // Normals and uvs are kept only when every surface gives them for every vertex.
    bool all_normals = true, all_uvs = true;
    for (unsigned s = 0;; ++s) {
        ILxTriangleSurface* surface = group->GetSurface(s);
        if (!surface)
            break;
        const unsigned triangle_count = surface->TriangleCount();
        const unsigned point_count = surface->PointCount();
        const unsigned* triangles = surface->TriangleList();

        std::string tag;
        void* tagger = nullptr;
        const char* text = nullptr;
        if (LXx_OK(surface->QueryInterface(LXu_STRINGTAG, &tagger)) &&
            LXx_OK(static_cast<ILxStringTag*>(tagger)->Get(LXi_PTAG_MATR, &text)) && text)
            tag = text;
        // The size is read before the insertion, so a new tag gets the next free index and a
        // repeated one keeps its own: surfaces tagged A, B, A get 0, 1, 0. Surfaces without a tag
        // share one entry.
        const auto inserted = built_tags.emplace(tag, int(built_tags.size()));
        const std::uint32_t g = std::uint32_t(inserted.first->second);

        // The first vector of each kind; a further one of the same kind is not read.
        const float* position_data = nullptr;
        const float* normal_data = nullptr;
        const float* uv_data = nullptr;
        for (unsigned v = 0;; ++v) {
            LXtID4 type = 0;
            const char* name = nullptr;
            unsigned dimension = 0;
            if (LXx_FAIL(surface->VectorByIndex(v, &type, &name, &dimension)))
                break;
            // The dimension tests match the strides used in the copy below: three floats per point
            // for positions and normals, two for uvs.
            if (type == LXi_VMAP_OBJECTPOS && !position_data && dimension == 3)
                position_data = surface->VectorData(v);
            else if (type == LXi_VMAP_NORMAL && !normal_data && dimension == 3)
                normal_data = surface->VectorData(v);
            else if (type == LXi_VMAP_TEXTUREUV && !uv_data && dimension == 2)
                uv_data = surface->VectorData(v);
        }
        // A surface without positions adds no triangles and does not count against the normals and
        // uvs of the others, though its tag keeps its index.
        if (!position_data)
            continue;
        // Once false, this stays false: the normals stop growing, lag behind the positions and are
        // cleared after the loop.
        all_normals = all_normals && normal_data;
        all_uvs = all_uvs && uv_data;
        // Every array is sized for the whole surface and written in place; while normals (uvs) are kept
        // they run in step with the positions.
        const std::size_t base = positions.size();
        const std::size_t room = base + 3 * std::size_t(triangle_count);
        positions.resize(room);
        indices.resize(room);
        if (all_normals)
            normals.resize(room);
        if (all_uvs)
            uvs.resize(room);
        // Taken after the resizes, which may move the arrays' storage.
        float3* out_positions = positions.data();
        float3* out_normals = all_normals ? normals.data() : nullptr;
        float2* out_uvs = all_uvs ? uvs.data() : nullptr;
        std::uint32_t* out_indices = indices.data();
        std::size_t at = base;
        // One loop for each set of vectors, so that the vertex copy carries no test of its own.
        auto copy_triangles = [&](auto with_normals, auto with_uvs) {
            for (unsigned t = 0; t < triangle_count; ++t) {
                unsigned c[3] = {triangles[3 * t], triangles[3 * t + 1], triangles[3 * t + 2]};
                // A triangle that points past the surface's points is left out; the write position
                // does not advance, so no gap remains.
                if (c[0] >= point_count || c[1] >= point_count || c[2] >= point_count)
                    continue;
                // Swapping the point numbers, before anything is copied, turns positions, normals
                // and uvs together.
                if (mirrored)
                    std::swap(c[0], c[1]);
                for (unsigned corner : c) {
                    const float* p = position_data + 3 * std::size_t(corner);
                    out_positions[at] = {p[0], p[1], p[2]};
                    if constexpr (decltype(with_normals)::value) {
                        const float* n = normal_data + 3 * std::size_t(corner);
                        out_normals[at] = {n[0], n[1], n[2]};
                    }
                    if constexpr (decltype(with_uvs)::value) {
                        const float* uv = uv_data + 2 * std::size_t(corner);
                        out_uvs[at] = {uv[0], uv[1]};
                    }
                    out_indices[at] = std::uint32_t(at);
                    ++at;
                }
            }
        };
        if (all_normals && all_uvs)
            copy_triangles(std::true_type(), std::true_type());
        else if (all_normals)
            copy_triangles(std::true_type(), std::false_type());
        else if (all_uvs)
            copy_triangles(std::false_type(), std::true_type());
        else
            copy_triangles(std::false_type(), std::false_type());
        // Cuts off the room of skipped triangles. With 4 triangles and one skipped, room is base +
        // 12 and at ends at base + 9, so 3 material indices are added below.
        positions.resize(at);
        indices.resize(at);
        if (all_normals)
            normals.resize(at);
        if (all_uvs)
            uvs.resize(at);
        material_indices.resize(material_indices.size() + (at - base) / 3, g);
    }
    if (!all_normals)
        normals.clear();
    if (!all_uvs)
        uvs.clear();
    tags = built_tags;

    // The cache keeps the item's own winding; a mirrored item's mesh is kept beside it.
    cached_mesh_t entry;
    entry.tags = built_tags;
    entry.source = source ? LXxIdentity(source) : nullptr;
    if (mirrored) {
        entry.mirrored = mesh;
        // The triangles were built with swapped corners for this item, so swapping them again
        // gives the unmirrored winding.
        entry.mesh = mirrored_copy(mesh);
    } else {
        entry.mesh = mesh;
    }
    mesh_cache_[identity] = entry;
    return mesh;
}

bool QuorvelSceneSaver::fill_material(const std::string& tag, const iptr<i_basic_material_t>& material)
{
    // When the scan can't start, the material keeps its defaults and gets no name.
    if (!StartShaderScan(tag.c_str()))
        return false;
    ILxItem* advanced = nullptr;
    ILxItem* maps[effect_count] = {};
    // The layers are first collected and read afterwards. A later enabled layer replaces an
    // earlier one of the same kind, so the last in the tree's order wins, for the material as for
    // each effect.
    while (NextLayer()) {
        CLxUser_Item layer;
        if (!GetItem(layer))
            continue;
        if (ChanInt("enable") == 0)
            continue;
        if (ItemIsA(LXsITYPE_ADVANCEDMATERIAL)) {
            advanced = layer.get();
        } else if (ItemIsA(LXsITYPE_IMAGEMAP)) {
            std::string effect;
            if (!ChanString("effect", effect))
                continue;
            for (std::size_t e = 0; e < effect_count; ++e)
                if (effect == effects[e].name)
                    maps[e] = layer.get();
        }
    }
    query<i_material_t>(material)->name() = tag;
    if (advanced && SetItem(advanced)) {
        // The three components are read from consecutive channels starting at the named one, then
        // scaled: (0.8, 0.4, 0.2) with an amount of 0.5 gives (0.4, 0.2, 0.1). A missing channel
        // gives black.
        auto colour = [this](const char* first, const char* amount_name) {
            const int at = ChanIndex(first);
            const float amount = float(ChanFloat(amount_name));
            float3 out{};
            for (int k = 0; k < 3; ++k)
                out[std::size_t(k)] = float(at >= 0 ? ChanFloat(at + k) : 0.0) * amount;
            return out;
        };
        material->diffuse_color() = colour("diffCol.R", "diffAmt");
        material->shininess() = shininess_from_roughness(ChanFloat("rough"));
        // Transparency is turned into its complement: 0.25 becomes an opaqueness of 0.75.
        material->opaqueness() = float(1.0 - ChanFloat("tranAmt"));
        material->specular_color() = colour("specCol.R", "specAmt");
        material->bump_amount() = float(ChanFloat("bumpAmp")) * 1000.0f * 5000.0f;
    }
    for (std::size_t e = 0; e < effect_count; ++e) {
        if (!maps[e])
            continue;
        ILxItem* clip = nullptr;
        ILxItem* locator = nullptr;
        CLxUser_Item found;
        if (SetItem(maps[e]) && LinkedItem(LXsGRAPH_SHADELOC, LXsITYPE_VIDEOSTILL) && GetItem(found))
            clip = found.get();
        // The map layer must be made current again, because the lookup before it may have moved
        // the current item to the clip.
        if (SetItem(maps[e]) && LinkedItem(LXsGRAPH_SHADELOC, LXsITYPE_TEXTURELOC) && GetItem(found))
            locator = found.get();
        // A map needs both its image and its locator; otherwise the material's slot is left as it
        // is.
        if (clip && locator)
            read_image_texture(clip, locator, effects[e].field(*material));
    }
    return true;
}

void QuorvelSceneSaver::read_image_texture(ILxItem* clip, ILxItem* locator, iptr<i_texture_t>& field)
{
    std::string file_name;
    if (!SetItem(clip) || !ChanString("filename", file_name) || file_name.empty())
        return;
    // With the error code, a path that can't be examined is skipped like a missing file instead of
    // raising an exception.
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::u8path(file_name), error) || error)
        return;
    auto texture = make<image_texture_t, i_image_texture_t>();
    texture->file_name() = file_name;
    auto mapping = make<uv_mapping_t, i_uv_mapping_t>();
    // The channel reads below apply to the current item, which until here is the clip.
    SetItem(locator);
    mapping->translation() = {float(ChanFloat("tileU")), float(ChanFloat("tileV"))};
    mapping->scale() = {float(ChanFloat("wrapU")), float(ChanFloat("wrapV"))};
    mapping->rotation() = float(ChanFloat("uvRotation") * degrees_per_radian);
    texture->mapping() = query<i_2d_mapping_t>(mapping);
    // Assigned last, so each early return above leaves the slot untouched.
    field = query<i_texture_t>(texture);
}

} // namespace QuorvelModo
