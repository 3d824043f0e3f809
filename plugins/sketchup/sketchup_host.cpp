// The SketchUp host adapter: the model walk, the meshes of containers and images, the materials with their
// texture export, the camera, the project data in the model's dictionary and the change tracking.
#include "sketchup_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "integration/scene_description.h"
#include "integration/text.h"
#include "model_data.h"
#include "ruby_calls.h"

namespace QuorvelSketchUp {

using namespace QuorvelIntegration;
using iface::iptr;
using iface::query;
namespace fs = std::filesystem;

namespace {

// One container entered on the walk's path, left again however the visit ends.
class path_step_t {
public:
    // Nothing is pushed yet. A step that is never entered, as for a component definition, leaves
    // the path unchanged when it ends.
    explicit path_step_t(std::vector<std::int32_t>& path) : path_(path) {}
    ~path_step_t()
    {
        // Runs on an early return and when an exception passes through as well, so the ids left in
        // the path are those of the containers still being visited.
        if (entered_)
            path_.pop_back();
    }
    // A copy would take the same id off the path a second time.
    path_step_t(const path_step_t&) = delete;
    path_step_t& operator=(const path_step_t&) = delete;
    // To be called at most once per step, since the destructor takes off a single id.
    void enter(std::int32_t id)
    {
        path_.push_back(id);
        entered_ = true;
    }

private:
    std::vector<std::int32_t>& path_;
    bool entered_ = false;
};

// The float nearest 1 / 0.0254 and 0.0254 as a float.
constexpr float inches_per_metre = 39.370079040527344f;
constexpr float metres_per_inch = 0.0254f;
// Serves as the camera's name, and its characters also fill the camera's id in export_camera.
constexpr const char* camera_name = "Sketchup Camera";

// An Integer value that fits 64 bits, without raising for other values.
bool integer_value(VALUE value, std::int64_t& out)
{
    if (RB_FIXNUM_P(value)) {
        out = RB_FIX2LONG(value);
        return true;
    }
    // Floats, strings and nil are turned away here, before a conversion could raise or round them.
    if (!RB_TYPE_P(value, T_BIGNUM))
        return false;
    try {
        out = to_long(value);
        return true;
    } catch (const ruby_error_t&) {
        // The error of a number beyond 64 bits has been dealt with, so Ruby's own record of it is
        // cleared and does not turn up later as a pending error.
        rb_set_errinfo(Qnil);
        return false;
    }
}

VALUE array_entry(VALUE array, long index)
{
    // rb_ary_entry relies on being given an array, so the type is checked first. An index past the
    // end is no error there and gives nil.
    if (!RB_TYPE_P(array, T_ARRAY))
        throw std::runtime_error("SketchUp answered something that is not an Array");
    return rb_ary_entry(array, index);
}

long array_length(VALUE array)
{
    if (!RB_TYPE_P(array, T_ARRAY))
        throw std::runtime_error("SketchUp answered something that is not an Array");
    return RARRAY_LEN(array);
}

std::string utf8(const std::wstring& text) { return wide_to_utf8(text); }

VALUE key(const char* text) { return new_string(text); }

// A chunk of the stored data as a Ruby array, made in one protected step.
struct chunk_array_t {
    // The elements are only pointed to, so the vector must outlive the protected call that reads
    // it.
    const std::vector<std::uint32_t>* elements;
};

// Runs inside protect, because creating or growing the array may raise, and a Ruby error that
// jumps over C++ frames would skip their destructors. The pointer to the chunk travels in the
// VALUE argument.
VALUE make_chunk_array(VALUE data)
{
    const auto* c = reinterpret_cast<const chunk_array_t*>(data);
    VALUE array = rb_ary_new2(long(c->elements->size()));
    // RB_INT2FIX does not check the range. The values fit: three packed bytes stay below
    // 16,777,216, and the leading count goes up to 10,000,000.
    for (std::uint32_t value : *c->elements)
        rb_ary_push(array, RB_INT2FIX(value));
    return array;
}

} // namespace

// An absent name reads as 0, so a caller cannot tell it from a stored 0. A value that is present
// goes through to_long, without the quiet refusal that integer_value gives.
long get_int_attribute(VALUE dictionary, const char* name)
{
    const VALUE value = call(dictionary, "[]", {key(name)});
    if (NIL_P(value))
        return 0;
    return to_long(value);
}

// Keeps SketchUp's element order, with the translation in elements 12 to 14. Whoever stores the
// result in a scene transform has to transpose it, as set_transform_matrix does.
matrix4_t transformation_to_matrix(VALUE transformation)
{
    const VALUE values = call(transformation, "to_a");
    matrix4_t out{};
    for (long i = 0; i < 16; ++i)
        out[std::size_t(i)] = to_float(array_entry(values, i));
    return out;
}

// The faces of one container gathered as flat arrays. Positions and normals have three floats per
// vertex and uvs two, while indices has three entries and material_indices one per triangle.
// export_face extends them together, so their lengths always match.
struct sketchup_host_t::mesh_buffers_t {
    std::vector<material_ptr> slot_materials;
    std::vector<std::uint32_t> indices;
    std::vector<float> positions;
    std::vector<float> uvs;
    std::vector<float> normals;
    std::vector<std::uint32_t> material_indices;
    // The key is the face's own material, or null for the one slot that is shared by all faces
    // that inherit.
    std::map<i_material_t*, std::uint32_t> slots;
};

// Answers null when memory runs out. An exception from the constructor, for example out of the
// Ruby calls, still reaches the caller.
sketchup_host_t* create_sketchup_host() { return new (std::nothrow) sketchup_host_t(); }

sketchup_host_t::sketchup_host_t()
{
    default_material = make<basic_material_t, i_material_t>();
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (!error)
        texture_folder = utf8_to_wide((temporary / "QuorvelSketchUp").string());
    // An empty texture_folder means that no textures are exported: this call and write_textures
    // both return early on it.
    reset_texture_folder();
    // Must come before the version is asked, because it sets sketchup_module.
    load_ruby_classes();
    host_name = "SketchUp";
    host_version = to_string(call(sketchup_module, "version"));
    // No window of the host owns the client's boxes here.
    owner_window = nullptr;
    // A fixed seed makes the export numbers that write_textures draws follow the same sequence in
    // each session, as long as nothing else in the process calls rand.
    std::srand(0);
}

sketchup_host_t::~sketchup_host_t()
{
    // Once both maps are empty, no texture counts as referenced, so the reset below removes the
    // files that a reset between builds would keep.
    entity_materials.clear();
    material_objects.clear();
    // An exception that left a destructor would end the host process.
    try {
        reset_texture_folder();
    } catch (...) {
    }
}

// An unknown name gives nil. is_kind passes the answer on to Ruby as a class, so the names used
// there must be among those that load_ruby_classes stores.
VALUE sketchup_host_t::class_by_name(const char* name) const
{
    const auto found = ruby_classes.find(name);
    return found == ruby_classes.end() ? Qnil : found->second;
}

// Matches the exact class first and then the typename that SketchUp reports. The second way also
// recognises types that are not in ruby_classes and objects with a singleton class, which
// rb_class_of returns in place of the ordinary one.
bool sketchup_host_t::is_type(VALUE value, const char* name) const
{
    const VALUE type = rb_class_of(value);
    if (type == class_by_name(name))
        return true;
    // SketchUp answers typename per class: it is asked once for each class met.
    auto known = typenames.find(type);
    if (known == typenames.end()) {
        static const ID typename_id = rb_intern("typename");
        std::string answer;
        if (rb_respond_to(value, typename_id)) {
            const VALUE text = call(value, typename_id);
            if (RB_TYPE_P(text, T_STRING))
                answer = to_string(text);
        }
        // A class without a usable typename is stored with an empty answer, so it matches no real
        // name and is not asked again.
        known = typenames.emplace(type, answer).first;
    }
    return known->second == name;
}

// Accepts subclasses too, unlike is_type. shown needs this, since faces, groups and instances are
// all drawing elements.
bool sketchup_host_t::is_kind(VALUE value, const char* name) const
{
    const VALUE type = class_by_name(name);
    return rb_class_of(value) == type || RTEST(rb_obj_is_kind_of(value, type));
}

void sketchup_host_t::load_ruby_classes()
{
    sketchup_module = top_constant("Sketchup");
    for (const char* name : {"Entity", "Drawingelement", "ComponentDefinition", "ComponentInstance", "Group", "Face",
                             "Model", "Image", "Material"})
        ruby_classes[name] = constant(sketchup_module, name);
    geom_module = top_constant("Geom");
    for (const char* name : {"Transformation", "Point3d", "Vector3d"})
        ruby_classes[name] = constant(geom_module, name);
}

// Collects the files that materials kept from earlier builds still name, both colour and opacity
// pictures. reset_texture_folder compares these paths as text with the folder's entries, so both
// sides must spell the folder in the same way.
std::set<std::wstring> sketchup_host_t::referenced_textures() const
{
    std::set<std::wstring> out;
    const auto add = [&out](const material_ptr& material) {
        auto basic = query<i_basic_material_t>(material);
        if (!basic)
            return;
        for (const auto& texture : {basic->diffuse_texture(), basic->opaqueness_texture()})
            if (auto image = query<i_image_texture_t>(texture))
                out.insert(utf8_to_wide(image->file_name()));
    };
    for (const auto& [id, own] : entity_materials)
        add(own.material);
    for (const auto& [id, materials] : material_objects)
        for (const auto& material : materials)
            add(material);
    return out;
}

// Empties the folder except for files that kept materials still use, and remembers those in
// kept_textures so that write_textures does not give their names away. It runs at the start,
// before each build and at the end.
void sketchup_host_t::reset_texture_folder()
{
    kept_textures.clear();
    if (texture_folder.empty())
        return;
    const fs::path folder(utf8(texture_folder));
    // The folder is ours alone: made private, and refused when it is a link or belongs to someone else.
    ::mkdir(folder.c_str(), 0700);
    struct stat status {};
    // The result of mkdir is not needed, as the folder may well exist already. What counts is this
    // look at the entry itself: lstat does not follow a link, so a link to a directory fails the
    // directory test.
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
        texture_folder.clear();
        return;
    }
    ::chmod(folder.c_str(), 0700);
    // Gathered before the first deletion, since the loop decides by this set which files stay.
    const std::set<std::wstring> referenced = referenced_textures();
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::wstring path = utf8_to_wide(entry->path().string());
        if (referenced.count(path)) {
            kept_textures.insert(path);
            continue;
        }
        // A file that cannot be removed gets its own error code, so it does not end the loop,
        // which stops on error.
        std::error_code ignored;
        fs::remove_all(entry->path(), ignored);
    }
}

// The layer is asked first: an entity on a hidden layer is left out, whatever its own flag says.
bool sketchup_host_t::shown(VALUE entity) const
{
    static const ID layer = rb_intern("layer"), visible = rb_intern("visible?");
    if (!truthy(call(call(entity, layer), visible)))
        return false;
    return !is_kind(entity, "Drawingelement") || truthy(call(entity, visible));
}

// Type 0 is a plain colour. The other types get white, so that the texture is not tinted by a
// colour of the material. Channels go from 0..255 to 0..1, so 51 becomes 0.2, while alpha is
// passed on as it is for all types.
void sketchup_host_t::get_material_color(VALUE material, float colour[4]) const
{
    const long type = to_long(call(material, "materialType"));
    if (type != 0) {
        colour[0] = colour[1] = colour[2] = 1.0f;
    } else {
        const VALUE color = call(material, "color");
        colour[0] = to_float(call(color, "red")) / 255.0f;
        colour[1] = to_float(call(color, "green")) / 255.0f;
        colour[2] = to_float(call(color, "blue")) / 255.0f;
    }
    colour[3] = to_float(call(material, "alpha"));
}

void sketchup_host_t::set_transform_matrix(const iptr<i_matrix_transform_t>& transform, const matrix4_t& sketchup) const
{
    // The transpose moves the translation from elements 12, 13 and 14 to 3, 7 and 11, where the
    // scene's matrices have it.
    const matrix4_t m = transpose(sketchup);
    std::copy(m.begin(), m.end(), transform->matrix().begin());
}

// ---------------------------------------------------------------------------------------------------------
// Project data

bool sketchup_host_t::load_data(void* context, std::vector<unsigned char>& data)
{
    // The context must point to a VALUE that holds the dictionary, here as in save_data.
    const VALUE dictionary = *static_cast<VALUE*>(context);
    std::int64_t version = 0, buffer_size = 0, compressed_size = 0;
    // An absent entry leaves the number at 0 and is no failure; something that is not an integer
    // is. So a missing version is accepted, while missing sizes fail the next check.
    const auto read_size = [&](const char* name, std::int64_t& out) {
        const VALUE value = call(dictionary, "[]", {key(name)});
        return NIL_P(value) || integer_value(value, out);
    };
    if (!read_size("serialization_v", version) || !read_size("buffer_size", buffer_size) ||
        !read_size("compressed_size", compressed_size))
        return false;
    // Checked before the chunk list is allocated, so a damaged size cannot ask for an enormous
    // one.
    if (buffer_size <= 0 || compressed_size <= 0 || buffer_size >= stored_size_limit ||
        compressed_size >= stored_size_limit)
        return false;

    const std::size_t count = chunk_count_for_reading(version, compressed_size);
    std::vector<stored_chunk_t> chunks(count);
    for (std::size_t i = 0; i < count; ++i) {
        const VALUE chunk = call(dictionary, "[]", {key(std::to_string(i).c_str())});
        // An absent chunk does not end the reading here. Its entry stays as it was created, and
        // decode_project_data refuses the set.
        if (NIL_P(chunk))
            continue;
        stored_chunk_t& stored = chunks[i];
        // The chunk counts as malformed until its last element has been read, so no half-filled
        // chunk is ever marked as integers.
        stored.kind = stored_chunk_t::malformed;
        if (!RB_TYPE_P(chunk, T_ARRAY))
            return false;
        const long length = RARRAY_LEN(chunk);
        stored.elements.resize(std::size_t(length));
        for (long k = 0; k < length; ++k)
            if (!integer_value(RARRAY_AREF(chunk, k), stored.elements[std::size_t(k)]))
                return false;
        stored.kind = stored_chunk_t::integers;
    }
    auto decoded = decode_project_data(version, buffer_size, compressed_size, chunks);
    if (!decoded)
        return false;
    // The caller's data is replaced here, after everything has been decoded. A failed load leaves
    // it untouched.
    data = std::move(*decoded);
    return true;
}

bool sketchup_host_t::save_data(void* context, const std::vector<unsigned char>& data)
{
    // An empty buffer would be stored with a buffer_size of 0, which load_data refuses.
    if (data.empty())
        return false;
    // Compressed before the first entry is written, so a failure here leaves the project data
    // already in the dictionary intact.
    const auto stream = compress_project_data(data);
    if (!stream)
        return false;
    const VALUE dictionary = *static_cast<VALUE*>(context);
    call(dictionary, "[]=", {key("serialization_v"), RB_INT2FIX(2)});
    call(dictionary, "[]=", {key("buffer_size"), new_integer(long(data.size()))});
    call(dictionary, "[]=", {key("compressed_size"), new_integer(long(stream->size()))});
    std::vector<std::uint32_t> elements;
    const std::size_t count = chunk_count_for_writing(stream->size());
    // The keys are the decimal numbers from "0" on. The loop removes none: entries with higher
    // numbers from a longer save are not read, because load_data takes the chunk count from the
    // stored size.
    for (std::size_t i = 0; i < count; ++i) {
        chunk_elements(*stream, i, elements);
        chunk_array_t c{&elements};
        const VALUE array = protect(make_chunk_array, reinterpret_cast<VALUE>(&c));
        call(dictionary, "[]=", {key(std::to_string(i).c_str()), array});
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The walk

iptr<i_model_object_t> sketchup_host_t::create_scene(void* document)
{
    const VALUE model = *static_cast<VALUE*>(document);
    // These three hold for one build. The record numbers that key record_materials start again
    // with each new table, so an old entry would hand out the wrong material. The transforms and
    // the entities' own materials stay, as they are what lets a build reuse unchanged parts.
    mesh_cache.clear();
    record_materials.clear();
    walk_path.clear();
    reset_texture_folder();

    // The table keeps entities in C++ memory, where Ruby's garbage collector does not look. This
    // array refers to them instead, and the guard at the end keeps the array itself alive until
    // the walk is done.
    volatile VALUE visited = new_array();
    material_table_t table;
    std::map<VALUE, std::size_t> colour_records;

    // Every open editing context is closed, so that the model is walked from its top level; a host that
    // keeps answering true is not asked for ever.
    for (int open = 0; open < 100000 && call(model, "close_active") == Qtrue; ++open) {
    }
    // The order matters. Collecting skips placements that are still cached, so it must come before
    // the walk adds new ones, and the textures must be written before the walk turns records into
    // materials that name the files.
    collect_materials(model, visited, table, colour_records);
    write_textures(model, table);

    auto scene = make<scene_t, i_scene_t>();
    auto result = query<i_model_object_t>(scene);
    auto root_transform = query<i_matrix_transform_t>(scene);
    auto root = query<i_group_t>(scene);

    // Turns SketchUp's z-up model to y-up, and the scale takes inches to metres. A point at (0, 0,
    // 100) ends at (0, 2.54, 0). It sits on the scene's root, so the transforms below keep
    // SketchUp's own units.
    const matrix4_t rotation = widen(axis_angle_rotation({1.0f, 0.0f, 0.0f}, -1.5707963705062866f));
    matrix4_t scale{};
    scale[0] = scale[5] = scale[10] = metres_per_inch;
    scale[15] = 1.0f;
    const matrix4_t root_matrix = matrix_multiply(rotation, scale);
    std::copy(root_matrix.begin(), root_matrix.end(), root_transform->matrix().begin());

    walk_entity(model, root, default_material, table);
    if (auto camera = export_camera(model, root))
        scene->camera() = camera;
    RB_GC_GUARD(visited);
    return result;
}

// Adds one entity below the parent's group. Images become a quad, instances and groups a transform
// with their contents, and a definition puts its contents straight under the transform of the
// instance that led to it. Other types add nothing. The inherited material is what uncoloured
// contents show.
void sketchup_host_t::walk_entity(VALUE entity, const group_ptr& parent, const material_ptr& inherited,
                                  material_table_t& table)
{
    // A hidden entity gets no transform and no cache entry, so invalidate_entity must clear the
    // cached containers above it for it to appear later.
    if (!shown(entity))
        return;
    const bool is_model = is_type(entity, "Model");
    const std::int32_t id = is_model ? -1 : entity_id_of(entity);

    if (!is_model && is_type(entity, "Image")) {
        material_ptr material = entity_material(entity, inherited, table);
        // A material that was merely inherited is not kept for the image, since it would go stale
        // when the container gets another one.
        if (material != inherited)
            entity_materials[id] = {material, true};
        // Recorded also for an inherited material, so that material_modified can find the image
        // through its id.
        material_users[material].insert(id);
        auto transform = make<matrix_transform_t, i_matrix_transform_t>();
        parent->children().insert(query<i_model_object_t>(transform));
        set_transform_matrix(transform, image_matrix(entity));
        export_image(entity, query<i_group_t>(transform), material);
        return;
    }
    const bool is_instance = !is_model && is_type(entity, "ComponentInstance");
    const bool is_group = !is_model && !is_instance && is_type(entity, "Group");
    const bool is_definition = !is_model && !is_instance && !is_group && is_type(entity, "ComponentDefinition");
    if (!is_model && !is_instance && !is_group && !is_definition)
        return;

    material_ptr contents_material = inherited;
    // Stays the parent for a definition, which has no placement of its own.
    group_ptr holder = parent;
    path_step_t step(walk_path);
    if (!is_definition) {
        // A hit reuses the whole subtree: nothing below it is visited, and collect_materials has
        // skipped it by the same key. The key is the path of ids, so a group inside a component
        // used twice has two entries, such as [-1, 12, 30] and [-1, 13, 30].
        const auto cached = transform_cache.find(placement(id));
        if (cached != transform_cache.end()) {
            parent->children().insert(query<i_model_object_t>(cached->second));
            return;
        }
        auto transform = make<matrix_transform_t, i_matrix_transform_t>();
        parent->children().insert(query<i_model_object_t>(transform));
        matrix4_t matrix = widen({1, 0, 0, 0, 1, 0, 0, 0, 1});
        if (!is_model) {
            matrix = transformation_to_matrix(call(entity, "transformation"));
            contents_material = entity_material(entity, contents_material, table);
        }
        set_transform_matrix(transform, matrix);
        // Both uses of placement must come before step.enter, which adds the id to the path;
        // afterwards the key would hold it twice. The contents are added later through the same
        // pointer, so the cached transform gets them too.
        transform_cache[placement(id)] = transform;
        holder = query<i_group_t>(transform);
        step.enter(id);
    }
    if (is_instance) {
        // The instance's material becomes the inherited one for the definition, so instances of
        // one component can differ in colour.
        walk_entity(call(entity, "definition"), holder, contents_material, table);
        return;
    }
    walk_container_entities(entity, id, holder, contents_material, table);
}

// Makes one mesh from the container's visible faces and walks its nested containers and images. A
// definition met again in the same build reuses its mesh from mesh_cache, but the nested entities
// are walked again, because their placement and inherited material depend on the path.
void sketchup_host_t::walk_container_entities(VALUE container, std::int32_t id, const group_ptr& holder,
                                              const material_ptr& inherited, material_table_t& table)
{
    static const ID count_id = rb_intern("count"), at_id = rb_intern("at"), visible = rb_intern("visible?");
    const VALUE entities = call(container, "entities");
    call(entities, "add_observer", {global("$quorvelEntitiesObserver")});

    iptr<i_geometry_t> geometry;
    std::vector<material_ptr> slot_materials;
    const auto cached = mesh_cache.find(id);
    const bool meshed = cached != mesh_cache.end();
    if (meshed) {
        geometry = cached->second.first;
        slot_materials = cached->second.second;
    }
    // Stays empty when the mesh comes from the cache, since the faces are then skipped. The block
    // that builds a mesh is passed over, and the cached geometry is used.
    mesh_buffers_t buffers;

    const long count = to_long(call(entities, count_id));
    for (long i = 0; i < count; ++i) {
        const VALUE child = call(entities, at_id, {new_integer(i)});
        if (is_type(child, "Face")) {
            if (meshed || !truthy(call(child, visible)))
                continue;
            const std::int32_t face_id = entity_id_of(child);
            material_ptr material = entity_material(child, inherited, table);
            const auto entry = table.entries.find(face_id);
            const auto kept = entity_materials.find(face_id);
            // A face has a material of its own when this build's collection gave it a record or an earlier
            // build kept one. Comparing with the inherited object does not tell: faces and containers of one
            // plain colour share one record, so a face's own red may be the red its instance hands down.
            const bool own = entry != table.entries.end() || kept != entity_materials.end();
            // Kept across builds only when it is the face's own (it has an entry): an inherited one changes
            // with its container and differs between the instances of a component.
            if (entry != table.entries.end())
                entity_materials[face_id] = {material, entry->second.front};
            // The faces that inherit share the open slot, which each instance fills with its own material.
            i_material_t* const slot_key = own ? material.get() : nullptr;
            // Faces of the same material share a slot. Faces that are red, without a material and
            // red again get the slots 0, 1 and 0, and slot_materials holds red and null.
            std::uint32_t slot = 0;
            const auto found = buffers.slots.find(slot_key);
            if (found != buffers.slots.end()) {
                slot = found->second;
            } else {
                slot = std::uint32_t(buffers.slot_materials.size());
                // Null marks the inherited slot. It is filled when the instance is made, so the
                // cached slot list fits all instances of a component.
                buffers.slot_materials.push_back(own ? material : nullptr);
                buffers.slots[slot_key] = slot;
            }
            // The side the material came from gives the texture coordinates; a face whose material was kept
            // from an earlier build has no entry, and its side was kept with it. An inherited material is
            // shown on the front, so it is mapped with the front's coordinates (the back's run mirrored).
            bool front = true;
            if (entry != table.entries.end())
                front = entry->second.front;
            else if (kept != entity_materials.end())
                front = kept->second.front;
            export_face(child, buffers, front, slot);
        } else if (is_type(child, "ComponentInstance") || is_type(child, "Group") || is_type(child, "Image")) {
            walk_entity(child, holder, inherited, table);
        }
    }

    // A container without visible faces gets neither a mesh nor a cache entry, and geometry stays
    // null.
    if (!buffers.positions.empty()) {
        auto mesh = make<triangle_mesh_t, i_triangle_mesh_t>();
        geometry = query<i_geometry_t>(mesh);
        const std::size_t vertices = buffers.positions.size() / 3;
        mesh->positions().resize(vertices);
        mesh->normals().resize(vertices);
        mesh->uvs().resize(vertices);
        for (std::size_t v = 0; v < vertices; ++v) {
            mesh->positions()[v] = {buffers.positions[3 * v], buffers.positions[3 * v + 1], buffers.positions[3 * v + 2]};
            mesh->normals()[v] = {buffers.normals[3 * v], buffers.normals[3 * v + 1], buffers.normals[3 * v + 2]};
            mesh->uvs()[v] = {buffers.uvs[2 * v], buffers.uvs[2 * v + 1]};
        }
        mesh->indices() = buffers.indices;
        geometry->material_indices() = buffers.material_indices;
        slot_materials = buffers.slot_materials;
        // Cached with its open slot still null. A material filled in here would be handed to the
        // next instance as well.
        mesh_cache[id] = {geometry, slot_materials};
    }
    if (geometry) {
        // every placement counts, also one that reuses the mesh of this build: its inherited material differs
        for (const auto& material : slot_materials)
            material_users[material ? material : inherited].insert(id);
        // Each placement gets its own instance of the shared geometry. The materials go in slot
        // order, because material_indices refers to them by position.
        auto instance = make<instance_t, i_instance_t>();
        instance->geometry() = geometry;
        for (const auto& material : slot_materials)
            instance->materials().push_back(material ? material : inherited);
        holder->children().insert(query<i_model_object_t>(instance));
    }
}

// Appends the triangles of one face to the container's buffers. The side chooses the texture
// coordinates, and the slot is recorded for each triangle that is kept.
void sketchup_host_t::export_face(VALUE face, mesh_buffers_t& b, bool front, std::uint32_t slot)
{
    static const ID normal_at = rb_intern("normal_at"), x_id = rb_intern("x"), y_id = rb_intern("y"),
                    z_id = rb_intern("z");
    // The mesh has to come with the texture coordinates of both sides and with normals, as the
    // calls of uvs and normal_at below read them.
    const VALUE mesh = call(face, "mesh", {RB_INT2FIX(7)});
    const VALUE points = call(mesh, "points");
    const VALUE uvq = call(mesh, "uvs", {front ? Qtrue : Qfalse});
    const std::size_t n = std::size_t(array_length(points));
    // The number of vertices from earlier faces, taken before the buffers grow. It shifts this
    // face's indices to its own vertices.
    const std::size_t base = b.positions.size() / 3;
    b.positions.resize(b.positions.size() + 3 * n);
    b.normals.resize(b.normals.size() + 3 * n);
    b.uvs.resize(b.uvs.size() + 2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const VALUE p = array_entry(points, long(i));
        const VALUE q = array_entry(uvq, long(i));
        // normal_at counts points from 1, while the arrays count from 0.
        const VALUE v = call(mesh, normal_at, {new_integer(long(i + 1))});
        float* position = &b.positions[3 * (base + i)];
        position[0] = to_float(call(p, x_id));
        position[1] = to_float(call(p, y_id));
        position[2] = to_float(call(p, z_id));
        // SketchUp gives homogeneous coordinates, so both values are divided by the third, which
        // differs from 1 for textures stretched in perspective: (2, 1, 4) means (0.5, 0.25).
        const float u = to_float(call(q, x_id)), w = to_float(call(q, y_id)), h = to_float(call(q, z_id));
        b.uvs[2 * (base + i)] = u / h;
        b.uvs[2 * (base + i) + 1] = w / h;
        float* normal = &b.normals[3 * (base + i)];
        normal[0] = to_float(call(v, x_id));
        normal[1] = to_float(call(v, y_id));
        normal[2] = to_float(call(v, z_id));
    }
    const VALUE polygons = call(mesh, "polygons");
    const long polygon_count = array_length(polygons);
    b.indices.reserve(b.indices.size() + 3 * std::size_t(polygon_count));
    for (long k = 0; k < polygon_count; ++k) {
        const VALUE polygon = array_entry(polygons, k);
        std::uint32_t triangle[3];
        bool inside = array_length(polygon) >= 3;
        for (long j = 0; j < 3 && inside; ++j) {
            const long value = to_long(array_entry(polygon, j));
            // SketchUp counts points from 1 and uses a negative index for a hidden edge, so the
            // sign is dropped. Negating in unsigned arithmetic is defined even for the smallest
            // long, where plain negation would overflow.
            const unsigned long index = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
            // An index outside the face's points would send a broken mesh: the polygon is left out.
            inside = index >= 1 && index <= n;
            // With 4 vertices before this face, index -3 becomes 3 - 1 + 4 = 6. An index outside
            // the range may wrap here, but its triangle is then dropped.
            triangle[j] = std::uint32_t(index - 1 + base);
        }
        if (!inside)
            continue;
        // The triangle and its slot are added together, which keeps material_indices at one entry
        // per triangle.
        b.indices.insert(b.indices.end(), triangle, triangle + 3);
        b.material_indices.push_back(slot);
    }
}

// Builds the placement from two transformations: a turn about z by the image's zrotation, then the
// move to its origin with z along its normal. In the product the right-hand factor acts first, so
// the turn happens in the image's own plane.
matrix4_t sketchup_host_t::image_matrix(VALUE image) const
{
    const VALUE point_class = class_by_name("Point3d"), vector_class = class_by_name("Vector3d");
    const VALUE transformation = class_by_name("Transformation");
    const VALUE origin = call(point_class, "new", {new_float(0.0), new_float(0.0), new_float(0.0)});
    const VALUE axis = call(vector_class, "new", {new_float(0.0), new_float(0.0), new_float(1.0)});
    const VALUE spin = call(transformation, "new", {origin, axis, call(image, "zrotation")});
    const VALUE place = call(transformation, "new", {call(image, "origin"), call(image, "normal")});
    return transformation_to_matrix(call(place, "*", {spin}));
}

// The quad starts with its lower left corner at the transform's origin and carries the image's
// size in its corners, because image_matrix turns and moves but does not scale. Both triangles use
// slot 0, the single material.
void sketchup_host_t::export_image(VALUE image, const group_ptr& holder, const material_ptr& material)
{
    const float w = to_float(call(image, "width")), h = to_float(call(image, "height"));
    auto mesh = make<triangle_mesh_t, i_triangle_mesh_t>();
    mesh->positions() = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
    mesh->normals() = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh->uvs() = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh->indices() = {0, 1, 2, 0, 2, 3};
    auto geometry = query<i_geometry_t>(mesh);
    geometry->material_indices() = {0, 0};
    auto instance = make<instance_t, i_instance_t>();
    instance->geometry() = geometry;
    instance->materials().push_back(material);
    holder->children().insert(query<i_model_object_t>(instance));
}

// ---------------------------------------------------------------------------------------------------------
// Materials

VALUE sketchup_host_t::face_material(VALUE entity, bool& front) const
{
    front = true;
    // Nil for other types makes collect_materials ask groups and instances for their single
    // material itself.
    if (!is_type(entity, "Face"))
        return Qnil;
    const VALUE material = call(entity, "material");
    if (NIL_P(material)) {
        // The back is taken when the front has no material. It may be nil as well, and the caller
        // checks for that.
        front = false;
        return call(entity, "back_material");
    }
    const VALUE back = call(entity, "back_material");
    // With a material on both sides, the back wins in one case: the front is a plain colour and
    // the back has a texture. A textured front stays, as does a plain front over a plain back.
    if (NIL_P(back) || to_long(call(material, "materialType")) != 0 || to_long(call(back, "materialType")) == 0)
        return material;
    front = false;
    return back;
}

// Goes through the model along the same path as walk_entity and fills the table: one entry for
// each entity with a material of its own, pointing to a record. The walk reads these entries later
// through entity_material.
void sketchup_host_t::collect_materials(VALUE entity, VALUE visited, material_table_t& table,
                                        std::map<VALUE, std::size_t>& colour_records)
{
    static const ID count_id = rb_intern("count"), at_id = rb_intern("at");
    const bool is_model = is_type(entity, "Model");
    const std::int32_t id = is_model ? -1 : entity_id_of(entity);
    const bool is_instance = !is_model && is_type(entity, "ComponentInstance");
    const bool is_group = !is_model && !is_instance && is_type(entity, "Group");
    // A cached placement will not be walked, so it needs no records and no textures. The key must
    // be built exactly as in walk_entity, or the two passes would disagree about what is visited.
    if ((is_model || is_instance || is_group) && transform_cache.count(placement(id)))
        return;
    if (!shown(entity))
        return;
    rb_ary_push(visited, entity);
    path_step_t step(walk_path);
    if (is_model || is_instance || is_group)
        step.enter(id);

    const auto collect_entities = [&](VALUE container) {
        const VALUE entities = call(container, "entities");
        const long count = to_long(call(entities, count_id));
        for (long i = 0; i < count; ++i)
            collect_materials(call(entities, at_id, {new_integer(i)}), visited, table, colour_records);
    };

    if (is_instance) {
        // The contents come first. An instance or group then goes on below to have its own
        // material recorded.
        collect_materials(call(entity, "definition"), visited, table, colour_records);
    } else if (is_group) {
        collect_entities(entity);
    } else if (is_model || is_type(entity, "ComponentDefinition")) {
        collect_entities(entity);
        return;
    } else if (is_type(entity, "Image")) {
        material_record_t record;
        record.source_texture = utf8_to_wide(to_string(call(entity, "path")));
        // The image's own definition holds the face that carries its picture.
        const VALUE definitions = call(call(sketchup_module, "active_model"), "definitions");
        const long count = to_long(call(definitions, count_id));
        // Searches the image definitions for the one whose instances include this very image, and
        // stops once a material is found. Within that definition the first face decides, with or
        // without a material.
        for (long i = 0; i < count && NIL_P(record.sketchup_material); ++i) {
            const VALUE definition = call(definitions, at_id, {new_integer(i)});
            if (!truthy(call(definition, "image?")))
                continue;
            const VALUE instances = call(definition, "instances");
            bool own = false;
            for (long k = 0; k < array_length(instances) && !own; ++k)
                own = array_entry(instances, k) == entity;
            if (!own)
                continue;
            const VALUE entities = call(definition, "entities");
            const long face_count = to_long(call(entities, count_id));
            for (long k = 0; k < face_count; ++k) {
                const VALUE face = call(entities, at_id, {new_integer(k)});
                if (!is_type(face, "Face"))
                    continue;
                const VALUE material = call(face, "material");
                if (!NIL_P(material)) {
                    record.sketchup_material = material;
                    record.sketchup_material_id = entity_id_of(material);
                }
                break;
            }
        }
        // Colour and opacity are copied only when the picture's face gave a material; otherwise
        // the record keeps its initial values.
        if (!NIL_P(record.sketchup_material)) {
            float colour[4];
            get_material_color(record.sketchup_material, colour);
            std::copy(colour, colour + 3, record.colour);
            record.opacity = colour[3];
        }
        // The index is read before the push, so it names the new record. Images always get a
        // record of their own.
        table.entries[id] = {entity, table.records.size(), true};
        table.records.push_back(std::move(record));
        return;
    } else if (!is_type(entity, "Face")) {
        return;
    }

    // A material kept from an earlier build still stands, so the entity needs no record and its
    // texture is not exported again.
    if (entity_materials.count(id))
        return;
    bool front = true;
    VALUE material = face_material(entity, front);
    if (NIL_P(material)) {
        if (!is_instance && !is_group)
            return;
        material = call(entity, "material");
        if (NIL_P(material))
            return;
    }
    const long type = to_long(call(material, "materialType"));
    const auto shared = colour_records.find(material);
    // Plain colours share one record, and through it one material object. A textured material gets
    // a record per entity, because its picture may be placed differently on each face;
    // write_textures joins those that prove equal. The side is stored per entity in both cases.
    if (shared != colour_records.end() && type == 0) {
        table.entries[id] = {entity, shared->second, front};
        return;
    }
    material_record_t record;
    record.name = to_string(call(material, "display_name"));
    record.sketchup_material = material;
    record.sketchup_material_id = entity_id_of(material);
    if (type == 1 || type == 2) {
        std::wstring file = utf8_to_wide(to_string(call(call(material, "texture"), "filename")));
        // Gives file names from Windows the same separators, so that equal sources compare equal.
        std::replace(file.begin(), file.end(), L'\\', L'/');
        record.source_texture = file;
    }
    float colour[4];
    get_material_color(material, colour);
    std::copy(colour, colour + 3, record.colour);
    record.opacity = colour[3];
    const std::size_t index = table.records.size();
    table.entries[id] = {entity, index, front};
    table.records.push_back(std::move(record));
    // Textured materials are entered too, but the type test above keeps them from being shared.
    colour_records[material] = index;
}

// Names and writes one picture per distinct texture handle, then points the table's entries at the
// records that hold the file names. Entries without a source texture are passed over.
void sketchup_host_t::write_textures(VALUE, material_table_t& table)
{
    const VALUE writer = call(sketchup_module, "create_texture_writer");
    // The number switches between a random one and 0 from build to build, so the names of two
    // builds in a row differ, as in wood42.png and wood0.png. The loop draws again when rand
    // itself gives 0.
    if (texture_export_number == 0) {
        do
            texture_export_number = std::rand();
        while (texture_export_number == 0);
    } else {
        texture_export_number = 0;
    }
    if (texture_folder.empty())
        return;
    texture_names_t names;
    // Files of kept materials count as taken, so a new export cannot overwrite them.
    names.used_paths = kept_textures;
    for (auto& record : table.records)
        assign_texture_file(record, names, texture_folder, texture_export_number, 0);

    // Runs parallel to table.records, so a record added below needs an entry here as well.
    std::vector<bool> written(table.records.size(), false);
    std::map<long, std::size_t> handles;
    for (auto& [id, entry] : table.entries) {
        if (table.records[entry.record].source_texture.empty())
            continue;
        const VALUE side = entry.front ? Qtrue : Qfalse;
        // The writer gives the same handle to textures it regards as the same picture, so a handle
        // is written once and later entries reuse its file.
        const long handle = to_long(call(writer, "load", {entry.entity, side}));
        const auto seen = handles.find(handle);
        if (seen == handles.end()) {
            // The record already stands for another picture. The entry gets a copy, so that the
            // new file name does not replace the first one.
            if (written[entry.record]) {
                table.records.push_back(table.records[entry.record]);
                written.push_back(false);
                entry.record = table.records.size() - 1;
            }
            // Taken after the push above, which may move the records and leave an earlier
            // reference dangling.
            material_record_t& record = table.records[entry.record];
            assign_texture_file(record, names, texture_folder, texture_export_number, 1);
            const VALUE file = new_string(utf8(record.output_texture));
            if (is_type(entry.entity, "Face"))
                call(writer, "write", {entry.entity, side, file});
            else
                call(writer, "write", {entry.entity, file});
            handles[handle] = entry.record;
        } else if (!written[entry.record]) {
            const std::size_t k = seen->second;
            // With the same material the entry moves to the first record and so shares its
            // material object. With another material it keeps its own colour, opacity and name and
            // borrows the file alone.
            if (table.records[k].sketchup_material == table.records[entry.record].sketchup_material)
                entry.record = k;
            else
                table.records[entry.record].output_texture = table.records[k].output_texture;
        }
        written[entry.record] = true;
    }
}

iptr<i_texture_t> sketchup_host_t::alpha_texture(const std::wstring& output, const iptr<i_2d_mapping_t>& mapping) const
{
    bmp_image image;
    // Without an alpha channel, or when the picture cannot be read, the material simply gets no
    // opacity texture.
    if (!image.load(output) || image.format != bmp_image::rgba || image.width <= 0 || image.height <= 0)
        return nullptr;
    const std::size_t pixels = std::size_t(image.width) * std::size_t(image.height);
    std::vector<unsigned char> alpha(pixels);
    bool translucent = false;
    for (std::size_t k = 0; k < pixels; ++k) {
        alpha[k] = image.pixels[4 * k + 3];
        translucent = translucent || alpha[k] != 255;
    }
    // A picture that is opaque everywhere needs no second file.
    if (!translucent)
        return nullptr;
    bmp_image opaqueness;
    opaqueness.set(bmp_image::gray, 1, image.width, image.height, alpha.data());
    // Cuts the four characters of .png: wood42.png becomes wood42_op.png beside it.
    const std::wstring file = output.substr(0, output.size() - 4) + L"_op.png";
    if (!opaqueness.save(file))
        return nullptr;
    auto texture = make<image_texture_t, i_image_texture_t>();
    texture->file_name() = utf8(file);
    // Shares the mapping object of the colour picture, so that the transparent parts stay aligned
    // with it.
    texture->mapping() = mapping;
    return query<i_texture_t>(texture);
}

sketchup_host_t::material_ptr sketchup_host_t::entity_material(VALUE entity, const material_ptr& inherited,
                                                               material_table_t& table)
{
    const std::int32_t id = entity_id_of(entity);
    const auto kept = entity_materials.find(id);
    // A material kept from an earlier build goes before anything the current table says, and stays
    // until a change notice erases it.
    if (kept != entity_materials.end())
        return kept->second.material;
    const auto entry = table.entries.find(id);
    // The entity has nothing of its own, so it shows what its container hands down.
    if (entry == table.entries.end())
        return inherited;
    const std::size_t k = entry->second.record;
    const auto made = record_materials.find(k);
    // One object per record: entities that share a record get the same pointer, which is what lets
    // their faces share a slot in the mesh.
    if (made != record_materials.end())
        return made->second;

    const material_record_t& record = table.records[k];
    auto basic = make<basic_material_t, i_basic_material_t>();
    auto material = query<i_material_t>(basic);
    material->name() = record.name;
    iptr<i_texture_t> diffuse_texture, opaqueness_texture;
    if (!record.output_texture.empty()) {
        auto mapping = make<uv_mapping_t, i_uv_mapping_t>();
        mapping->translation() = {0.0f, 0.0f};
        mapping->scale() = {1.0f, 1.0f};
        mapping->rotation() = 0.0f;
        auto image = make<image_texture_t, i_image_texture_t>();
        image->file_name() = utf8(record.output_texture);
        image->mapping() = query<i_2d_mapping_t>(mapping);
        diffuse_texture = query<i_texture_t>(image);
        const std::wstring& output = record.output_texture;
        // A jpg has no alpha channel, so only a png is opened to look for one.
        if (output.size() >= 3 && output.compare(output.size() - 3, 3, L"png") == 0)
            opaqueness_texture = alpha_texture(output, query<i_2d_mapping_t>(mapping));
    }
    basic->diffuse_texture() = diffuse_texture;
    basic->diffuse_color() = {record.colour[0], record.colour[1], record.colour[2]};
    basic->bump_texture() = nullptr;
    basic->bump_amount() = 100.0f;
    basic->normal_texture() = nullptr;
    basic->normal_amount() = 1.0f;
    basic->specular_color() = {0.1f, 0.1f, 0.1f};
    basic->shininess() = 100.0f;
    basic->transparent_color() = {1.0f, 1.0f, 1.0f};
    basic->opaqueness() = record.opacity;
    basic->opaqueness_texture() = opaqueness_texture;
    basic->transparent_color_texture() = nullptr;
    record_materials[k] = material;
    // One SketchUp material may lead to several objects, one for each of its records.
    // material_modified needs them all, so they are collected under the material's id.
    material_objects[record.sketchup_material_id].insert(material);
    return material;
}

// ---------------------------------------------------------------------------------------------------------
// The camera

iptr<i_camera_t> sketchup_host_t::export_camera(VALUE model, const group_ptr& root)
{
    const VALUE camera = call(call(model, "active_view"), "camera");
    const vector3_t eye = read_xyz(call(camera, "eye"));
    const vector3_t direction = read_xyz(call(camera, "direction"));
    const vector3_t up = read_xyz(call(camera, "up"));
    vector3_t eye_inches{}, target{};
    // The eye is multiplied by 39.37 and afterwards by 0.0254, so it ends where it began up to
    // rounding. The direction is added in between and is scaled by 0.0254 alone, which puts the
    // target 0.0254 ahead for a direction of length 1.
    for (std::size_t k = 0; k < 3; ++k) {
        eye_inches[k] = eye[k] * inches_per_metre;
        target[k] = eye_inches[k] + direction[k];
    }
    const float fov = to_float(call(camera, "fov"));
    vector3_t eye_placed{}, target_placed{};
    for (std::size_t k = 0; k < 3; ++k) {
        eye_placed[k] = eye_inches[k] * metres_per_inch;
        target_placed[k] = target[k] * metres_per_inch;
    }

    auto pinhole = make<pinhole_camera_t, i_pinhole_camera_t>();
    pinhole->fov() = fov;
    auto result = query<i_camera_t>(pinhole);
    result->name() = camera_name;
    camera_id_t id{};
    // Copies the 15 characters without a terminator, and the rest of the id stays zero. The id is
    // thus the same in every build, and camera_id_t must have room for at least those 15 bytes.
    std::memcpy(id.data(), camera_name, std::strlen(camera_name));
    result->id() = id;

    auto transform = make<matrix_transform_t, i_matrix_transform_t>();
    const matrix4_t view = look_at(eye_placed, target_placed, up);
    std::copy(view.begin(), view.end(), transform->matrix().begin());
    // The camera hangs below its own transform, which in turn is a child of the scene's root.
    query<i_group_t>(transform)->children().insert(query<i_model_object_t>(pinhole));
    root->children().insert(query<i_model_object_t>(transform));
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// Change tracking

void sketchup_host_t::invalidate_entity(VALUE entity, int depth)
{
    // SketchUp's nesting is shallow; the bound only stops a host whose parents form a loop.
    constexpr int deepest = 10000;
    for (; depth < deepest; ++depth) {
        // A definition is reached through its instances, and each of them is followed up to the
        // model. The depth goes along, so the bound holds for the recursion and the loop together.
        if (is_type(entity, "ComponentDefinition")) {
            const VALUE instances = call(entity, "instances");
            for (long i = 0; i < array_length(instances); ++i)
                invalidate_entity(array_entry(instances, i), depth + 1);
            return;
        }
        if (is_type(entity, "Model")) {
            // The climb ends here with the model's own entry. Placements in branches that did not
            // change stay cached for the next build.
            forget_transforms(-1);
            return;
        }
        // The whole chain goes, also above an entity that had no transform: a container hidden at the
        // last build has none, and its parent's cached transform would leave it out for ever.
        forget_transforms(entity_id_of(entity));
        // Inside a component the parent is the definition, so the next round spreads to all its
        // instances.
        entity = call(entity, "parent");
        if (NIL_P(entity))
            return;
    }
}

void sketchup_host_t::forget_transforms(std::int32_t id)
{
    // The placements below a changed container go with it: they may inherit what changed. Every key
    // starts at the model, whose own entry alone goes.
    for (auto at = transform_cache.begin(); at != transform_cache.end();) {
        const auto& key = at->first;
        // For id 12 this removes [-1, 12] and [-1, 12, 30] but keeps [-1, 40]. For the model, the
        // key [-1] alone goes; removing all that contain -1 would empty the cache.
        const bool stale = id == -1 ? key.size() == 1 : std::find(key.begin(), key.end(), id) != key.end();
        // erase gives the next valid position, as the erased one can no longer be advanced.
        at = stale ? transform_cache.erase(at) : std::next(at);
    }
}

// Looks at the last id of each key, so it answers whether the entity itself is cached in at least
// one placement, not whether it lies on the path of another.
bool sketchup_host_t::transform_cached(std::int32_t id) const
{
    return std::any_of(transform_cache.begin(), transform_cache.end(),
                       [id](const auto& entry) { return entry.first.back() == id; });
}

// The cache key of an entity below the containers now entered. It leaves walk_path unchanged, and
// it must be asked before the entity itself is entered.
std::vector<std::int32_t> sketchup_host_t::placement(std::int32_t id) const
{
    std::vector<std::int32_t> key = walk_path;
    key.push_back(id);
    return key;
}

void sketchup_host_t::parent_entity_modified(VALUE parent, VALUE entity_id)
{
    // Forgetting the material makes the next build collect it anew. A nil id means that no single
    // entity is known, and then only the placements go.
    if (!NIL_P(entity_id))
        entity_materials.erase(std::int32_t(to_long(entity_id)));
    invalidate_entity(parent);
}

void sketchup_host_t::entity_modified(VALUE entity)
{
    if (is_type(entity, "Face") || is_type(entity, "Image")) {
        // Faces and images have no cached transform, so the container that holds them is the one
        // to invalidate.
        parent_entity_modified(call(entity, "parent"), call(entity, "entityID"));
        if (is_type(entity, "Face")) {
            const VALUE material = call(entity, "material");
            // Also drops the objects made from the face's front material, and with them the kept
            // materials in all containers that use them.
            if (!NIL_P(material))
                material_modified(material);
        }
        return;
    }
    if (is_type(entity, "ComponentInstance") || is_type(entity, "Group") || is_type(entity, "Model")) {
        invalidate_entity(entity);
        return;
    }
    if (is_type(entity, "Material"))
        return;
    // Attributes and other plain entities: the face they hang on, if any, has changed.
    static const ID typename_id = rb_intern("typename");
    // Climbs through the parents until it meets a face. The typename is asked because attribute
    // containers are not among the stored classes, and the bound stops a chain of parents that
    // loops.
    for (int depth = 0; depth < 10000; ++depth) {
        const bool container = rb_respond_to(entity, typename_id) && RB_TYPE_P(call(entity, typename_id), T_STRING) &&
                               to_string(call(entity, typename_id)) == "AttributeContainer";
        if (!is_type(entity, "Entity") && !container)
            return;
        entity = call(entity, "parent");
        if (is_type(entity, "Face")) {
            entity_modified(entity);
            return;
        }
    }
}

// Forgets all that was built from one material: the placements of the containers and images that
// use it, their kept materials, and at last the objects themselves. The next build then makes them
// afresh.
void sketchup_host_t::material_modified(VALUE material)
{
    const std::int32_t material_id = entity_id_of(material);
    const auto objects = material_objects.find(material_id);
    if (objects == material_objects.end())
        return;
    static const ID count_id = rb_intern("count"), at_id = rb_intern("at");
    for (const material_ptr& object : objects->second) {
        const auto users = material_users.find(object);
        // An object that no mesh uses (a group's material whose faces all have their own) is passed over;
        // the objects after it still go.
        if (users == material_users.end())
            continue;
        for (const std::int32_t user : users->second) {
            const VALUE model = call(sketchup_module, "active_model");
            // The id -1 stands for the model, which cannot be looked up by id. Nil means that the
            // user has been deleted since the build.
            const VALUE container = user == -1 ? model : call(model, "find_entity_by_id", {new_integer(user)});
            if (NIL_P(container))
                continue;
            invalidate_entity(container);
            // All faces of the container lose their kept material, also those of other materials.
            // That costs a new export of their textures but leaves none behind that names the old
            // object.
            if (is_type(container, "ComponentDefinition") || is_type(container, "Group") || is_type(container, "Model")) {
                const VALUE entities = call(container, "entities");
                const long count = to_long(call(entities, count_id));
                for (long i = 0; i < count; ++i) {
                    const VALUE child = call(entities, at_id, {new_integer(i)});
                    if (is_type(child, "Face"))
                        entity_materials.erase(entity_id_of(child));
                }
            } else {
                // What remains is an image, whose kept material is stored under its own id.
                entity_materials.erase(user);
            }
        }
        material_users.erase(users);
    }
    // Comes last, because the loop runs over this very set. The files of the dropped materials
    // then no longer count as referenced, so the next reset can delete them.
    material_objects.erase(objects);
}

} // namespace QuorvelSketchUp
