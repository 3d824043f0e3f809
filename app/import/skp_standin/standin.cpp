// The stand-in's models: a JSON file (README.md) read into plain objects that the references point at.
#include "app/import/skp_standin/SketchUpAPI.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "app/import/assimp_io.h"

namespace {

using boost::property_tree::ptree;

// Size and depth are reported as the model file states them, while the byte count given to callers
// is the length of data itself.
struct texture_t {
    std::string file;
    std::size_t width = 0, height = 0, bits_per_pixel = 24;
    double s_scale = 1, t_scale = 1;
    bool use_alpha = false;
    std::vector<SUByte> data;
};

// Owned either by a model's material list or, when made by SUMaterialCreate, by the caller. The
// texture is null for an untextured material.
struct material_t {
    std::string name;
    SUMaterialType type = SUMaterialType_Colored;
    SUColor colour{255, 255, 255, 255};
    bool use_opacity = false;
    double opacity = 1.0;
    std::unique_ptr<texture_t> texture;
};

struct entities_t;

// load_face guarantees one normal and one stq entry per vertex, and three indices per triangle,
// each below the vertex count. The materials are borrowed from the model's list and null when the
// face has none.
struct face_t {
    std::vector<SUPoint3D> vertices;
    std::vector<SUVector3D> normals;
    std::vector<SUPoint3D> stq;
    std::vector<std::size_t> indices;
    material_t* front = nullptr;
    material_t* back = nullptr;
};

struct definition_t;

// A group owns its contents, so nested groups form a tree.
struct group_t {
    SUTransformation transform;
    material_t* material = nullptr;
    std::unique_ptr<entities_t> entities;
};

// An instance only points at its definition, which many instances may share and the model owns.
struct instance_t {
    SUTransformation transform;
    material_t* material = nullptr;
    definition_t* definition = nullptr;
};

// Items are held by pointer so that their addresses survive a growing vector and a move of the
// whole struct: references and instance pointers hold these addresses.
struct entities_t {
    std::vector<std::unique_ptr<face_t>> faces;
    std::vector<std::unique_ptr<group_t>> groups;
    std::vector<std::unique_ptr<instance_t>> instances;
};

// The face count is filled once, when the definition is loaded, so that later counts need not walk
// its contents again.
struct definition_t {
    std::string name;
    material_t* material = nullptr;
    std::unique_ptr<entities_t> entities;
    std::uint64_t faces = 0; // faces it places, its instances expanded
};

struct camera_t {
    bool perspective = true;
    SUPoint3D eye{0, -10, 0}, target{0, 0, 0};
    SUVector3D up{0, 0, 1};
    double fov = 35;
};

// The root of ownership: deleting it frees everything its references point at. Units default to 4,
// SUModelUnits_Meters.
struct model_t {
    int units = 4;
    camera_t camera;
    std::vector<std::unique_ptr<material_t>> materials;
    std::vector<std::unique_ptr<definition_t>> definitions;
    entities_t entities;
};

// Borrows the face and copies nothing, so a helper is usable only while the model that owns the
// face exists.
struct mesh_helper_t {
    const face_t* face;
};

// Applied twice: to the brackets of the JSON text and to groups within groups.
constexpr int nesting_limit = 64;
// One value for the whole process, without locking. It is read while a model loads, so a change
// has no effect on models already made.
std::uint64_t face_limit = std::uint64_t(1) << 22;
// 268,435,456 bytes, or 256 MiB.
constexpr std::size_t file_limit = std::size_t(1) << 28;

// Ends loading by an exception that SUModelCreateFromFile catches and turns into a message and
// SU_ERROR_MODEL_INVALID. Code outside that try block must not call it.
[[noreturn]] void refuse(const std::string& why) { throw std::runtime_error(why); }

// property_tree's parser recurses per level: nesting is measured before it runs.
void check_nesting(const std::string& text)
{
    int depth = 0;
    // Brackets inside strings are not nesting, so strings are followed, escapes included: in
    // "a\"[" the escaped quote does not end the string and the bracket is not counted.
    bool in_string = false, escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // The depth is raised before the comparison, so 64 open levels pass and the 65th is
            // refused.
            if (++depth > nesting_limit)
                refuse("the model nests deeper than " + std::to_string(nesting_limit) + " levels");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

double number(const ptree& node)
{
    // Throws when the text is not a number. The lookups with a default used elsewhere in the
    // loader behave differently: they give the default both for a missing value and for one that
    // cannot be converted.
    const double value = node.get_value<double>();
    return value;
}

// A JSON array arrives as children with empty keys, so the keys are ignored. The exact count is
// enforced here, which lets callers index the result without checks.
std::vector<double> numbers(const ptree& node, std::size_t count)
{
    std::vector<double> out;
    for (const auto& [key, child] : node)
        out.push_back(number(child));
    if (out.size() != count)
        refuse("a list of " + std::to_string(out.size()) + " numbers where " + std::to_string(count) + " belong");
    return out;
}

// T must be an aggregate of three doubles, such as SUPoint3D or SUVector3D.
template <class T>
T triple(const ptree& node)
{
    const auto v = numbers(node, 3);
    return T{v[0], v[1], v[2]};
}

SUTransformation transformation(const ptree& parent)
{
    // Without a "transform" the identity stays. The file's 16 numbers are taken unchanged in
    // column order, so a shift by 5 along x reads 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1.
    SUTransformation t{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    if (auto node = parent.get_child_optional("transform")) {
        const auto v = numbers(*node, 16);
        std::copy(v.begin(), v.end(), t.values);
    }
    return t;
}

SUByte byte_of(double value)
{
    // Phrased as a negation so that NaN, which fails every comparison, is refused too. The check
    // must precede the cast, since converting a double outside the byte's range is undefined.
    // Fractions are cut: 127.9 becomes 127.
    if (!(value >= 0 && value <= 255))
        refuse("a colour channel outside 0..255");
    return SUByte(value);
}

std::vector<SUByte> hex_bytes(const std::string& text)
{
    // Two digits make one byte, so an odd count cannot be split. Empty text passes and gives no
    // bytes.
    if (text.size() % 2)
        refuse("texture data of an odd number of hex digits");
    std::vector<SUByte> out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned value = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = text[2 * i + std::size_t(k)];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0)
                refuse("texture data that is not hex");
            // The first digit is the high half: "1a" gives 1 * 16 + 10 = 26.
            value = value * 16 + unsigned(digit);
        }
        out[i] = SUByte(value);
    }
    return out;
}

// Fills a model in place from the parsed tree. Indices in the file are turned into pointers as
// they are read, so whatever is referred to must have been loaded before. After an exception the
// model is left half filled and has to be discarded.
class loader_t {
public:
    explicit loader_t(model_t& model) : model_(model) {}

    void load(const ptree& root)
    {
        if (root.get<std::string>("format", "") != "skp-standin")
            refuse("the JSON file is not a stand-in model (its \"format\" is not \"skp-standin\")");
        // Any integer is kept, including ones SUModelUnits does not name. A missing or unreadable
        // value gives 4.
        model_.units = root.get<int>("units", 4);
        if (auto camera = root.get_child_optional("camera")) {
            model_.camera.perspective = camera->get<bool>("perspective", true);
            if (auto eye = camera->get_child_optional("eye"))
                model_.camera.eye = triple<SUPoint3D>(*eye);
            if (auto target = camera->get_child_optional("target"))
                model_.camera.target = triple<SUPoint3D>(*target);
            if (auto up = camera->get_child_optional("up"))
                model_.camera.up = triple<SUVector3D>(*up);
            model_.camera.fov = camera->get<double>("fov", 35.0);
        }
        // Materials come first because definitions, groups, instances and faces look them up by
        // index straight away.
        if (auto materials = root.get_child_optional("materials"))
            for (const auto& [key, node] : *materials)
                model_.materials.push_back(load_material(node));
        if (auto definitions = root.get_child_optional("definitions")) {
            for (const auto& [key, node] : *definitions) {
                auto definition = std::make_unique<definition_t>();
                definition->name = node.get<std::string>("name", "");
                definition->material = material_at(node.get<int>("material", -1));
                // A definition places only definitions listed before it, so none reaches itself.
                definition->entities = load_entities(node.get_child("entities", ptree()), model_.definitions.size(), 0);
                // Has to follow load_entities and precede the push: later definitions that place
                // this one add up the stored number.
                definition->faces = faces_of(*definition->entities);
                model_.definitions.push_back(std::move(definition));
            }
        }
        // The top level comes after all definitions, so it may place any of them. The empty
        // default tree is a temporary that lives until the call has finished.
        auto top = load_entities(root.get_child("entities", ptree()), model_.definitions.size(), 0);
        // The move transfers the item pointers, so the groups, faces and instances keep their
        // addresses.
        model_.entities = std::move(*top);
        // Only what the top level places is limited; a definition that is never placed does not
        // count.
        if (faces_of(model_.entities) > face_limit)
            refuse("the model places more than " + std::to_string(face_limit) + " faces");
    }

private:
    // -1, which is also what callers pass for a missing entry, means no material and gives null.
    // Other indices outside the list are refused instead of being ignored.
    material_t* material_at(int index)
    {
        if (index == -1)
            return nullptr;
        if (index < 0 || std::size_t(index) >= model_.materials.size())
            refuse("a material index outside the material list");
        return model_.materials[std::size_t(index)].get();
    }

    std::unique_ptr<material_t> load_material(const ptree& node)
    {
        auto m = std::make_unique<material_t>();
        m->name = node.get<std::string>("name", "");
        const int type = node.get<int>("type", 0);
        // Checked before the cast, so the enum holds one of its three named values.
        if (type < 0 || type > 2)
            refuse("a material type other than 0, 1 and 2");
        m->type = SUMaterialType(type);
        if (auto colour = node.get_child_optional("color")) {
            const auto v = numbers(*colour, 4);
            m->colour = {byte_of(v[0]), byte_of(v[1]), byte_of(v[2]), byte_of(v[3])};
        }
        m->use_opacity = node.get<bool>("use_opacity", false);
        m->opacity = node.get<double>("opacity", 1.0);
        if (auto texture = node.get_child_optional("texture")) {
            auto t = std::make_unique<texture_t>();
            t->file = texture->get<std::string>("file", "");
            const double width = texture->get<double>("width", 0), height = texture->get<double>("height", 0);
            // Read as double and checked before the conversion to an unsigned size, where a
            // negative number would have no valid result. The negated form refuses NaN as well.
            if (!(width >= 0 && width <= 65536 && height >= 0 && height <= 65536))
                refuse("a texture size outside 0..65536");
            t->width = std::size_t(width);
            t->height = std::size_t(height);
            t->s_scale = texture->get<double>("s_scale", 1.0);
            t->t_scale = texture->get<double>("t_scale", 1.0);
            t->use_alpha = texture->get<bool>("use_alpha", false);
            const int bits = texture->get<int>("bits_per_pixel", 24);
            if (bits < 0 || bits > 64)
                refuse("bits per pixel outside 0..64");
            t->bits_per_pixel = std::size_t(bits);
            // An absent "data" entry leaves the texture without pixels, and its image size is then
            // reported as 0.
            t->data = hex_bytes(texture->get<std::string>("data", ""));
            m->texture = std::move(t);
        }
        return m;
    }

    // Calls itself for each group. definitions_known is passed down unchanged, so a group deep
    // inside a definition is bound by the same limit as the definition itself.
    std::unique_ptr<entities_t> load_entities(const ptree& node, std::size_t definitions_known, int depth)
    {
        // Depth counts enclosing groups: 0 at the top level or directly in a definition, one more
        // for each group around the entities.
        if (depth > nesting_limit)
            refuse("groups nest too deep");
        auto entities = std::make_unique<entities_t>();
        if (auto faces = node.get_child_optional("faces"))
            for (const auto& [key, face] : *faces)
                entities->faces.push_back(load_face(face));
        if (auto groups = node.get_child_optional("groups"))
            for (const auto& [key, group] : *groups) {
                auto g = std::make_unique<group_t>();
                g->transform = transformation(group);
                g->material = material_at(group.get<int>("material", -1));
                g->entities = load_entities(group.get_child("entities", ptree()), definitions_known, depth + 1);
                entities->groups.push_back(std::move(g));
            }
        if (auto instances = node.get_child_optional("instances"))
            for (const auto& [key, instance] : *instances) {
                auto i = std::make_unique<instance_t>();
                i->transform = transformation(instance);
                i->material = material_at(instance.get<int>("material", -1));
                const int definition = instance.get<int>("definition", -1);
                // While the third definition loads, two are known, so only 0 and 1 are accepted. A
                // missing index is -1 and is refused as well. Without this rule definitions could
                // form a cycle, and walking the instances would never end.
                if (definition < 0 || std::size_t(definition) >= definitions_known)
                    refuse("an instance of a definition not listed before it");
                i->definition = model_.definitions[std::size_t(definition)].get();
                entities->instances.push_back(std::move(i));
            }
        return entities;
    }

    // Builds a face and fills in what the file leaves out: normals from the polygon's plane,
    // texture coordinates from x and y, and triangles as a fan.
    std::unique_ptr<face_t> load_face(const ptree& node)
    {
        auto f = std::make_unique<face_t>();
        if (auto vertices = node.get_child_optional("vertices"))
            for (const auto& [key, v] : *vertices)
                f->vertices.push_back(triple<SUPoint3D>(v));
        const std::size_t n = f->vertices.size();
        if (auto normals = node.get_child_optional("normals")) {
            for (const auto& [key, v] : *normals)
                f->normals.push_back(triple<SUVector3D>(v));
        } else {
            // Newell's normal of the polygon, for every vertex.
            SUVector3D normal{0, 0, 0};
            for (std::size_t i = 0; i < n; ++i) {
                const SUPoint3D& a = f->vertices[i];
                // The modulo closes the polygon by pairing the last vertex with the first. For the
                // unit square (0,0), (1,0), (1,1), (0,1) at z = 0 only the third edge adds to z,
                // (1 - 0) * (1 + 1) = 2, so after scaling the normal is (0, 0, 1).
                const SUPoint3D& b = f->vertices[(i + 1) % n];
                normal.x += (a.y - b.y) * (a.z + b.z);
                normal.y += (a.z - b.z) * (a.x + b.x);
                normal.z += (a.x - b.x) * (a.y + b.y);
            }
            const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
            // A polygon without area, such as one with all its points on a line, has length 0; its
            // normal stays zero instead of being divided by zero.
            if (length > 0)
                normal = {normal.x / length, normal.y / length, normal.z / length};
            f->normals.assign(n, normal);
        }
        if (auto stq = node.get_child_optional("stq")) {
            for (const auto& [key, v] : *stq)
                f->stq.push_back(triple<SUPoint3D>(v));
        } else {
            // The third value is the divisor q; with 1, s and t are simply the vertex's x and y.
            for (const auto& v : f->vertices)
                f->stq.push_back({v.x, v.y, 1});
        }
        // Callers size their normal and stq buffers by the vertex count, so the three lists must
        // be equally long. The defaults above satisfy this by construction.
        if (f->normals.size() != n || f->stq.size() != n)
            refuse("a face whose normals or texture coordinates are not one per vertex");
        if (auto triangles = node.get_child_optional("triangles")) {
            for (const auto& [key, t] : *triangles)
                for (const double index : numbers(t, 3)) {
                    // Listed indices arrive as doubles: the range is checked first and a fraction
                    // is then cut, so 1.7 becomes 1.
                    if (!(index >= 0 && index < double(n)))
                        refuse("a triangle corner outside the face's vertices");
                    f->indices.push_back(std::size_t(index));
                }
        } else {
            // A fan around corner 0, which fits convex polygons: five vertices give (0,1,2),
            // (0,2,3) and (0,3,4). Writing i + 1 < n instead of i < n - 1 keeps n = 0 from
            // wrapping around, so fewer than three vertices give no triangles.
            for (std::size_t i = 1; i + 1 < n; ++i)
                f->indices.insert(f->indices.end(), {0, i, i + 1});
        }
        f->front = material_at(node.get<int>("front", -1));
        f->back = material_at(node.get<int>("back", -1));
        return f;
    }

    // Counts faces with instances expanded, without expanding them: groups are walked, while an
    // instance adds the number stored in its definition. Each definition must therefore have its
    // count before anything that places it is counted.
    static std::uint64_t faces_of(const entities_t& entities)
    {
        std::uint64_t total = entities.faces.size();
        // Sums are held at one above the limit, which is enough to tell that it is exceeded.
        // Thirty definitions that each place the previous one twice, starting from one face, would
        // reach 2^29; with the default limit the count stops at 4,194,305.
        for (const auto& group : entities.groups)
            total = std::min(total + faces_of(*group->entities), face_limit + 1);
        for (const auto& instance : entities.instances)
            total = std::min(total + instance->definition->faces, face_limit + 1);
        return total;
    }

    model_t& model_;
};

// The cast is unchecked: T must be the type the reference was made from, and nothing ties the two
// together at compile time. A null reference gives a null pointer, so callers test ptr first.
template <class T, class Ref>
T* get(Ref ref)
{
    return static_cast<T*>(ref.ptr);
}

// Hands out borrowed pointers to the items. A short buffer is not an error: with len 2 and five
// items, two are written, count becomes 2 and the result is still SU_ERROR_NONE. A null buffer is
// refused even when len is 0.
template <class T, class Ref>
SUResult list(const std::vector<std::unique_ptr<T>>& items, std::size_t len, Ref out[], std::size_t* count)
{
    if (!out || !count)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    const std::size_t n = std::min(len, items.size());
    for (std::size_t i = 0; i < n; ++i)
        out[i].ptr = items[i].get();
    *count = n;
    return SU_ERROR_NONE;
}

} // namespace

void su_standin_set_face_limit(std::uint64_t faces) { face_limit = faces; }

void SUInitialize() {}
void SUTerminate() {}

SUResult SUModelCreateFromFile(SUModelRef* model, const char* file_path)
{
    if (!model)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    // The reference must start out null; overwriting one in use would lose the only handle to a
    // model that is still allocated.
    if (model->ptr)
        return SU_ERROR_OVERWRITE_VALID;
    if (!file_path)
        return SU_ERROR_NULL_POINTER_INPUT;
    std::FILE* file = dorevezuvi::open_regular_file(file_path);
    if (!file) {
        std::cerr << "SketchUp stand-in: " << file_path << ": not a regular file that can be opened\n";
        return SU_ERROR_SERIALIZATION;
    }
    std::string text;
    char piece[65536];
    // The size is tested before each append, so reading stops once the limit is passed, at most
    // one 64 KiB piece beyond it. The excess is kept so that the check below can recognise it.
    for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, file)) > 0 && text.size() <= file_limit;)
        text.append(piece, got);
    std::fclose(file);
    // The first character that is not white space decides: anything but an opening brace counts as
    // binary. An empty or blank file takes this path too.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || text[first] != '{') {
        std::cerr << "SketchUp stand-in: " << file_path
                  << ": a binary SketchUp model is not read by this build; only the stand-in's JSON models are\n";
        return SU_ERROR_MODEL_VERSION;
    }
    // No standard exception leaves this function: refusals, parser errors, failed conversions and
    // lack of memory all end as a message and SU_ERROR_MODEL_INVALID.
    try {
        if (text.size() > file_limit)
            refuse("the file is larger than " + std::to_string(file_limit) + " bytes");
        // Must run before read_json, whose recursion it bounds.
        check_nesting(text);
        std::istringstream in(text);
        ptree root;
        boost::property_tree::read_json(in, root);
        auto made = std::make_unique<model_t>();
        loader_t(*made).load(root);
        // The caller's reference is set only after a complete load. On an exception the unique_ptr
        // frees the partial model and the reference stays null.
        model->ptr = made.release();
        return SU_ERROR_NONE;
    } catch (const std::exception& error) {
        std::cerr << "SketchUp stand-in: " << file_path << ": " << error.what() << "\n";
        return SU_ERROR_MODEL_INVALID;
    }
}

// Frees the model with everything it owns. Only the reference passed in is cleared; entities,
// faces, cameras and other references taken from the model now dangle. A second release through
// the same reference returns an error.
SUResult SUModelRelease(SUModelRef* model)
{
    if (!model || !model->ptr)
        return SU_ERROR_NULL_POINTER_INPUT;
    delete get<model_t>(*model);
    model->ptr = nullptr;
    return SU_ERROR_NONE;
}

SUResult SUModelGetEntities(SUModelRef model, SUEntitiesRef* entities)
{
    if (!model.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!entities)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    // Points at a member of the model, so there is nothing to release and the reference lasts as
    // long as the model.
    entities->ptr = &get<model_t>(model)->entities;
    return SU_ERROR_NONE;
}

SUResult SUModelGetCamera(SUModelRef model, SUCameraRef* camera)
{
    if (!model.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!camera)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    camera->ptr = &get<model_t>(model)->camera;
    return SU_ERROR_NONE;
}

// The enum has int as its fixed underlying type, so the cast is well defined even for a number
// without a name.
SUResult SUModelGetUnits(SUModelRef model, SUModelUnits* units)
{
    if (!model.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!units)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    *units = SUModelUnits(get<model_t>(model)->units);
    return SU_ERROR_NONE;
}

SUResult SUCameraGetPerspective(SUCameraRef camera, bool* perspective)
{
    if (!camera.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!perspective)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    *perspective = get<camera_t>(camera)->perspective;
    return SU_ERROR_NONE;
}

SUResult SUCameraGetOrientation(SUCameraRef camera, SUPoint3D* position, SUPoint3D* target, SUVector3D* up_vector)
{
    if (!camera.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!position || !target || !up_vector)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    const auto* c = get<camera_t>(camera);
    *position = c->eye;
    *target = c->target;
    *up_vector = c->up;
    return SU_ERROR_NONE;
}

SUResult SUCameraGetPerspectiveFrustumFOV(SUCameraRef camera, double* fov)
{
    if (!camera.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!fov)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    const auto* c = get<camera_t>(camera);
    // A parallel camera has no field of view: fov is left untouched and the caller must look at
    // the result code.
    if (!c->perspective)
        return SU_ERROR_NO_DATA;
    *fov = c->fov;
    return SU_ERROR_NONE;
}

SUResult SUEntitiesGetNumFaces(SUEntitiesRef entities, std::size_t* count)
{
    if (!entities.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!count)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    *count = get<entities_t>(entities)->faces.size();
    return SU_ERROR_NONE;
}

// The count call above gives the buffer size needed to receive all faces in one call.
SUResult SUEntitiesGetFaces(SUEntitiesRef entities, std::size_t len, SUFaceRef faces[], std::size_t* count)
{
    if (!entities.ptr)
        return SU_ERROR_INVALID_INPUT;
    return list(get<entities_t>(entities)->faces, len, faces, count);
}

SUResult SUEntitiesGetNumGroups(SUEntitiesRef entities, std::size_t* count)
{
    if (!entities.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!count)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    *count = get<entities_t>(entities)->groups.size();
    return SU_ERROR_NONE;
}

SUResult SUEntitiesGetGroups(SUEntitiesRef entities, std::size_t len, SUGroupRef groups[], std::size_t* count)
{
    if (!entities.ptr)
        return SU_ERROR_INVALID_INPUT;
    return list(get<entities_t>(entities)->groups, len, groups, count);
}

SUResult SUEntitiesGetNumInstances(SUEntitiesRef entities, std::size_t* count)
{
    if (!entities.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!count)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    *count = get<entities_t>(entities)->instances.size();
    return SU_ERROR_NONE;
}

SUResult SUEntitiesGetInstances(SUEntitiesRef entities, std::size_t len, SUComponentInstanceRef instances[],
                                std::size_t* count)
{
    if (!entities.ptr)
        return SU_ERROR_INVALID_INPUT;
    return list(get<entities_t>(entities)->instances, len, instances, count);
}

// A drawing element here is the entity's material slot itself: the only thing the importer asks of it.
SUDrawingElementRef SUGroupToDrawingElement(SUGroupRef group)
{
    // This is the address of the pointer, not the material, so the element is valid even for a
    // group without a material. A null group gives a null element, which
    // SUDrawingElementGetMaterial then rejects.
    return group.ptr ? SUDrawingElementRef{&get<group_t>(group)->material} : SUDrawingElementRef{};
}

SUDrawingElementRef SUComponentInstanceToDrawingElement(SUComponentInstanceRef instance)
{
    return instance.ptr ? SUDrawingElementRef{&get<instance_t>(instance)->material} : SUDrawingElementRef{};
}

SUDrawingElementRef SUComponentDefinitionToDrawingElement(SUComponentDefinitionRef definition)
{
    return definition.ptr ? SUDrawingElementRef{&get<definition_t>(definition)->material} : SUDrawingElementRef{};
}

SUResult SUDrawingElementGetMaterial(SUDrawingElementRef element, SUMaterialRef* material)
{
    if (!element.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!material)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    // One step of indirection more than in the other getters: the element points at a slot, and
    // the slot points at the material or is null. In the null case the caller's reference keeps
    // its old value.
    material_t* slot = *static_cast<material_t**>(element.ptr);
    if (!slot)
        return SU_ERROR_NO_DATA;
    material->ptr = slot;
    return SU_ERROR_NONE;
}

SUResult SUGroupGetEntities(SUGroupRef group, SUEntitiesRef* entities)
{
    if (!group.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!entities)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    entities->ptr = get<group_t>(group)->entities.get();
    return SU_ERROR_NONE;
}

SUResult SUGroupGetTransform(SUGroupRef group, SUTransformation* transform)
{
    if (!group.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!transform)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    *transform = get<group_t>(group)->transform;
    return SU_ERROR_NONE;
}

SUResult SUComponentInstanceGetTransform(SUComponentInstanceRef instance, SUTransformation* transform)
{
    if (!instance.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!transform)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    *transform = get<instance_t>(instance)->transform;
    return SU_ERROR_NONE;
}

SUResult SUComponentInstanceGetDefinition(SUComponentInstanceRef instance, SUComponentDefinitionRef* definition)
{
    if (!instance.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!definition)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    // Not null for an instance from a loaded model, since the loader refuses an instance without a
    // valid definition.
    definition->ptr = get<instance_t>(instance)->definition;
    return SU_ERROR_NONE;
}

SUResult SUComponentDefinitionGetEntities(SUComponentDefinitionRef definition, SUEntitiesRef* entities)
{
    if (!definition.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!entities)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    entities->ptr = get<definition_t>(definition)->entities.get();
    return SU_ERROR_NONE;
}

SUResult SUFaceGetFrontMaterial(SUFaceRef face, SUMaterialRef* material)
{
    if (!face.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!material)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    // Written before the test, so on SU_ERROR_NO_DATA the caller's reference has been set to null,
    // unlike with SUDrawingElementGetMaterial.
    material->ptr = get<face_t>(face)->front;
    return material->ptr ? SU_ERROR_NONE : SU_ERROR_NO_DATA;
}

SUResult SUFaceGetBackMaterial(SUFaceRef face, SUMaterialRef* material)
{
    if (!face.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!material)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    material->ptr = get<face_t>(face)->back;
    return material->ptr ? SU_ERROR_NONE : SU_ERROR_NO_DATA;
}

// Allocates a small object that the caller gives back through SUMeshHelperRelease. The
// triangulation was already made when the model loaded, so nothing is computed here.
SUResult SUMeshHelperCreate(SUMeshHelperRef* mesh, SUFaceRef face)
{
    if (!mesh)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    if (!face.ptr)
        return SU_ERROR_INVALID_INPUT;
    mesh->ptr = new mesh_helper_t{get<face_t>(face)};
    return SU_ERROR_NONE;
}

SUResult SUMeshHelperRelease(SUMeshHelperRef* mesh)
{
    if (!mesh || !mesh->ptr)
        return SU_ERROR_NULL_POINTER_INPUT;
    // Deletes just the helper; the face remains with its model.
    delete get<mesh_helper_t>(*mesh);
    mesh->ptr = nullptr;
    return SU_ERROR_NONE;
}

namespace {

// Works as list does, cutting at len without an error, but copies values, so the results stay
// usable after the helper and the model are gone.
template <class T>
SUResult copy_out(const std::vector<T>& items, std::size_t len, T out[], std::size_t* count)
{
    if (!out || !count)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    const std::size_t n = std::min(len, items.size());
    std::copy(items.begin(), items.begin() + std::ptrdiff_t(n), out);
    *count = n;
    return SU_ERROR_NONE;
}

// Maps a null helper to a null face, so the functions below need a single test.
const face_t* face_of(SUMeshHelperRef mesh) { return mesh.ptr ? get<mesh_helper_t>(mesh)->face : nullptr; }

} // namespace

SUResult SUMeshHelperGetNumVertices(SUMeshHelperRef mesh, std::size_t* count)
{
    if (!face_of(mesh))
        return SU_ERROR_INVALID_INPUT;
    if (!count)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    *count = face_of(mesh)->vertices.size();
    return SU_ERROR_NONE;
}

SUResult SUMeshHelperGetVertices(SUMeshHelperRef mesh, std::size_t len, SUPoint3D vertices[], std::size_t* count)
{
    if (!face_of(mesh))
        return SU_ERROR_INVALID_INPUT;
    return copy_out(face_of(mesh)->vertices, len, vertices, count);
}

SUResult SUMeshHelperGetNormals(SUMeshHelperRef mesh, std::size_t len, SUVector3D normals[], std::size_t* count)
{
    if (!face_of(mesh))
        return SU_ERROR_INVALID_INPUT;
    return copy_out(face_of(mesh)->normals, len, normals, count);
}

SUResult SUMeshHelperGetNumTriangles(SUMeshHelperRef mesh, std::size_t* count)
{
    if (!face_of(mesh))
        return SU_ERROR_INVALID_INPUT;
    if (!count)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    *count = face_of(mesh)->indices.size() / 3;
    return SU_ERROR_NONE;
}

// Here len and count are numbers of indices, not triangles: a face of two triangles needs room for
// six.
SUResult SUMeshHelperGetVertexIndices(SUMeshHelperRef mesh, std::size_t len, std::size_t indices[], std::size_t* count)
{
    if (!face_of(mesh))
        return SU_ERROR_INVALID_INPUT;
    return copy_out(face_of(mesh)->indices, len, indices, count);
}

SUResult SUMeshHelperGetFrontSTQCoords(SUMeshHelperRef mesh, std::size_t len, SUPoint3D stq[], std::size_t* count)
{
    if (!face_of(mesh))
        return SU_ERROR_INVALID_INPUT;
    return copy_out(face_of(mesh)->stq, len, stq, count);
}

SUResult SUMaterialCreate(SUMaterialRef* material)
{
    if (!material)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    if (material->ptr)
        return SU_ERROR_OVERWRITE_VALID;
    // Starts as an unnamed, opaque white material of the coloured type without a texture. It
    // belongs to the caller.
    material->ptr = new material_t;
    return SU_ERROR_NONE;
}

// Only a free-standing material (made by SUMaterialCreate) is released this way.
SUResult SUMaterialRelease(SUMaterialRef* material)
{
    if (!material || !material->ptr)
        return SU_ERROR_NULL_POINTER_INPUT;
    // A material from a model is held by that model's unique_ptr and would be deleted a second
    // time with the model.
    delete get<material_t>(*material);
    material->ptr = nullptr;
    return SU_ERROR_NONE;
}

// Returns from the calling function on a null reference and otherwise declares m there. It cannot
// be wrapped in a block, because m has to stay visible to the lines after it, and it fits once per
// scope.
#define SU_STANDIN_MATERIAL(ref)                                                                                       \
    if (!(ref).ptr)                                                                                                    \
        return SU_ERROR_INVALID_INPUT;                                                                                 \
    auto* m = get<material_t>(ref);

SUResult SUMaterialSetName(SUMaterialRef material, const char* name)
{
    SU_STANDIN_MATERIAL(material)
    if (!name)
        return SU_ERROR_NULL_POINTER_INPUT;
    m->name = name;
    return SU_ERROR_NONE;
}

// The string must have been made with SUStringCreate beforehand; its old text is replaced by a
// copy of the name.
SUResult SUMaterialGetName(SUMaterialRef material, SUStringRef* name)
{
    SU_STANDIN_MATERIAL(material)
    if (!name || !name->ptr)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    *get<std::string>(*name) = m->name;
    return SU_ERROR_NONE;
}

// Only the type is stored. The colour and texture stay as they are, but the type decides whether
// SUMaterialGetColor answers.
SUResult SUMaterialSetType(SUMaterialRef material, SUMaterialType type)
{
    SU_STANDIN_MATERIAL(material)
    m->type = type;
    return SU_ERROR_NONE;
}

SUResult SUMaterialGetType(SUMaterialRef material, SUMaterialType* type)
{
    SU_STANDIN_MATERIAL(material)
    if (!type)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    *type = m->type;
    return SU_ERROR_NONE;
}

SUResult SUMaterialSetColor(SUMaterialRef material, const SUColor* color)
{
    SU_STANDIN_MATERIAL(material)
    if (!color)
        return SU_ERROR_NULL_POINTER_INPUT;
    m->colour = *color;
    return SU_ERROR_NONE;
}

SUResult SUMaterialGetColor(SUMaterialRef material, SUColor* color)
{
    SU_STANDIN_MATERIAL(material)
    if (!color)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    // Only the purely textured type has no colour to give; a colorized texture (type 2) still
    // returns the one that tints it.
    if (m->type == SUMaterialType_Textured)
        return SU_ERROR_NO_DATA;
    *color = m->colour;
    return SU_ERROR_NONE;
}

// The flag and the opacity value are stored separately, and setting one does not change the other.
SUResult SUMaterialSetUseOpacity(SUMaterialRef material, bool use_opacity)
{
    SU_STANDIN_MATERIAL(material)
    m->use_opacity = use_opacity;
    return SU_ERROR_NONE;
}

SUResult SUMaterialGetUseOpacity(SUMaterialRef material, bool* use_opacity)
{
    SU_STANDIN_MATERIAL(material)
    if (!use_opacity)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    *use_opacity = m->use_opacity;
    return SU_ERROR_NONE;
}

SUResult SUMaterialSetOpacity(SUMaterialRef material, double opacity)
{
    SU_STANDIN_MATERIAL(material)
    m->opacity = opacity;
    return SU_ERROR_NONE;
}

SUResult SUMaterialGetOpacity(SUMaterialRef material, double* opacity)
{
    SU_STANDIN_MATERIAL(material)
    if (!opacity)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    *opacity = m->opacity;
    return SU_ERROR_NONE;
}

// The texture stays owned by its material and needs no release. A material from SUMaterialCreate
// has none, because no call here attaches one.
SUResult SUMaterialGetTexture(SUMaterialRef material, SUTextureRef* texture)
{
    SU_STANDIN_MATERIAL(material)
    if (!texture)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    if (!m->texture)
        return SU_ERROR_NO_DATA;
    texture->ptr = m->texture.get();
    return SU_ERROR_NONE;
}
#undef SU_STANDIN_MATERIAL

SUResult SUTextureGetDimensions(SUTextureRef texture, std::size_t* width, std::size_t* height, double* s_scale,
                                double* t_scale)
{
    if (!texture.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!width || !height || !s_scale || !t_scale)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    const auto* t = get<texture_t>(texture);
    *width = t->width;
    *height = t->height;
    *s_scale = t->s_scale;
    *t_scale = t->t_scale;
    return SU_ERROR_NONE;
}

SUResult SUTextureGetUseAlphaChannel(SUTextureRef texture, bool* alpha_channel_used)
{
    if (!texture.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!alpha_channel_used)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    *alpha_channel_used = get<texture_t>(texture)->use_alpha;
    return SU_ERROR_NONE;
}

// The size is in bytes and is the least that SUTextureGetImageData accepts as its buffer size.
SUResult SUTextureGetImageDataSize(SUTextureRef texture, std::size_t* data_size, std::size_t* bits_per_pixel)
{
    if (!texture.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!data_size || !bits_per_pixel)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    *data_size = get<texture_t>(texture)->data.size();
    *bits_per_pixel = get<texture_t>(texture)->bits_per_pixel;
    return SU_ERROR_NONE;
}

SUResult SUTextureGetImageData(SUTextureRef texture, std::size_t data_size, SUByte* pixel_data)
{
    if (!texture.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!pixel_data)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    const auto& data = get<texture_t>(texture)->data;
    // A buffer that is too small is refused and nothing is written, where the list getters would
    // fill what fits. A larger one is accepted, and the bytes past the data are left alone.
    if (data_size < data.size())
        return SU_ERROR_INSUFFICIENT_SIZE;
    std::copy(data.begin(), data.end(), pixel_data);
    return SU_ERROR_NONE;
}

SUResult SUTextureGetFileName(SUTextureRef texture, SUStringRef* file_name)
{
    if (!texture.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!file_name || !file_name->ptr)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    *get<std::string>(*file_name) = get<texture_t>(texture)->file;
    return SU_ERROR_NONE;
}

// The string is a heap object of the caller's, to be freed with SUStringRelease. As with models,
// the reference must be null at the start.
SUResult SUStringCreate(SUStringRef* out_string)
{
    if (!out_string)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    if (out_string->ptr)
        return SU_ERROR_OVERWRITE_VALID;
    out_string->ptr = new std::string;
    return SU_ERROR_NONE;
}

SUResult SUStringRelease(SUStringRef* string)
{
    if (!string || !string->ptr)
        return SU_ERROR_NULL_POINTER_INPUT;
    delete get<std::string>(*string);
    string->ptr = nullptr;
    return SU_ERROR_NONE;
}

// Counts bytes, not characters, and leaves out the terminating zero: "é" gives 2, and a buffer for
// the whole text needs one byte more than the result.
SUResult SUStringGetUTF8Length(SUStringRef string, std::size_t* out_length)
{
    if (!string.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!out_length)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    *out_length = get<std::string>(string)->size();
    return SU_ERROR_NONE;
}

// Copies at most `char_array_length` - 1 bytes and a terminating zero.
SUResult SUStringGetUTF8(SUStringRef string, std::size_t char_array_length, char out_char_array[],
                         std::size_t* out_number_of_chars_copied)
{
    if (!string.ptr)
        return SU_ERROR_INVALID_INPUT;
    if (!out_char_array || !out_number_of_chars_copied)
        return SU_ERROR_NULL_POINTER_OUTPUT;
    // Without room for even the terminator nothing can be written, and the subtraction below would
    // wrap around to a huge length.
    if (char_array_length == 0)
        return SU_ERROR_INSUFFICIENT_SIZE;
    const auto& text = *get<std::string>(string);
    // Five bytes of text into a buffer of four: three are copied, the zero goes to index 3 and the
    // reported count is 3, without the zero.
    const std::size_t n = std::min(text.size(), char_array_length - 1);
    std::memcpy(out_char_array, text.data(), n);
    out_char_array[n] = '\0';
    *out_number_of_chars_copied = n;
    return SU_ERROR_NONE;
}
